// The account in the launched app: the login-only tabs push the login with their
// number and land on that tab after a login through the screen; the activation
// refresh and the drawer's header follow the logged-in user.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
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
#include "tests/support/Toasts.h"
#include "ui/core/Util.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

// init logs out before launching a new AppDelegate, so every test starts logged out on a freshly
// built window and tab bar. cleanup closes alerts, detaches the delegate and deletes it.
class TestAccountApp : public QObject {
    Q_OBJECT
    std::unique_ptr<jr::test::TestServer> m_server;
    AppDelegate *m_delegate = nullptr;
    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }
    // The delegate's outer stack, on which the login and the screens it leads to are pushed over
    // the tabs.
    jr::NavigationController *outer() { return m_delegate->navigationController(); }

    // Clicks the tab button at that index, as a user's tap would.
    void tapTab(int tab) { QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        // The app is marked active before any launch; activationRefreshesProfile later moves it to
        // the background and back.
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        // One in-memory password store for the whole run, so no test reaches the system keychain.
        JRCenterInfo::setPasswordStore(std::make_shared<jr::test::MemoryPasswordStore>());
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    void init()
    {
        // Logged out before the launch, so what the delegate shows at start belongs to no user.
        user().logout();
        m_delegate = new AppDelegate;
        jr::Application::shared()->setDelegate(m_delegate);
        // The launch must succeed and the window be shown before any tap or key.
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
    }

    void cleanup()
    {
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        // The delegate is detached before it is deleted, so the application holds no pointer to
        // it.
        jr::Application::shared()->setDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
    }

    void gatedTabs_data()
    {
        // Tab indices that need a login, going by the rows below.
        QTest::addColumn<int>("tab");
        QTest::newRow("online study") << 2;
        QTest::newRow("my exercises") << 4;
    }

    void gatedTabs()
    {
        QFETCH(int, tab);
        // Logged out, the tap leaves tab 0 selected and pushes a login tagged with the tab's
        // index, for example 4.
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
        // After the login the asked tab is selected and the login is popped, leaving one screen on
        // the outer stack.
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
        // Modifiers are kept as an int so they fit a data column.
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+1 on 登录") << QString::fromUtf8("登录") << int(Qt::Key_1) << ctrl << 0 << -1;
        QTest::newRow("Ctrl+2 on 登录") << QString::fromUtf8("登录") << int(Qt::Key_2) << ctrl << 1 << -1;
        QTest::newRow("Ctrl+2 on 注册") << QString::fromUtf8("注册") << int(Qt::Key_2) << ctrl << 1 << -1;
        QTest::newRow("Ctrl+Tab on 忘记密码") << QString::fromUtf8("忘记密码") << int(Qt::Key_Tab) << ctrl << 1 << -1;
        // Ctrl+5 asks for tab index 4, which needs a login. Tab 0 stays selected and a new login
        // tagged 4 replaces the one tagged 2.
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
        // Shortcuts only reach an active window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        jr::TabBarController *tabs = m_delegate->tabBarController();
        // Focus starts on tab button 0; the tab==0 rows expect the keys to come back there.
        tabs->tabButton(0)->setFocus(Qt::TabFocusReason);
        // Ctrl+3 asks for tab index 2 while logged out, which pushes a login tagged 2.
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        auto *login = qobject_cast<JRLoginController *>(outer()->topViewController());
        QCOMPARE(login->controllerTag(), 2);
        QTRY_VERIFY(!outer()->isAnimating());
        if (on != QString::fromUtf8("登录")) {
            // The row's title picks the way: 注册 is reached through registrButton, and anything
            // else through forgetButton.
            QTest::mouseClick(on == QString::fromUtf8("注册") ? login->registrButton() : login->forgetButton(),
                              Qt::LeftButton);
            QTRY_COMPARE(outer()->topViewController()->title(), on);
            QTRY_VERIFY(!outer()->isAnimating());
        }
        // A QPointer, so the test can see the login was deleted and not just popped.
        QPointer<JRLoginController> left(login);
        QTest::keyClick(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(tabs->selectedIndex(), tab);
        QTRY_VERIFY(left.isNull());
        QTRY_VERIFY(!outer()->isAnimating());
        if (loginTag >= 0) {
            auto *asked = qobject_cast<JRLoginController *>(outer()->topViewController());
            QVERIFY(asked);
            QCOMPARE(asked->controllerTag(), loginTag);
            // The new login sits over the tab screen, two screens deep, with the keys in its
            // user-name field.
            QCOMPARE(outer()->viewControllers().size(), 2);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(asked->userNameFieldView()->textField()));
            return;
        }
        QCOMPARE(outer()->viewControllers().size(), 1);
        // The keys are on a named control of what shows: the tab button they left, or
        // the tab shown.
        QWidget *keys = nullptr;
        // The focused widget must be visible and carry an accessible name, so keys never end on a
        // hidden or unnamed control.
        QTRY_VERIFY((keys = QApplication::focusWidget()) && keys->isVisible()
                    && !QAccessible::queryAccessibleInterface(keys)->text(QAccessible::Name).isEmpty());
        if (tab == 0)
            QCOMPARE(keys, static_cast<QWidget *>(tabs->tabButton(0)));
        else
            QVERIFY(tabs->selectedViewController()->isAncestorOf(keys));
    }

    // The tab keys leave the login a tab asked for while its "正在登录" is up, as the
    // ways back do: the keys are under the HUD, the login goes on, and its outcome is
    // told on the tab the user went to.
    void tabKeysUnderTheLoginHUD_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("tab"); // the tab shown after
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << ctrl << 1;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << 0;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 1;
    }

    void tabKeysUnderTheLoginHUD()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, tab);
        // Also passed to setFault below as the delay, and used in the final timeout.
        constexpr int kHeldMs = 5000; // past a loaded machine's keys and the pop
        jr::Window *window = m_delegate->window();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        jr::TabBarController *tabs = m_delegate->tabBarController();
        tabs->tabButton(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        auto *login = qobject_cast<JRLoginController *>(outer()->topViewController());
        QTRY_VERIFY(!outer()->isAnimating());
        QLineEdit *password = login->passwordFieldView()->textField();
        login->userNameFieldView()->textField()->setFocus();
        QTest::keyClicks(login->userNameFieldView()->textField(), QStringLiteral("demo"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("demo2026"));
        // Holds the ValidateUser reply back so the tab keys arrive while the progress HUD is still
        // up.
        QVERIFY(m_server->setFault(QStringLiteral("ValidateUser"), QString::fromLatin1(jr::test::TestServer::FaultDelay),
                                   kHeldMs));
        // Clears the fault when the test returns, even if a check fails first.
        const auto restore = qScopeGuard([this] { m_server->clearFaults(); });
        // Return in the password field submits the login.
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(JRHUDManager::sharedInstance()->progressHUD()
                    && JRHUDManager::sharedInstance()->progressHUD()->labelText() == QString::fromUtf8("正在登录"));
        // The HUD holds input, yet focus stays in the password field, so the shortcut is pressed
        // from under the HUD.
        QTRY_VERIFY(JRHUDManager::sharedInstance()->progressHUD()->holdsInput());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(password));

        QPointer<JRLoginController> left(login);
        QTest::keyClick(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(tabs->selectedIndex(), tab);
        QTRY_VERIFY(left.isNull());
        QCOMPARE(outer()->viewControllers().size(), 1);
        // Checked at once, while the held reply has not yet arrived.
        QVERIFY(!user().isLogin()); // the reply is still held
        // The reply lands on the tab shown: the user is logged in, and told so.
        QTRY_VERIFY_WITH_TIMEOUT(jr::test::toasts().contains(QString::fromUtf8("登录成功")), kHeldMs + 8000);
        QVERIFY(user().isLogin());
        QCOMPARE(user().UserName(), QStringLiteral("demo"));
        // The outcome does not take the user back to tab 2.
        QCOMPARE(tabs->selectedIndex(), tab);
    }

    // A login or a registration that ends on another tab than the one the keys were
    // left in: they go into the tab shown, not back to the tab button of the other.
    void keysAfterTheFlowLandInTheTabShown_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("phone"); // of the new account
        // The new account's phone; its last four digits make the user name and email, for example
        // "keys0731".
        QTest::newRow("registration") << QString::fromUtf8("注册") << QStringLiteral("13800000731");
        QTest::newRow("login") << QString::fromUtf8("登录") << QString();
    }

    void keysAfterTheFlowLandInTheTabShown()
    {
        QFETCH(QString, flow);
        QFETCH(QString, phone);
        jr::Window *window = m_delegate->window();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        jr::TabBarController *tabs = m_delegate->tabBarController();
        tabs->tabButton(0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        auto *login = qobject_cast<JRLoginController *>(outer()->topViewController());
        QTRY_VERIFY(!outer()->isAnimating());
        // Unlike the fixture's type(), this one focuses and types without clearing the field.
        const auto type = [](QLineEdit *field, const QString &text) {
            field->setFocus();
            QTest::keyClicks(field, text);
        };
        if (flow == QString::fromUtf8("登录")) {
            type(login->userNameFieldView()->textField(), QStringLiteral("demo"));
            type(login->passwordFieldView()->textField(), QStringLiteral("demo2026"));
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(login->registrButton(), Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<JRRegistrViewController *>(outer()->topViewController()));
            auto *code = qobject_cast<JRRegistrViewController *>(outer()->topViewController());
            QTRY_VERIFY(!outer()->isAnimating());
            type(code->phoneFieldView()->textField(), phone);
            // The first click sends the code request; the code field shows and the server records
            // the code for the phone.
            QTest::mouseClick(code->captchaBtn(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!code->codeFieldView()->isHidden(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->latestCode(phone).isEmpty(), 10000);
            type(code->codeFieldView()->textField(), m_server->latestCode(phone));
            QTRY_VERIFY_WITH_TIMEOUT(code->captchaBtn()->isEnabled(), 10000);
            // The same button, once enabled again, sends the typed code and moves on to the info
            // form.
            QTest::mouseClick(code->captchaBtn(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<JRRegistrInfoViewController *>(outer()->topViewController()), 10000);
            auto *info = qobject_cast<JRRegistrInfoViewController *>(outer()->topViewController());
            QTRY_VERIFY(!outer()->isAnimating());
            type(info->userNameFieldView()->textField(), QStringLiteral("keys") + phone.right(4));
            type(info->passwordFieldView()->textField(), QStringLiteral("pass1234"));
            type(info->repeatpasswordFieldView()->textField(), QStringLiteral("pass1234"));
            type(info->emailFieldView()->textField(), QStringLiteral("keys%1@example.com").arg(phone.right(4)));
            QTest::mouseClick(info->registrBtn(), Qt::LeftButton);
        }
        // Both flows end logged in on tab 2, the tab Ctrl+3 asked for, with the outer stack back
        // to one screen.
        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->selectedIndex(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(outer()->viewControllers().size(), 1, 10000);
        QTRY_VERIFY(!outer()->isAnimating());
        QWidget *keys = nullptr;
        // The keys must end on a named, visible control inside the tab shown, not on the tab
        // button they left.
        QTRY_VERIFY_WITH_TIMEOUT((keys = QApplication::focusWidget()) && keys->isVisible()
                                     && tabs->selectedViewController()->isAncestorOf(keys)
                                     && !QAccessible::queryAccessibleInterface(keys)->text(QAccessible::Name).isEmpty(),
                                 10000);
    }

    // Back in front with somebody logged in: the profile is fetched again.
    void activationRefreshesProfile()
    {
        std::optional<bool> ok;
        // Logs in through the client directly, not the screen, and stores the record in the
        // callback.
        AFWebServiceClient::sharedClient()->validateUserWithUserName(
            QStringLiteral("demo"), QStringLiteral("demo2026"), [&](const jr::WebServiceResult &r) {
                if (r.ok() && !r.reply().data().isEmpty())
                    user().setUserInfosWithDict(r.reply().data().first().toObject());
                ok = r.ok();
            });
        QVERIFY(QTest::qWaitFor([&] { return ok.has_value(); }, 5000) && *ok);
        user().setIsLogin(true);
        // A stale nickname, so only a refresh from the server can change it.
        user().setNickName(QStringLiteral("stale"));
        auto *app = jr::Application::shared();
        // Background and then Active is the change of state that starts the profile refresh.
        app->setApplicationStateForTesting(jr::Application::Background);
        app->setApplicationStateForTesting(jr::Application::Active);
        // The refresh writes the server record's nickname over the stale one within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(user().NickName(), QString::fromUtf8("小金"), 5000);
    }
};

JR_TEST_GUI_MAIN(TestAccountApp)
#include "tst_account_app.moc"
