#pragma once

#include "platform/widgets/ViewController.h"
#include "platform/core/PushKit.h"
#include "platform/core/ShareKit.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TabBarController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "news/screens/JRConsultingController.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "ui/widgets/JRShareViewDelegate.h"

class JRScreenFlow;
class WindowGeometry;

// The application delegate: builds the window and the root tree at launch,
// answers the lifecycle, routes push notifications, gates the login-only tabs
// and decides the orientation.
class AppDelegate : public QObject,
                    public jr::ApplicationDelegate,
                    public jr::TabBarControllerDelegate,
                    public jr::PushKitDelegate,
                    public jr::ShareKitWeChatDelegate {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // The delegate that ran the launch (nullptr before).
    static AppDelegate *shared();

    // The launch sequence; returns true.
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions);

    JRShareViewDelegate *viewDelegate() const { return m_viewDelegate.get(); }
    jr::Window *window() const { return m_window; }
    jr::TabBarController *tabBarController() const { return m_tabBarController; }
    jr::NavigationController *navigationController() const { return m_navigationController; }
    JRConsultingController *consultingController() const { return m_consultingController; }
    jr::DrawerController *drawerController() const { return m_drawerController; }
    JRNewfeatureViewController *newfeatureController() const { return m_newfeature; }
    quint64 bgTask() const { return m_bgTask.load(); }
    quint64 counter() const { return m_counter.load(); }
    bool isCountingLoopRunning() const { return m_loopRunning.load(); }

    void setupShareScheme();
    bool isFirstRun();
    // True when nobody is logged in.
    bool verifyLogin() const;

    // Push routing.
    void skipToConsultingDetailWithRelationId(const QString &relationId);
    void skipToOpenClassVideoPlayerWithRelationId(const QString &relationId);
    void PSHbindChannel();
    void PSHunbindChannel();
    // The push alert on screen, if any.
    jr::AlertView *pushAlert() const { return m_pushAlert; }

    void backgroundHandler();

    // What the launch did, in order (kit calls and steps).
    QStringList launchSteps() const { return m_launchSteps; }
    // The refresh of the logged-in user's profile on every activation (given the user id);
    // the account module installs it. Failures stay silent.
    void setProfileRefresh(std::function<void(const QString &userId)> refresh) { m_profileRefresh = std::move(refresh); }
    // Shortens the counting loop's beat (tests); 1000 ms by default.
    void setCountingIntervalMs(int ms) { m_countingIntervalMs = ms; }

    // jr::ApplicationDelegate
    void applicationWillResignActive(jr::Application *app) override;
    void applicationDidEnterBackground(jr::Application *app) override;
    void applicationWillEnterForeground(jr::Application *app) override;
    void applicationDidBecomeActive(jr::Application *app) override;
    void applicationWillTerminate(jr::Application *app) override;
    void didReceiveRemoteNotification(jr::Application *app, const QVariantMap &payload) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(jr::Application *app, const QByteArray &token) override;
    bool openURL(jr::Application *app, const QUrl &url, const QString &sourceApp) override;
    int supportedInterfaceOrientations(jr::Application *app, jr::Window *window) override;

    // jr::TabBarControllerDelegate
    bool shouldSelectViewController(jr::TabBarController *tabs, jr::ViewController *controller) override;
    void shouldNotSelectViewController(jr::TabBarController *tabs, jr::ViewController *controller) override;
    void didSelectViewController(jr::TabBarController *tabs, jr::ViewController *controller) override;

    // jr::PushKitDelegate
    void onMethod(const QString &method, const QVariantMap &response) override;

    // jr::ShareKitWeChatDelegate: nothing to do with either.
    void onReq(const QVariantMap &request) override;
    void onResp(const QVariantMap &response) override;

    // A test of the sharing set-up that no screen calls: shares the text with a
    // fixed title and link, authorising automatically.
    void shareContent(const QString &text);

private:
    void step(const QString &name) { m_launchSteps.append(name); }
    void routePush(const QString &type, const QString &relationId);
    void runActivityScript(const QString &script);
    void startCountingLoop();
    void stopCountingLoop();
    // The tab keys over the tabs' login: the login opened over the tabs and the
    // registration or recovery it led to, when they alone cover the tabs, else nullptr.
    std::shared_ptr<JRScreenFlow> flowOverTabs() const;
    void wireTabKeysOverFlows();

    std::unique_ptr<JRShareViewDelegate> m_viewDelegate;
    QPointer<jr::Window> m_window;
    QPointer<jr::TabBarController> m_tabBarController;
    QPointer<jr::NavigationController> m_navigationController;
    QPointer<JRConsultingController> m_consultingController;
    QPointer<jr::DrawerController> m_drawerController;
    QPointer<JRNewfeatureViewController> m_newfeature;
    QPointer<jr::AlertView> m_pushAlert;
    QPointer<WindowGeometry> m_windowGeometry;
    std::atomic<quint64> m_bgTask{jr::kInvalidBackgroundTask};
    std::atomic<quint64> m_counter{0};
    QStringList m_launchSteps;
    std::function<void(const QString &)> m_profileRefresh;

    // The one counting loop of the background keep-alive.
    struct Loop {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
    };
    std::shared_ptr<Loop> m_loop;
    std::atomic<bool> m_loopRunning{false};
    int m_countingIntervalMs = 1000;
};
