#include "platform/core/UserDefaults.h"

#include "platform/core/HeldNotice.h"
#include "platform/core/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QVariantMap>

#include <algorithm>

namespace jr {
namespace {
// One QSettings object is shared by every thread (the user is saved from a
// worker after login), so every access goes through this lock.
QMutex g_lock;
// A profile and a few preferences: kilobytes.
constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr qint64 kMaxLockBytes = 4096;

jr::HeldNotice &setAsideNotice()
{
    static jr::HeldNotice notice;
    return notice;
}

// Beside the settings once they have held settings: a file found empty after that was
// emptied (a crash as it was written, a full disk, a hand), where one the app has only
// just made on a first start is new.
QString writtenMark(const QString &path)
{
    return path + QStringLiteral(".written");
}

// Whether the file holds a line that is not blank, a group's name or a comment: words
// that gave no setting were damaged ("[General]" alone loses nothing).
bool holdsWords(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kMaxBytes).trimmed();
        if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('#')
            && !(line.startsWith('[') && line.endsWith(']')))
            return true;
    }
    return false;
}

// Whether the reader met lines that are no settings and took from them keys no writer
// of settings makes (none at all, control characters, bytes that are no text): another
// file's bytes, not a profile with one damaged line, whose settings are kept.
bool readsAsForeign(QSettings &settings)
{
    const QStringList keys = settings.allKeys();
    if (settings.status() != QSettings::FormatError)
        return false;
    return std::any_of(keys.cbegin(), keys.cend(), [](const QString &key) {
        return key.isEmpty() || std::any_of(key.cbegin(), key.cend(), [](QChar c) {
                   return !c.isPrint() || c == QChar::ReplacementCharacter;
               });
    });
}
}

UserDefaults::UserDefaults()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // It holds the profile (ID number, phone, address): the user's eyes only. QSettings
    // keeps the mode of a file that exists when it saves.
    const QString path = QDir(dir).filePath(QStringLiteral("UserDefaults.ini"));
    // The settings reader takes whatever is there, whole, and waits on a FIFO: only a
    // file of its own size goes to it, and the lock it writes beside it the same.
    bool wentAside = false;
    PrivateFiles::setAsideUnlessRegular(path, kMaxBytes, &wentAside);
    // The user starts afresh (signed out, the welcome pages again): a screen says why.
    if (wentAside)
        setAsideNotice().tell();
    // The lock holds nothing of the user's: it goes unsaid.
    PrivateFiles::setAsideUnlessRegular(path + QStringLiteral(".lock"), kMaxLockBytes);
    const bool found = QFileInfo(path).isFile();
    PrivateFiles::makeFile(path);
    m_path = path;
    m_settings = openSettings();
    m_written = QFileInfo::exists(writtenMark(path));
    // Settings a run before the mark was kept wrote.
    if (!m_written && !m_settings->allKeys().isEmpty())
        m_written = PrivateFiles::makeFile(writtenMark(path));
    // A file of its size whose words are all damaged (zeros left by a crash, another
    // file's bytes), or one emptied after it held settings, gives no setting of the
    // user's: the same fresh start, said the same way.
    if (found
        && ((m_settings->allKeys().isEmpty() && (m_written || holdsWords(path))) || readsAsForeign(*m_settings))) {
        m_settings.reset();
        if (PrivateFiles::setAside(path))
            setAsideNotice().tell();
        PrivateFiles::makeFile(path);
        m_settings = openSettings();
    }
}

std::unique_ptr<QSettings> UserDefaults::openSettings() const
{
    auto settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    // QSettings writes itself out from its own thread's event loop; when a
    // worker happens to be first, hand it to the main thread, which has one.
    if (QCoreApplication *app = QCoreApplication::instance())
        settings->moveToThread(app->thread());
    return settings;
}

void UserDefaults::renewSettings()
{
    // QSettings keeps its first error for good, so a write that works after one that
    // did not would still read as failed: a new object, given what the old one holds,
    // tells each write's own outcome.
    QVariantMap held;
    for (const QString &key : m_settings->allKeys())
        held.insert(key, m_settings->value(key));
    std::unique_ptr<QSettings> fresh = openSettings();
    for (const QString &key : fresh->allKeys())
        if (!held.contains(key))
            fresh->remove(key);
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        fresh->setValue(it.key(), it.value());
    QSettings *old = m_settings.release();
    m_settings = std::move(fresh);
    // It lives on the main thread, and this may be a worker.
    if (QCoreApplication::instance())
        old->deleteLater();
    else
        delete old;
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    static UserDefaults instance;
    return instance;
}

bool UserDefaults::boolForKey(const QString &key) const
{
    QMutexLocker lock(&g_lock);
    return m_settings->value(key, false).toBool();
}

void UserDefaults::setBool(const QString &key, bool value)
{
    QMutexLocker lock(&g_lock);
    m_settings->setValue(key, value);
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&g_lock);
    return m_settings->value(key);
}

void UserDefaults::setObject(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&g_lock);
    if (value.isValid())
        m_settings->setValue(key, value);
    else
        m_settings->remove(key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    QMutexLocker lock(&g_lock);
    m_settings->remove(key);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&g_lock);
    if (m_settings->status() != QSettings::NoError)
        renewSettings();
    m_settings->sync();
    // A file it read badly is rewritten whole: only a write that failed counts.
    const bool wrote = m_settings->status() != QSettings::AccessError;
    if (wrote && !m_written && !m_settings->allKeys().isEmpty())
        m_written = PrivateFiles::makeFile(writtenMark(m_path));
    return wrote;
}

void UserDefaults::setSetAsideNotice(std::function<void()> show)
{
    setAsideNotice().setShow(std::move(show));
}

QString UserDefaults::fileName() const
{
    QMutexLocker lock(&g_lock);
    return m_settings->fileName();
}

} // namespace jr
