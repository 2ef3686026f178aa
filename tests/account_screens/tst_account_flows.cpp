// Where a login, a registration and a recovery end: each takes out its own screens
// and only those, whether the user stayed on its last step, went back from it during
// its last request, or had another screen pushed over it meanwhile (a notification's
// article), against the stand-in server.
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
#include "tests/account_screens/ScreenFixture.h"

#include <QAccessible>
#include <QRandomGenerator>

using jr::test::ScreenFixture;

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
        // "获取验证成功" and the step after it are over: until then the way back waits.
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
        QTest::newRow("login, stayed") << login << "stayed" << QStringList{"root"} << 4 << "";
        QTest::newRow("login, pushed") << login << "pushed" << QStringList{"root", pushed} << 4 << "";
        QTest::newRow("registration, stayed") << QString::fromUtf8("注册") << "stayed" << QStringList{"root"} << 2 << "";
        QTest::newRow("registration, left for its code step")
            << QString::fromUtf8("注册") << "left" << QStringList{"root"} << 2 << "";
        QTest::newRow("registration, pushed") << QString::fromUtf8("注册") << "pushed" << QStringList{"root", pushed} << 2
                                              << "";
        const QString userName = QString::fromUtf8("请输入用户名/手机号/邮箱");
        QTest::newRow("recovery, stayed") << QString::fromUtf8("忘记密码") << "stayed" << QStringList{"root", login} << 0
                                          << userName;
        QTest::newRow("recovery, left for its code step")
            << QString::fromUtf8("忘记密码") << "left" << QStringList{"root", login} << 0 << userName;
        QTest::newRow("recovery, pushed") << QString::fromUtf8("忘记密码") << "pushed"
                                          << QStringList{"root", login, pushed} << 0 << "";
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
};

JR_TEST_GUI_MAIN(TestAccountFlows)
#include "tst_account_flows.moc"
