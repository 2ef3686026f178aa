// The launch: kit calls and steps in order, the root tree, the tab bar by device,
// the first-run feature pages and the command line.
#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "app/AppQuit.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/Analytics.h"
#include "platform/core/ShareKit.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/TabBarButton.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "tests/support/TestIsolation.h"
#include "ui/core/Util.h"
#include "ui/widgets/JRTabButton.h"

#include <QAbstractButton>
#include <QScreen>
#include <QtTest>

// QtTest runs these private slots in the order they are declared, and the tests share one profile,
// so order matters: firstRunShowsFeaturePages must run on a fresh profile,
// laterLaunchSkipsFeaturePages relies on the flag it stores, and ctrlQQuits must come last.
class TestAppLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test, so every launch below sees reachability as WiFi and the
    // application as Active, whatever the host's network and window state are.
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    }

    // Runs after each test function and each data row, so a pad or phone idiom set by
    // tabBarHeightByDevice does not carry into later tests.
    void cleanup()
    {
        qunsetenv("JR_IDIOM");
    }

    // Runs first: a fresh profile, so the feature pages cover the tree.
    void firstRunShowsFeaturePages()
    {
        // Precondition: the isolated profile must start without the first-login flag; if it is
        // already set, the test stops here instead of checking the later-launch path.
        QVERIFY(!jr::UserDefaults::standard().boolForKey(kUserFistLoginKey));
        AppDelegate d;
        d.didFinishLaunchingWithOptions({});
        QCOMPARE(d.launchSteps().last(), QStringLiteral("featurePages"));
        JRNewfeatureViewController *pages = d.newfeatureController();
        QVERIFY(pages);
        // While the feature pages show, they replace the navigation controller as the window root.
        QCOMPARE(d.window()->rootViewController(), pages);
        QVERIFY(QTest::qWaitForWindowExposed(d.window()));
        // The whole tree stands ready behind them.
        QCOMPARE(d.tabBarController()->viewControllers().size(), 5);

        QCOMPARE(pages->pageCount(), 5);
        // A click at (100,100) moves from page 0 to page 1.
        QTest::mouseClick(pages, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(pages->currentPage(), 1);
        // Index 4 is the last of the five pages, and only there is the start button expected to be
        // visible.
        pages->showPage(4);
        QVERIFY(pages->startButton()->isVisible());
        // The QPointer becomes null once the controller is deleted, which lets the test check that
        // the pages are destroyed and not just hidden.
        QPointer<JRNewfeatureViewController> guard(pages);
        QTest::mouseClick(pages->startButton(), Qt::LeftButton);
        // QTRY polls for up to five seconds, because the root may switch back to the navigation
        // controller after the click returns.
        QTRY_COMPARE(d.window()->rootViewController(), static_cast<jr::ViewController *>(d.navigationController()));
        QVERIFY(!d.newfeatureController());
        QTRY_VERIFY(!guard);
        // laterLaunchSkipsFeaturePages depends on this stored flag; if that test runs alone, it
        // sees a first run and fails.
        QVERIFY(jr::UserDefaults::standard().boolForKey(kUserFistLoginKey));
    }

    void laterLaunchSkipsFeaturePages()
    {
        AppDelegate d;
        d.didFinishLaunchingWithOptions({});
        QVERIFY(!d.isFirstRun());
        QVERIFY(!d.newfeatureController());
        QCOMPARE(d.window()->rootViewController(), static_cast<jr::ViewController *>(d.navigationController()));
    }

    void launchOrder()
    {
        // Resets the share kit so the registration checks below reflect this launch only, not the
        // delegates from earlier tests.
        jr::ShareKit::shared().reset();
        AppDelegate d;
        // The view delegate must already exist after construction, before any launch call.
        QVERIFY(d.viewDelegate());
        // The launch options carry a remote-notification payload whose Type and RelationId are
        // strings, the same shape the --push argument parses.
        QVERIFY(d.didFinishLaunchingWithOptions({{QStringLiteral("remoteNotification"),
                                                  QVariantMap{{QStringLiteral("Type"), QStringLiteral("1")},
                                                              {QStringLiteral("RelationId"), QStringLiteral("7")}}}}));
        // The comparison checks both order and content, so adding, removing or moving any launch
        // step means updating this list; the window becomes key and visible before appearance,
        // push and reachability are set up.
        const QStringList expected{
            "share.registerApp", "share.connectTencentWeibo", "share.connectWeChat", "analytics.start",
            "util.isFirstRun", "window", "tabBar", "gradient", "consulting", "tabs", "drawer", "navigation",
            "makeKeyAndVisible", "appearance", "push.setup", "push.register", "reachability"};
        QCOMPARE(d.launchSteps(), expected);
        QVERIFY(jr::ShareKit::shared().isRegistered());
        QVERIFY(jr::ShareKit::shared().hasTencentWeibo());
        QVERIFY(jr::ShareKit::shared().hasWeChat());
        QVERIFY(jr::Analytics::shared().isStarted());
        QCOMPARE(jr::Application::shared()->enabledRemoteNotificationTypes(), 7);
        // Launch clears the icon badge to 0.
        QCOMPARE(jr::Application::shared()->applicationIconBadgeNumber(), 0);
        // First-run preferences were stored on the way.
        QVERIFY(jr::UserDefaults::standard().boolForKey(QStringLiteral("runIdentifier")));
        // A launching notification opens nothing.
        QTest::qWait(50);
        // After 50 ms of event processing, the navigation stack still holds only its root, so the
        // launching notification pushed no screen.
        QCOMPARE(d.navigationController()->viewControllers().size(), 1);
    }

    // Checks the nesting window → navigation → drawer → tab bar, the drawer settings, the five tab
    // buttons and the bar colour.
    void rootTree()
    {
        AppDelegate d;
        d.didFinishLaunchingWithOptions({});
        QVERIFY(QTest::qWaitForWindowExposed(d.window()));
        QCOMPARE(d.window()->backgroundColor(), QColor(0x26, 0x60, 0xAC));
        QCOMPARE(d.window()->rootViewController(), static_cast<jr::ViewController *>(d.navigationController()));
        QCOMPARE(d.navigationController()->rootViewController(), static_cast<jr::ViewController *>(d.drawerController()));
        QVERIFY(d.navigationController()->isNavigationBarHidden());
        QCOMPARE(d.drawerController()->centerViewController(), static_cast<jr::ViewController *>(d.tabBarController()));
        QVERIFY(!d.drawerController()->showsShadow());
        QCOMPARE(d.drawerController()->maximumRightDrawerWidth(), 260.0);
        QCOMPARE(d.drawerController()->openDrawerGestureModeMask(), 30);
        QCOMPARE(d.drawerController()->closeDrawerGestureModeMask(), 254);
        QVERIFY(!d.drawerController()->restorationIdentifier().isEmpty());

        const QStringList titles{"资讯", "公开课", "在线学习", "发现", "我的习题"};
        const QStringList images{"zx", "gkk", "learnClass", "发现", "exercises"};
        // Each image base gives two names; for example, "zx" becomes "zx_a" for tabImageWithName
        // and "zx_ina" for activeImageWithName.
        for (int i = 0; i < 5; ++i) {
            auto *button = qobject_cast<JRTabButton *>(d.tabBarController()->tabButton(i));
            QVERIFY(button);
            QCOMPARE(button->tabTitle, titles.at(i));
            QCOMPARE(button->tabImageWithName, images.at(i) + QStringLiteral("_a"));
            QCOMPARE(button->activeImageWithName, images.at(i) + QStringLiteral("_ina"));
            QCOMPARE(button->minimumHeightToDisplayTitle, 40.0);
            // The title must be shown in the current layout, at the default idiom, with the 40
            // minimum just checked.
            QVERIFY(button->currentLayout().titleShown);
            QVERIFY(!button->selectedBackgroundImage.isNull());
        }
        // Ties tab 0 to the consulting controller through its title.
        QCOMPARE(d.tabBarController()->viewControllers().at(0)->tabTitle(), d.consultingController()->title());

        // The tab's bar shows the app blue.
        auto *news = qobject_cast<jr::NavigationController *>(d.tabBarController()->viewControllers().at(0));
        jr::NavigationBar *bar = news->navigationBar();
        QVERIFY(!bar->isTranslucent());
        // The bar is rendered to an image, and one pixel at x = 5 at half height must be exactly
        // the window's colour.
        const QImage img = bar->grab().toImage();
        QCOMPARE(img.pixelColor(5, img.height() / 2), QColor(0x26, 0x60, 0xAC));

        // The right drawer opens 260 wide from the bar button.
        auto *button = qobject_cast<QAbstractButton *>(d.consultingController()->navigationItem()->rightBarButtonItem());
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits for the drawer to open on the right, then for its visible width to reach the full
        // 260.
        QTRY_COMPARE(d.drawerController()->openSide(), int(jr::DrawerController::SideRight));
        QTRY_COMPARE(d.drawerController()->visibleDrawerWidth(), 260.0);
    }

    // The first two rows fit the test screen and must come back exactly; the last two lie off it
    // or exceed it and must be pulled onto it.
    void windowComesBackWhereItWas_data()
    {
        QTest::addColumn<QRect>("left");     // where the user left the window
        QTest::addColumn<bool>("onScreen"); // whether that place is on today's screen
        QTest::newRow("moved and resized") << QRect(40, 30, 500, 560) << true;
        QTest::newRow("most of the screen") << QRect(10, 30, 760, 540) << true;
        QTest::newRow("on a screen that is gone") << QRect(2600, 1900, 500, 560) << false;
        QTest::newRow("larger than the screen") << QRect(-300, 0, 2560, 1600) << false;
    }

    // The size and place come back at the next start, saved as the user left them
    // (not only at a tidy quit), and always on a screen there is.
    void windowComesBackWhereItWas()
    {
        QFETCH(QRect, left);
        QFETCH(bool, onScreen);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // For on-screen rows the rectangle must fit the available area, or the exact-restore
        // expectation would be wrong; for example, row two spans x 10..770 and y 30..570.
        QVERIFY2(!onScreen || screen.contains(left), "the test screen is smaller than the rows assume");
        {
            // The scope destroys the first delegate before the second launches, like a full
            // restart.
            AppDelegate first;
            first.didFinishLaunchingWithOptions({});
            QVERIFY(QTest::qWaitForWindowExposed(first.window()));
            first.window()->setGeometry(left);
            // Stored while the app still runs: a killed app comes back there too.
            QTRY_VERIFY_WITH_TIMEOUT([&] {
                QWidget probe;
                probe.restoreGeometry(jr::UserDefaults::standard().objectForKey(QStringLiteral("windowGeometry")).toByteArray());
                return probe.size() == left.size();
            }(), 5000);
        }
        AppDelegate next;
        next.didFinishLaunchingWithOptions({});
        QVERIFY(QTest::qWaitForWindowExposed(next.window()));
        if (onScreen) {
            QCOMPARE(next.window()->geometry(), left);
        } else {
            // The whole window, frame included, on the screen there is.
            QTRY_VERIFY2(screen.contains(next.window()->frameGeometry()),
                         qPrintable(QStringLiteral("%1,%2 %3x%4").arg(next.window()->frameGeometry().x())
                                        .arg(next.window()->frameGeometry().y())
                                        .arg(next.window()->frameGeometry().width())
                                        .arg(next.window()->frameGeometry().height())));
            // The width may shrink only to fit; for example, on a 1920-wide screen a 2560-wide
            // window must keep at least 1912.
            QVERIFY(next.window()->width() >= qMin(left.width(), screen.width() - 8));
        }
    }

    void tabBarHeightByDevice_data()
    {
        QTest::addColumn<QByteArray>("idiom");
        QTest::addColumn<qreal>("height");
        QTest::newRow("phone") << QByteArray("phone") << 45.0;
        QTest::newRow("pad") << QByteArray("pad") << 70.0;
    }

    void tabBarHeightByDevice()
    {
        QFETCH(QByteArray, idiom);
        QFETCH(qreal, height);
        // The variable is set before the delegate is built, so the launch picks its idiom from it;
        // phone gives 45 and pad gives 70.
        qputenv("JR_IDIOM", idiom);
        AppDelegate d;
        d.didFinishLaunchingWithOptions({});
        QCOMPARE(d.tabBarController()->tabBarHeight(), height);
        // The first tab button carries the same height as the controller.
        QCOMPARE(d.tabBarController()->tabButton(0)->tabBarHeight, height);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("pushType");
        QTest::addColumn<QString>("url");
        // Rows cover both --server forms, a push payload, unparsable JSON (which leaves push
        // empty) and a bare argument, which becomes the URL.
        QTest::newRow("nothing") << QStringList{"jrapp"} << "" << "" << "";
        QTest::newRow("server") << QStringList{"jrapp", "--server", "http://127.0.0.1:9000"} << "http://127.0.0.1:9000" << "" << "";
        QTest::newRow("server=") << QStringList{"jrapp", "--server=http://127.0.0.1:9"} << "http://127.0.0.1:9" << "" << "";
        QTest::newRow("push") << QStringList{"jrapp", "--push", R"({"Type":"2","RelationId":"5"})"} << "" << "2" << "";
        QTest::newRow("bad push json") << QStringList{"jrapp", "--push", "{nope"} << "" << "" << "";
        QTest::newRow("url") << QStringList{"jrapp", "wx5c1e7b20d94af368://pay"} << "" << "" << "wx5c1e7b20d94af368://pay";
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, server);
        QFETCH(QString, pushType);
        QFETCH(QString, url);
        // Parsing is a free function, so no delegate or window is needed.
        const AppArguments a = parseAppArguments(args);
        QCOMPARE(a.serverUrl, server);
        // When push is empty or has no Type, value() returns an invalid QVariant, whose toString()
        // is an empty string, matching the empty rows.
        QCOMPARE(a.push.value(QStringLiteral("Type")).toString(), pushType);
        QCOMPARE(a.url.toString(), url);
        // The server address stays with this run; only push and URL are handed on.
        QVERIFY(!a.forwarded.contains(QStringLiteral("--server")));
    }

    // Last: it ends the event loop as the user ends the app.
    void ctrlQQuits()
    {
        // Set here so the feature pages do not take the root if this test runs on its own.
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        AppDelegate d;
        d.didFinishLaunchingWithOptions({});
        installQuitShortcut(d.window());
        QVERIFY(QTest::qWaitForWindowExposed(d.window()));
        // Makes the window active so the Ctrl+Q key click reaches its shortcut.
        QApplication::setActiveWindow(d.window());
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        // A zero-delay timer fires only once exec() below is running, so the key press arrives
        // inside the live event loop, at the focus widget or else the window.
        QTimer::singleShot(0, d.window(), [&d] {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : d.window();
            QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        });
        // Without the key the loop would still be running: end it with another code.
        QTimer::singleShot(15000, qApp, [] { QCoreApplication::exit(7); });
        // exec() returns 0 only through the quit path, and aboutToQuit must fire exactly once.
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(quitting.count(), 1);
    }
};

// A custom main instead of QTEST_MAIN, so the isolation object is built before the QApplication
// and destroyed after it, covering the application's whole life.
int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jrapp-test"));
    TestAppLaunch tc;
    // Records this source's directory so QFINDTESTDATA can find files relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_app_launch.moc"
