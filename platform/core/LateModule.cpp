/*
 * Loads a plugin and returns its root object. It tries only the file named by the given
 * environment variable when that is set; otherwise it tries the file beside the executable and
 * then the one in the installed library folder. The first file that loads wins.
 */
#include "platform/core/LateModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace jr {

QObject *loadLateModule(const QString &fileName, const char *overrideVariable, QString *error,
                        QLibrary::LoadHints hints, QString *loadedPath)
{
    QStringList candidates;
    const QString forced = overrideVariable ? qEnvironmentVariable(overrideVariable) : QString();
    const QString dir = QCoreApplication::applicationDirPath();
    // A file named in the environment is the one wanted: missing, it is not replaced.
    if (!forced.isEmpty())
        candidates << forced;
    else
        candidates << dir + QLatin1Char('/') + fileName                    // beside the program (build tree)
                   << dir + QStringLiteral("/../lib/jrapp/") + fileName;   // installed
    QStringList errors;
    for (const QString &path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path)) {
            errors << path + QStringLiteral(": no such file");
            continue;
        }
        QPluginLoader loader(path);
        loader.setLoadHints(hints);
        // A null instance means the file exists but failed to load; its reason joins the list and
        // the next candidate is tried.
        if (QObject *root = loader.instance()) {
            if (loadedPath)
                *loadedPath = path;
            return root;
        }
        errors << path + QStringLiteral(": ") + loader.errorString();
    }
    // The error is filled only on failure, with one line per candidate tried.
    if (error)
        *error = errors.join(u'\n');
    return nullptr;
}

} // namespace jr
