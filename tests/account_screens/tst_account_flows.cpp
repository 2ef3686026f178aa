// Where a login, a registration and a recovery end: each takes out its own screens
// and only those, whether the user stayed on its last step, went back from it during
// its last request, or had another screen pushed over it meanwhile (a notification's
// article), against the stand-in server. Two programs share this source: the login's
// and the registration's ends, and the recovery's with the code steps
// (JR_ACCOUNT_FLOWS_RECOVERY).
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/support/Toasts.h"

#include "platform/widgets/ViewTag.h"

#include <QAccessible>
#include <QRandomGenerator>

using jr::test::ScreenFixture;
using jr::test::TestServer;

class TestAccountFlows : public QObject {
    Q_OBJECT
    ScreenFixture f;
    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }

    QStringList stackTitles() const
    {
        QStringList titles;
        for (jr::ViewController *screen : f.nav->viewControllers())
            titles << screen->title();
        return titles;
    }

    static QString keysName()
    {
        QWidget *w = QApplication::focusWidget();
        QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    }

    bool settled() const
    {
        return QTest::qWaitFor([this] { return !f.nav->isAnimating(); }, 5000);
    }

    // Registration from the login up to its account details, with a code the stand-in sent.
    void openRegistration(JRLoginController *login, const QString &phone, QList<QPointer<jr::ViewController>> &steps)
    {
        f.tap(login->registrButton());
        QTRY_VERIFY(qobject_cast<JRRegistrViewController *>(f.nav->topViewController()));
        auto *step1 = qobject_cast<JRRegistrViewController *>(f.nav->topViewController());
        f.type(step1->phoneFieldView(), phone);
        f.tap(step1->captchaBtn());
        QTRY_VERIFY_WITH_TIMEOUT(!step1->codeFieldView()->isHidden(), 5000);
        const QString code = f.server->latestCode(phone);
        QVERIFY(!code.isEmpty());
        f.type(step1->codeFieldView(), code);
        QTRY_COMPARE(step1->captchaBtn()->text(), QString::fromUtf8("提交验证码"));
        f.tap(step1->captchaBtn());
        QTRY_VERIFY(qobject_cast<JRRegistrInfoViewController *>(f.nav->topViewController()));
        auto *step2 = qobject_cast<JRRegistrInfoViewController *>(f.nav->topViewController());
        QVERIFY(settled());
        // Nothing of the code request holds the way back.
        QTRY_VERIFY_WITH_TIMEOUT(!f.nav->isBackHeld(), 5000);
        const QString name = QStringLiteral("flow%1").arg(QRandomGenerator::global()->bounded(1000000));
        f.type(step2->userNameFieldView(), name);
        f.type(step2->passwordFieldView(), QStringLiteral("pass1234"));
        f.type(step2->repeatpasswordFieldView(), QStringLiteral("pass1234"));
        f.type(step2->emailFieldView(), name + QStringLiteral("@example.com"));
        steps = {step1, step2};
    }

    // Recovery from the login up to the new password, typed twice.
    void openRecovery(JRLoginController *login, QList<QPointer<jr::ViewController>> &steps)
    {
        const QString phone = QStringLiteral("13800138000");
        f.tap(login->forgetButton());
        QTRY_VERIFY(qobject_cast<JRForgotPasswordController *>(f.nav->topViewController()));
        auto *step1 = qobject_cast<JRForgotPasswordController *>(f.nav->topViewController());
        f.type(step1->userNameTextField(), phone);
        f.tap(step1->captchaBtn());
        QTRY_VERIFY_WITH_TIMEOUT(!step1->codeTextField()->isHidden(), 5000);
        f.type(step1->codeTextField(), f.server->latestCode(phone));
        QTRY_COMPARE(step1->captchaBtn()->text(), QString::fromUtf8("提交验证码"));
        f.tap(step1->captchaBtn());
        QTRY_VERIFY(qobject_cast<JRFixPasswordController *>(f.nav->topViewController()));
        auto *step2 = qobject_cast<JRFixPasswordController *>(f.nav->topViewController());
        QVERIFY(settled());
        f.type(step2->oldPasswordTextField(), QStringLiteral("fresh123"));
        f.type(step2->newPasswordTextField(), QStringLiteral("fresh123"));
        steps = {step1, step2};
    }

private Q_SLOTS:
    void initTestCase() { f.setUp(); }
    void init()
    {
        user().setRememberPass(false);
        user().logout();
        f.buildTree();
        QApplication::setActiveWindow(f.window);
    }
    void cleanup()
    {
        f.server->clearFaults();
        f.tearDownTree();
    }

    void flowEndsWhereItBegan_data()
    {
        QTest::addColumn<QString>("flow");       // 登录, 注册, 忘记密码
        QTest::addColumn<QString>("meanwhile");  // during the last request: stayed, left (Escape), pushed
        QTest::addColumn<QStringList>("stack");  // the stack once it has ended
        QTest::addColumn<int>("tab");            // the tab selected then
        QTest::addColumn<QString>("keysOn");     // where the keys are then (empty: not looked at)
        const QString login = QString::fromUtf8("登录"), pushed = QString::fromUtf8("查看");
#ifndef JR_ACCOUNT_FLOWS_RECOVERY
        QTest::newRow("login, stayed") << login << "stayed" << QStringList{"root"} << 4 << "";
        QTest::newRow("login, pushed") << login << "pushed" << QStringList{"root", pushed} << 4 << "";
        QTest::newRow("registration, stayed") << QString::fromUtf8("注册") << "stayed" << QStringList{"root"} << 2 << "";
        QTest::newRow("registration, left for its code step")
            << QString::fromUtf8("注册") << "left" << QStringList{"root"} << 2 << "";
        QTest::newRow("registration, pushed") << QString::fromUtf8("注册") << "pushed" << QStringList{"root", pushed} << 2
                                              << "";
#else
        const QString userName = QString::fromUtf8("请输入用户名/手机号/邮箱");
        QTest::newRow("recovery, stayed") << QString::fromUtf8("忘记密码") << "stayed" << QStringList{"root", login} << 0
                                          << userName;
        QTest::newRow("recovery, left for its code step")
            << QString::fromUtf8("忘记密码") << "left" << QStringList{"root", login} << 0 << userName;
        QTest::newRow("recovery, pushed") << QString::fromUtf8("忘记密码") << "pushed"
                                          << QStringList{"root", login, pushed} << 0 << "";
#endif
    }

    void flowEndsWhereItBegan()
    {
        QFETCH(QString, flow);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, stack);
        QFETCH(int, tab);
        QFETCH(QString, keysOn);
        f.tabs->setSelectedIndex(0);
        auto *login = new JRLoginController;
        login->setControllerTag(4);
        f.push(login);
        QList<QPointer<jr::ViewController>> steps;
        QAbstractButton *send = nullptr;
        QString method;
        if (flow == QString::fromUtf8("注册")) {
            const QString phone = QStringLiteral("139%1").arg(QRandomGenerator::global()->bounded(10000000, 99999999));
            openRegistration(login, phone, steps);
            if (QTest::currentTestFailed())
                return;
            send = static_cast<JRRegistrInfoViewController *>(steps.last().data())->registrBtn();
            method = QStringLiteral("CreateUser");
        } else if (flow == QString::fromUtf8("忘记密码")) {
            openRecovery(login, steps);
            if (QTest::currentTestFailed())
                return;
            send = static_cast<JRFixPasswordController *>(steps.last().data())->submitButton();
            method = QStringLiteral("ResetPasswordByMobile");
        } else {
            f.type(login->userNameFieldView(), QStringLiteral("demo"));
            f.type(login->passwordFieldView(), QStringLiteral("demo2026"));
            send = login->loginButton();
            method = QStringLiteral("ValidateUser");
        }
        QPointer<JRLoginController> loginLeft(login);
        QVERIFY(f.server->setFault(method, jr::test::TestServer::FaultDelay, 1500));
        const int sent = f.server->lastRequest(method).count;
        f.tap(send);
        QTRY_VERIFY(f.hudText().startsWith(QString::fromUtf8("正在")));
        if (meanwhile == QLatin1String("left")) {
            QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
            QTRY_COMPARE(f.nav->topViewController(), steps.first().data());
            QVERIFY(settled());
        } else if (meanwhile == QLatin1String("pushed")) {
            auto *article = new jr::ViewController;
            article->setTitle(QString::fromUtf8("查看"));
            f.nav->pushViewController(article, true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(method).count > sent, 5000);

        QTRY_COMPARE_WITH_TIMEOUT(stackTitles(), stack, 10000);
        QVERIFY(settled());
        QCOMPARE(f.tabs->selectedIndex(), tab);
        // The flow's own screens are gone, not hidden away.
        for (const QPointer<jr::ViewController> &step : std::as_const(steps))
            QTRY_VERIFY(step.isNull());
        if (flow != QString::fromUtf8("忘记密码")) {
            QVERIFY(user().isLogin());
            QTRY_VERIFY(loginLeft.isNull());
        }
        if (!keysOn.isEmpty())
            QTRY_COMPARE(keysName(), keysOn);
    }

#ifdef JR_ACCOUNT_FLOWS_RECOVERY
    // The code step of a registration or a recovery is left the moment the user asks,
    // whatever its code request has come to: under the request's HUD (the request goes
    // on and its outcome is told where the user is), or while the code's result shows.
    void codeStepIsLeftAtOnce_data()
    {
        QTest::addColumn<QString>("flow");  // 注册, 忘记密码
        QTest::addColumn<QString>("phone"); // empty: a number not yet registered
        QTest::addColumn<QString>("fault"); // on the code request
        QTest::addColumn<QString>("shown"); // the HUD up as the user leaves
        QTest::addColumn<QString>("way");   // Escape, Alt+Left, 返回 (the bar's, by the mouse)
        QTest::addColumn<QString>("told");  // a toast after leaving (empty: none looked for)
        const QString registration = QString::fromUtf8("注册"), recovery = QString::fromUtf8("忘记密码");
        const QString sent = QString::fromUtf8("获取验证成功");
        QTest::newRow("registration, code sent, Escape") << registration << "" << "" << sent << "Escape" << "";
        QTest::newRow("registration, code sent, Alt+Left") << registration << "" << "" << sent << "Alt+Left" << "";
        QTest::newRow("registration, code sent, 返回") << registration << "" << "" << sent << "返回" << "";
        QTest::newRow("registration, reply lost, Escape")
            << registration << "" << TestServer::FaultHangUp << QString::fromUtf8("验证码可能已发送") << "Escape" << "";
        QTest::newRow("registration, turned away, 返回")
            << registration << "" << TestServer::FaultBadRequest << QString::fromUtf8("获取验证码失败")
            << "返回" << "";
        QTest::newRow("registration, under its HUD, Escape")
            << registration << "" << TestServer::FaultDelay << QString::fromUtf8("获取验证码") << "Escape" << sent;
        QTest::newRow("recovery, code sent, Escape")
            << recovery << "13800138000" << "" << QString::fromUtf8("获取成功") << "Escape" << "";
        QTest::newRow("recovery, unknown number, 返回")
            << recovery << "13999999999" << "" << QString::fromUtf8("该手机号未注册") << "返回" << "";
    }

    void codeStepIsLeftAtOnce()
    {
        QFETCH(QString, flow);
        QFETCH(QString, phone);
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        QFETCH(QString, way);
        QFETCH(QString, told);
        auto *login = new JRLoginController;
        f.push(login);
        const bool registration = flow == QString::fromUtf8("注册");
        f.tap(registration ? login->registrButton() : login->forgetButton());
        QTRY_VERIFY(f.nav->topViewController() != login);
        QVERIFY(settled());
        QPointer<jr::ViewController> step = f.nav->topViewController();
        JRFormTextField *field = nullptr;
        QAbstractButton *ask = nullptr;
        if (auto *s = qobject_cast<JRRegistrViewController *>(step.data())) {
            field = s->phoneFieldView();
            ask = s->captchaBtn();
        } else if (auto *s = qobject_cast<JRForgotPasswordController *>(step.data())) {
            field = s->userNameTextField();
            ask = s->captchaBtn();
        }
        QVERIFY(field && ask);
        if (phone.isEmpty())
            phone = QStringLiteral("137%1").arg(QRandomGenerator::global()->bounded(10000000, 99999999));
        const QString method = registration ? QStringLiteral("RegisterUserSmsCodeSend") : QStringLiteral("SMSSendByMobile");
        if (!fault.isEmpty())
            QVERIFY(f.server->setFault(method, fault, fault == QLatin1String(TestServer::FaultDelay) ? 1500 : 0));
        const int asked = f.server->lastRequest(method).count;
        f.type(field, phone);
        f.tap(ask);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), shown, 10000);
        QCOMPARE(f.nav->topViewController(), step.data());

        if (way == QLatin1String("返回")) {
            QWidget *back = f.nav->backControl();
            QVERIFY(back && back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : f.window;
            if (way == QLatin1String("Alt+Left"))
                QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
            else
                QTest::keyClick(keys, Qt::Key_Escape);
        }
        // At once: not once the result has gone, and not a press swallowed meanwhile.
        QCOMPARE(f.nav->topViewController(), login);
        QVERIFY(settled());
        QTRY_VERIFY(step.isNull());
        // What the step showed went with it, and the keys are in the screen shown.
        QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD()
                    || !JRHUDManager::sharedInstance()->progressHUD()->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() && login->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!keysName().isEmpty());

        // The request went on all the same, and what came of it is told.
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(method).count > asked, 10000);
        if (!told.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(jr::test::toasts().contains(told), 10000);
    }
#endif
};

JR_TEST_GUI_MAIN(TestAccountFlows)
#include "tst_account_flows.moc"
