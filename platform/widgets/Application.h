#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QTimer;

namespace jr {

class Window;

constexpr quint64 kInvalidBackgroundTask = 0;

// Orientation mask bits (as the delegate answers them).
enum InterfaceOrientationMask {
    OrientationMaskPortrait = 1 << 1,
    OrientationMaskPortraitUpsideDown = 1 << 2,
    OrientationMaskLandscapeRight = 1 << 3,
    OrientationMaskLandscapeLeft = 1 << 4,
    OrientationMaskAll = 30,
};

class Application;

struct ApplicationDelegate {
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillResignActive(Application *) {}
    virtual void applicationDidEnterBackground(Application *) {}
    virtual void applicationWillEnterForeground(Application *) {}
    virtual void applicationDidBecomeActive(Application *) {}
    virtual void applicationWillTerminate(Application *) {}
    virtual void didReceiveRemoteNotification(Application *, const QVariantMap &payload) { Q_UNUSED(payload) }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application *, const QByteArray &token) { Q_UNUSED(token) }
    virtual bool openURL(Application *, const QUrl &url, const QString &sourceApp) { Q_UNUSED(url) Q_UNUSED(sourceApp) return false; }
    virtual int supportedInterfaceOrientations(Application *, Window *) { return OrientationMaskPortrait; }
};

// The process's application object: lifecycle state, delegate announcements,
// badge, remote-notification registration, background tasks. Create it (shared())
// after the QApplication.
//
// States follow the window system: focus lost -> Inactive, every window minimised
// or the platform hiding the app -> Background. Each change is announced in the
// usual order: Active -> Background runs willResignActive then didEnterBackground;
// Background -> Active runs willEnterForeground then didBecomeActive.
class Application : public QObject {
    Q_OBJECT
public:
    enum State { Active = 0, Inactive = 1, Background = 2 };
    Q_ENUM(State)
    enum Idiom { IdiomPhone = 0, IdiomPad = 1 };

    static Application *shared();

    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }
    ApplicationDelegate *delegate() const { return m_delegate; }

    State applicationState() const { return m_state; }
    // Moves to `state` through the same announcements; afterwards the window
    // system's own changes are ignored (tests decide the state alone).
    void setApplicationStateForTesting(State state);

    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int number);

    // mask: 1 badge, 2 sound, 4 alert. The device token (stable for this
    // installation) reaches the delegate from the event loop, never re-entrantly.
    void registerForRemoteNotifications(int mask);
    int enabledRemoteNotificationTypes() const { return m_notificationTypes; }
    QByteArray deviceToken();
    // Entry points for pushes and URLs that arrive from outside (forwarded to the delegate).
    void deliverRemoteNotification(const QVariantMap &payload);
    bool openURL(const QUrl &url, const QString &sourceApp = {});

    // Background tasks expire after backgroundTimeLimit() spent in the Background
    // state: the expiry handler runs, then the task is ended if it is still open.
    quint64 beginBackgroundTask(std::function<void()> expirationHandler);
    void endBackgroundTask(quint64 identifier);
    int runningBackgroundTaskCount() const { return int(m_tasks.size()); }
    void setBackgroundTimeLimitMs(int ms) { m_backgroundLimitMs = ms; }
    int backgroundTimeLimitMs() const { return m_backgroundLimitMs; }

    // The handler runs every `seconds` while the app is in the background.
    // Refused (false) below 600 seconds or without a handler.
    bool setKeepAliveTimeout(int seconds, std::function<void()> handler);
    void clearKeepAliveTimeout();
    bool hasKeepAliveHandler() const { return bool(m_keepAlive); }
    // Tests shorten the keep-alive period (milliseconds; 0 restores the real one).
    void setKeepAliveIntervalForTesting(int ms);

    int supportedInterfaceOrientations(Window *window) const;

    // 0 phone, 1 pad: env JR_IDIOM=pad or the user setting "interfaceIdiom" (1 or "pad").
    static int interfaceIdiom();

Q_SIGNALS:
    void applicationStateChanged(jr::Application::State state);
    void badgeNumberChanged(int number);

private:
    explicit Application(QObject *parent);
    void platformChanged();
    State platformState() const;
    void moveTo(State target);
    void enterState(State state);
    void startBackgroundClocks();
    void stopBackgroundClocks();

    ApplicationDelegate *m_delegate = nullptr;
    State m_state = Inactive;
    bool m_forced = false;
    bool m_terminating = false;
    int m_badge = 0;
    int m_notificationTypes = 0;
    QByteArray m_token;
    struct Task {
        std::function<void()> expiry;
        QTimer *timer = nullptr;
    };
    QHash<quint64, Task> m_tasks;
    quint64 m_nextTask = 1;
    int m_backgroundLimitMs = 180 * 1000;
    std::function<void()> m_keepAlive;
    int m_keepAliveSeconds = 0;
    int m_keepAliveTestMs = 0;
    QTimer *m_keepAliveTimer = nullptr;
};

} // namespace jr
