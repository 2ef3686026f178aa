#include "platform/core/LateModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace jr {

QObject *loadLateModule(const QString &fileName, const char *overrideVariable, QString *error,
                        QLibrary::LoadHints hints)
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
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        loader.setLoadHints(hints);
        if (QObject *root = loader.instance())
            return root;
        errors << path + QStringLiteral(": ") + loader.errorString();
    }
    const QString why = errors.isEmpty() ? QStringLiteral("module %1 not found").arg(fileName) : errors.join(u'\n');
    if (error)
        *error = why;
    return nullptr;
}

} // namespace jr
