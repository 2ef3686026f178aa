#include "settings/screens/JRAcitivityController.h"

#include "platform/core/AppConfig.h"
#include "platform/core/NotificationCenter.h"
#include "ui/web/JRLoadingManager.h"
#include "ui/web/JRWebController.h"

#include <QFile>
#include <QWebEngineView>

JRAcitivityController::JRAcitivityController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("发现"));
    jr::NotificationCenter::defaultCenter().addObserver(this, jr::kUserChangeNotification,
                                                        [this](const jr::Notification &) { userChange(); });
}

JRAcitivityController::~JRAcitivityController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
    removeLoading();
}

QUrl JRAcitivityController::activityAddress()
{
    return QUrl(jr::AppConfig::string(QStringLiteral("activity/url")));
}

void JRAcitivityController::viewDidLoad()
{
    JRTabRootController::viewDidLoad();
    m_web = new JRWebController(this);
    QFile page(QStringLiteral(":/data/activity.html"));
    if (!activityAddress().isValid() && page.open(QIODevice::ReadOnly))
        m_web->setContent(QString::fromUtf8(page.readAll()));
    m_web->loadViewIfNeeded();
    m_web->setGeometry(rect());
    m_web->show();
    if (QWebEngineView *view = acitivityWebView()) {
        view->setAccessibleName(QString::fromUtf8("活动页面"));
        connect(view, &QWebEngineView::loadStarted, this, [this] {
            m_loading = true;
            setCursor(Qt::BusyCursor);
            JRLoadingManager::sharedInstance()->showWebLoadingOnView(this);
        });
        connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
            // Finished or failed, the animation goes away.
            m_loading = false;
            ++m_loads;
            unsetCursor();
            removeLoading();
            if (ok)
                runScript(QStringLiteral("playMusic();"));
            Q_EMIT pageLoadFinished(ok);
        });
    }
    loadPage();
}

void JRAcitivityController::loadPage()
{
    QWebEngineView *view = acitivityWebView();
    if (view && activityAddress().isValid())
        view->load(activityAddress());
}

void JRAcitivityController::resizeEvent(QResizeEvent *event)
{
    JRTabRootController::resizeEvent(event);
    if (m_web)
        m_web->setGeometry(rect());
}

QWebEngineView *JRAcitivityController::acitivityWebView() const
{
    return m_web ? m_web->contentView() : nullptr;
}

void JRAcitivityController::viewWillAppear(bool animated)
{
    JRTabRootController::viewWillAppear(animated);
    runScript(QStringLiteral("playMusic();"));
    removeLeftSidebarViewController();
}

void JRAcitivityController::viewWillDisappear(bool animated)
{
    JRTabRootController::viewWillDisappear(animated);
    runScript(QStringLiteral("pauseMusic();"));
}

void JRAcitivityController::runScript(const QString &script)
{
    m_scripts.append(script);
    // A page without the function (or not loaded yet) simply does nothing.
    if (QWebEngineView *view = acitivityWebView())
        view->page()->runJavaScript(QStringLiteral("try { %1 } catch (e) {}").arg(script));
}

void JRAcitivityController::userChange()
{
    QWebEngineView *view = acitivityWebView();
    if (!view)
        return;
    if (activityAddress().isValid())
        view->reload();
    else if (m_web)
        view->setHtml(m_web->content(), QUrl());
}

void JRAcitivityController::removeLoading()
{
    JRLoadingManager *loading = JRLoadingManager::sharedInstance();
    if (loading->host() == this)
        loading->webLoadingDismiss(true, 0, this);
}
