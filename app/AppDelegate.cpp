#include "app/AppDelegate.h"
#include "app/LaunchProbe.h"
#include "app/WireAnswering.h"
#include "app/WireDownload.h"
#include "app/WireSettings.h"
#include "app/WindowGeometry.h"

#include "account/core/JRCenterInfo.h"
#include "account/core/JRUserManger.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "account/screens/JRScreenFlow.h"
#include "course/screens/JRLearnOnlineController.h"
#include "course/screens/JROpenClassController.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/screens/JRExamController.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "news/screens/JRConsultingController.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Dispatch.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/ShareKit.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/Window.h"
#include "settings/core/JRVersion.h"
#include "settings/screens/JRAcitivityController.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "settings/screens/JRSettingsAlerts.h"
#include "settings/screens/JRShare.h"
#include "ui/core/JRColor.h"
#include "ui/core/ObjectChannel.h"
#include "ui/core/Util.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRChangeOutcome.h"
#include "ui/widgets/JRDrawerVisualStateManager.h"
#include "ui/widgets/JRNetworkBanner.h"
#include "ui/widgets/JRShareViewDelegate.h"
#include "ui/widgets/JRTabButton.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "video/screens/JRVideoPlayerController.h"
#include "app/WireVideo.h"

#include <QDebug>
#include <QShortcut>

#include <memory>
#include <utility>

namespace {
AppDelegate *g_delegate = nullptr;

const QString kDrawerRestorationId = QStringLiteral("JRRootDrawer");

// Keys of outside services come from config/jrapp.conf alone. A missing one is
// named (never its value) and the kit that needs it stays off.
QString config(const char *key)
{
    const QString v = jr::AppConfig::string(QString::fromLatin1(key));
    if (v.isEmpty()) {
        const QString file = jr::AppConfig::path();
        qCritical().noquote() << QStringLiteral("jrapp: \"%1\" is missing from %2")
                                     .arg(QString::fromLatin1(key),
                                          file.isEmpty() ? QStringLiteral("the configuration (no jrapp.conf found)") : file);
    }
    return v;
}

// The top screen of a tab's stack, or nullptr when the tab is not a stack.
jr::ViewController *topOfStack(jr::ViewController *tab)
{
    auto *nav = qobject_cast<jr::NavigationController *>(tab);
    return nav ? nav->topViewController() : nullptr;
}
} // namespace

AppDelegate::AppDelegate() : m_viewDelegate(std::make_unique<JRShareViewDelegate>()) {}

AppDelegate::~AppDelegate()
{
    stopCountingLoop();
    if (m_windowGeometry)
        m_windowGeometry->save();
    jr::PushKit::shared().setDelegate(nullptr);
    if (g_delegate == this)
        g_delegate = nullptr;
    // The window owns the shown root; a root hidden behind the feature pages is ours.
    if (m_navigationController && !m_navigationController->parent())
        delete m_navigationController;
    delete m_window;
    if (m_newfeature && !m_newfeature->parent())
        delete m_newfeature;
}

AppDelegate *AppDelegate::shared() { return g_delegate; }

void AppDelegate::setupShareScheme()
{
    auto &kit = jr::ShareKit::shared();
    kit.connectTencentWeibo(config("sharing/weiboAppKey"), config("sharing/weiboAppSecret"),
                            config("sharing/weiboRedirectUrl"));
    step(QStringLiteral("share.connectTencentWeibo"));
    kit.connectWeChat(config("sharing/wechatAppId"));
    step(QStringLiteral("share.connectWeChat"));
}

bool AppDelegate::isFirstRun()
{
    if (jr::UserDefaults::standard().boolForKey(kUserFistLoginKey))
        return false;
    auto *pages = new JRNewfeatureViewController;
    m_newfeature = pages;
    m_window->setRootViewController(pages);
    jr::ObjectChannel::receiveObject(pages, [this](const QVariant &) {
        // The pages have stored "userFistLogin" themselves; the tree comes back.
        JRNewfeatureViewController *done = m_newfeature;
        m_newfeature = nullptr;
        m_window->setRootViewController(m_navigationController);
        if (done)
            done->deleteLater();
    });
    return true;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions)
{
    g_delegate = this;
    m_launchSteps.clear();
    wireDownloads();

    // Calls that need the user ID read it from the logged-in user, from any thread.
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        const JRCenterInfo &info = JRCenterInfo::sharedInstance();
        if (!info.isLogin())
            return std::nullopt;
        return jr::WebServiceUser{info.UserId(), info.UserName()};
    });
    // Every activation refreshes the logged-in user's profile; failures stay silent.
    if (!m_profileRefresh)
        setProfileRefresh([](const QString &userId) {
            JRUserManger::getUserExtInfoWithUserId(userId, [](const std::optional<jr::WebServiceReply> &) {});
        });

    wireVideo();

    // 1-3: the kits.
    jr::ShareKit::shared().registerApp(config("sharing/appKey"));
    step(QStringLiteral("share.registerApp"));
    setupShareScheme();
    wireSettings(*this);
    jr::Analytics::shared().startWithAppKey(config("analytics/appKey"));
    step(QStringLiteral("analytics.start"));

    // 4: first-run preferences (the answer is not needed here).
    Util::isFirstRun();
    step(QStringLiteral("util.isFirstRun"));
    markLaunch("kits");

    // 5: the window.
    m_window = new jr::Window;
    m_window->setBackgroundColor(colorWithHexString(QStringLiteral("#2660AC")));
    // Where the user left it last time.
    m_windowGeometry = new WindowGeometry(m_window);
    step(QStringLiteral("window"));

    // 6: the tab bar.
    m_tabBarController = new jr::TabBarController;
    m_tabBarController->setTabBarHeight(jr::Application::interfaceIdiom() == jr::Application::IdiomPad ? 70 : 45);
    m_tabBarController->setDelegate(this);
    m_tabBarController->setMinimumHeightToDisplayTitle(40.0);
    m_tabBarController->setButtonFactory([] { return new JRTabButton; });
    step(QStringLiteral("tabBar"));

    // 7: the bar colours, given to every bar at step 13.
    const QList<QColor> gradient{colorWithHexString(QStringLiteral("#2660AC")),
                                 colorWithHexString(QStringLiteral("#2660AC"))};
    step(QStringLiteral("gradient"));

    // 8-9: the five stacks.
    m_consultingController = new JRConsultingController;
    step(QStringLiteral("consulting"));
    markLaunch("news");
    const QList<jr::ViewController *> roots{m_consultingController, new JROpenClassController,
                                            new JRLearnOnlineController, new JRAcitivityController,
                                            new JRExamController};
    QList<jr::ViewController *> stacks;
    for (jr::ViewController *root : roots) {
        auto *nav = new jr::NavigationController(root, &JRUINavigationBar::create);
        nav->navigationBar()->setTranslucent(false);
        stacks.append(nav);
    }
    m_tabBarController->setViewControllers(stacks);
    m_tabBarController->setSelectedTabBackgroundImageName(QStringLiteral("bg_ina"));
    step(QStringLiteral("tabs"));
    markLaunch("tabs");

    // 10: the drawer around the tab bar.
    m_drawerController = new jr::DrawerController(m_tabBarController);
    m_drawerController->setShowsShadow(false);
    m_drawerController->setRestorationIdentifier(kDrawerRestorationId);
    m_drawerController->setMaximumRightDrawerWidth(260.0);
    m_drawerController->setOpenDrawerGestureModeMask(30);
    m_drawerController->setCloseDrawerGestureModeMask(254);
    m_drawerController->setDrawerVisualStateBlock([](jr::DrawerController *drawer, int side, qreal fraction) {
        if (auto block = JRDrawerVisualStateManager::sharedManager().drawerVisualStateBlockForDrawerSide(side))
            block(drawer, side, fraction);
    });
    step(QStringLiteral("drawer"));

    // 11: the outer stack, bar hidden.
    m_navigationController = new jr::NavigationController(m_drawerController, &JRUINavigationBar::create);
    m_navigationController->navigationBar()->setTranslucent(false);
    m_navigationController->setNavigationBarHidden(true);
    step(QStringLiteral("navigation"));

    JRAppContext::setNavigationController(m_navigationController);
    JRAppContext::setTabBarController(m_tabBarController);
    JRAppContext::setDrawerController(m_drawerController);
    wireTabKeysOverFlows();
    wireAnswering(); // the answering screens take the question bank's hand-over

    // 12: on screen.
    m_window->setRootViewController(m_navigationController);
    m_window->makeKeyAndVisible();
    step(QStringLiteral("makeKeyAndVisible"));
    markLaunch("shown");

    // 13: every bar of the app takes the blue.
    JRUINavigationBar::setAppearanceBarTintGradientColors(gradient);
    step(QStringLiteral("appearance"));

    // 14: push. The launch options go to the kit unread: a launching push is not routed.
    jr::PushKit::shared().setupWithOptions(launchOptions);
    jr::PushKit::shared().setDelegate(this);
    step(QStringLiteral("push.setup"));
    jr::Application::shared()->setApplicationIconBadgeNumber(0);
    // The registration binds the channel and writes its statistics: after the first frame.
    jr::afterFirstFrame(this, [] { jr::Application::shared()->registerForRemoteNotifications(7); });
    step(QStringLiteral("push.register"));

    // 15: the network watcher; its banner only shows when the network goes.
    JRReachabilityManger::sharedInstance();
    // Hand-ins kept from before (a reply lost, the app ended, no network) go by
    // themselves: at their deadlines and whenever the network comes back.
    jr::afterFirstFrame(m_window, [] { JRExaminationCacheTool::sendDueRunsFromNowOn(); });
    // Downloads a kill cut off go on by themselves, and what waited in line behind them.
    jr::afterFirstFrame(m_window, [] { ZSShareDownloadOperation::resumeInterruptedRuns(); });
    // And at each login, as at a start; a log-out leaves the runs of the user before to
    // them. The login is stored off this thread: its fields arrive here queued, and one
    // login changes several of them.
    // What became of a change once its user had gone is kept for them by name.
    JRChangeOutcome::setLoggedInUser([] {
        const JRCenterInfo &user = JRCenterInfo::sharedInstance();
        return user.isLogin() ? user.UserId() : QString();
    });
    {
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        auto seen = std::make_shared<quint64>(user.loginSession());
        connect(&user, &JRCenterInfo::fieldChanged, this, [seen](const QString &field, const QVariant &) {
            if (field != QLatin1String("isLogin") && field != QLatin1String("UserId"))
                return;
            const quint64 now = JRCenterInfo::sharedInstance().loginSession();
            if (std::exchange(*seen, now) != now)
                JRExaminationCacheTool::sendDueRunsOfTheUserNow();
        });
    }
    jr::afterFirstFrame(m_window, [this] { JRNetworkBanner::install(m_window); });
    step(QStringLiteral("reachability"));

    // 16: the feature pages on a first start.
    if (isFirstRun())
        step(QStringLiteral("featurePages"));
    // Settings that could not be read are said over the first screen once it is out
    // (the welcome pages when they were lost with them), not under a root set after.
    jr::afterFirstFrame(m_window, [] {
        JRSettingsAlerts::tellWhenSettingsAreSetAside();
        JRChangeOutcome::tellWhenRecordFails();
    });
    return true;
}

// ---- tab gating ------------------------------------------------------------

bool AppDelegate::verifyLogin() const
{
    return !JRCenterInfo::sharedInstance().isLogin();
}

bool AppDelegate::shouldSelectViewController(jr::TabBarController *, jr::ViewController *controller)
{
    jr::ViewController *top = topOfStack(controller);
    if (!top)
        return true;
    if (qobject_cast<JRPersonalCenterController *>(top) || qobject_cast<JRLearnOnlineController *>(top)
        || qobject_cast<JRExamController *>(top))
        return !verifyLogin();
    return true;
}

void AppDelegate::shouldNotSelectViewController(jr::TabBarController *, jr::ViewController *controller)
{
    jr::ViewController *top = topOfStack(controller);
    if (!top || !m_navigationController)
        return;
    JRLoginController *login = nullptr;
    if (qobject_cast<JRPersonalCenterController *>(top)) {
        login = new JRLoginController;
    } else if (qobject_cast<JROpenClassController *>(top)) {
        login = new JRLoginController;
        login->setControllerTag(1);
    } else if (qobject_cast<JRLearnOnlineController *>(top)) {
        login = new JRLoginController;
        login->setControllerTag(2);
    } else if (qobject_cast<JRExamController *>(top)) {
        login = new JRLoginController;
        login->setControllerTag(4);
    }
    if (login)
        m_navigationController->pushViewController(login, true);
}

void AppDelegate::didSelectViewController(jr::TabBarController *, jr::ViewController *) {}

std::shared_ptr<JRScreenFlow> AppDelegate::flowOverTabs() const
{
    const QList<jr::ViewController *> stack =
        m_navigationController ? m_navigationController->viewControllers() : QList<jr::ViewController *>();
    auto *login = stack.size() > 1 ? qobject_cast<JRLoginController *>(stack.at(1)) : nullptr;
    if (!login)
        return nullptr;
    const std::shared_ptr<JRScreenFlow> &flow = login->flow();
    for (qsizetype i = 2; i < stack.size(); ++i) {
        if (!flow->contains(stack.at(i)))
            return nullptr;
    }
    return flow;
}

void AppDelegate::wireTabKeysOverFlows()
{
    // The tab bar's own keys go quiet while screens cover it. Over a login a tab asked
    // for, they still tap a tab: the login, with what it led to, goes first. Live only
    // while the tabs are hidden, so that a key is never the tab bar's and these at once.
    QList<QShortcut *> keys;
    const auto add = [this, &keys](const QList<QKeySequence> &sequences, std::function<int()> target) {
        auto *shortcut = new QShortcut(m_navigationController);
        shortcut->setKeys(sequences);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setEnabled(false);
        // Under the login's HUD too: the login goes on, and its outcome is told on the tab.
        jr::ProgressHUD::leadsAway(shortcut);
        connect(shortcut, &QShortcut::activated, this, [this, target] {
            const std::shared_ptr<JRScreenFlow> flow = flowOverTabs();
            if (!flow || !m_tabBarController)
                return;
            const int index = target();
            flow->end(false);
            m_tabBarController->tapFromKeyboard(index);
        });
        keys.append(shortcut);
    };
    for (int i = 0; i < 9; ++i)
        add({QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i))}, [i] { return i; });
    const auto step = [this](int by) {
        const int n = m_tabBarController ? int(m_tabBarController->viewControllers().size()) : 0;
        return n > 0 ? (m_tabBarController->selectedIndex() + by + n) % n : -1;
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [step] { return step(1); });
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
        [step] { return step(-1); });
    connect(m_navigationController, &jr::NavigationController::willShowViewController, this, [keys] {
        for (QShortcut *shortcut : keys)
            shortcut->setEnabled(false);
    });
    connect(m_navigationController, &jr::NavigationController::didShowViewController, this, [this, keys] {
        const bool live = flowOverTabs() != nullptr;
        for (QShortcut *shortcut : keys)
            shortcut->setEnabled(live);
    });
}

int AppDelegate::supportedInterfaceOrientations(jr::Application *, jr::Window *)
{
    if (jr::Application::interfaceIdiom() == jr::Application::IdiomPad)
        return jr::OrientationMaskPortrait;
    if (m_navigationController) {
        const auto stack = m_navigationController->viewControllers();
        auto *player = stack.isEmpty() ? nullptr : qobject_cast<JRVideoPlayerController *>(stack.last());
        if (player && player->isCanRotate())
            return jr::OrientationMaskAll;
    }
    return jr::OrientationMaskPortrait;
}

// ---- lifecycle ---------------------------------------------------------------

void AppDelegate::runActivityScript(const QString &script)
{
    if (!m_tabBarController || m_tabBarController->selectedIndex() != 3)
        return;
    const auto tabs = m_tabBarController->viewControllers();
    auto *nav = tabs.size() > 3 ? qobject_cast<jr::NavigationController *>(tabs.at(3)) : nullptr;
    if (auto *activity = nav ? qobject_cast<JRAcitivityController *>(nav->rootViewController()) : nullptr)
        activity->runScript(script);
}

void AppDelegate::applicationWillResignActive(jr::Application *)
{
    runActivityScript(QStringLiteral("pauseMusic();"));
}

void AppDelegate::applicationDidEnterBackground(jr::Application *app)
{
    if (m_consultingController)
        m_consultingController->removeTimer();
    if (app->setKeepAliveTimeout(600, [this] { backgroundHandler(); }))
        qDebug("backgrounding accepted");
    backgroundHandler();
}

void AppDelegate::backgroundHandler()
{
    qDebug("### -->backgroundinghandler");
    auto *app = jr::Application::shared();
    // Each task ends itself at its own expiry; the field is cleared only if it still names it.
    auto id = std::make_shared<quint64>(jr::kInvalidBackgroundTask);
    *id = app->beginBackgroundTask([this, app, id] {
        app->endBackgroundTask(*id);
        quint64 expected = *id;
        m_bgTask.compare_exchange_strong(expected, jr::kInvalidBackgroundTask);
    });
    m_bgTask.store(*id);
    startCountingLoop();
}

void AppDelegate::startCountingLoop()
{
    // One loop at most: repeated backgrounding must not pile loops up on the shared pool.
    bool expected = false;
    if (!m_loopRunning.compare_exchange_strong(expected, true))
        return;
    auto loop = std::make_shared<Loop>();
    m_loop = loop;
    const int interval = m_countingIntervalMs;
    jr::Dispatch::globalAsync([this, loop, interval] {
        std::unique_lock lock(loop->mutex);
        while (!loop->stop) {
            const quint64 value = m_counter.fetch_add(1);
            qDebug("counter:%llu", static_cast<unsigned long long>(value));
            loop->wake.wait_for(lock, std::chrono::milliseconds(interval), [&] { return loop->stop; });
        }
        m_loopRunning.store(false);
        loop->wake.notify_all();
    });
}

void AppDelegate::stopCountingLoop()
{
    std::shared_ptr<Loop> loop = m_loop;
    if (!loop)
        return;
    std::unique_lock lock(loop->mutex);
    loop->stop = true;
    loop->wake.notify_all();
    // The loop touches this object: wait until it has left.
    loop->wake.wait(lock, [this] { return !m_loopRunning.load(); });
    m_loop.reset();
}

void AppDelegate::applicationWillEnterForeground(jr::Application *) {}

void AppDelegate::applicationDidBecomeActive(jr::Application *)
{
    // Back in front: the keep-alive count has nothing more to keep alive.
    stopCountingLoop();
    if (m_consultingController)
        m_consultingController->addTimer();
    // Their requests, like the launch's own, wait for the first frame.
    jr::afterFirstFrame(this, [this] {
        jr::Dispatch::globalAsync([] { JRVersion::sharedInstance().updateCheck(); });
        const JRCenterInfo &user = JRCenterInfo::sharedInstance();
        if (user.isLogin() && m_profileRefresh)
            m_profileRefresh(user.UserId());
    });
    runActivityScript(QStringLiteral("playMusic();"));
}

void AppDelegate::applicationWillTerminate(jr::Application *) {}

// ---- push --------------------------------------------------------------------

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(jr::Application *, const QByteArray &token)
{
    jr::PushKit::shared().registerDeviceToken(token);
    jr::PushKit::shared().bindChannel();
}

void AppDelegate::routePush(const QString &type, const QString &relationId)
{
    // Without an id there is nothing to open.
    if (relationId.isEmpty())
        return;
    if (type == QLatin1String("1"))
        skipToConsultingDetailWithRelationId(relationId);
    else if (type == QLatin1String("2"))
        skipToOpenClassVideoPlayerWithRelationId(relationId);
}

void AppDelegate::didReceiveRemoteNotification(jr::Application *app, const QVariantMap &payload)
{
    const QVariant alertValue = payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    const QString text = alertValue.typeId() == QMetaType::QVariantMap
                             ? alertValue.toMap().value(QStringLiteral("body")).toString()
                             : alertValue.toString();
    const QString type = payload.value(QStringLiteral("Type")).toString();
    const QString relationId = payload.value(QStringLiteral("RelationId")).toString();

    switch (app->applicationState()) {
    case jr::Application::Inactive:
        routePush(type, relationId);
        break;
    case jr::Application::Active: {
        auto *alert = new jr::AlertView(text, QString(), QString::fromUtf8("忽视"), {QString::fromUtf8("查看")},
                                        [this](jr::AlertView *a, int index) {
                                            if (index == 0)
                                                return;
                                            routePush(a->attachedValue(QStringLiteral("Type")).toString(),
                                                      a->attachedValue(QStringLiteral("RelationId")).toString());
                                        });
        alert->setAttachedValue(QStringLiteral("RelationId"), payload.value(QStringLiteral("RelationId")));
        alert->setAttachedValue(QStringLiteral("Type"), payload.value(QStringLiteral("Type")));
        m_pushAlert = alert;
        alert->show();
        break;
    }
    case jr::Application::Background:
        break;
    }
    app->setApplicationIconBadgeNumber(0);
    jr::PushKit::shared().handleNotification(payload);
}

void AppDelegate::skipToConsultingDetailWithRelationId(const QString &relationId)
{
    if (m_consultingController)
        m_consultingController->skipToConsultingDetailWithRelationId(relationId);
}

void AppDelegate::skipToOpenClassVideoPlayerWithRelationId(const QString &relationId)
{
    if (!m_navigationController)
        return;
    auto *player = new JRVideoPlayerController(0);
    player->setCourseId(relationId);
    m_navigationController->pushViewController(player, true);
}

void AppDelegate::PSHbindChannel() { jr::PushKit::shared().bindChannel(); }
void AppDelegate::PSHunbindChannel() { jr::PushKit::shared().unbindChannel(); }
void AppDelegate::onMethod(const QString &, const QVariantMap &) {}

bool AppDelegate::openURL(jr::Application *, const QUrl &url, const QString &sourceApp)
{
    return jr::ShareKit::shared().handleOpenUrl(url, sourceApp, this);
}

void AppDelegate::onReq(const QVariantMap &) {}
void AppDelegate::onResp(const QVariantMap &) {}

void AppDelegate::shareContent(const QString &text)
{
    JRShare::shareText(m_window, text, m_viewDelegate.get());
}
