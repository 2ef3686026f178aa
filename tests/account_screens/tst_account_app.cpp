// The account in the launched app: the login-only tabs push the login with their
// number and land on that tab after a login through the screen; the activation
// refresh and the drawer's header follow the logged-in user.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "app/AppDelegate.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/TabBarButton.h"
#include "platform/widgets/TabBarController.h"
#include "settings/screens/JRMoreController.h"
#include "tests/account/AccountTestSupport.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "ui/core/Util.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestAccountApp : public QObject {
    Q_OBJECT
    std::unique_ptr<jr::test::TestServer> m_server;
    AppDelegate *m_delegate = nullptr;
    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }
    jr::NavigationController *outer() { return m_delegate->navigationController(); }

    void tapTab(int tab) { QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        JRCenterInfo::setPasswordStore(std::make_shared<jr::test::MemoryPasswordStore>());
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    void init()
    {
        user().logout();
        m_delegate = new AppDelegate;
        jr::Application::shared()->setDelegate(m_delegate);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
    }

    void cleanup()
    {
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        jr::Application::shared()->setDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
    }

    void gatedTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("online study") << 2;
        QTest::newRow("my exercises") << 4;
    }

    void gatedTabs()
    {
        QFETCH(int, tab);
        tapTab(tab);
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), 0);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        auto *login = qobject_cast<JRLoginController *>(outer()->topViewController());
        QCOMPARE(login->controllerTag(), tab);
        QTRY_VERIFY(!outer()->isAnimating());
        QTest::qWait(50);
        if (const QString dir = qEnvironmentVariable("JR_ACCOUNT_SHOTS"); !dir.isEmpty())
            m_delegate->window()->grab().save(dir + QStringLiteral("/app_login_tab%1.png").arg(tab));
        login->userNameFieldView()->textField()->setFocus();
        QTest::keyClicks(login->userNameFieldView()->textField(), QStringLiteral("demo"));
        QTest::keyClicks(login->passwordFieldView()->textField(), QStringLiteral("demo2026"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_delegate->tabBarController()->selectedIndex(), tab, 4000);
        QTRY_COMPARE(outer()->viewControllers().size(), 1);
        // Logged in, the tab opens at once.
        tapTab(0);
        tapTab(tab);
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), tab);
        QCOMPARE(outer()->viewControllers().size(), 1);
        // The drawer's header names the user, and its tap opens the personal centre.
        QTRY_COMPARE(JRMoreController::sharedInstance()->headerText(), QStringLiteral("demo"));
        JRMoreController::sharedInstance()->headerTapped();
        QTRY_VERIFY(qobject_cast<JRPersonalCenterController *>(outer()->topViewController()));
    }

    // The tab keys work from the login a tab asked for, and from the registration or
    // recovery it led to: those screens go and the tab is tapped as on the tab bar.
    void tabKeysFromTheLogin_data()
    {
        QTest::addColumn<QString>("on");   // the screen the keys are pressed on
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("tab");      // the tab shown after
        QTest::addColumn<int>("loginTag"); // -1: no login left; else the tag of the one shown
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+1 on 登录") << QString::fromUtf8("登录") << int(Qt::Key_1) << ctrl << 0 << -1;
        QTest::newRow("Ctrl+2 on 登录") << QString::fromUtf8("登录") << int(Qt::Key_2) << ctrl << 1 << -1;
        QTest::newRow("Ctrl+2 on 注册") << QString::fromUtf8("注册") << int(Qt::Key_2) << ctrl << 1 << -1;
        QTest::newRow("Ctrl+Tab on 忘记密码") << QString::fromUtf8("忘记密码") << int(Qt::Key_Tab) << ctrl << 1 << -1;
        QTest::newRow("Ctrl+5 on 登录, a login-only tab") << QString::fromUtf8("登录") << int(Qt::Key_5) << ctrl << 0 << 4;
    }

    void tabKeysFromTheLogin()
    {
        QFETCH(QString, on);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, tab);
        QFETCH(int, loginTag);
        jr::Window *window = m_delegate->window();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        jr::TabBarController *tabs = m_delegate->tabBarController();
        tabs->tabButton(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        auto *login = qobject_cast<JRLoginController *>(outer()->topViewController());
        QCOMPARE(login->controllerTag(), 2);
        QTRY_VERIFY(!outer()->isAnimating());
        if (on != QString::fromUtf8("登录")) {
            QTest::mouseClick(on == QString::fromUtf8("注册") ? login->registrButton() : login->forgetButton(),
                              Qt::LeftButton);
            QTRY_COMPARE(outer()->topViewController()->title(), on);
            QTRY_VERIFY(!outer()->isAnimating());
        }
        QPointer<JRLoginController> left(login);
        QTest::keyClick(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(tabs->selectedIndex(), tab);
        QTRY_VERIFY(left.isNull());
        QTRY_VERIFY(!outer()->isAnimating());
        if (loginTag >= 0) {
            auto *asked = qobject_cast<JRLoginController *>(outer()->topViewController());
            QVERIFY(asked);
            QCOMPARE(asked->controllerTag(), loginTag);
            QCOMPARE(outer()->viewControllers().size(), 2);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(asked->userNameFieldView()->textField()));
            return;
        }
        QCOMPARE(outer()->viewControllers().size(), 1);
        // The keys are on a named control of what shows: the tab button they left, or
        // the tab shown.
        QWidget *keys = nullptr;
        QTRY_VERIFY((keys = QApplication::focusWidget()) && keys->isVisible()
                    && !QAccessible::queryAccessibleInterface(keys)->text(QAccessible::Name).isEmpty());
        if (tab == 0)
            QCOMPARE(keys, static_cast<QWidget *>(tabs->tabButton(0)));
        else
            QVERIFY(tabs->selectedViewController()->isAncestorOf(keys));
    }

    // Back in front with somebody logged in: the profile is fetched again.
    void activationRefreshesProfile()
    {
        std::optional<bool> ok;
        AFWebServiceClient::sharedClient()->validateUserWithUserName(
            QStringLiteral("demo"), QStringLiteral("demo2026"), [&](const jr::WebServiceResult &r) {
                if (r.ok() && !r.reply().data().isEmpty())
                    user().setUserInfosWithDict(r.reply().data().first().toObject());
                ok = r.ok();
            });
        QVERIFY(QTest::qWaitFor([&] { return ok.has_value(); }, 5000) && *ok);
        user().setIsLogin(true);
        user().setNickName(QStringLiteral("stale"));
        auto *app = jr::Application::shared();
        app->setApplicationStateForTesting(jr::Application::Background);
        app->setApplicationStateForTesting(jr::Application::Active);
        QTRY_COMPARE_WITH_TIMEOUT(user().NickName(), QString::fromUtf8("小金"), 5000);
    }
};

JR_TEST_GUI_MAIN(TestAccountApp)
#include "tst_account_app.moc"
