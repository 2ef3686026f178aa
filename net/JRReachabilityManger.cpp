#include "net/JRReachabilityManger.h"

#include "platform/core/FirstFrame.h"
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThread>
#include <QTimer>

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
    if (QThread::currentThread() == (QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr)
        && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        m_backend = QStringLiteral("QNetworkInformation:") + info->backendName();
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { postChange(); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { postChange(); });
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
