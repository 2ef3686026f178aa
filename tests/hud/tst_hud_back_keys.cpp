// Every screen that waits for the server under a HUD, with the reply held back by the
// stand-in: Escape, Alt+Left and the mouse's back button wait while the HUD is up (a
// touch cannot reach the back button under it either), the reply then does what the
// server did, the HUD goes and clicks reach the window again.
#include "account/screens/JRChangeEmailController.h"
#include "account/screens/JRChangePasswordController.h"
#include "account/screens/JRChangePhoneController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
#include "news/core/ConsultingItem.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/hud/HudTestSupport.h"
#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/TypeText.h"
#include "tests/video_core/ScriptedBackend.h"
#include "ui/views/JRTextView.h"
#include "video/core/VideoCloudPlayerController.h"
#include "video/screens/JRLearnCommentView.h"
#include "video/screens/JRVideoPlayerController.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>

using jr::test::blockingHUD;
using jr::test::ScreenFixture;
using jr::test::TestServer;

class TestHudBackKeys : public QObject {
    Q_OBJECT
    ScreenFixture f;
    int m_serial = 0;

    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }

    // What one screen does: open it and get it to the moment of the request; after the
    // reply, check that what the server did is what the app shows.
    struct Case {
        jr::ViewController *screen = nullptr;
        QString method;   // the web method whose reply is held back
        QString progress; // the HUD's text while it waits
        std::function<void()> send;
        std::function<void()> outcome;
    };

    QString requestCode(const QString &key, std::function<void(std::function<void(const jr::WebServiceResult &)>)> ask)
    {
        std::optional<bool> done;
        ask([&](const jr::WebServiceResult &r) { done = r.ok(); });
        if (!QTest::qWaitFor([&] { return done.has_value(); }, 5000) || !*done)
            return {};
        return f.server->latestCode(key);
    }

    void restoreDemoPassword(const QString &from)
    {
        std::optional<bool> done;
        AFWebServiceClient::sharedClient()->changePasswordWithUserID(
            user().UserId(), from, QStringLiteral("demo2026"), [&](const jr::WebServiceResult &r) { done = r.ok(); });
        QVERIFY(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    }

    Case login()
    {
        user().logout();
        auto *screen = new JRLoginController;
        screen->setControllerTag(3);
        f.push(screen);
        f.type(screen->userNameFieldView(), QStringLiteral("demo"));
        f.type(screen->passwordFieldView(), QStringLiteral("demo2026"));
        return {screen, QStringLiteral("ValidateUser"), QString::fromUtf8("正在登录"),
                [screen] { ScreenFixture::tap(screen->loginButton()); },
                [this] {
                    QVERIFY(user().isLogin());
                    QCOMPARE(user().UserName(), QStringLiteral("demo"));
                    QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), f.root, 3000);
                }};
    }

    Case registrationCode()
    {
        user().logout();
        auto *screen = new JRRegistrViewController;
        f.push(screen);
        const QString phone = QStringLiteral("139%1").arg(55500000 + ++m_serial);
        f.type(screen->phoneFieldView(), phone);
        return {screen, QStringLiteral("RegisterUserSmsCodeSend"), QString::fromUtf8("获取验证码"),
                [screen] { ScreenFixture::tap(screen->captchaBtn()); },
                [this, screen, phone] {
                    QVERIFY(!f.server->latestCode(phone).isEmpty());
                    QVERIFY(!screen->codeFieldView()->isHidden());
                }};
    }

    // The account is made on the server: the app logs it in.
    Case registration()
    {
        user().logout();
        const QString phone = QStringLiteral("139%1").arg(66600000 + ++m_serial);
        const QString code = requestCode(phone, [phone](auto done) {
            AFWebServiceClient::sharedClient()->smsSendWithPhoneNumber_RegisterUser(phone, done);
        });
        auto *screen = new JRRegistrInfoViewController;
        f.push(screen);
        screen->updatePhoneNumber(phone, code);
        const QString name = QStringLiteral("held%1").arg(m_serial);
        f.type(screen->userNameFieldView(), name);
        f.type(screen->passwordFieldView(), QStringLiteral("pass1234"));
        f.type(screen->repeatpasswordFieldView(), QStringLiteral("pass1234"));
        f.type(screen->emailFieldView(), name + QStringLiteral("@example.com"));
        return {screen, QStringLiteral("CreateUser"), QString::fromUtf8("正在注册"),
                [screen] { ScreenFixture::tap(screen->registrBtn()); },
                [this, name] {
                    QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 3000);
                    QCOMPARE(user().UserName(), name);
                    QTRY_COMPARE_WITH_TIMEOUT(f.tabs->selectedIndex(), 2, 3000);
                }};
    }

    Case recoveryCode()
    {
        user().logout();
        auto *screen = new JRForgotPasswordController;
        f.push(screen);
        f.type(screen->userNameTextField(), QStringLiteral("13800138000"));
        return {screen, QStringLiteral("SMSSendByMobile"), QString::fromUtf8("正在获取验证码"),
                [screen] { ScreenFixture::tap(screen->captchaBtn()); },
                [screen] { QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 3000); }};
    }

    Case recoveryReset()
    {
        user().logout();
        const QString code = requestCode(QStringLiteral("13800138000"), [](auto done) {
            AFWebServiceClient::sharedClient()->smsSendWithMobile(QStringLiteral("13800138000"), done);
        });
        auto *screen = new JRFixPasswordController;
        screen->setUserName(QStringLiteral("13800138000"), code);
        f.push(screen);
        f.type(screen->oldPasswordTextField(), QStringLiteral("reset2026"));
        f.type(screen->newPasswordTextField(), QStringLiteral("reset2026"));
        return {screen, QStringLiteral("ResetPasswordByMobile"), QString::fromUtf8("正在修改"),
                [screen] { ScreenFixture::tap(screen->submitButton()); },
                [this] {
                    QVERIFY(!f.loginDemo(QStringLiteral("reset2026")).isEmpty());
                    restoreDemoPassword(QStringLiteral("reset2026"));
                }};
    }

    Case changePassword()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangePasswordController;
        f.push(screen);
        f.type(screen->oldPasswordTextField(), QStringLiteral("demo2026"));
        f.type(screen->newPasswordTextField(), QStringLiteral("next2026"));
        f.type(screen->repeatpasswordFieldView(), QStringLiteral("next2026"));
        return {screen, QStringLiteral("ChangePassword"), QString::fromUtf8("正在修改"),
                [screen] { ScreenFixture::tap(screen->submitButton()); },
                [this] {
                    QTRY_COMPARE_WITH_TIMEOUT(user().PassWord(), QStringLiteral("next2026"), 3000);
                    restoreDemoPassword(QStringLiteral("next2026"));
                }};
    }

    Case changeName()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangeUserInfoController(0, {});
        screen->setStr(user().NickName());
        f.push(screen);
        const QString nick = QString::fromUtf8("等回复%1").arg(++m_serial);
        f.type(screen->contentView(), nick);
        return {screen, QStringLiteral("UpdateUser"), QString::fromUtf8("正在保存"),
                [screen] { ScreenFixture::tap(screen->saveButton()); },
                [this, nick] { QTRY_COMPARE_WITH_TIMEOUT(user().NickName(), nick, 3000); }};
    }

    // Phone and e-mail: the code arrives first; the binding is what waits.
    template <typename Screen>
    Case bindValue(Screen *screen, JRFormField *(Screen::*input)() const, const QString &value,
                   const QString &method, std::function<QString()> stored)
    {
        f.push(screen);
        f.type((screen->*input)(), value);
        ScreenFixture::tap(screen->captchaBtn());
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!blockingHUD(f.window), 5000);
        }();
        f.type(screen->codeTextField(), f.server->latestCode(value));
        return {screen, method, QString::fromUtf8("正在修改"), [screen] { ScreenFixture::tap(screen->captchaBtn()); },
                [stored, value] { QTRY_COMPARE_WITH_TIMEOUT(stored(), value, 3000); }};
    }

    Case changePhone()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangePhoneController;
        screen->setCurrentPhone(user().Mobile());
        const QString phone = QStringLiteral("137%1").arg(77700000 + ++m_serial);
        return bindValue(screen, &JRChangePhoneController::phoneTextField, phone, QStringLiteral("BindMobile"),
                         [this] { return user().Mobile(); });
    }

    Case changeEmail()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangeEmailController;
        screen->setCurrentEmailNum(user().Email());
        const QString email = QStringLiteral("held%1@jrstudy.cn").arg(++m_serial);
        return bindValue(screen, &JRChangeEmailController::emailTextField, email, QStringLiteral("BindEmail"),
                         [this] { return user().Email(); });
    }

    Case avatar()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRPersonalCenterController;
        f.push(screen);
        QTest::qWait(300); // the opening refresh lands first
        const QString before = user().Avatar();
        return {screen, QStringLiteral("UpUserHeadImage"), QString::fromUtf8("正在修改头像"),
                [screen] {
                    QImage picture(80, 80, QImage::Format_RGB32);
                    picture.fill(Qt::darkGreen);
                    screen->didFinishPickingImage(picture);
                },
                [this, before] { QTRY_VERIFY_WITH_TIMEOUT(user().Avatar() != before, 3000); }};
    }

    Case articleComment()
    {
        user().setUserId(QStringLiteral("1"));
        user().setIsLogin(true);
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QStringLiteral("7"));
        item->setTitle(QString::fromLatin1(QStringLiteral("测试文章").toUtf8().toBase64()));
        item->setRemarkCount(QStringLiteral("0"));
        auto *screen = new JRCommentsController;
        screen->setConsultingItem(item);
        f.push(screen);
        QTest::mouseClick(screen->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        [&] { QTRY_VERIFY(screen->toolBar()->textView()->hasFocus()); }();
        const QString text = QString::fromUtf8("回复慢也要发出去%1").arg(++m_serial);
        jr::test::typeText(screen->toolBar()->textView(), text);
        return {screen, QStringLiteral("SubInfoComment"), QString::fromUtf8("正在发表"),
                [screen] { QTest::mouseClick(screen->toolBar()->upSendButton(), Qt::LeftButton); },
                [this, item, text] {
                    QCOMPARE(item->RemarkCount(), QStringLiteral("1"));
                    const auto sent = f.server->lastRequest(QStringLiteral("SubInfoComment"));
                    QVERIFY(sent.body.contains(QUrl::toPercentEncoding(QString::fromLatin1(text.toUtf8().toBase64()))));
                }};
    }

    Case classComment()
    {
        user().setUserId(QStringLiteral("1"));
        user().setIsLogin(true);
        auto *screen = new JRVideoPlayerController(0);
        screen->setCourseId(QStringLiteral("101"));
        screen->setOpenClassPacketId(QStringLiteral("1"));
        QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
        f.push(screen);
        // The push's own wait may already have seen it built: wait for the count, not
        // for another emission.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(built.count() > 0, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!blockingHUD(f.window), 5000);
        }();
        screen->openClassToolBarDidClickCommentButton(nullptr);
        JRLearnCommentView *box = screen->commentView();
        const QString text = QString::fromUtf8("公开课评论%1").arg(++m_serial);
        box->textView()->setText(text);
        return {screen, QStringLiteral("SubInfoCourseComment"), QString::fromUtf8("正在发表"),
                [box] { QTest::mouseClick(box->headerView()->sendBtn(), Qt::LeftButton); },
                [this, box, text] {
                    QTRY_VERIFY(!box->isVisible());
                    const auto sent = f.server->lastRequest(QStringLiteral("SubInfoCourseComment"));
                    QVERIFY(sent.query.contains(QUrl::toPercentEncoding(QString::fromLatin1(text.toUtf8().toBase64()))));
                }};
    }

    Case open(const QString &name)
    {
        if (name == QLatin1String("login"))
            return login();
        if (name == QLatin1String("registration code"))
            return registrationCode();
        if (name == QLatin1String("registration"))
            return registration();
        if (name == QLatin1String("recovery code"))
            return recoveryCode();
        if (name == QLatin1String("recovery"))
            return recoveryReset();
        if (name == QLatin1String("password"))
            return changePassword();
        if (name == QLatin1String("name"))
            return changeName();
        if (name == QLatin1String("phone"))
            return changePhone();
        if (name == QLatin1String("e-mail"))
            return changeEmail();
        if (name == QLatin1String("avatar"))
            return avatar();
        if (name == QLatin1String("article comment"))
            return articleComment();
        return classComment();
    }

    QWidget *keyTarget() const { return jr::test::keyTarget(f.window); }

private Q_SLOTS:
    void initTestCase()
    {
        f.setUp();
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return new ScriptedBackend; });
    }

    void init()
    {
        user().setRememberPass(false);
        user().logout();
        f.buildTree();
        f.window->resize(375, 667);
        QApplication::setActiveWindow(f.window);
    }

    void cleanup()
    {
        f.server->clearFaults();
        f.tearDownTree();
    }

    void backKeysWaitForTheReply_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *name : {"login", "registration code", "registration", "recovery code", "recovery",
                                 "password", "name", "phone", "e-mail", "avatar", "article comment",
                                 "class comment"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void backKeysWaitForTheReply()
    {
        QFETCH(QString, screen);
        Case c = open(screen);
        QVERIFY(c.screen);
        QCOMPARE(f.nav->topViewController(), c.screen);
        QVERIFY(f.server->setFault(c.method, QString::fromLatin1(TestServer::FaultDelay), 1200));
        c.send();
        QTRY_COMPARE(ScreenFixture::hudText(), c.progress);
        QTRY_VERIFY(blockingHUD(f.window));

        // Each way back, pressed on whatever has the focus, while the reply is out.
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QCOMPARE(f.nav->topViewController(), c.screen);
        QTest::keyClick(keyTarget(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(f.nav->topViewController(), c.screen);
        jr::ProgressHUD *hud = blockingHUD(f.window);
        QVERIFY(hud);
        QTest::mouseClick(hud, Qt::BackButton, {}, hud->rect().center());
        QCOMPARE(f.nav->topViewController(), c.screen);
        QTest::keyClick(f.window, Qt::Key_Escape);
        QCOMPARE(f.nav->topViewController(), c.screen);
        QVERIFY(!f.nav->isAnimating());

        // The reply does what the server did; then the HUD goes for good.
        QTRY_VERIFY_WITH_TIMEOUT(ScreenFixture::hudText() != c.progress, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!blockingHUD(f.window) && !JRHUDManager::sharedInstance()->progressHUD(), 8000);
        c.outcome();
        if (QTest::currentTestFailed())
            return;
        // Clicks reach the window: nothing lies over the middle of it.
        const QPoint middle = f.window->rect().center();
        QWidget *under = f.window->childAt(middle);
        QVERIFY(under);
        QVERIFY(!qobject_cast<jr::ProgressHUD *>(under));
        QTest::qWait(100);
        QVERIFY(!blockingHUD(f.window));

        // Once the step after the result has run, the way back is open again.
        f.server->clearFaults();
        QTRY_VERIFY(!f.nav->isAnimating() && !f.nav->isHeldByHUD());
        if (f.nav->viewControllers().size() > 1) {
            const int depth = int(f.nav->viewControllers().size());
            QTest::keyClick(keyTarget(), Qt::Key_Left, Qt::AltModifier);
            QTRY_COMPARE(int(f.nav->viewControllers().size()), depth - 1);
        }
    }

    void commentOutcomeEndsOnlyItsHUD_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("article comment") << QStringLiteral("article comment");
        QTest::newRow("class comment") << QStringLiteral("class comment");
    }

    // Another request lays its HUD while a comment is on its way (an article a push
    // opens): the comment's outcome leaves that HUD up and is told as a toast.
    void commentOutcomeEndsOnlyItsHUD()
    {
        QFETCH(QString, screen);
        Case c = open(screen);
        QVERIFY(c.screen);
        QVERIFY(f.server->setFault(c.method, QString::fromLatin1(TestServer::FaultDelay), 2000));
        c.send();
        QTRY_COMPARE(ScreenFixture::hudText(), c.progress);
        auto *hud = JRHUDManager::sharedInstance();
        const JRHUDManager::Handle other = hud->progressHUDOnView(f.nav, nullptr, 0, QString::fromUtf8("正在加载.."), {});
        QTRY_COMPARE(ScreenFixture::hudText(), QString::fromUtf8("正在加载.."));

        QTRY_VERIFY_WITH_TIMEOUT(newstest::toasts().contains(QString::fromUtf8("发表评论成功！")), 20000);
        c.outcome();
        QVERIFY(other.isUp());
        QCOMPARE(ScreenFixture::hudText(), QString::fromUtf8("正在加载.."));
        QVERIFY(hud->progressHUD()->isShowing());
        hud->progressHUDDismiss(other);
        QTRY_VERIFY(!blockingHUD(f.window));
    }

    // The player takes its own back keys (its bar is hidden): they wait for its
    // loading HUD as the stack's do.
    void playerKeysWaitForItsLoading()
    {
        QVERIFY(f.server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(TestServer::FaultDelay), 1500));
        auto *screen = new JRVideoPlayerController(0);
        screen->setCourseId(QStringLiteral("101"));
        screen->setOpenClassPacketId(QStringLiteral("1"));
        QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
        f.push(screen);
        QTRY_VERIFY(blockingHUD(f.window));
        screen->setFocus();
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Left, Qt::KeyboardModifiers(Qt::AltModifier)},
                                             std::pair{Qt::Key_Back, Qt::KeyboardModifiers()}}) {
            QTest::keyClick(screen, key, modifiers);
            QCOMPARE(f.nav->topViewController(), screen);
        }
        QTRY_VERIFY_WITH_TIMEOUT(built.count() > 0, 10000);
        f.server->clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(!blockingHUD(f.window) && !f.nav->isHeldByHUD(), 8000);
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

    // A result's step comes 1.5 s after the reply while the result fades after 1.0 s:
    // the way back waits for the step too, or it would find its screen gone.
    void backWaitsForTheStepAfterTheResult()
    {
        auto *below = new jr::ViewController;
        f.push(below);
        auto *top = new jr::ViewController;
        f.push(top);
        JRHUDManager *hud = JRHUDManager::sharedInstance();
        const auto login = hud->progressHUDOnView(f.nav, nullptr, 0, QString::fromUtf8("正在登录"), QString());
        QTRY_VERIFY(blockingHUD(f.window));
        auto stepRan = std::make_shared<bool>(false);
        QPointer<jr::ViewController> topGuard(top);
        QPointer<jr::NavigationController> nav(f.nav);
        hud->progressHUDDismiss(login, true, 0.2, nullptr, 4, QString::fromUtf8("登录成功"), QString(), [=] {
            *stepRan = true;
            if (topGuard && nav)
                nav->popViewControllerAnimated(false);
        });
        QTRY_VERIFY(!blockingHUD(f.window));
        QVERIFY(!*stepRan);
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QCOMPARE(f.nav->topViewController(), top);
        QTRY_VERIFY_WITH_TIMEOUT(*stepRan, 3000);
        QTRY_COMPARE(f.nav->topViewController(), below);
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

    // A drag from the left edge over the HUD leaves the screen where it is.
    void dragBackWaitsForTheHUD()
    {
        QPointer<jr::ViewController> top = new jr::ViewController;
        f.push(top);
        const auto posting =
            JRHUDManager::sharedInstance()->progressHUDOnView(f.nav, nullptr, 0, QString::fromUtf8("正在发表"), QString());
        QTRY_VERIFY(blockingHUD(f.window));
        jr::ProgressHUD *hud = blockingHUD(f.window);
        // Moves go to the window, as a finger's stay with it while screens slide.
        QTest::mousePress(hud, Qt::LeftButton, {}, QPoint(5, 300));
        const QPoint start = hud->mapTo(f.window, QPoint(5, 300));
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(f.window, start + QPoint(250 * i / 8, 0));
        QTest::qWait(160);
        QTest::mouseRelease(f.window, Qt::LeftButton, {}, start + QPoint(250, 0));
        QTest::qWait(400);
        QVERIFY(top);
        QCOMPARE(f.nav->topViewController(), top.data());
        QVERIFY(!f.nav->isAnimating());
        JRHUDManager::sharedInstance()->progressHUDDismiss(posting);
        QTRY_VERIFY(!blockingHUD(f.window));
    }
};

JR_TEST_GUI_MAIN(TestHudBackKeys)
#include "tst_hud_back_keys.moc"
