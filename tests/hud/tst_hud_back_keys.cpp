// Every screen that waits for the server under a HUD, with the reply held back by the
// stand-in: every way back (Escape, Alt+Left, the mouse's back button, the bar's 返回
// by the mouse and by the keys) leaves the screen at once and its HUD with it, while
// nothing else under the HUD is reached; the reply then does what the server did, and
// its outcome is told where the user is; also when the screen was taken away by the app.
// Two programs: every way back from every screen (JR_HUD_BACK_WAYS), and the rest.
#include "account/screens/JRCaptchaEntryScreens.h"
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
#include "tests/support/HoldingRelay.h"
#include "tests/support/TypeText.h"
#include "tests/video_core/ScriptedBackend.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/views/JRTextView.h"
#include "video/core/VideoCloudPlayerController.h"
#include "video/screens/JRLearnCommentView.h"
#include "video/screens/JRVideoPlayerController.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QScopeGuard>

using jr::test::blockingHUD;
using jr::test::ScreenFixture;
using jr::test::TestServer;

namespace {

// Long enough for a loaded machine to try every way before the reply.
constexpr int kHeldMs = 2000;

// The bar's 返回 of a screen of the app, shown or not.
[[maybe_unused]] QWidget *barBack(jr::ViewController *screen)
{
    auto *base = qobject_cast<JRBaseController *>(screen);
    return base ? base->backButton() : nullptr;
}

} // namespace

class TestHudBackKeys : public QObject {
    Q_OBJECT
    ScreenFixture f;
    int m_serial = 0;

    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }

    // What one screen does: open it and get it to the moment of the request; after the
    // reply, check that what the server did is what the app shows.
    struct Case {
        Case() = default;
        Case(jr::ViewController *screen, QString method, QString progress, std::function<void()> send,
             std::function<void()> outcome)
            : screen(screen), method(std::move(method)), progress(std::move(progress)), send(std::move(send)),
              outcome(std::move(outcome))
        {
        }
        jr::ViewController *screen = nullptr;
        QString method;   // the web method whose reply is held back
        QString progress; // the HUD's text while it waits
        std::function<void()> send;
        std::function<void()> outcome; // the server accepted, the screen still there
        std::function<void()> refused; // nothing of it is kept (may be empty)
        std::function<void()> kept;    // accepted with the screen gone (may be empty)
        std::function<void()> notKept; // refused with the screen gone (may be empty)
        QString told;                  // the outcome told once the screen is gone (none: nothing to tell)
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
        Case c{screen, QStringLiteral("ValidateUser"), QString::fromUtf8("正在登录"),
               [screen] { ScreenFixture::tap(screen->loginButton()); },
               [this] {
                   QVERIFY(user().isLogin());
                   QCOMPARE(user().UserName(), QStringLiteral("demo"));
                   QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), f.root, 3000);
               }};
        c.refused = [this] { QVERIFY(!user().isLogin()); };
        c.notKept = c.refused;
        c.kept = [this] { QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 3000); };
        c.told = QString::fromUtf8("登录成功");
        return c;
    }

    Case registrationCode()
    {
        user().logout();
        auto *screen = new JRRegistrViewController;
        f.push(screen);
        const QString phone = QStringLiteral("139%1").arg(55500000 + ++m_serial);
        f.type(screen->phoneFieldView(), phone);
        Case c{screen, QStringLiteral("RegisterUserSmsCodeSend"), QString::fromUtf8("获取验证码"),
               [screen] { ScreenFixture::tap(screen->captchaBtn()); },
               [this, screen, phone] {
                   QVERIFY(!f.server->latestCode(phone).isEmpty());
                   QVERIFY(!screen->codeFieldView()->isHidden());
               }};
        c.refused = [screen] { QVERIFY(screen->codeFieldView()->isHidden()); };
        return c;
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
        Case c{screen, QStringLiteral("CreateUser"), QString::fromUtf8("正在注册"),
               [screen] { ScreenFixture::tap(screen->registrBtn()); },
               [this, name] {
                   QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 3000);
                   QCOMPARE(user().UserName(), name);
                   QTRY_COMPARE_WITH_TIMEOUT(f.tabs->selectedIndex(), 2, 3000);
               }};
        c.refused = [this] { QVERIFY(!user().isLogin()); };
        c.notKept = c.refused;
        c.kept = [this, name] {
            QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 3000);
            QCOMPARE(user().UserName(), name);
        };
        c.told = QString::fromUtf8("注册成功");
        return c;
    }

    // The number the demo account has now (a phone change of another case moves it).
    QString demoMobile()
    {
        if (f.loginDemo().isEmpty())
            return {};
        const QString mobile = user().Mobile();
        user().logout();
        return mobile;
    }

    Case recoveryCode()
    {
        const QString mobile = demoMobile();
        auto *screen = new JRForgotPasswordController;
        f.push(screen);
        f.type(screen->userNameTextField(), mobile);
        Case c{screen, QStringLiteral("SMSSendByMobile"), QString::fromUtf8("正在获取验证码"),
               [screen] { ScreenFixture::tap(screen->captchaBtn()); },
               [screen] { QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 3000); }};
        c.refused = [screen] { QVERIFY(screen->codeTextField()->isHidden()); };
        return c;
    }

    Case recoveryReset()
    {
        const QString mobile = demoMobile();
        const QString code = requestCode(mobile, [mobile](auto done) {
            AFWebServiceClient::sharedClient()->smsSendWithMobile(mobile, done);
        });
        auto *screen = new JRFixPasswordController;
        screen->setUserName(mobile, code);
        f.push(screen);
        f.type(screen->oldPasswordTextField(), QStringLiteral("reset2026"));
        f.type(screen->newPasswordTextField(), QStringLiteral("reset2026"));
        const auto reset = [this] {
            QVERIFY(!f.loginDemo(QStringLiteral("reset2026")).isEmpty());
            restoreDemoPassword(QStringLiteral("reset2026"));
        };
        Case c{screen, QStringLiteral("ResetPasswordByMobile"), QString::fromUtf8("正在修改"),
               [screen] { ScreenFixture::tap(screen->submitButton()); }, reset};
        c.refused = [this] { QVERIFY(!f.loginDemo().isEmpty()); };
        c.notKept = c.refused;
        c.kept = reset;
        c.told = QString::fromUtf8("修改成功");
        return c;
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
        const auto changed = [this] {
            QTRY_COMPARE_WITH_TIMEOUT(user().PassWord(), QStringLiteral("next2026"), 3000);
            restoreDemoPassword(QStringLiteral("next2026"));
        };
        Case c{screen, QStringLiteral("ChangePassword"), QString::fromUtf8("正在修改"),
               [screen] { ScreenFixture::tap(screen->submitButton()); }, changed};
        c.refused = [this] { QCOMPARE(user().PassWord(), QStringLiteral("demo2026")); };
        c.notKept = c.refused;
        c.kept = changed;
        c.told = QString::fromUtf8("修改成功");
        return c;
    }

    // The personal centre the profile changes are opened from, where the user comes
    // back to: its row shows what the user holds.
    JRPersonalCenterController *openCentre()
    {
        auto *centre = new JRPersonalCenterController;
        f.push(centre);
        QTest::qWait(300); // its opening refresh lands first
        return centre;
    }

    static void centreShows(JRPersonalCenterController *centre, JRPersonalCenterController::Row row, const QString &value)
    {
        QTRY_COMPARE_WITH_TIMEOUT(centre->cell(row)->contentLable()->text(), value, 3000);
    }

    Case changeName()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *centre = openCentre();
        auto *screen = new JRChangeUserInfoController(0, {});
        const QString before = user().NickName();
        screen->setStr(before);
        f.push(screen);
        const QString nick = QString::fromUtf8("等回复%1").arg(++m_serial);
        f.type(screen->contentView(), nick);
        const auto shown = [this, centre, nick] {
            QTRY_COMPARE_WITH_TIMEOUT(user().NickName(), nick, 3000);
            centreShows(centre, JRPersonalCenterController::NickNameRow, nick);
        };
        Case c{screen, QStringLiteral("UpdateUser"), QString::fromUtf8("正在保存"),
               [screen] { ScreenFixture::tap(screen->saveButton()); }, shown};
        c.refused = [this, before] { QCOMPARE(user().NickName(), before); };
        c.notKept = c.refused;
        c.kept = shown;
        // Told away from its screen: it names what was changed.
        c.told = QString::fromUtf8("昵称修改成功");
        return c;
    }

    // Phone and e-mail: the code arrives first; the binding is what waits.
    template <typename Screen>
    Case bindValue(Screen *screen, JRFormField *(Screen::*input)() const, const QString &value,
                   const QString &method, std::function<QString()> stored, JRPersonalCenterController::Row row,
                   const QString &told)
    {
        auto *centre = openCentre();
        f.push(screen);
        f.type((screen->*input)(), value);
        ScreenFixture::tap(screen->captchaBtn());
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!blockingHUD(f.window), 5000);
        }();
        f.type(screen->codeTextField(), f.server->latestCode(value));
        const QString before = stored();
        const auto shown = [stored, value, centre, row] {
            QTRY_COMPARE_WITH_TIMEOUT(stored(), value, 3000);
            centreShows(centre, row, value);
        };
        Case c{screen, method, QString::fromUtf8("正在修改"), [screen] { ScreenFixture::tap(screen->captchaBtn()); },
               shown};
        c.refused = [stored, before] { QCOMPARE(stored(), before); };
        c.notKept = c.refused;
        c.kept = shown;
        c.told = told;
        return c;
    }

    Case changePhone()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangePhoneController;
        screen->setCurrentPhone(user().Mobile());
        const QString phone = QStringLiteral("137%1").arg(77700000 + ++m_serial);
        return bindValue(screen, &JRChangePhoneController::phoneTextField, phone, QStringLiteral("BindMobile"),
                         [this] { return user().Mobile(); }, JRPersonalCenterController::PhoneRow,
                         QString::fromUtf8("电话修改成功"));
    }

    Case changeEmail()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangeEmailController;
        screen->setCurrentEmailNum(user().Email());
        const QString email = QStringLiteral("held%1@jrstudy.cn").arg(++m_serial);
        return bindValue(screen, &JRChangeEmailController::emailTextField, email, QStringLiteral("BindEmail"),
                         [this] { return user().Email(); }, JRPersonalCenterController::EmailRow,
                         QString::fromUtf8("邮箱修改成功"));
    }

    // The code steps of the phone and e-mail changes, and the code pages.
    Case phoneCode()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangePhoneController;
        screen->setCurrentPhone(user().Mobile());
        f.push(screen);
        const QString phone = QStringLiteral("137%1").arg(88800000 + ++m_serial);
        f.type(screen->phoneTextField(), phone);
        Case c{screen, QStringLiteral("smsSend"), QString::fromUtf8("获取验证码"),
               [screen] { ScreenFixture::tap(screen->captchaBtn()); },
               [screen] { QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 3000); }};
        c.refused = [screen] { QVERIFY(screen->codeTextField()->isHidden()); };
        return c;
    }

    Case emailCode()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRChangeEmailController;
        screen->setCurrentEmailNum(user().Email());
        f.push(screen);
        f.type(screen->emailTextField(), QStringLiteral("code%1@jrstudy.cn").arg(++m_serial));
        Case c{screen, QStringLiteral("mailSendCode"), QString::fromUtf8("获取邮箱验证码"),
               [screen] { ScreenFixture::tap(screen->captchaBtn()); },
               [screen] { QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 3000); }};
        c.refused = [screen] { QVERIFY(screen->codeTextField()->isHidden()); };
        return c;
    }

    // The registration's code page asks for its code as it opens.
    Case registrationCodePage()
    {
        user().logout();
        auto *screen = new JRCaptchaViewController;
        screen->updatePhoneNumber(QStringLiteral("139%1").arg(77700000 + ++m_serial));
        return {screen, QStringLiteral("RegisterUserSmsCodeSend"), QString::fromUtf8("获取验证码"),
                [this, screen] { f.push(screen); }, [screen] { QVERIFY(!screen->resendBtn()->isEnabled()); }};
    }

    Case recoveryCodePage()
    {
        user().logout();
        auto *screen = new JRFCaptchaController;
        screen->setUserName(QStringLiteral("demo"), QStringLiteral("13800138000"));
        f.push(screen);
        return {screen, QStringLiteral("smsSendByUserName"), QString::fromUtf8("正在获取验证码"),
                [screen] { screen->getCode(); }, [screen] { QVERIFY(!screen->resendBtn()->isEnabled()); }};
    }

    Case phoneCodePage()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRPhoneCaptchaController;
        f.push(screen);
        const QString phone = QStringLiteral("137%1").arg(99900000 + ++m_serial);
        return {screen, QStringLiteral("smsSend"), QString::fromUtf8("获取验证码"),
                [screen, phone] { screen->setPhoneStr(phone); },
                [screen] { QVERIFY(!screen->resendBtn()->isEnabled()); }};
    }

    Case avatar()
    {
        if (f.loginDemo().isEmpty())
            return {};
        auto *screen = new JRPersonalCenterController;
        f.push(screen);
        QTest::qWait(300); // the opening refresh lands first
        const QString before = user().Avatar();
        Case c{screen, QStringLiteral("UpUserHeadImage"), QString::fromUtf8("正在修改头像"),
               [screen] {
                   QImage picture(80, 80, QImage::Format_RGB32);
                   picture.fill(Qt::darkGreen);
                   screen->didFinishPickingImage(picture);
               },
               [this, before] { QTRY_VERIFY_WITH_TIMEOUT(user().Avatar() != before, 3000); }};
        c.refused = [this, before] { QCOMPARE(user().Avatar(), before); };
        c.notKept = c.refused;
        c.kept = [this, before] { QTRY_VERIFY_WITH_TIMEOUT(user().Avatar() != before, 3000); };
        c.told = QString::fromUtf8("修改头像成功");
        return c;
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
        Case c{screen, QStringLiteral("SubInfoComment"), QString::fromUtf8("正在发表"),
               [screen] { QTest::mouseClick(screen->toolBar()->upSendButton(), Qt::LeftButton); },
               [this, item, text] {
                   QCOMPARE(item->RemarkCount(), QStringLiteral("1"));
                   const auto sent = f.server->lastRequest(QStringLiteral("SubInfoComment"));
                   QVERIFY(sent.body.contains(QUrl::toPercentEncoding(QString::fromLatin1(text.toUtf8().toBase64()))));
               }};
        c.refused = [item] { QCOMPARE(item->RemarkCount(), QStringLiteral("0")); };
        c.notKept = c.refused;
        c.kept = [item] { QTRY_COMPARE_WITH_TIMEOUT(item->RemarkCount(), QStringLiteral("1"), 3000); };
        c.told = QString::fromUtf8("发表评论成功！");
        return c;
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
        QPointer<JRLearnCommentView> guard(box);
        Case c{screen, QStringLiteral("SubInfoCourseComment"), QString::fromUtf8("正在发表"),
               [box] { QTest::mouseClick(box->headerView()->sendBtn(), Qt::LeftButton); },
               [this, box, text] {
                   QTRY_VERIFY(!box->isVisible());
                   const auto sent = f.server->lastRequest(QStringLiteral("SubInfoCourseComment"));
                   QVERIFY(sent.query.contains(QUrl::toPercentEncoding(QString::fromLatin1(text.toUtf8().toBase64()))));
               }};
        c.refused = [guard, text] { QVERIFY(guard && guard->textView()->text() == text); };
        c.kept = [this, text] {
            QTRY_VERIFY(f.server->lastRequest(QStringLiteral("SubInfoCourseComment")).valid);
            const auto sent = f.server->lastRequest(QStringLiteral("SubInfoCourseComment"));
            QVERIFY(sent.query.contains(QUrl::toPercentEncoding(QString::fromLatin1(text.toUtf8().toBase64()))));
        };
        // Told away from its class: it names the class.
        c.told = QString::fromUtf8("《%1》发表评论成功！")
                     .arg(f.server->dbValue(QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString());
        return c;
    }

    // The player's own request: the class's details, laid over the stack as it opens.
    Case classDetails()
    {
        user().setUserId(QStringLiteral("1"));
        user().setIsLogin(true);
        auto *screen = new JRVideoPlayerController(0);
        screen->setCourseId(QStringLiteral("101"));
        screen->setOpenClassPacketId(QStringLiteral("1"));
        auto built = std::make_shared<QSignalSpy>(screen, &JRVideoPlayerController::contentBuilt);
        return {screen, QStringLiteral("PublicCoursePlay"), QString::fromUtf8("正在加载.."),
                [this, screen] {
                    f.nav->pushViewController(screen, false);
                    screen->setFocus();
                },
                [built] { QTRY_VERIFY_WITH_TIMEOUT(built->count() > 0, 10000); }};
    }

    Case open(const QString &name)
    {
        static const QHash<QString, Case (TestHudBackKeys::*)()> cases = {
            {QStringLiteral("login"), &TestHudBackKeys::login},
            {QStringLiteral("registration code"), &TestHudBackKeys::registrationCode},
            {QStringLiteral("registration"), &TestHudBackKeys::registration},
            {QStringLiteral("recovery code"), &TestHudBackKeys::recoveryCode},
            {QStringLiteral("recovery"), &TestHudBackKeys::recoveryReset},
            {QStringLiteral("password"), &TestHudBackKeys::changePassword},
            {QStringLiteral("name"), &TestHudBackKeys::changeName},
            {QStringLiteral("phone"), &TestHudBackKeys::changePhone},
            {QStringLiteral("e-mail"), &TestHudBackKeys::changeEmail},
            {QStringLiteral("phone code"), &TestHudBackKeys::phoneCode},
            {QStringLiteral("e-mail code"), &TestHudBackKeys::emailCode},
            {QStringLiteral("registration code page"), &TestHudBackKeys::registrationCodePage},
            {QStringLiteral("recovery code page"), &TestHudBackKeys::recoveryCodePage},
            {QStringLiteral("phone code page"), &TestHudBackKeys::phoneCodePage},
            {QStringLiteral("avatar"), &TestHudBackKeys::avatar},
            {QStringLiteral("article comment"), &TestHudBackKeys::articleComment},
            {QStringLiteral("class comment"), &TestHudBackKeys::classComment},
            {QStringLiteral("class details"), &TestHudBackKeys::classDetails},
        };
        const auto make = cases.value(name);
        return make ? (this->*make)() : Case{};
    }

    QWidget *keyTarget() const { return jr::test::keyTarget(f.window); }

private Q_SLOTS:
    void initTestCase()
    {
        f.setUp();
        // More codes to a number than the stand-in's hourly limit lets through.
        QCOMPARE(f.server->post(QStringLiteral("/__control/limits"), "codes=1000").status, 200);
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

#ifdef JR_HUD_BACK_WAYS
    // Under each screen's request HUD nothing but a way back is taken, and each way
    // back leaves at once, the HUD going with the screen. The reply, accepted or
    // refused, still does what the server did, and its outcome is told as a toast.
    // The login and the nickname are left by every way; the other screens by two each.
    void everyWayBackLeavesAtOnce_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("way");
        const auto &ways = jr::test::allBackWays();
        int turn = 0;
        // A code asked for later makes the one a recovery sends stale: the recovery first.
        for (const char *name : {"login", "name", "registration", "registration code", "recovery", "recovery code",
                                 "password", "phone", "e-mail", "avatar", "article comment", "class comment",
                                 "class details"}) {
            const bool everyWay = QByteArray(name) == "login" || QByteArray(name) == "name";
            // The player hides the stack's bar: its ways back are the keys and the mouse's.
            const bool barless = QByteArray(name).startsWith("class");
            for (const bool refused : {false, true}) {
                for (int k = 0; k < (everyWay ? int(ways.size()) : 1); ++k) {
                    const jr::test::BackWay way = everyWay ? ways.at(k)
                        : barless                          ? ways.at(turn++ % 3)
                                                           : ways.at(turn++ % ways.size());
                    QTest::addRow("%s, %s, %s", name, refused ? "refused" : "accepted", jr::test::backWayName(way))
                        << QString::fromLatin1(name) << refused << int(way);
                }
            }
        }
    }

    void everyWayBackLeavesAtOnce()
    {
        QFETCH(QString, screen);
        QFETCH(bool, refused);
        QFETCH(int, way);
        Case c = open(screen);
        QVERIFY(c.screen);
        QVERIFY(f.server->setFault(c.method, QString::fromLatin1(refused ? TestServer::FaultServerError
                                                                          : TestServer::FaultDelay),
                                   kHeldMs));
        JRHUDManager::dismissTotast();
        c.send();
        QTRY_COMPARE(ScreenFixture::hudText(), c.progress);
        QTRY_VERIFY(blockingHUD(f.window));
        QCOMPARE(f.nav->topViewController(), c.screen);

        jr::test::tryEveryWayUnderTheHUD(f.nav, c.screen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ScreenFixture::hudText(), c.progress); // tried before the reply came
        QWidget *back = barBack(c.screen);
        const QList<jr::ViewController *> stack = f.nav->viewControllers();
        jr::ViewController *below = stack.at(stack.indexOf(c.screen) - 1);
        jr::test::leaveUnderTheHUD(f.nav, c.screen, back, jr::test::BackWay(way));
        if (QTest::currentTestFailed())
            return;
        jr::test::windowAnswersTheMouse(f.window);

        // The reply lands where the user went: kept or not as the server said, and told.
        if (!c.told.isEmpty()) {
            if (refused)
                QTRY_VERIFY_WITH_TIMEOUT(!newstest::toasts().isEmpty(), kHeldMs + 8000);
            else
                QTRY_VERIFY2_WITH_TIMEOUT(newstest::toasts().contains(c.told),
                                          qPrintable(newstest::toasts().join(u',')), kHeldMs + 8000);
        }
        if (refused && c.notKept)
            c.notKept();
        else if (!refused && c.kept)
            c.kept();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!blockingHUD(f.window));
        QCOMPARE(f.nav->topViewController(), below);
    }
#else

    // The screen is taken away while its request is out (the app going back to its
    // root): its HUD goes with it, the window answers the mouse, and what the server
    // accepted is kept and shown where the user is.
    void hudEndsWhenItsScreenWentFirst_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *name : {"login", "registration", "registration code", "recovery", "recovery code",
                                 "password", "name", "phone", "e-mail", "phone code", "e-mail code",
                                 "registration code page", "recovery code page", "phone code page"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void hudEndsWhenItsScreenWentFirst()
    {
        QFETCH(QString, screen);
        Case c = open(screen);
        QVERIFY(c.screen);
        QVERIFY(f.server->setFault(c.method, QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        JRHUDManager::dismissTotast();
        c.send();
        QTRY_COMPARE(ScreenFixture::hudText(), c.progress);
        QTRY_VERIFY(blockingHUD(f.window));
        QPointer<jr::ViewController> gone(c.screen);
        const int below = int(f.nav->viewControllers().indexOf(c.screen));
        f.nav->popToViewController(f.nav->viewControllers().at(below - 1), false);
        QVERIFY(!blockingHUD(f.window));
        QTRY_VERIFY(gone.isNull());

        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), kHeldMs + 8000);
        jr::test::windowAnswersTheMouse(f.window);
        if (!c.told.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(newstest::toasts().contains(c.told), kHeldMs + 8000);
        if (c.kept)
            c.kept();
    }

    void loginIsSentOnce_data()
    {
        QTest::addColumn<bool>("fromButton");
        QTest::newRow("Return in the password field") << false;
        QTest::newRow("Return on 登录") << true;
    }

    // Return, Return and keypad Enter 0.4 s apart: one password try reaches the server.
    void loginIsSentOnce()
    {
        QFETCH(bool, fromButton);
        jr::test::HoldingRelay relay(f.server->port(), "/never-held/");
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        const auto restore = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(f.server->baseUrl())); });
        Case c = login();
        auto *screen = qobject_cast<JRLoginController *>(c.screen);
        QVERIFY(screen);
        QVERIFY(f.server->setFault(c.method, QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        QWidget *target = fromButton ? static_cast<QWidget *>(screen->loginButton())
                                     : static_cast<QWidget *>(screen->passwordFieldView()->textField());
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTest::qWait(400);
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTest::qWait(400);
        QTest::keyClick(keyTarget(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), kHeldMs + 8000);
        c.outcome();
        QTest::qWait(200);
        QCOMPARE(relay.passedTo("/ValidateUser"), 1);
    }

    void outcomeEndsOnlyItsHUD_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("told");
        QTest::newRow("article comment") << QStringLiteral("article comment") << false << QString::fromUtf8("发表评论成功！");
        QTest::newRow("class comment") << QStringLiteral("class comment") << false << QString::fromUtf8("发表评论成功！");
        QTest::newRow("class details refused") << QStringLiteral("class details") << true << QString::fromUtf8("获取失败");
    }

    // Another request lays its HUD while this one is on its way (an article a push
    // opens): this one's outcome leaves that HUD up and is told as a toast.
    void outcomeEndsOnlyItsHUD()
    {
        QFETCH(QString, screen);
        QFETCH(bool, refused);
        QFETCH(QString, told);
        Case c = open(screen);
        QVERIFY(c.screen);
        QVERIFY(f.server->setFault(c.method, QString::fromLatin1(refused ? TestServer::FaultServerError
                                                                          : TestServer::FaultDelay),
                                   kHeldMs));
        c.send();
        QTRY_COMPARE(ScreenFixture::hudText(), c.progress);
        auto *hud = JRHUDManager::sharedInstance();
        const JRHUDManager::Handle other = hud->progressHUDOnView(f.nav, nullptr, 0, QString::fromUtf8("正在加载.."), {});
        QTRY_COMPARE(ScreenFixture::hudText(), QString::fromUtf8("正在加载.."));

        QTRY_VERIFY_WITH_TIMEOUT(newstest::toasts().contains(told), 20000);
        if (!refused)
            c.outcome();
        QTest::qWait(400); // longer than a fade
        QVERIFY(other.isUp());
        QCOMPARE(ScreenFixture::hudText(), QString::fromUtf8("正在加载.."));
        QVERIFY(hud->progressHUD()->isShowing());
        hud->progressHUDDismiss(other);
        QTRY_VERIFY(!blockingHUD(f.window));
    }

    // The player takes its own back keys (its bar is hidden): they leave under its
    // loading HUD at once, as the stack's do, and the details landing later find nothing.
    void playerKeysLeaveUnderItsLoading_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("Back") << int(Qt::Key_Back) << int(Qt::NoModifier);
    }
    void playerKeysLeaveUnderItsLoading()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(f.server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(TestServer::FaultDelay), 1500));
        const int asked = f.server->lastRequest(QStringLiteral("PublicCoursePlay")).count;
        auto *screen = new JRVideoPlayerController(0);
        screen->setCourseId(QStringLiteral("101"));
        screen->setOpenClassPacketId(QStringLiteral("1"));
        QPointer<JRVideoPlayerController> guard(screen);
        f.push(screen);
        QTRY_VERIFY(blockingHUD(f.window));
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.nav->topViewController(), f.root);
        QVERIFY(!blockingHUD(f.window));
        QTRY_VERIFY(guard.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(QStringLiteral("PublicCoursePlay")).count > asked, 8000);
        jr::test::windowAnswersTheMouse(f.window);
        QVERIFY(!JRHUDManager::sharedInstance()->progressHUD() || !JRHUDManager::sharedInstance()->progressHUD()->isShowing());
    }

    // A result's step comes 1.5 s after the reply, whatever time the result was asked
    // to show: the way back waits for the step too, or it would find its screen gone.
    // A way back pressed while a result's step is still to come waits for the step and
    // is then done, unless the step left the screen itself: never lost, never twice.
    void backWaitsForTheStepAfterTheResult_data()
    {
        QTest::addColumn<bool>("stepLeaves");
        QTest::addColumn<QString>("way");
        for (const bool leaves : {true, false})
            for (const char *way : {"Escape", "Alt+Left", "back button"})
                QTest::addRow("%s, %s", leaves ? "the step leaves" : "the step stays", way) << leaves << QString::fromLatin1(way);
    }
    void backWaitsForTheStepAfterTheResult()
    {
        QFETCH(bool, stepLeaves);
        QFETCH(QString, way);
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
            if (stepLeaves && topGuard && nav)
                nav->popViewControllerAnimated(false);
        });
        QVERIFY(!*stepRan);
        if (way == QLatin1String("Escape"))
            QTest::keyClick(keyTarget(), Qt::Key_Escape);
        else if (way == QLatin1String("Alt+Left"))
            QTest::keyClick(keyTarget(), Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(f.window->windowHandle(), Qt::BackButton, {}, QPoint(8, f.window->height() - 8));
        QCOMPARE(f.nav->topViewController(), top);
        QTRY_VERIFY_WITH_TIMEOUT(*stepRan, 3000);
        // Done at the step's end, or dropped where the step left: one screen, not two.
        QCOMPARE(f.nav->topViewController(), below);
        QTRY_VERIFY(!f.nav->isAnimating());
        QCOMPARE(f.nav->topViewController(), below);
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

    // Once a result's step has run, the result still read on screen is a notice: every
    // way back leaves at once, the mouse's back button with the pointer on the notice
    // or beside it, and the keys never go to the notice.
    void backLeavesUnderTheResultStillShown_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("toast"); // a toast of its own, as a result told after its screen went
        for (const bool toast : {false, true}) {
            for (const char *way : {"Escape", "Alt+Left", "back button on it", "back button beside it"})
                QTest::addRow("%s, %s", toast ? "toast" : "result", way) << QString::fromLatin1(way) << toast;
        }
    }
    void backLeavesUnderTheResultStillShown()
    {
        QFETCH(QString, way);
        QFETCH(bool, toast);
        auto *below = new jr::ViewController;
        f.push(below);
        auto *top = new jr::ViewController;
        auto *send = new QPushButton(QString::fromUtf8("发送"), top);
        f.push(top);
        send->setFocus(Qt::TabFocusReason);
        JRHUDManager *manager = JRHUDManager::sharedInstance();
        if (toast) {
            manager->totastWithMessage(QString::fromUtf8("发送成功"), 6.0);
        } else {
            const auto sending = manager->progressHUDOnView(f.nav, nullptr, 0, QString::fromUtf8("正在发送"), QString());
            QTRY_VERIFY(blockingHUD(f.window));
            auto stepRan = std::make_shared<bool>(false);
            // Asked to stay 6 s: long past its step, 1.5 s after the reply.
            manager->progressHUDDismiss(sending, true, 6.0, nullptr, jr::ProgressHUD::Text, QString::fromUtf8("发送成功"),
                                        QString(), [stepRan] { *stepRan = true; });
            QTRY_VERIFY_WITH_TIMEOUT(*stepRan, 5000);
        }
        jr::ProgressHUD *shown = nullptr;
        for (QWidget *w : QApplication::allWidgets()) {
            auto *hud = qobject_cast<jr::ProgressHUD *>(w);
            if (hud && hud->isVisible() && (hud->labelText() == QString::fromUtf8("发送成功")
                                            || hud->detailsLabelText() == QString::fromUtf8("发送成功")))
                shown = hud;
        }
        QVERIFY2(shown, "the result is still read");
        QCOMPARE(f.nav->topViewController(), top);
        QVERIFY(!blockingHUD(f.window));

        if (way == QLatin1String("Escape")) {
            QTest::keyClick(keyTarget(), Qt::Key_Escape);
        } else if (way == QLatin1String("Alt+Left")) {
            QTest::keyClick(keyTarget(), Qt::Key_Left, Qt::AltModifier);
        } else {
            // As the system sends it: to the window, at the notice's middle or near the corner.
            const QPoint at = way == QLatin1String("back button on it") ? shown->mapTo(f.window, shown->rect().center())
                                                                        : QPoint(8, f.window->height() - 8);
            QTest::mouseClick(f.window->windowHandle(), Qt::BackButton, {}, at);
        }
        QTRY_COMPARE(f.nav->topViewController(), below);
        QVERIFY(!f.nav->isAnimating() || QTest::qWaitFor([this] { return !f.nav->isAnimating(); }, 5000));
        QWidget *keys = QApplication::focusWidget();
        QVERIFY(!keys || !qobject_cast<jr::ProgressHUD *>(keys));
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
#endif
};

JR_TEST_GUI_MAIN(TestHudBackKeys)
#include "tst_hud_back_keys.moc"
