// Login, two-step registration and password recovery, driven through the real
// screens against the stand-in server. Two programs share this source: the login's
// outcomes (JR_LOGIN_OUTCOMES), and all else.
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Toasts.h"
#include "ui/views/JRButtonStyles.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAccessible>
#include <QLabel>
#include <QToolButton>
#include <QSignalSpy>

// Stand-ins of the screens a login returns to; the login knows them by class name.
class JRCommentsController : public jr::ViewController {
    Q_OBJECT
};
class JRFeedBackController : public jr::ViewController {
    Q_OBJECT
};

using jr::test::ScreenFixture;

class TestLoginRegister : public QObject {
    Q_OBJECT
    ScreenFixture f;
    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }

    JRLoginController *openLogin(int tag = 3)
    {
        auto *login = new JRLoginController;
        login->setControllerTag(tag);
        f.push(login);
        return login;
    }

private Q_SLOTS:
    void initTestCase() { f.setUp(); }
    void init()
    {
        user().setRememberPass(false);
        user().logout();
        f.buildTree();
    }
    void cleanup() { f.tearDownTree(); }

#ifdef JR_LOGIN_OUTCOMES
    // Tab walks the whole form in the order it is seen; Enter presses the button it is on.
    // The empty fields are not announced as valid.
    void keysReachEveryControl()
    {
        JRLoginController *login = openLogin();
        QApplication::setActiveWindow(f.window);
        QTRY_VERIFY(login->userNameFieldView()->textField()->hasFocus());
        for (JRFormTextField *field : {login->userNameFieldView(), login->passwordFieldView()})
            QCOMPARE(QAccessible::queryAccessibleInterface(field->leftIndicator())->text(QAccessible::Name),
                     QString::fromUtf8("未填写"));
        QStringList stops;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
        }
        QCOMPARE(stops, QStringList({QString::fromUtf8("密码 - 数字加字母"), QString::fromUtf8("登录"),
                                     QString::fromUtf8("注册"), QString::fromUtf8("记住密码"),
                                     QString::fromUtf8("忘记密码")}));
        login->registrButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(login->registrButton(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<JRRegistrViewController *>(f.nav->topViewController()));
    }

    void loginOutcomes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("loggedIn");
        const QString damaged = QString::fromUtf8("服务器返回的数据有误，请稍后重试");
        QTest::newRow("success") << "demo" << "demo2026" << "" << true << QString::fromUtf8("登录成功") << "" << true;
        QTest::newRow("login by phone") << "13800138000" << "demo2026" << "" << true << QString::fromUtf8("登录成功") << ""
                                        << true;
        QTest::newRow("wrong password") << "demo" << "nope123" << "" << true << QString::fromUtf8("登录名或者密码错误！")
                                        << "" << false;
        QTest::newRow("server error is no wrong password")
            << "demo" << "demo2026" << jr::test::TestServer::FaultServerError << true
            << QString::fromUtf8("服务器出错了（500），请稍后重试") << "" << false;
        QTest::newRow("connection cut is no wrong password")
            << "demo" << "demo2026" << jr::test::TestServer::FaultHangUp << true
            << QString::fromUtf8("网络连接失败，请检查网络后重试") << "" << false;
        QTest::newRow("missing reply is no wrong password")
            << "demo" << "demo2026" << jr::test::TestServer::FaultEmptyBody << true << damaged << "" << false;
        QTest::newRow("html page") << "demo" << "demo2026" << jr::test::TestServer::FaultHtml << true << damaged << ""
                                   << false;
        QTest::newRow("success without a user record")
            << "demo" << "demo2026" << jr::test::TestServer::FaultEmptyData << true << QString::fromUtf8("登录异常，稍后重试")
            << "" << false;
        QTest::newRow("no network") << "demo" << "demo2026" << "" << false << QString::fromUtf8("无网络，请连接网络后重试！")
                                    << "" << false;
        QTest::newRow("empty name") << "" << "demo2026" << "" << true << "" << QString::fromUtf8("用户名不为空") << false;
        QTest::newRow("name with blank") << "de mo" << "demo2026" << "" << true << ""
                                         << QString::fromUtf8("用户名格式错误") << false;
        QTest::newRow("empty password") << "demo" << "" << "" << true << "" << QString::fromUtf8("密码不为空") << false;
    }

    void loginOutcomes()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, fault);
        QFETCH(bool, network);
        QFETCH(QString, hud);
        QFETCH(QString, alert);
        QFETCH(bool, loggedIn);
        if (!fault.isEmpty())
            QVERIFY(f.server->setFault(QStringLiteral("ValidateUser"), fault));
        if (!network)
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        JRLoginController *login = openLogin(4);
        f.type(login->userNameFieldView(), name);
        f.type(login->passwordFieldView(), password);
        f.tap(login->loginButton());
        if (!alert.isEmpty()) {
            QTRY_COMPARE(f.alertTitle(), alert);
            QVERIFY(!user().isLogin());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), hud, 5000);
        QCOMPARE(user().isLogin(), loggedIn);
        if (!loggedIn) {
            // Past the step after the result: it runs before its HUD goes.
            QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 8000);
            QCOMPARE(f.nav->topViewController(), login);
            return;
        }
        QCOMPARE(user().UserName(), QStringLiteral("demo"));
        QVERIFY(!user().UserId().isEmpty());
        // The return: no asking screen below, so the tab of the tag and the stack's root.
        QTRY_COMPARE_WITH_TIMEOUT(f.tabs->selectedIndex(), 4, 3000);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

#else
    // A login the device cannot keep (no room for the settings file) is a login all the
    // same, as the server took it, and says under its success that it was not kept:
    // on the login screen, or where the user went when they left it under its HUD.
    void aLoginTheDeviceCannotKeepIsSaid_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::newRow("on the login screen") << false;
        QTest::newRow("the screen left under its HUD") << true;
    }
    void aLoginTheDeviceCannotKeepIsSaid()
    {
        QFETCH(bool, leave);
        const QString notKept = QString::fromUtf8("本机无法保存登录信息，下次请重新登录");
        if (leave)
            QVERIFY(f.server->setFault(QStringLiteral("ValidateUser"), jr::test::TestServer::FaultDelay, 1000));
        JRLoginController *login = openLogin(4);
        f.type(login->userNameFieldView(), QStringLiteral("demo"));
        f.type(login->passwordFieldView(), QStringLiteral("demo2026"));
        jr::test::FullDisk full(16);
        QVERIFY(full.isOn());
        QElapsedTimer shown;
        f.tap(login->loginButton());
        if (leave) {
            QTRY_COMPARE(f.hudText(), QString::fromUtf8("正在登录"));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.window, Qt::Key_Escape);
            QTRY_COMPARE(f.nav->topViewController(), f.root);
            QTRY_VERIFY_WITH_TIMEOUT(jr::test::toasts().contains(QString::fromUtf8("登录成功\n") + notKept), 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("登录成功"), 5000);
            QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(), notKept);
            shown.start();
        }
        QVERIFY(user().isLogin());
        QCOMPARE(user().UserName(), QStringLiteral("demo"));
        full.lift();
        // The settings file still says nobody is logged in, as the next start will find it.
        QFile settings(jr::UserDefaults::standard().fileName());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("isLogin=false"));
        if (!leave) {
            // The login goes once what it says could be read, and takes it with it.
            QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), f.root, 10000);
            QVERIFY2(shown.elapsed() >= 3500, "the login went before what it said could be read");
        }
    }

    // A double click on 登录 (press, release, press, double click, release, all before
    // the request's HUD is shown): one password try reaches the server.
    void doubleClickOnLoginSendsOnce()
    {
        QVERIFY(f.server->setFault(QStringLiteral("ValidateUser"), jr::test::TestServer::FaultDelay, 800));
        const int before = f.server->lastRequest(QStringLiteral("ValidateUser")).count;
        JRLoginController *login = openLogin(4);
        QApplication::setActiveWindow(f.window);
        f.type(login->userNameFieldView(), QStringLiteral("demo"));
        f.type(login->passwordFieldView(), QStringLiteral("demo2026"));
        QPushButton *button = login->loginButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), f.root, 5000);
        QCOMPARE(f.server->lastRequest(QStringLiteral("ValidateUser")).count - before, 1);
    }

    // A login that failed leaves the keyboard where it was: Enter in the password
    // field tries again, as it did the first time.
    void failedLoginKeepsTheKeyboardsPlace()
    {
        QVERIFY(f.server->setFault(QStringLiteral("ValidateUser"), jr::test::TestServer::FaultServerError));
        JRLoginController *login = openLogin(4);
        QApplication::setActiveWindow(f.window);
        f.type(login->userNameFieldView(), QStringLiteral("demo"));
        f.type(login->passwordFieldView(), QStringLiteral("demo2026"));
        QLineEdit *password = login->passwordFieldView()->textField();
        password->setFocus(Qt::TabFocusReason);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("服务器出错了（500），请稍后重试"), 5000);
        QVERIFY(!user().isLogin());
        QTRY_VERIFY_WITH_TIMEOUT(!f.nav->isHeldByHUD(), 5000);
        QCOMPARE(QApplication::focusWidget(), password);
        QVERIFY(f.server->clearFaults());
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 5000);
    }

    // The login goes and the user is back on the screen it was opened over; over a
    // screen that asks for no login, the login's tab is selected behind it as well.
    void loginReturnsToAskingScreen_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<bool>("popsBack");
        QTest::newRow("comment list") << "comments" << true;
        QTest::newRow("feedback") << "feedback" << true;
        QTest::newRow("plain screen") << "plain" << false;
    }

    void loginReturnsToAskingScreen()
    {
        QFETCH(QString, below);
        QFETCH(bool, popsBack);
        jr::ViewController *asking = below == QLatin1String("comments") ? static_cast<jr::ViewController *>(new JRCommentsController)
                                   : below == QLatin1String("feedback") ? static_cast<jr::ViewController *>(new JRFeedBackController)
                                                                         : new jr::ViewController;
        f.push(asking);
        f.tabs->setSelectedIndex(1);
        JRLoginController *login = openLogin();
        f.type(login->userNameFieldView(), QStringLiteral("demo"));
        f.type(login->passwordFieldView(), QStringLiteral("demo2026"));
        QTest::keyClick(login->passwordFieldView()->textField(), Qt::Key_Return); // return key submits too
        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f.nav->topViewController() != login, 3000);
        QCOMPARE(f.nav->topViewController(), asking);
        QCOMPARE(f.tabs->selectedIndex(), popsBack ? 1 : 3);
    }

    // The user-name field holds at most 50 characters; the 51st is cut with a notice.
    void userNameCutAt50()
    {
        JRLoginController *login = openLogin();
        f.type(login->userNameFieldView(), QString(50, QLatin1Char('a')));
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QTest::keyClicks(login->userNameFieldView()->textField(), QStringLiteral("bc"));
        QCOMPARE(login->userNameFieldView()->textField()->text(), QString(50, QLatin1Char('a')));
        QCOMPARE(f.alertMessage(), QString::fromUtf8("用户名超过最大50字符"));
        QCOMPARE(jr::AlertView::visibleAlerts().last()->buttonTitleAtIndex(0), QString::fromUtf8("确定"));
    }

    // "记住密码": the form comes pre-filled only for a remembered user; the box alone stores nothing.
    void rememberBox()
    {
        f.loginDemo();
        user().setRememberPass(true);
        user().saveUserInfo();
        user().logout();
        JRLoginController *login = openLogin();
        QVERIFY(login->checkBox()->checked());
        QCOMPARE(login->userNameFieldView()->textField()->text(), QStringLiteral("demo"));
        QCOMPARE(login->passwordFieldView()->textField()->text(), QStringLiteral("demo2026"));
        QCOMPARE(login->passwordFieldView()->textField()->echoMode(), QLineEdit::Password);
        f.shot(login, QStringLiteral("login"));
        f.tap(login->checkBox());
        QVERIFY(!user().rememberPass());
        QVERIFY(jr::UserDefaults::standard().boolForKey(QStringLiteral("rememberPass"))); // not saved yet

        f.nav->popViewControllerAnimated(false);
        user().setRememberPass(false);
        user().logout(); // a logout without "remember" forgets the password
        QVERIFY(!f.keychain->entries.contains(JRCenterInfo::kPasswordKey));
        JRLoginController *again = openLogin();
        QVERIFY(!again->checkBox()->checked());
        QVERIFY(again->passwordFieldView()->textField()->text().isEmpty());
    }

    // "记住密码" on a desktop without a keychain service: the user is told once that the
    // password was not kept, not at every login.
    void rememberWithoutAKeychainSaysSoOnce()
    {
        const auto toasts = [] {
            QStringList texts;
            if (QWidget *window = jr::Window::keyWindow())
                for (auto *hud : window->findChildren<jr::ProgressHUD *>(Qt::FindDirectChildrenOnly))
                    if (jr::viewTag(hud) == JRHUDManager::kToastTag && hud->isVisible())
                        texts << hud->detailsLabelText();
            return texts;
        };
        const QString told = QString::fromUtf8("本机无法记住密码，下次请重新输入");
        JRCenterInfo::setPasswordStore(std::make_shared<jr::test::AbsentPasswordStore>());
        for (int round = 0; round < 2; ++round) {
            JRLoginController *login = openLogin(4);
            if (!login->checkBox()->checked())
                f.tap(login->checkBox());
            QVERIFY(login->checkBox()->checked());
            f.type(login->userNameFieldView(), QStringLiteral("demo"));
            f.type(login->passwordFieldView(), QStringLiteral("demo2026"));
            f.tap(login->loginButton());
            QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), f.root, 5000);
            if (round == 0) {
                QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{told}, 3000);
                JRHUDManager::dismissTotast();
                QTest::qWait(1);
            } else {
                QVERIFY(!toasts().contains(told));
            }
            user().logout();
        }
        JRCenterInfo::setPasswordStore(f.keychain);
        user().setRememberPass(false);
    }

    // Registration end to end: SMS code read from the stand-in, the agreement, the
    // account details, the new user logged in and tab 2 selected.
    void registration()
    {
        auto *login = openLogin();
        f.tap(login->registrButton());
        QTRY_VERIFY(qobject_cast<JRRegistrViewController *>(f.nav->topViewController()));
        auto *step1 = qobject_cast<JRRegistrViewController *>(f.nav->topViewController());
        QCOMPARE(step1->captchaBtn()->text(), QString::fromUtf8("获取验证码"));
        QVERIFY(step1->codeFieldView()->isHidden());
        f.shot(step1, QStringLiteral("register_step1"));

        // The agreement opens and comes back to the untouched form.
        QTest::mouseClick(step1->promptlable(), Qt::LeftButton, {}, QPoint(60, 10));
        QTRY_COMPARE(f.nav->topViewController()->title(), QString::fromUtf8("用户协议"));
        QTest::qWait(300);
        f.shot(f.nav->topViewController(), QStringLiteral("agreement"));
        f.nav->popViewControllerAnimated(false);
        QTRY_COMPARE(f.nav->topViewController(), step1);
        // And by the keys: Tab reaches the line, read by its words, and Return opens it.
        QLabel *agreement = step1->promptlable();
        QCOMPARE(agreement->accessibleName(), QString::fromUtf8("我已阅读并同意“用户协议”"));
        step1->phoneFieldView()->textField()->setFocus();
        for (int i = 0; i < 6 && QApplication::focusWidget() != agreement; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), agreement);
        QTest::keyClick(agreement, Qt::Key_Return);
        QTRY_COMPARE(f.nav->topViewController()->title(), QString::fromUtf8("用户协议"));
        // Tab goes on into the page's web view and through it; Alt+Left comes back with
        // the keys on the line that opened the page.
        QWidget *page = f.nav->topViewController();
        QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == page
                                                     || page->isAncestorOf(QApplication::focusWidget())));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::qWait(50);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(f.nav->topViewController(), step1);
        QTRY_COMPARE(QApplication::focusWidget(), agreement);

        const QString phone = QStringLiteral("13912345678");
        f.type(step1->phoneFieldView(), phone);
        // The request runs slowly: its button takes no second tap meanwhile.
        QVERIFY(f.server->setFault(QStringLiteral("RegisterUserSmsCodeSend"), jr::test::TestServer::FaultDelay, 400));
        f.tap(step1->captchaBtn());
        QVERIFY(!step1->captchaBtn()->isEnabled());
        f.tap(step1->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证成功"), 5000);
        QVERIFY(step1->phoneFieldView()->isHidden());
        QVERIFY(step1->promptlable()->isHidden());
        QVERIFY(!step1->codeFieldView()->isHidden());
        const QString code = f.server->latestCode(phone);
        QVERIFY(!code.isEmpty());
        // The quick countdown runs out into the submit state.
        QTRY_COMPARE_WITH_TIMEOUT(step1->captchaBtn()->text(), QString::fromUtf8("提交验证码"), 3000);
        QCOMPARE(JRButtonStyle::colorsOf(step1->captchaBtn()).background,
                 JRButtonStyle::colorsOf([] { static QPushButton b; JRButtonStyle::userStyle(&b); return &b; }()).background);
        f.shot(step1, QStringLiteral("register_code"));
        f.type(step1->codeFieldView(), code);
        f.tap(step1->captchaBtn());
        QTRY_VERIFY(qobject_cast<JRRegistrInfoViewController *>(f.nav->topViewController()));
        auto *step2 = qobject_cast<JRRegistrInfoViewController *>(f.nav->topViewController());
        QCOMPARE(step2->phoneNumber(), phone);
        QCOMPARE(step2->code(), code);

        f.type(step2->userNameFieldView(), QStringLiteral("newbie"));
        f.type(step2->passwordFieldView(), QStringLiteral("pass1234"));
        f.type(step2->repeatpasswordFieldView(), QStringLiteral("pass1234"));
        f.type(step2->emailFieldView(), QStringLiteral("newbie@example.com"));
        f.shot(step2, QStringLiteral("register_step2"));
        f.tap(step2->registrBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("注册成功"), 5000);
        QVERIFY(user().isLogin());
        QCOMPARE(user().UserName(), QStringLiteral("newbie"));
        QCOMPARE(user().Mobile(), phone);
        QCOMPARE(user().PassWord(), QStringLiteral("pass1234"));
        QTRY_COMPARE_WITH_TIMEOUT(f.tabs->selectedIndex(), 2, 3000);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

    void registrationChecks_data()
    {
        QTest::addColumn<QStringList>("form"); // name, password, repeat, email
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << "userNameFieldView" << QString::fromUtf8("用户名不为空");
        QTest::newRow("letters-only password") << QStringList{"abc", "abcdef", "abcdef", "a@b.cn"} << "passwordFieldView"
                                               << QString::fromUtf8("密码长度不小于6位，必须包含字母和数字");
        QTest::newRow("repeat differs") << QStringList{"abc", "abc123", "abc124", "a@b.cn"} << "repeatpasswordFieldView"
                                        << QString::fromUtf8("两次密码不一致");
        QTest::newRow("bad e-mail") << QStringList{"abc", "abc123", "abc123", "a@b"} << "emailFieldView"
                                    << QString::fromUtf8("邮箱格式错误");
    }

    void registrationChecks()
    {
        QFETCH(QStringList, form);
        QFETCH(QString, field);
        QFETCH(QString, message);
        user().setIsLogin(true);
        auto *step2 = new JRRegistrInfoViewController;
        f.push(step2);
        step2->updatePhoneNumber(QStringLiteral("13912340000"), QStringLiteral("1234"));
        f.type(step2->userNameFieldView(), form[0]);
        f.type(step2->passwordFieldView(), form[1]);
        f.type(step2->repeatpasswordFieldView(), form[2]);
        f.type(step2->emailFieldView(), form[3]);
        f.tap(step2->registrBtn());
        auto *target = step2->findChild<JRFormTextField *>(field);
        QVERIFY(target);
        QTRY_VERIFY(target->alertView()->isShowing());
        QCOMPARE(target->alertView()->title(), message);
        QVERIFY(user().isLogin()); // nothing changed before the checks pass
    }

    // A refused registration leaves the user logged out and the screen up with the server's text.
    void registrationRefused()
    {
        user().setIsLogin(true);
        auto *step2 = new JRRegistrInfoViewController;
        f.push(step2);
        step2->updatePhoneNumber(QStringLiteral("13912340001"), QStringLiteral("000000"));
        f.type(step2->userNameFieldView(), QStringLiteral("another"));
        f.type(step2->passwordFieldView(), QStringLiteral("abc123"));
        f.type(step2->repeatpasswordFieldView(), QStringLiteral("abc123"));
        f.type(step2->emailFieldView(), QStringLiteral("x@y.cn"));
        f.tap(step2->registrBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("验证码错误或已过期"), 5000);
        QVERIFY(!user().isLogin());
        QVERIFY(!jr::UserDefaults::standard().boolForKey(QStringLiteral("isLogin")));
        QCOMPARE(f.nav->topViewController(), step2);
    }

    // The countdown answers only its own code field, and ends with its screen.
    void countdownBelongsToItsScreen()
    {
        GCDTimer::setCountdownIntervalForTesting(1000);
        auto *step1 = new JRRegistrViewController;
        f.push(step1);
        f.type(step1->phoneFieldView(), QStringLiteral("13912345600"));
        f.tap(step1->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(step1->captchaBtn()->text(), QString::fromUtf8("60秒"), 5000);
        QTest::qWait(1100);
        QCOMPARE(step1->captchaBtn()->text(), QString::fromUtf8("59秒"));
        QTest::mouseClick(step1->captchaBtn(), Qt::LeftButton); // a tap during the countdown does nothing
        QCOMPARE(f.nav->topViewController(), step1);

        // Typing elsewhere leaves this screen's countdown alone.
        auto *other = new JRRegistrInfoViewController;
        f.push(other);
        f.type(other->userNameFieldView(), QStringLiteral("x"));
        f.nav->popViewControllerAnimated(false);
        QTRY_COMPARE(f.nav->topViewController(), step1);
        QVERIFY(step1->machine()->isCounting());

        // Its own field: a digit submits, emptying asks again.
        f.type(step1->codeFieldView(), QStringLiteral("1"));
        QCOMPARE(step1->captchaBtn()->text(), QString::fromUtf8("提交验证码"));
        QVERIFY(!step1->machine()->isCounting());
        QTest::keyClick(step1->codeFieldView()->textField(), Qt::Key_Backspace);
        QCOMPARE(step1->captchaBtn()->text(), QString::fromUtf8("重新获取验证码"));

        // A new countdown, then the screen goes: the timer goes with it.
        f.tap(step1->captchaBtn());
        QTRY_VERIFY_WITH_TIMEOUT(step1->machine()->isCounting(), 5000);
        QPointer<GCDTimer> timer = step1->machine()->timer();
        f.nav->popViewControllerAnimated(false);
        QTRY_VERIFY(timer.isNull());
        GCDTimer::setCountdownIntervalForTesting(5);
    }

    // Recovery end to end: code by SMS, the new password set, back on the login screen.
    void passwordRecovery()
    {
        JRLoginController *login = openLogin();
        f.tap(login->forgetButton());
        QTRY_VERIFY(qobject_cast<JRForgotPasswordController *>(f.nav->topViewController()));
        auto *step1 = qobject_cast<JRForgotPasswordController *>(f.nav->topViewController());
        f.shot(step1, QStringLiteral("forgot_step1"));
        f.type(step1->userNameTextField(), QStringLiteral("13800138000"));
        f.tap(step1->captchaBtn());
        QVERIFY(!step1->captchaBtn()->isEnabled()); // one tap, one SMS
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取成功"), 5000);
        // The countdown starts only once the result has gone.
        QVERIFY(!step1->machine()->isCounting());
        QTRY_VERIFY_WITH_TIMEOUT(!step1->codeTextField()->isHidden(), 3000);
        const QString code = f.server->latestCode(QStringLiteral("13800138000"));
        QVERIFY(!code.isEmpty());

        // The device takes four-digit codes; a five-digit one is refused on the spot.
        f.type(step1->codeTextField(), QStringLiteral("12345"));
        f.tap(step1->captchaBtn());
        QTRY_COMPARE(step1->codeTextField()->alertView()->title(), QString::fromUtf8("验证码格式错误"));
        f.closeAlerts();
        QCOMPARE(code.size(), 4);
        f.type(step1->codeTextField(), code);
        f.tap(step1->captchaBtn());
        QTRY_VERIFY(qobject_cast<JRFixPasswordController *>(f.nav->topViewController()));
        auto *step2 = qobject_cast<JRFixPasswordController *>(f.nav->topViewController());
        QCOMPARE(step2->userName(), QStringLiteral("13800138000"));
        QCOMPARE(step2->captchaCode(), code);

        f.type(step2->oldPasswordTextField(), QStringLiteral("fresh123"));
        f.type(step2->newPasswordTextField(), QStringLiteral("fresh124"));
        f.tap(step2->submitButton());
        QTRY_COMPARE(f.hudText(), QString::fromUtf8("两个密码不一致"));
        f.type(step2->newPasswordTextField(), QStringLiteral("fresh123"));
        f.shot(step2, QStringLiteral("forgot_step2"));
        f.tap(step2->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), login, 3000);
        QVERIFY(user().PassWord().isEmpty()); // nothing stored on the device
        QVERIFY(!f.loginDemo(QStringLiteral("fresh123")).isEmpty());
        // Put the demo password back for the other cases.
        std::optional<bool> done;
        AFWebServiceClient::sharedClient()->changePasswordWithUserID(user().UserId(), QStringLiteral("fresh123"),
                                                                     QStringLiteral("demo2026"),
                                                                     [&](const jr::WebServiceResult &r) { done = r.ok(); });
        QVERIFY(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    }

    // A refused code request shows the server's text; without a reply the screen's own text.
    void recoveryRequestFailures_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown number") << "13999999999" << "" << QString::fromUtf8("该手机号未注册");
        QTest::newRow("turned away") << "13800138000" << jr::test::TestServer::FaultBadRequest
                                     << QString::fromUtf8("获取验证码失败");
    }

    void recoveryRequestFailures()
    {
        QFETCH(QString, phone);
        QFETCH(QString, fault);
        QFETCH(QString, text);
        if (!fault.isEmpty())
            QVERIFY(f.server->setFault(QStringLiteral("SMSSendByMobile"), fault));
        auto *step1 = new JRForgotPasswordController;
        f.push(step1);
        f.type(step1->userNameTextField(), phone);
        f.tap(step1->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), text, 5000);
        QVERIFY(step1->captchaBtn()->isEnabled());
        QCOMPARE(step1->captchaBtn()->text(), QString::fromUtf8("获取验证码"));
        QVERIFY(!step1->userNameTextField()->isHidden());
    }
#endif
};

JR_TEST_GUI_MAIN(TestLoginRegister)
#include "tst_login_register.moc"
