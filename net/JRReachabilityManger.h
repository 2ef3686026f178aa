#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <optional>

class QTimer;
namespace jr { struct Notification; }

// The app's one network-state watcher. It answers whether a network is there
// (testing afresh on every ask), re-posts "kReachabilityChangedNotification" on
// request so that every listener re-checks, and posts it by itself when the
// state changes. Every post carries the tested state in its userInfo
// (kReachableKey, kReachableViaWiFiKey, kReachableViaWWANKey), which is what the
// widget-side banner (ui/widgets/JRNetworkBanner) reads.
//
// A desktop on Ethernet counts as reachable by Wi-Fi, so the Wi-Fi-only rules allow it.
// Create it on the main thread (the first sharedInstance() call at launch).
class JRReachabilityManger : public QObject {
    Q_OBJECT
public:
    enum NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
    Q_ENUM(NetworkStatus)

    static inline const QString kReachableKey = QStringLiteral("reachable");
    static inline const QString kReachableViaWiFiKey = QStringLiteral("reachableViaWiFi");
    static inline const QString kReachableViaWWANKey = QStringLiteral("reachableViaWWAN");

    static JRReachabilityManger *sharedInstance();

    // Tests now, stores the answer and returns it. Any thread.
    bool hasNetWork();
    void setHasNetWork(bool value) { m_hasNetWork.store(value); }
    // The answer of the last test, without testing.
    bool lastKnownHasNetWork() const { return m_hasNetWork.load(); }

    // The "网络不给力" banner, set by the widget side that shows it; screens that
    // want it out of the way hide it (qobject_cast to QWidget) and show it again.
    // Null until a banner is installed.
    QObject *bannerView() const { return m_bannerView; }
    void setBannerView(QObject *banner) { m_bannerView = banner; }

    // A fresh test. Any thread.
    NetworkStatus currentReachabilityStatus() const;
    bool isReachableViaWiFi() const { return currentReachabilityStatus() == ReachableViaWiFi; }
    bool isReachableViaWWAN() const { return currentReachabilityStatus() == ReachableViaWWAN; }

    // Posts "kReachabilityChangedNotification" with a fresh test, so every observer
    // (this manager included) re-evaluates the network.
    void checkNetworkStatus();

    static QVariantMap userInfoFor(NetworkStatus status);
    // Reads a notification's userInfo; nullopt when it carries no state.
    static std::optional<NetworkStatus> statusFromUserInfo(const QVariantMap &userInfo);

    // Loads the system's network-information backend (a plugin with its own D-Bus
    // client), once. Large: while a launch holds its work until the first frame
    // (platform/core/FirstFrame.h), the manager waits for it, testing the interfaces
    // meanwhile; otherwise it loads on creation. Main thread.
    void startWatching();

    // Test hook: pins the answer of every test (nullopt: the real network again).
    static void setForcedStatusForTesting(std::optional<NetworkStatus> status);
    // Which way changes are told: "QNetworkInformation:<backend>", "netlink" (the
    // interfaces read again on the kernel's news) or "interfaces" (polled).
    QString backendName() const { return m_backend; }

private:
    JRReachabilityManger();
    ~JRReachabilityManger() override;
    void reachabilityChanged(const jr::Notification &note);
    void startNotifier();
    bool watchNetlink();
    void postChange();

    std::atomic<bool> m_hasNetWork{true};
    NetworkStatus m_lastPosted = NotReachable;
    QTimer *m_pollTimer = nullptr;
    QString m_backend;
    bool m_watching = false;
    bool m_assumed = false; // held: m_lastPosted came from the interfaces
    int m_netlink = -1;     // the kernel's link and address news (Linux)
    QPointer<QObject> m_bannerView;
};
