#include "net/JRReachabilityManger.h"

#include "platform/core/FirstFrame.h"
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>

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

JRReachabilityManger::NetworkStatus statusFromInterfaces()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (!ip.isNull() && !ip.isLoopback() && !ip.isLinkLocal())
                return JRReachabilityManger::ReachableViaWiFi; // wired and wireless alike
        }
    }
    return JRReachabilityManger::NotReachable;
}

// Polling interval when no QNetworkInformation backend tells us about changes.
constexpr int kPollMs = 5000;

} // namespace

JRReachabilityManger *JRReachabilityManger::sharedInstance()
{
    static JRReachabilityManger *instance = [] {
        auto *m = new JRReachabilityManger;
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
    if (jr::isFirstFrameHeld()) {
        // Until the first frame is out, the interfaces answer every test.
        m_backend = QStringLiteral("QNetworkInterface");
        m_lastPosted = currentReachabilityStatus();
        m_assumed = true;
        jr::afterFirstFrame(this, [this] { startWatching(); });
        return;
    }
    startWatching();
}

void JRReachabilityManger::startWatching()
{
    if (m_watching)
        return;
    m_watching = true;
    const NetworkStatus assumed = m_lastPosted;
    const bool onMain =
        QThread::currentThread() == (QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
#ifdef Q_OS_LINUX
    // NetworkManager's backend where NetworkManager runs (it tells a cellular link).
    // Without it the backend left, GLib's monitor, only repeats the kernel's news of
    // links and addresses, and brings GIO with its D-Bus client and threads (3.5 MB):
    // that news is watched directly instead. (Loading a backend loads every one.)
    const bool informed = onMain && QFileInfo::exists(QStringLiteral("/run/NetworkManager"))
                          && QNetworkInformation::loadBackendByName(u"networkmanager");
#else
    const bool informed = onMain && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
#endif
    if (informed) {
        QNetworkInformation *info = QNetworkInformation::instance();
        m_backend = QStringLiteral("QNetworkInformation:") + info->backendName();
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { postChange(); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { postChange(); });
    } else if (watchNetlink()) {
        m_backend = QStringLiteral("netlink");
    } else {
        m_backend = QStringLiteral("QNetworkInterface");
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(kPollMs);
        connect(m_pollTimer, &QTimer::timeout, this, [this] {
            if (currentReachabilityStatus() != m_lastPosted)
                postChange();
        });
        m_pollTimer->start();
    }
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
    m_lastPosted = currentReachabilityStatus();
    jr::NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification, this,
                                                             userInfoFor(m_lastPosted));
}

JRReachabilityManger::NetworkStatus JRReachabilityManger::currentReachabilityStatus() const
{
    const int forced = g_forced.load();
    if (forced >= 0)
        return NetworkStatus(forced);
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return NotReachable;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? ReachableViaWWAN
                                                                                             : ReachableViaWiFi;
        case QNetworkInformation::Reachability::Unknown:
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
    return {
        {kReachableKey, status != NotReachable},
        {kReachableViaWiFiKey, status == ReachableViaWiFi},
        {kReachableViaWWANKey, status == ReachableViaWWAN},
    };
}

std::optional<JRReachabilityManger::NetworkStatus> JRReachabilityManger::statusFromUserInfo(const QVariantMap &userInfo)
{
    if (!userInfo.contains(kReachableKey))
        return std::nullopt;
    if (!userInfo.value(kReachableKey).toBool())
        return NotReachable;
    return userInfo.value(kReachableViaWWANKey).toBool() ? ReachableViaWWAN : ReachableViaWiFi;
}

void JRReachabilityManger::setForcedStatusForTesting(std::optional<NetworkStatus> status)
{
    g_forced.store(status ? int(*status) : -1);
}
