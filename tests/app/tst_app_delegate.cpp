// The application delegate on a launched tree: tab gating, push routing in the
// three app states, the lifecycle hooks and the orientation rule.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "app/AppDelegate.h"
#include "course/screens/JRLearnOnlineController.h"
#include "exam/screens/JRExamController.h"
#include "net/JRReachabilityManger.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/PushKit.h"
#include "platform/core/ShareKit.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/TabBarButton.h"
#include "settings/core/JRVersion.h"
#include "settings/screens/JRAcitivityController.h"
#include "settings/screens/JRMoreController.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "net/AFWebServiceClient.h"
#include "platform/core/SocialShare.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/ViewTag.h"
#include "ui/widgets/JRHUDManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include "ui/core/Util.h"
#include "video/screens/JRVideoPlayerController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

namespace {
// Returns the navigation stack that fills the given tab; qobject_cast gives null if that tab holds
// another kind of controller, and the tab must be a valid index for at().
jr::NavigationController *stack(AppDelegate &d, int tab)
{
    return qobject_cast<jr::NavigationController *>(d.tabBarController()->viewControllers().at(tab));
}

// Clicks the tab's own button, so the tap goes through the same path a user's click takes, unlike
// the setSelectedIndex calls used by the sound and drawer cases.
void tapTab(AppDelegate &d, int tab)
{
    QTest::mouseClick(d.tabBarController()->tabButton(tab), Qt::LeftButton);
}

// Builds a remote notification as the delegate receives it: the aps alert text becomes the alert's
// title, and RelationId is left out entirely when relationId is an invalid QVariant. For example,
// payload("1", "A17") gives {aps: {alert: 新课上线}, Type: "1", RelationId: "A17"}, while payload("1",
// QVariant()) has no RelationId key.
QVariantMap payload(const QString &type, const QVariant &relationId)
{
    QVariantMap p{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), QStringLiteral("新课上线")}}},
                  {QStringLiteral("Type"), type}};
    if (relationId.isValid())
        p.insert(QStringLiteral("RelationId"), relationId);
    return p;
}
} // namespace

// Every case runs against a freshly launched delegate, which init builds and cleanup deletes, so
// no state from one case's tree reaches the next.
class TestAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Reachability is pinned to Wi-Fi for the whole run, so no case depends on the machine's
        // network.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        // The feature pages belong to another test; this one starts on the tree.
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        // Active is the baseline state; cleanup restores it after cases that move the application
        // elsewhere.
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    }

    void init()
    {
        // Login is cleared before the delegate is built, so each case starts as a guest unless it
        // logs in itself.
        JRCenterInfo::sharedInstance().setIsLogin(false);
        m_delegate = new AppDelegate;
        // A 20 ms counting interval lets the lifecycle case see the background counter reach 2
        // within a QTRY wait.
        m_delegate->setCountingIntervalMs(20);
        jr::Application::shared()->setDelegate(m_delegate);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        // Clicks and key presses in the cases need a shown window, so init waits for it to be
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
    }

    void cleanup()
    {
        // Alerts left by the push cases are dismissed before the delegate they belong to is
        // deleted.
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        // The delegate is detached from the application before it is deleted, so the application
        // never holds a deleted delegate.
        jr::Application::shared()->setDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
    }

    // loginTag is the tag the pushed login screen must carry, which is the refused tab. For
    // example, "guest, tab 2 refused" expects selection to stay on 0 and a login screen tagged 2.
    void tabGating_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("loginTag"); // -1: no login screen
        for (int tab : {1, 3})
            QTest::addRow("guest, tab %d opens", tab) << false << tab << tab << -1;
        QTest::newRow("guest, tab 2 refused") << false << 2 << 0 << 2;
        QTest::newRow("guest, tab 4 refused") << false << 4 << 0 << 4;
        for (int tab : {1, 2, 3, 4})
            QTest::addRow("user, tab %d opens", tab) << true << tab << tab << -1;
    }

    // Login is set after init built the tree, and the check on selectedIndex confirms that every
    // row starts on tab 0.
    void tabGating()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, tab);
        QFETCH(int, selected);
        QFETCH(int, loginTag);
        JRCenterInfo::sharedInstance().setIsLogin(loggedIn);
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), 0);
        tapTab(*m_delegate, tab);
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), selected);
        auto *outer = m_delegate->navigationController();
        // On an opened tab, the outer stack must still hold only its root, meaning no login screen
        // was pushed.
        if (loginTag < 0) {
            QCOMPARE(outer->viewControllers().size(), 1);
            return;
        }
        // The login push may land after the click returns, so the size is polled rather than read
        // once.
        QTRY_COMPARE(outer->viewControllers().size(), 2);
        auto *login = qobject_cast<JRLoginController *>(outer->topViewController());
        QVERIFY(login);
        QCOMPARE(login->controllerTag(), loginTag);
    }

    void pushedScreenOnTopIsNotRefused()
    {
        // The rule looks at the top of the tapped stack, not its root.
        stack(*m_delegate, 4)->pushViewController(new JRAcitivityController, false);
        // The user is still the guest that init left, so this is the same tap on tab 4 that
        // tabGating refuses when the stack holds only its root.
        tapTab(*m_delegate, 4);
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), 4);
        QCOMPARE(m_delegate->navigationController()->viewControllers().size(), 1);
    }

    // Tapping the tab that is already selected pops its stack back to the root.
    void tapOnSelectedTabPopsToRoot()
    {
        auto *news = stack(*m_delegate, 0);
        news->pushViewController(new JRAcitivityController, false);
        // The push may complete after pushViewController returns, so the size is polled before the
        // tap.
        QTRY_COMPARE(news->viewControllers().size(), 2);
        tapTab(*m_delegate, 0);
        QTRY_COMPARE(news->viewControllers().size(), 1);
    }

    // When the application is active, an alert offers 忽视 (index 0) and 查看 (index 1), and button
    // picks one of them. When it is inactive, type 1 opens an article and type 2 opens a video
    // directly, while another type or a missing id opens nothing. In the background, nothing
    // opens. In "active, no id, 查看", the alert still shows, but answering 查看 opens nothing.
    void pushRouting_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("relationId");
        QTest::addColumn<int>("button");   // -1: no alert expected
        QTest::addColumn<QString>("opens"); // class name on top of the outer stack, or empty

        const int active = jr::Application::Active, inactive = jr::Application::Inactive,
                  background = jr::Application::Background;
        QTest::newRow("active, article, 查看") << active << "1" << QVariant("A17") << 1 << "JRConsultingDetailController";
        QTest::newRow("active, video, 查看") << active << "2" << QVariant("C9") << 1 << "JRVideoPlayerController";
        QTest::newRow("active, video, 忽视") << active << "2" << QVariant("C9") << 0 << "";
        QTest::newRow("inactive, article") << inactive << "1" << QVariant("A17") << -1 << "JRConsultingDetailController";
        QTest::newRow("inactive, video") << inactive << "2" << QVariant("C9") << -1 << "JRVideoPlayerController";
        QTest::newRow("inactive, other type") << inactive << "3" << QVariant("A17") << -1 << "";
        QTest::newRow("inactive, no id") << inactive << "1" << QVariant() << -1 << "";
        QTest::newRow("active, no id, 查看") << active << "2" << QVariant() << 1 << "";
        QTest::newRow("background") << background << "1" << QVariant("A17") << -1 << "";
    }

    void pushRouting()
    {
        QFETCH(int, state);
        QFETCH(QString, type);
        QFETCH(QVariant, relationId);
        QFETCH(int, button);
        QFETCH(QString, opens);
        auto *app = jr::Application::shared();
        // The badge is set to 5 first, so a reset to 0 by the delivery can be seen.
        app->setApplicationIconBadgeNumber(5);
        app->setApplicationStateForTesting(jr::Application::State(state));
        // The received count is read before delivery, so the check stays relative (+1) however
        // many rows ran before.
        const int received = jr::PushKit::shared().statistics().value(QStringLiteral("received")).toInt();

        app->deliverRemoteNotification(payload(type, relationId));

        QCOMPARE(app->applicationIconBadgeNumber(), 0);
        QCOMPARE(jr::PushKit::shared().statistics().value(QStringLiteral("received")).toInt(), received + 1);
        const auto alerts = jr::AlertView::visibleAlerts();
        if (button >= 0) {
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts.first()->title(), QStringLiteral("新课上线"));
            QCOMPARE(alerts.first()->buttonTitleAtIndex(0), QString::fromUtf8("忽视"));
            QCOMPARE(alerts.first()->buttonTitleAtIndex(1), QString::fromUtf8("查看"));
            // Nothing is pushed while the alert waits for an answer.
            QCOMPARE(m_delegate->navigationController()->viewControllers().size(), 1); // nothing before the answer
            alerts.first()->clickButtonAtIndex(button);
        } else {
            QVERIFY(alerts.isEmpty());
        }
        auto *outer = m_delegate->navigationController();
        if (opens.isEmpty()) {
            // An absence cannot be polled for, so the case waits a fixed 50 ms before checking
            // that nothing was pushed.
            QTest::qWait(50);
            QCOMPARE(outer->viewControllers().size(), 1);
            return;
        }
        QTRY_COMPARE(outer->viewControllers().size(), 2);
        QCOMPARE(QString::fromLatin1(outer->topViewController()->metaObject()->className()), opens);
        // An article opened from a push carries the relation id as infoId and comeFromType 1. A
        // video carries it as courseId with type 0.
        if (auto *detail = qobject_cast<JRConsultingDetailController *>(outer->topViewController())) {
            QCOMPARE(detail->infoId(), relationId.toString());
            QCOMPARE(detail->comeFromType(), 1);
        }
        if (auto *player = qobject_cast<JRVideoPlayerController *>(outer->topViewController())) {
            QCOMPARE(player->courseId(), relationId.toString());
            QCOMPARE(player->type(), 0);
        }
    }

    // The push alert is modal: the tab keys wait under it as the tab buttons do.
    void pushAlertHoldsTheTabKeys()
    {
        auto *app = jr::Application::shared();
        app->setApplicationStateForTesting(jr::Application::Active);
        // The window must be active for QApplication::focusWidget() to be the alert's widget that
        // receives the keys.
        QApplication::setActiveWindow(m_delegate->window());
        app->deliverRemoteNotification(payload(QStringLiteral("1"), QStringLiteral("A17")));
        QCOMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
        // Each tab key, including the forward and backward tab cycling, must leave tab 0 selected
        // with the alert still showing.
        for (const QKeyCombination &keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_2),
                                            QKeyCombination(Qt::ControlModifier, Qt::Key_4),
                                            QKeyCombination(Qt::ControlModifier, Qt::Key_Tab),
                                            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab)}) {
            QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
            QCOMPARE(m_delegate->tabBarController()->selectedIndex(), 0);
            QVERIFY(alert->isShowing());
        }
        QCOMPARE(m_delegate->navigationController()->viewControllers().size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // "忽视"
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // Once the alert is gone, Ctrl+2 selects index 1, which shows the keys were held by the
        // alert rather than simply not bound.
        QTest::keyClick(m_delegate->window(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), 1);
    }

    // The sharing test of the lifecycle: the text under a fixed title with the maker's
    // home page as link and no picture, posted through the share sheet with its tips on.
    void lifecycleShareTestPost()
    {
        // Both the web service client and the share service are pointed at a local test server,
        // which records what gets posted.
        jr::test::TestServer server;
        QVERIFY(server.isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server.baseUrl()));
        jr::SocialShare::shared().setServiceUrl(QUrl(server.baseUrl()));
        // Finds a push button by its text in any visible action sheet, or returns null while no
        // sheet shows one.
        auto button = [](const QString &title) -> QPushButton * {
            for (auto *sheet : jr::ActionSheet::visibleSheets())
                for (auto *b : sheet->findChildren<QPushButton *>())
                    if (b->text() == title)
                        return b;
            return nullptr;
        };
        // A toast is a ProgressHUD in the window carrying the toast tag; this matches one whose
        // details text is the given text.
        auto toastSaid = [this](const QString &text) {
            for (auto *hud : m_delegate->window()->findChildren<jr::ProgressHUD *>())
                if (jr::viewTag(hud) == JRHUDManager::kToastTag && hud->detailsLabelText() == text)
                    return true;
            return false;
        };
        m_delegate->shareContent(QString::fromUtf8("分享功能自检"));
        QTRY_VERIFY(button(QString::fromUtf8("腾讯微博")));
        QTest::mouseClick(button(QString::fromUtf8("腾讯微博")), Qt::LeftButton);
        // Success is reported only after the post reaches the server, so the wait is longer than
        // the default.
        QTRY_VERIFY_WITH_TIMEOUT(toastSaid(QString::fromUtf8("分享成功")), 5000);
        // The server lists each post it received, so exactly one entry means the post went out
        // once.
        const QJsonArray posts = QJsonDocument::fromJson(server.get(QStringLiteral("/sns/posts")).body).array();
        QCOMPARE(posts.size(), 1);
        const QJsonObject post = posts.first().toObject();
        QCOMPARE(post.value(QStringLiteral("platform")).toString(), QStringLiteral("tencentweibo"));
        QCOMPARE(post.value(QStringLiteral("text")).toString(), QString::fromUtf8("分享功能自检"));
        QCOMPARE(post.value(QStringLiteral("title")).toString(), QString::fromUtf8("分享测试"));
        QCOMPARE(post.value(QStringLiteral("url")).toString(), server.baseUrl() + QStringLiteral("/Default.aspx"));
        QCOMPARE(post.value(QStringLiteral("image")).toString(), QString());
        // The base URL is cleared so later cases do not reach this server, which is destroyed when
        // the case ends.
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl());
    }

    void orientationRule()
    {
        auto *app = jr::Application::shared();
        // With only the tab tree showing, the rule allows portrait alone.
        QCOMPARE(app->supportedInterfaceOrientations(m_delegate->window()), int(jr::OrientationMaskPortrait));
        auto *player = new JRVideoPlayerController(0);
        m_delegate->navigationController()->pushViewController(player, false);
        // A player on top is not enough by itself; it turns only once setIsCanRotate(true) is set.
        QCOMPARE(app->supportedInterfaceOrientations(m_delegate->window()), int(jr::OrientationMaskPortrait));
        player->setIsCanRotate(true);
        QCOMPARE(app->supportedInterfaceOrientations(m_delegate->window()), int(jr::OrientationMaskAll));
        // Only as the last screen of the outer stack.
        m_delegate->navigationController()->pushViewController(new JRLoginController, false);
        QCOMPARE(app->supportedInterfaceOrientations(m_delegate->window()), int(jr::OrientationMaskPortrait));
        // A pad never turns.
        m_delegate->navigationController()->popViewControllerAnimated(false);
        // With the player back on top and able to rotate, the pad idiom alone keeps the rule at
        // portrait.
        qputenv("JR_IDIOM", "pad");
        QCOMPARE(app->supportedInterfaceOrientations(m_delegate->window()), int(jr::OrientationMaskPortrait));
        // The variable is removed so the idiom does not carry into later cases.
        qunsetenv("JR_IDIOM");
    }

    void lifecycle()
    {
        auto *app = jr::Application::shared();
        auto *news = m_delegate->consultingController();
        QStringList refreshed;
        m_delegate->setProfileRefresh([&](const QString &userId) { refreshed << userId; });
        const int checks = JRVersion::sharedInstance().updateCheckCount();

        // Going to the background stops the news timer, installs a keep-alive handler, starts a
        // background task and starts the counting loop, which must tick at least twice.
        app->setApplicationStateForTesting(jr::Application::Background);
        QVERIFY(!news->isTimerRunning());
        QVERIFY(app->hasKeepAliveHandler());
        QVERIFY(m_delegate->bgTask() != jr::kInvalidBackgroundTask);
        QTRY_VERIFY(m_delegate->counter() >= 2);
        // Another round of the keep-alive handler starts no second loop.
        m_delegate->backgroundHandler();
        QVERIFY(m_delegate->isCountingLoopRunning());

        // Coming back stops the counting loop, restarts the news timer and runs the version check
        // once more. The check may finish later, hence the polled count.
        app->setApplicationStateForTesting(jr::Application::Active);
        QVERIFY(news->isTimerRunning());
        QVERIFY(!m_delegate->isCountingLoopRunning());
        QTRY_COMPARE(JRVersion::sharedInstance().updateCheckCount(), checks + 1);
        QVERIFY(refreshed.isEmpty()); // nobody logged in

        // With a logged-in user, one more background and foreground round must refresh that user's
        // profile exactly once, with the user's id.
        JRCenterInfo::sharedInstance().setIsLogin(true);
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("u-42"));
        app->setApplicationStateForTesting(jr::Application::Background);
        const quint64 counted = m_delegate->counter();
        app->setApplicationStateForTesting(jr::Application::Active);
        QCOMPARE(refreshed, QStringList{QStringLiteral("u-42")});
        QVERIFY(m_delegate->counter() >= counted); // only grows
    }

    // Returning to active on the activity tab runs pauseMusic() and then playMusic(), in that
    // order. On any other tab, no script runs.
    void activitySound_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("scripts");
        QTest::newRow("activity tab") << 3 << QStringList{"pauseMusic();", "playMusic();"};
        QTest::newRow("other tab") << 1 << QStringList{};
    }

    void activitySound()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, scripts);
        m_delegate->tabBarController()->setSelectedIndex(tab);
        auto *activity = qobject_cast<JRAcitivityController *>(stack(*m_delegate, 3)->rootViewController());
        QVERIFY(activity);
        // Only scripts run after this point are compared, through mid(before), so scripts from
        // loading the page do not count.
        const int before = int(activity->executedScripts().size());
        auto *app = jr::Application::shared();
        app->setApplicationStateForTesting(jr::Application::Inactive);
        app->setApplicationStateForTesting(jr::Application::Active);
        QCOMPARE(activity->executedScripts().mid(before), scripts);
    }

    void deviceTokenBindsTheChannel()
    {
        // The channel is bound after launch, at some later moment, so the case polls for it.
        QTRY_VERIFY(jr::PushKit::shared().isBound());
        QVERIFY(!jr::PushKit::shared().deviceToken().isEmpty());
    }

    void moreDrawerHeader_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("opens");
        // A guest sees 未登录 and the avatar opens login. A user sees the saved name, and the avatar
        // opens the personal center.
        QTest::newRow("guest") << false << QString::fromUtf8("未登录") << "JRLoginController";
        QTest::newRow("user") << true << QStringLiteral("lisi") << "JRPersonalCenterController";
    }

    void moreDrawerHeader()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, header);
        QFETCH(QString, opens);
        auto &user = JRCenterInfo::sharedInstance();
        user.setUserName(QStringLiteral("lisi"));
        user.setIsLogin(loggedIn);
        // Saving writes the login flag to the defaults, which the next line reads back.
        user.saveUserInfo();
        QCOMPARE(jr::UserDefaults::standard().boolForKey(QStringLiteral("isLogin")), loggedIn);

        m_delegate->tabBarController()->setSelectedIndex(1);
        auto *root = stack(*m_delegate, 1)->rootViewController();
        // The right bar item of tab 1's root opens the drawer on the right side.
        auto *button = qobject_cast<QAbstractButton *>(root->navigationItem()->rightBarButtonItem());
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideRight));
        auto *more = JRMoreController::sharedInstance();
        QTRY_COMPARE(more->findChild<QLabel *>(QStringLiteral("moreUserName"))->text(), header);

        QTest::mouseClick(more->findChild<QWidget *>(QStringLiteral("moreAvatar")), Qt::LeftButton);
        auto *outer = m_delegate->navigationController();
        QTRY_COMPARE(outer->viewControllers().size(), 2);
        QCOMPARE(QString::fromLatin1(outer->topViewController()->metaObject()->className()), opens);
        if (auto *login = qobject_cast<JRLoginController *>(outer->topViewController()))
            QCOMPARE(login->controllerTag(), 1); // back to the tab the user was on

        // Escape comes back to the avatar in the open drawer, not to the list it covers;
        // the screen held the keys under its title, which a reader says.
        QApplication::setActiveWindow(m_delegate->window());
        jr::ViewController *opened = outer->topViewController();
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == opened || opened->isAncestorOf(QApplication::focusWidget())));
        // The accessible name read here is the title the opened screen announces.
        QCOMPARE(opened->accessibleName(), loggedIn ? QString::fromUtf8("用户中心") : QString::fromUtf8("登录"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(outer->viewControllers().size(), 1);
        // Closing the pushed screen leaves the drawer open on the right.
        QCOMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideRight));
        QTRY_COMPARE(QApplication::focusWidget(), more->findChild<QWidget *>(QStringLiteral("moreAvatar")));
    }

    void urlsGoToTheSharingKit()
    {
        auto *app = jr::Application::shared();
        // A URL in the sharing kit's scheme is accepted, and an unknown scheme is refused.
        QVERIFY(app->openURL(QUrl(QStringLiteral("wx5c1e7b20d94af368://oauth?code=1")), QStringLiteral("wechat")));
        QVERIFY(!app->openURL(QUrl(QStringLiteral("unknown://x"))));
    }

private:
    AppDelegate *m_delegate = nullptr;
};

int main(int argc, char **argv)
{
    // The isolation is constructed first and destroyed last, so it spans the QApplication's whole
    // life and every case.
    jr::test::IsolatedEnvironment isolation;
    QApplication qapp(argc, argv);
    // The name is set before any case runs, since Qt builds its per-application paths from it.
    QApplication::setApplicationName(QStringLiteral("jrapp-test"));
    TestAppDelegate tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_app_delegate.moc"
