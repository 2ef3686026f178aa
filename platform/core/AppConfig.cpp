#include "platform/core/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <memory>
#include <sys/stat.h>

namespace jr {
namespace {

QMutex g_mutex;
std::unique_ptr<QSettings> g_settings;
QString g_path;
bool g_loaded = false;

// A few lines of keys. The settings reader takes a file whole and waits on a FIFO, so
// only a regular file (an installed link to one is fine) of a sane size is handed to it.
constexpr qint64 kMaxConfigBytes = 64 * 1024;

bool isReadableConfig(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_size <= kMaxConfigBytes;
}

QString locate()
{
    const QString env = qEnvironmentVariable("JR_CONFIG");
    if (!env.isEmpty() && QFileInfo::exists(env))
        return env;
    if (QCoreApplication::instance()) {
        const QDir dir(QCoreApplication::applicationDirPath());
        for (const QString &candidate : {dir.filePath(QStringLiteral("jrapp.conf")),
                                         dir.filePath(QStringLiteral("../share/jrapp/jrapp.conf"))}) {
            if (QFileInfo::exists(candidate))
                return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return {};
}

void ensureLoaded()
{
    if (g_loaded)
        return;
    if (g_path.isEmpty())
        g_path = locate();
    if (!g_path.isEmpty() && !isReadableConfig(g_path)) {
        qWarning("jrapp: %s is not a configuration file; using the built-in values", qPrintable(g_path));
        g_path.clear();
    }
    if (!g_path.isEmpty())
        g_settings = std::make_unique<QSettings>(g_path, QSettings::IniFormat);
    g_loaded = true;
}

} // namespace

QVariant AppConfig::value(const QString &key, const QVariant &fallback)
{
    QMutexLocker lock(&g_mutex);
    ensureLoaded();
    return g_settings ? g_settings->value(key, fallback) : fallback;
}

QString AppConfig::path()
{
    QMutexLocker lock(&g_mutex);
    ensureLoaded();
    return g_path;
}

void AppConfig::overridePath(const QString &file)
{
    QMutexLocker lock(&g_mutex);
    g_settings.reset();
    g_path = file;
    g_loaded = false;
}

} // namespace jr
