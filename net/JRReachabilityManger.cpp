/*
 * Answers whether a usable network is present and announces changes through the notification
 * center. A test takes the forced test value if one is set, else the state of the module from
 * jr::loadedNetworkModule(), else a scan of the interfaces that are up for an address beyond
 * loopback and link-local. Changes are watched through the module's NetworkManager backend, else a
 * kernel netlink socket, else a 5 s poll. Each watcher compares a fresh test with m_lastPosted and
 * posts only on a difference. The manager observes its own notification, so every post also
 * refreshes the cached m_hasNetWork.
 */
#include "net/JRReachabilityManger.h"

#include "platform/core/FirstFrame.h"
#include "platform/core/NetworkModule.h"
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// -1: not forced.
std::atomic<int> g_forced{-1};

bool usableAddress(const sockaddr *address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET) {
        const quint32 ip = ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
        const bool loopback = (ip >> 24) == 127;
        const bool linkLocal = (ip >> 16) == 0xA9FE; // 169.254/16
        return ip != 0 && !loopback && !linkLocal;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr &ip = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        return !IN6_IS_ADDR_UNSPECIFIED(&ip) && !IN6_IS_ADDR_LOOPBACK(&ip) && !IN6_IS_ADDR_LINKLOCAL(&ip)
               && !IN6_IS_ADDR_V4MAPPED(&ip);
    }
    // Other families, such as the link-layer entries getifaddrs also lists, never count.
    return false;
}

// An interface that is up and running, not the loopback, with an address beyond
// its own link.
JRReachabilityManger::NetworkStatus statusFromInterfaces()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return JRReachabilityManger::NotReachable;
    bool found = false;
    // The loop stops at the first usable interface; entries without an address fail in
    // usableAddress.
    for (const ifaddrs *entry = list; entry && !found; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK))
            found = usableAddress(entry->ifa_addr);
    }
    ::freeifaddrs(list);
    return found ? JRReachabilityManger::ReachableViaWiFi // wired and wireless alike
                 : JRReachabilityManger::NotReachable;
}

// Polling interval when no QNetworkInformation backend tells us about changes.
constexpr int kPollMs = 5000;

} // namespace

JRReachabilityManger *JRReachabilityManger::sharedInstance()
{
    static JRReachabilityManger *instance = [] {
        auto *m = new JRReachabilityManger;
        // An instance created off the application's thread is moved there, children included, so
        // its timers, notifiers and slots run on the main event loop.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            if (m->thread() != app->thread())
                m->moveToThread(app->thread());
        }
        return m;
    }();
    return instance;
}

JRReachabilityManger::JRReachabilityManger()
{
    // Observing before any watching starts means the very first post already updates m_hasNetWork.
    jr::NotificationCenter::defaultCenter().addObserver(this, jr::kReachabilityChangedNotification,
                                                        [this](const jr::Notification &n) { reachabilityChanged(n); });
    startNotifier();
}

JRReachabilityManger::~JRReachabilityManger()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
#ifdef Q_OS_LINUX
    if (m_netlink >= 0)
        ::close(m_netlink);
#endif
}

void JRReachabilityManger::startNotifier()
{
    // While the first frame is held, m_lastPosted is seeded from the interfaces and m_assumed
    // marks it, so startWatching can post if the real backend disagrees.
    if (jr::isFirstFrameHeld()) {
        // Until the first frame is out, the interfaces answer every test.
        m_backend = QStringLiteral("interfaces");
        m_lastPosted = currentReachabilityStatus();
        m_assumed = true;
        jr::afterFirstFrame(this, [this] { startWatching(); });
        return;
    }
    startWatching();
}

void JRReachabilityManger::startWatching()
{
    // A second call, such as the deferred one after an explicit startWatching(), does nothing.
    if (m_watching)
        return;
    m_watching = true;
    // This is captured before the backend is chosen, because once a module is loaded
    // currentReachabilityStatus may answer differently.
    const NetworkStatus assumed = m_lastPosted;
    const bool onMain =
        QThread::currentThread() == (QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
    // NetworkManager's backend where NetworkManager runs (it tells a cellular link).
    // Without it the backend left, GLib's monitor, only repeats the kernel's news of
    // links and addresses, and brings GIO with its D-Bus client and threads (3.5 MB):
    // that news is watched directly instead. (Loading a backend loads every one.)
    // The network module comes in for it only where it is there to ask.
    JRNetworkModule *module = onMain && QFileInfo::exists(QStringLiteral("/run/NetworkManager")) ? jr::networkModule() : nullptr;
    // The fallbacks run in order: watchNetlink is tried only when the module gave no backend, and
    // polling only when netlink also fails.
    const bool informed = module && module->watchNetworkInformation(QStringLiteral("networkmanager"), this, [this] { postChange(); });
    if (informed) {
        m_backend = QStringLiteral("QNetworkInformation:") + module->networkInformationBackend();
    } else if (watchNetlink()) {
        m_backend = QStringLiteral("netlink");
    } else {
        m_backend = QStringLiteral("interfaces");
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(kPollMs);
        connect(m_pollTimer, &QTimer::timeout, this, [this] {
            if (currentReachabilityStatus() != m_lastPosted)
                postChange();
        });
        // Every kPollMs (5000 ms) a fresh test runs, and a post follows only when it differs from
        // the last post.
        m_pollTimer->start();
    }
    // Refreshed so that later comparisons start from what the chosen backend reports; without
    // m_assumed, a difference found here is not posted.
    m_lastPosted = currentReachabilityStatus();
    // A held start assumed what the interfaces said; the backend may know better.
    if (m_assumed && assumed != m_lastPosted)
        postChange();
}

bool JRReachabilityManger::watchNetlink()
{
#ifdef Q_OS_LINUX
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // The socket is subscribed only to link news and IPv4/IPv6 address news, and it is
    // non-blocking.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    m_netlink = fd;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // What changed does not matter: the interfaces are read again.
        char buffer[8192];
        // Every queued message is drained until recv finds nothing left, so a burst of news leads
        // to one test and the notifier does not fire again for data already read.
        while (::recv(m_netlink, buffer, sizeof buffer, 0) > 0) {
        }
        if (currentReachabilityStatus() != m_lastPosted)
            postChange();
    });
    return true;
#else
    return false;
#endif
}

void JRReachabilityManger::postChange()
{
    // m_lastPosted is set before posting, so the poll and netlink handlers do not post the same
    // state twice.
    m_lastPosted = currentReachabilityStatus();
    jr::NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification, this,
                                                             userInfoFor(m_lastPosted));
}

JRReachabilityManger::NetworkStatus JRReachabilityManger::currentReachabilityStatus() const
{
    const int forced = g_forced.load();
    if (forced >= 0)
        return NetworkStatus(forced);
    if (JRNetworkModule *module = jr::loadedNetworkModule()) {
        // The module's codes differ from this enum: 1 maps to ReachableViaWiFi (2) and 2 maps to
        // ReachableViaWWAN (1). Any other code falls through to the interface scan.
        switch (module->networkInformationState()) {
        case 0:
            return NotReachable;
        case 1:
            return ReachableViaWiFi;
        case 2:
            return ReachableViaWWAN;
        default:
            break;
        }
    }
    return statusFromInterfaces();
}

bool JRReachabilityManger::hasNetWork()
{
    const bool value = currentReachabilityStatus() != NotReachable;
    setHasNetWork(value);
    return value;
}

void JRReachabilityManger::checkNetworkStatus()
{
    // Unlike postChange, this leaves m_lastPosted untouched, so the watchers keep comparing
    // against the last change they posted.
    jr::NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification, this,
                                                             userInfoFor(currentReachabilityStatus()));
}

void JRReachabilityManger::reachabilityChanged(const jr::Notification &note)
{
    // A post without a state (someone else's) gets a fresh test.
    const NetworkStatus status = statusFromUserInfo(note.userInfo).value_or(currentReachabilityStatus());
    setHasNetWork(status != NotReachable);
}

QVariantMap JRReachabilityManger::userInfoFor(NetworkStatus status)
{
    // For example, ReachableViaWWAN gives reachable true, reachableViaWiFi false and
    // reachableViaWWAN true.
    return {
        {kReachableKey, status != NotReachable},
        {kReachableViaWiFiKey, status == ReachableViaWiFi},
        {kReachableViaWWANKey, status == ReachableViaWWAN},
    };
}

std::optional<JRReachabilityManger::NetworkStatus> JRReachabilityManger::statusFromUserInfo(const QVariantMap &userInfo)
{
    // Without kReachableKey the result is nullopt. Reachable false gives NotReachable whatever the
    // other flags say, and reachable with no WWAN flag reads as Wi-Fi.
    if (!userInfo.contains(kReachableKey))
        return std::nullopt;
    if (!userInfo.value(kReachableKey).toBool())
        return NotReachable;
    return userInfo.value(kReachableViaWWANKey).toBool() ? ReachableViaWWAN : ReachableViaWiFi;
}

void JRReachabilityManger::setForcedStatusForTesting(std::optional<NetworkStatus> status)
{
    // NotReachable is stored as 0, which passes the forced >= 0 test; only -1 releases the pin.
    g_forced.store(status ? int(*status) : -1);
}
