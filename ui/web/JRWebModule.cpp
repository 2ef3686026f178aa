#include "ui/web/JRWebModule.h"

#include "platform/core/LateModule.h"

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

// The engine, loaded this late, warns that it should have been set up before
// the application object; the module arranges what it needs instead.
QtMessageHandler g_previous = nullptr;
void quietLateStart(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))
            || message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set before"))))
        return;
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

JRWebModule *module()
{
    State &s = state();
    if (s.tried)
        return s.module;
    s.tried = true;
    g_previous = qInstallMessageHandler(quietLateStart);
    QObject *root = jr::loadLateModule(QStringLiteral(JR_WEB_MODULE_FILE), "JR_WEB_MODULE", &s.error);
    qInstallMessageHandler(g_previous);
    s.module = qobject_cast<JRWebModule *>(root);
    if (root && !s.module)
        s.error = QStringLiteral(JR_WEB_MODULE_FILE ": not a web module");
    if (!s.module)
        qWarning("web pages unavailable: %s", qPrintable(s.error));
    return s.module;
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
