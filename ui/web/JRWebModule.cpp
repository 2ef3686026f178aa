/*
 * Loads the web engine as a late module on the first call to module() and caches the result,
 * success or failure, in one main-thread State, so the load is tried only once per process. During
 * the load, a temporary message handler drops two known start-up warnings and passes every other
 * message to the handler installed before it. The namespace also builds the notice shown when
 * pages cannot be displayed, and clears keyboard focus out of a web view.
 */
#include "ui/web/JRWebModule.h"

#include "platform/core/LateModule.h"

#include <QLabel>
#include <QVBoxLayout>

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
    // tried is set before loading, so a failed load is never retried and later calls just return
    // the cached null.
    s.tried = true;
    g_previous = qInstallMessageHandler(quietLateStart);
    QString path;
    QObject *root = jr::loadLateModule(QStringLiteral(JR_WEB_MODULE_FILE), "JR_WEB_MODULE", &s.error, {}, &path);
    // The earlier handler is put back straight after the load, so the filtering covers only the
    // engine's start-up.
    qInstallMessageHandler(g_previous);
    s.module = qobject_cast<JRWebModule *>(root);
    // Something was loaded but it is not a JRWebModule; the error then names the loaded file.
    if (root && !s.module)
        s.error = path + QStringLiteral(": not a web module");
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

QWidget *createUnavailableNotice(QWidget *parent)
{
    auto *notice = new QWidget(parent);
    notice->setObjectName(QStringLiteral("webUnavailable"));
    auto *box = new QVBoxLayout(notice);
    box->setContentsMargins(24, 24, 24, 24);
    // The stretch factors of 1 above and 2 below put the text one third of the way down the free
    // space.
    box->addStretch(1);
    auto *title = new QLabel(QString::fromUtf8("无法显示网页"), notice);
    QFont bold = title->font();
    bold.setPixelSize(17);
    bold.setBold(true);
    title->setFont(bold);
    auto *detail = new QLabel(QString::fromUtf8("应用缺少显示网页的组件，请重新安装应用。"), notice);
    QFont small = detail->font();
    small.setPixelSize(14);
    detail->setFont(small);
    for (QLabel *label : {title, detail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
        box->addWidget(label);
    }
    box->addStretch(2);
    // Screen readers get both texts as one name.
    notice->setAccessibleName(title->text() + QStringLiteral("：") + detail->text());
    return notice;
}

void letGoOfKeys(QWidget *view)
{
    if (!view)
        return;
    QWidget *focus = view->window()->focusWidget();
    // Focus is cleared only when the window's focused widget lies inside this view; focus
    // elsewhere in the window is left alone.
    if (focus && view->isAncestorOf(focus))
        focus->clearFocus();
}

} // namespace jr::web
