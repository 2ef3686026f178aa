// The network-state watcher with a forced state, and the banner it drives.
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "ui/widgets/JRNetworkBanner.h"

#include "tests/support/TestIsolation.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>

using Status = JRReachabilityManger::NetworkStatus;

class TestReachability : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    JRNetworkBanner *m_banner = nullptr;

    JRReachabilityManger *manager() { return JRReachabilityManger::sharedInstance(); }

    // Whether a screen reader finds "网络不给力" on the window: a node of that name
    // that is, with all that holds it, not invisible.
    bool bannerTextShown() const
    {
        std::function<bool(QAccessibleInterface *)> find = [&](QAccessibleInterface *node) {
            if (!node || node->state().invisible)
                return false;
            if (node->text(QAccessible::Name) == QString::fromUtf8("网络不给力"))
                return true;
            for (int i = 0; i < node->childCount(); ++i)
                if (find(node->child(i)))
                    return true;
            return false;
        };
        return find(QAccessible::queryAccessibleInterface(m_window.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        manager(); // created at launch, before any screen asks
        m_window = std::make_unique<QWidget>();
        m_window->resize(375, 667);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_banner = JRNetworkBanner::install(m_window.get());
        QCOMPARE(JRNetworkBanner::current(), m_banner);
    }

    void cleanup()
    {
        JRReachabilityManger::setForcedStatusForTesting(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 5000);
    }

    // The stored answer is never handed out untested.
    void hasNetWorkTestsAfresh()
    {
        manager()->setHasNetWork(true);
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        QVERIFY(!manager()->hasNetWork());
        QVERIFY(!manager()->lastKnownHasNetWork());
        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWWAN);
        QVERIFY(manager()->hasNetWork());
        QVERIFY(manager()->isReachableViaWWAN());
        QVERIFY(!manager()->isReachableViaWiFi());
    }

    // The real test answers without a forced state (a wired desktop counts as Wi-Fi).
    void realNetworkAnswers()
    {
        const Status status = manager()->currentReachabilityStatus();
        QCOMPARE(manager()->hasNetWork(), status != Status::NotReachable);
        QVERIFY(status != Status::ReachableViaWWAN || manager()->backendName().startsWith("QNetworkInformation"));
    }

    void checkNetworkStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bannerShows");
        QTest::newRow("offline") << int(Status::NotReachable) << true;
        QTest::newRow("cellular only") << int(Status::ReachableViaWWAN) << false;
        QTest::newRow("wi-fi or wired") << int(Status::ReachableViaWiFi) << false;
    }

    // Each call reaches every observer once, updates the stored answer and
    // (offline only) slides the banner in, stands and slides it out: about 2 s.
    void checkNetworkStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, bannerShows);
        JRReachabilityManger::setForcedStatusForTesting(Status(status));
        manager()->setHasNetWork(!bannerShows);

        QObject observer;
        int calls = 0;
        QVariantMap info;
        jr::NotificationCenter::defaultCenter().addObserver(&observer, jr::kReachabilityChangedNotification,
                                                            [&](const jr::Notification &n) { ++calls; info = n.userInfo; });
        QElapsedTimer t;
        t.start();
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000);
        QCOMPARE(JRReachabilityManger::statusFromUserInfo(info), std::optional<Status>(Status(status)));
        QCOMPARE(manager()->lastKnownHasNetWork(), !bannerShows);

        QVERIFY(!bannerTextShown());
        if (bannerShows) {
            QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
            QVERIFY(m_banner->isVisible());
            QVERIFY(bannerTextShown());
            const QRect g = m_banner->geometry();
            QCOMPARE(g.right() + 1, m_window->width());
            QCOMPARE(g.top() + g.height() / 2, m_window->height() / 2 - 20);
            QCOMPARE(g.height(), 80);
            m_banner->grab().save(QDir::temp().filePath("jr_network_banner.png"));
            QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 6000);
            QVERIFY2(t.elapsed() >= 1800 && t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
        } else {
            QTest::qWait(700);
            QCOMPARE(m_banner->bannerWidth(), 0.0);
        }
        // Out of sight, it is out of a screen reader's hearing too.
        QVERIFY(!bannerTextShown());
        QCOMPARE(calls, 1);
    }

    // A tap hides the standing banner at once; the pending slide-out changes nothing.
    void tapHides()
    {
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(m_banner, Qt::LeftButton, {}, QPoint(60, 40));
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 1000);
        QVERIFY(t.elapsed() < 900);
        QTest::qWait(1200);
        QCOMPARE(m_banner->bannerWidth(), 0.0);
    }

    // Two quick checks while offline: each runs its own cycle and the banner ends hidden.
    void twoQuickChecks()
    {
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        manager()->checkNetworkStatus();
        QTest::qWait(200);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 4000);
    }

    // Down, up, down again: the second banner stands its whole time; the first
    // banner's pending slide-out does not cut it short.
    void secondBannerStandsItsTime()
    {
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWiFi);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 1500);
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
        QTest::qWait(JRNetworkBanner::kStandMs / 2);
        QCOMPARE(m_banner->bannerWidth(), 120.0);
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 4000);
    }

    // The network coming back pulls a standing banner out at once.
    void networkBackHides()
    {
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWiFi);
        manager()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 0.0, 800);
        QVERIFY(manager()->lastKnownHasNetWork());
    }

    // The banner's icon is the picture named "comment_no_a", not a stand-in drawing.
    void bannerIconIsTheNamedPicture()
    {
        const QPixmap named(QStringLiteral(":/images/comment_no_a.png"));
        QVERIFY(!named.isNull());
        auto *icon = m_banner->findChild<QLabel *>(QStringLiteral("xImageView"));
        QVERIFY(icon);
        QCOMPARE(icon->pixmap().toImage(), named.toImage());
    }

    // Screens reach the banner through the manager to hide it while they are shown.
    void managerHoldsTheBanner()
    {
        QCOMPARE(manager()->bannerView(), static_cast<QObject *>(m_banner));
        auto *banner = qobject_cast<QWidget *>(manager()->bannerView());
        QVERIFY(banner);
        banner->setHidden(true);
        QVERIFY(m_banner->isHidden());
        banner->setHidden(false);
        QVERIFY(!m_banner->isHidden());
    }

    // A post without a state: the manager re-tests; the banner moves only when
    // the app gave it a way to test.
    void bareNotification()
    {
        JRReachabilityManger::setForcedStatusForTesting(Status::NotReachable);
        manager()->setHasNetWork(true);
        jr::NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification);
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->lastKnownHasNetWork(), 1000);
        QTest::qWait(600);
        QCOMPARE(m_banner->bannerWidth(), 0.0);

        JRNetworkBanner::setReachabilityTest([this] { return manager()->hasNetWork(); });
        jr::NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification);
        QTRY_COMPARE_WITH_TIMEOUT(m_banner->bannerWidth(), 120.0, 1500);
        JRNetworkBanner::setReachabilityTest({});
    }
};

JR_TEST_GUI_MAIN(TestReachability)
#include "tst_reachability.moc"
