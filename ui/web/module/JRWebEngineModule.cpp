// The web engine module: the only code that links Qt WebEngine. The app loads it
// with QPluginLoader the first time a page is shown, long after the application
// object exists, so the engine is started here in the way it accepts that late.
#include "ui/web/JRWebModule.h"

#include <QChildEvent>
#include <QColor>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

// Stands in for a new window: the first address it is sent to is handed on as a
// clicked link, and the page goes away.
class LinkCatcher : public QWebEnginePage {
public:
    LinkCatcher(std::function<void(const QUrl &)> linkClicked, QObject *parent)
        : QWebEnginePage(parent), m_linkClicked(std::move(linkClicked))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (m_linkClicked)
            m_linkClicked(url);
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl &)> m_linkClicked;
};

// A page that shows only what the app loads: a click on a link is handed on,
// nothing else (scripts, redirects, refreshes, forms, frames, new windows) can
// take it anywhere.
class LockedPage : public QWebEnginePage {
public:
    LockedPage(std::function<void(const QUrl &)> linkClicked, QObject *parent)
        : QWebEnginePage(parent), m_linkClicked(std::move(linkClicked))
    {
        QWebEngineSettings *s = settings();
        // The page's scripts never run; the app's own run in their own world.
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        // Whatever the load was, the one the app asked for is over.
        connect(this, &QWebEnginePage::loadFinished, this, [this] { m_expectLoad = false; });
    }

    void expectLoad() { m_expectLoad = true; }
    int refused() const { return m_refused; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            if (m_linkClicked)
                m_linkClicked(url);
            ++m_refused;
            return false;
        }
        if (isMainFrame && m_expectLoad) {
            m_expectLoad = false;
            return true;
        }
        ++m_refused;
        return false;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return new LinkCatcher(m_linkClicked, this); }

private:
    std::function<void(const QUrl &)> m_linkClicked;
    bool m_expectLoad = false;
    int m_refused = 0;
};

// Started after the application object, the engine finds no shared GL context
// (it dereferences it, whatever it renders with) and warns unless the sharing
// attribute is set. So both are arranged here, before its first view.
// The default draws with the software scene graph: the context is never created,
// so no GL driver is loaded, and the view composes like any other widget (what
// lies over it stays on top). JR_WEB_RENDERING=opengl makes a real context now,
// late, for GL compositing.
QString startEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const bool opengl = qgetenv("JR_WEB_RENDERING") == "opengl";
    if (!qt_gl_global_share_context()) {
        auto *context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        if (opengl && context->create()) {
            qt_gl_set_global_share_context(context);
            return QStringLiteral("opengl");
        }
        qt_gl_set_global_share_context(context);
    } else if (opengl && qt_gl_global_share_context()->isValid()) {
        return QStringLiteral("opengl");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return QStringLiteral("software");
}

// Escape, Alt+Left and the Back key: what the screen around a page goes back with.
bool isBackKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
        || (key->key() == Qt::Key_Left && mods == Qt::AltModifier) || key->key() == Qt::Key_Back;
}

// Its own page goes first, while the view can still let go of it.
class View : public QWebEngineView {
public:
    explicit View(QWidget *parent) : QWebEngineView(parent)
    {
        for (QWidget *child : findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    ~View() override { delete m_ownPage.data(); }
    void setOwnPage(QWebEnginePage *page)
    {
        m_ownPage = page;
        setPage(page);
    }
    int focusHandBacks() const { return m_handBacks; }

protected:
    // Tab past the page's last (or first) element: the engine hands the keys back,
    // late, from its own process. By then the user may have left the page (Alt+Left
    // right after Tab) or put the keys elsewhere: the hand-back moves them on only
    // from the page, never on the screen the user is at.
    bool focusNextPrevChild(bool next) override
    {
        ++m_handBacks;
        const QWidget *focus = window()->focusWidget();
        if (!isVisible() || !focus || (focus != this && !isAncestorOf(focus)))
            return true;
        return QWebEngineView::focusNextPrevChild(next);
    }

    bool event(QEvent *e) override
    {
        // The engine makes the widget that takes the keys late, and anew after a crash.
        if (e->type() == QEvent::ChildAdded)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
                child->installEventFilter(this);
        return QWebEngineView::event(e);
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The engine takes every key it is given and answers none of these: the
        // screen around the page gets them, as it would from any other control.
        if (e->type() == QEvent::KeyPress && parentWidget() && isBackKey(static_cast<QKeyEvent *>(e))) {
            const auto *key = static_cast<QKeyEvent *>(e);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(parentWidget(), &copy);
            return true;
        }
        return QWebEngineView::eventFilter(watched, e);
    }

private:
    QPointer<QWebEnginePage> m_ownPage;
    int m_handBacks = 0;
};

QWebEngineView *engineView(QWidget *view)
{
    return qobject_cast<QWebEngineView *>(view);
}

} // namespace

class JRWebEngineModule : public QObject, public JRWebModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRWebModule_iid)
    Q_INTERFACES(JRWebModule)
public:
    JRWebEngineModule() : m_mode(startEngine()) {}

    QWidget *createView(QWidget *parent, const JRWebViewOptions &options) override
    {
        auto *view = new View(parent);
        QWebEnginePage *page = options.lockedDown ? new LockedPage(options.linkClicked, view)
                                                  : new QWebEnginePage(view);
        // The engine shows a PDF document only with plugins on; off, the document
        // becomes a download nobody takes and the page stays blank.
        if (!options.lockedDown)
            page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        view->setOwnPage(page);
        if (options.transparent)
            page->setBackgroundColor(QColor(Qt::transparent));
        if (options.loadFinished)
            connect(view, &QWebEngineView::loadFinished, view, options.loadFinished);
        if (options.contentsSizeChanged)
            connect(page, &QWebEnginePage::contentsSizeChanged, view, options.contentsSizeChanged);
        if (options.contextMenuRequested) {
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(view, &QWidget::customContextMenuRequested, view, options.contextMenuRequested);
        }
        return view;
    }

    void setHtml(QWidget *view, const QString &html, const QUrl &baseUrl) override
    {
        if (QWebEngineView *v = engineView(view)) {
            if (auto *locked = dynamic_cast<LockedPage *>(v->page()))
                locked->expectLoad();
            v->setHtml(html, baseUrl);
        }
    }

    void load(QWidget *view, const QUrl &url) override
    {
        if (QWebEngineView *v = engineView(view)) {
            if (auto *locked = dynamic_cast<LockedPage *>(v->page()))
                locked->expectLoad();
            v->load(url);
        }
    }

    void runJavaScript(QWidget *view, const QString &script, std::function<void(const QVariant &)> result) override
    {
        run(view, script, QWebEngineScript::ApplicationWorld, std::move(result));
    }

    void runPageScript(QWidget *view, const QString &script, std::function<void(const QVariant &)> result) override
    {
        run(view, script, QWebEngineScript::MainWorld, std::move(result));
    }

    static void run(QWidget *view, const QString &script, quint32 world, std::function<void(const QVariant &)> result)
    {
        QWebEngineView *v = engineView(view);
        if (!v) {
            if (result)
                result(QVariant());
            return;
        }
        if (result)
            v->page()->runJavaScript(script, world, std::move(result));
        else
            v->page()->runJavaScript(script, world);
    }

    QString selectedText(QWidget *view) const override
    {
        QWebEngineView *v = engineView(view);
        return v ? v->page()->selectedText() : QString();
    }

    void edit(QWidget *view, JRWebEdit action) override
    {
        if (QWebEngineView *v = engineView(view))
            v->page()->triggerAction(action == JRWebEdit::Copy ? QWebEnginePage::Copy : QWebEnginePage::SelectAll);
    }

    int refusedNavigations(QWidget *view) const override
    {
        QWebEngineView *v = engineView(view);
        auto *locked = v ? dynamic_cast<LockedPage *>(v->page()) : nullptr;
        return locked ? locked->refused() : 0;
    }

    int focusHandBacks(QWidget *view) const override
    {
        auto *v = dynamic_cast<View *>(engineView(view));
        return v ? v->focusHandBacks() : 0;
    }

    QString renderingMode() const override { return m_mode; }

private:
    QString m_mode;
};

#include "JRWebEngineModule.moc"
