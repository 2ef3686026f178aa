#include "ui/web/JRWebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace jr::web {

namespace {

struct State {
    JRWebModule *module = nullptr;
    bool tried = false;
    QString error;
};

State &state()
{
    static State s; // main thread only
    return s;
}

QStringList candidates()
{
    QStringList out;
    const QString forced = qEnvironmentVariable("JR_WEB_MODULE");
    if (!forced.isEmpty())
        out << forced;
    const QString dir = QCoreApplication::applicationDirPath();
    out << dir + QStringLiteral("/" JR_WEB_MODULE_FILE)                 // beside the program (build tree)
        << dir + QStringLiteral("/../lib/jrapp/" JR_WEB_MODULE_FILE);   // installed
#ifdef JR_WEB_MODULE_BUILD_DIR
    out << QStringLiteral(JR_WEB_MODULE_BUILD_DIR "/" JR_WEB_MODULE_FILE);
#endif
    return out;
}

} // namespace

JRWebModule *module()
{
    State &s = state();
    if (s.tried)
        return s.module;
    s.tried = true;
    QStringList errors;
    for (const QString &path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        QObject *root = loader.instance();
        if (auto *m = qobject_cast<JRWebModule *>(root)) {
            s.module = m;
            return m;
        }
        errors << path + QStringLiteral(": ") + loader.errorString();
    }
    s.error = errors.isEmpty() ? QStringLiteral("web module " JR_WEB_MODULE_FILE " not found") : errors.join(u'\n');
    qWarning("web pages unavailable: %s", qPrintable(s.error));
    return nullptr;
}

bool isLoaded()
{
    return state().module != nullptr;
}

QString loadError()
{
    return state().error;
}

} // namespace jr::web
