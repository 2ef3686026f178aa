#include "platform/core/Analytics.h"

#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>

namespace jr {
namespace {
// Weeks of ordinary use; past it the log starts afresh.
constexpr qint64 kMaxLogBytes = 1024 * 1024;

// One record per line, fields separated by tabs: keep names from breaking the layout.
QString clean(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}
}

Analytics &Analytics::shared()
{
    static Analytics instance;
    return instance;
}

QString Analytics::logFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("analytics.log"));
}

void Analytics::startWithAppKey(const QString &appKey)
{
    QMutexLocker lock(&m_mutex);
    if (appKey.isEmpty() || m_started)
        return;
    m_started = true;
    lock.unlock();
    append(QStringLiteral("start"));
}

bool Analytics::isStarted() const
{
    QMutexLocker lock(&m_mutex);
    return m_started;
}

void Analytics::beginLogPageView(const QString &page)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_started)
            return;
        m_openPages.insert(page, QDateTime::currentDateTimeUtc());
    }
    append(QStringLiteral("page_begin\t") + clean(page));
}

void Analytics::endLogPageView(const QString &page)
{
    qint64 ms = -1;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_started)
            return;
        const auto it = m_openPages.constFind(page);
        if (it != m_openPages.constEnd()) {
            ms = it.value().msecsTo(QDateTime::currentDateTimeUtc());
            m_openPages.erase(it);
        }
    }
    // A page ended without a begin is logged without a duration.
    append(QStringLiteral("page_end\t") + clean(page) + QLatin1Char('\t')
           + (ms >= 0 ? QString::number(ms) : QString()));
}

void Analytics::event(const QString &eventId, const QString &label)
{
    if (!isStarted())
        return;
    append(QStringLiteral("event\t") + clean(eventId) + QLatin1Char('\t') + clean(label));
}

void Analytics::append(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    const QString path = logFilePath();
    // Only a file of its own is written: a link or a FIFO put there is set aside.
    PrivateFiles::setAsideUnlessRegular(path, std::numeric_limits<qint64>::max());
    // One full log is kept beside the current one; older ones go.
    if (QFileInfo(path).size() >= kMaxLogBytes) {
        const QString previous = path + QStringLiteral(".1");
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    QFile file;
    if (!PrivateFiles::openRegular(file, path, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString record = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char('\t')
                           + line + QLatin1Char('\n');
    file.write(record.toUtf8());
}

} // namespace jr
