/*
 * Shows the activity tab's page in a web controller, from the configured address or, when none is
 * set, from a bundled resource. Load signals drive a busy flag, a busy cursor and the shared
 * loading animation, and a successful load starts the page's music. Appearing and disappearing
 * call the page's play and pause functions through runScript, which records each script. A
 * user-change notification reloads the page, and the destructor drops that observer and any
 * animation this screen still hosts.
 */
#include "settings/screens/JRAcitivityController.h"

#include "platform/core/AppConfig.h"
#include "platform/core/NotificationCenter.h"
#include "ui/web/JRLoadingManager.h"
#include "ui/web/JRWebController.h"

#include <QFile>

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
    // An unset value gives an empty URL, which is invalid, and viewDidLoad then shows the bundled
    // page.
    return QUrl(jr::AppConfig::string(QStringLiteral("activity/url")));
}

void JRAcitivityController::viewDidLoad()
{
    JRTabRootController::viewDidLoad();
    m_web = new JRWebController(this);
    QFile page(QStringLiteral(":/data/activity.html"));
    // The bundled page is used only when no address is configured and the resource opens.
    if (!activityAddress().isValid() && page.open(QIODevice::ReadOnly))
        m_web->setContent(QString::fromUtf8(page.readAll()));
    connect(m_web, &JRWebController::loadStarted, this, [this] {
        m_loading = true;
        setCursor(Qt::BusyCursor);
        JRLoadingManager::sharedInstance()->showWebLoadingOnView(this);
    });
    connect(m_web, &JRWebController::loadFinished, this, [this](bool ok) {
        // Finished or failed, the animation goes away.
        m_loading = false;
        // Counts every finished load, failed ones included.
        ++m_loads;
        unsetCursor();
        removeLoading();
        if (ok)
            runScript(QStringLiteral("playMusic();"));
        Q_EMIT pageLoadFinished(ok);
    });
    // Called after the connections so the configured page's load signals reach them.
    loadPage();
    m_web->loadViewIfNeeded();
    m_web->setGeometry(rect());
    m_web->show();
    if (QWidget *view = m_web->contentView())
        view->setAccessibleName(QString::fromUtf8("活动页面"));
}

void JRAcitivityController::loadPage()
{
    if (m_web && activityAddress().isValid())
        m_web->load(activityAddress());
}

void JRAcitivityController::resizeEvent(QResizeEvent *event)
{
    JRTabRootController::resizeEvent(event);
    if (m_web)
        m_web->setGeometry(rect());
}

void JRAcitivityController::viewWillAppear(bool animated)
{
    JRTabRootController::viewWillAppear(animated);
    runScript(QStringLiteral("playMusic();"));
    // Also removes the left sidebar on appearing.
    removeLeftSidebarViewController();
}

void JRAcitivityController::viewWillDisappear(bool animated)
{
    JRTabRootController::viewWillDisappear(animated);
    runScript(QStringLiteral("pauseMusic();"));
}

void JRAcitivityController::runScript(const QString &script)
{
    // Recorded even before the web view exists, when the script itself cannot run.
    m_scripts.append(script);
    // A page without the function (or not loaded yet) simply does nothing.
    if (m_web)
        m_web->runPageScript(QStringLiteral("try { %1 } catch (e) {}").arg(script));
}

void JRAcitivityController::userChange()
{
    // Does nothing before viewDidLoad has made the web controller.
    if (m_web)
        m_web->reload();
}

void JRAcitivityController::removeLoading()
{
    JRLoadingManager *loading = JRLoadingManager::sharedInstance();
    // The loading manager is shared; dismissing only when this screen hosts it leaves another
    // screen's animation alone.
    if (loading->host() == this)
        loading->webLoadingDismiss(true, 0, this);
}
