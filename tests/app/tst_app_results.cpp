// A change's outcome in the launched app against the stand-in, as a screen reader hears
// it: told once, on the screen the user is on, also when the user left the change's
// screen before its reply came.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAvatarCropController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "app/AppDelegate.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/ViewTag.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRFeedBackController.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "tests/support/TypeText.h"
#include "ui/core/Util.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using jr::test::TestServer;

namespace {

// Each alert the app sent: the object a screen reader is pointed to, and its text then.
struct Alert {
    QAccessible::Id object;
    QString text;
};
QList<Alert> g_alerts;

QString alertLog()
{
    QStringList out;
    for (const Alert &a : std::as_const(g_alerts))
        out << a.text;
    return out.join(u'|');
}

// How often the text was heard, read as a screen reader reads an alert: when it comes
// to it, which may be after the object has taken a newer text.
int timesTold(const QString &text)
{
    int heard = 0;
    for (const Alert &a : std::as_const(g_alerts)) {
        QAccessibleInterface *object = QAccessible::accessibleInterface(a.object);
        heard += object && object->text(QAccessible::Name).contains(text) ? 1 : 0;
    }
    return heard;
}

// Whether it was ever sent, with its text at the time.
bool sent(const QString &text)
{
    return std::any_of(g_alerts.cbegin(), g_alerts.cend(), [&](const Alert &a) { return a.text.contains(text); });
}

// The toasts on the window now showing their text.
QStringList toastsOn(QWidget *window)
{
    QStringList out;
    for (QObject *child : window->children()) {
        auto *hud = qobject_cast<jr::ProgressHUD *>(child);
        if (hud && jr::viewTag(hud) == JRHUDManager::kToastTag && hud->isVisible() && hud->isShowing())
            out << hud->detailsLabelText();
    }
    return out;
}

// Nothing of a result is up any more: its HUD, and a toast with the rest of its time.
bool allToldAndGone(QWidget *window)
{
    return QTest::qWaitFor([window] { return !JRHUDManager::sharedInstance()->progressHUD() && toastsOn(window).isEmpty(); },
                           15000);
}

} // namespace

class TestAppResults : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    AppDelegate *m_delegate = nullptr;
    QTemporaryDir m_files;

    jr::NavigationController *outer() const { return m_delegate->navigationController(); }
    QWidget *window() const { return m_delegate->window(); }

    void push(jr::ViewController *screen)
    {
        JRAppContext::pushOnOuterStack(screen, true);
        QVERIFY(QTest::qWaitFor([screen] {
            return screen->appearanceState() == jr::ViewController::AppearanceState::Appeared;
        }, 5000));
    }

    void pressEscape() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Escape); }

private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        // Each alert event the app sends goes through here first.
        jr::a11y::setAnnouncementListener([](QWidget *source, const QString &text) {
            g_alerts.append({QAccessible::uniqueId(QAccessible::queryAccessibleInterface(source)), text});
        });
    }

    void cleanupTestCase() { jr::a11y::setAnnouncementListener({}); }

    void init()
    {
        std::optional<jr::WebServiceResult> result;
        AFWebServiceClient::sharedClient()->validateUserWithUserName(QStringLiteral("demo"), QStringLiteral("demo2026"),
                                                                     [&](const jr::WebServiceResult &r) { result = r; });
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QVERIFY(result->ok() && !result->reply().data().isEmpty());
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        user.setPassWord(QStringLiteral("demo2026"));
        user.setUserInfosWithDict(result->reply().data().first().toObject());
        user.setIsLogin(true);
        user.saveUserInfo();

        m_delegate = new AppDelegate;
        jr::Application::shared()->setDelegate(m_delegate);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QApplication::setActiveWindow(window());
        g_alerts.clear();
    }

    void cleanup()
    {
        m_server->clearFaults();
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        JRHUDManager::dismissTotast();
        jr::Application::shared()->setDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
        QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
        JRCenterInfo::sharedInstance().logout();
    }

    // A new picture, picked, cropped and uploaded from the user centre: "修改头像成功"
    // is heard once, from the spinner's turn into the result to the last of it.
    void avatarChangeIsToldOnce()
    {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor(0x26, 0x60, 0xac));
        const QString path = m_files.filePath(QStringLiteral("me.png"));
        QVERIFY(picture.save(path));
        JRPersonalCenterController::setImageFileChooser([path](QWidget *) { return path; });
        auto *centre = new JRPersonalCenterController;
        push(centre);
        QTRY_VERIFY(m_server->lastRequest(QStringLiteral("GetUserExtInfo")).valid);
        QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
        const QString before = JRCenterInfo::sharedInstance().Avatar();

        QTest::mouseClick(centre->cell(JRPersonalCenterController::AvatarRow), Qt::LeftButton);
        QTRY_COMPARE(jr::ActionSheet::visibleSheets().size(), 1);
        jr::ActionSheet::visibleSheets().first()->clickButtonAtIndex(0);
        JRAvatarCropController *crop = nullptr;
        QTRY_VERIFY((crop = qobject_cast<JRAvatarCropController *>(outer()->topViewController())));
        QTRY_COMPARE(crop->appearanceState(), jr::ViewController::AppearanceState::Appeared);
        QTest::mouseClick(crop->chooseButton(), Qt::LeftButton);

        const QString done = QString::fromUtf8("修改头像成功");
        QTRY_VERIFY2_WITH_TIMEOUT(sent(done), qPrintable(alertLog()), 10000);
        QVERIFY2(sent(QString::fromUtf8("正在修改头像")), qPrintable(alertLog()));
        // Read while the result shows: the spinner's showing, if still to be read, does
        // not say the result a second time.
        QVERIFY2(timesTold(done) == 1, qPrintable(alertLog()));
        QTRY_VERIFY(JRCenterInfo::sharedInstance().Avatar() != before);
        QVERIFY(allToldAndGone(window()));
        QCOMPARE(std::count_if(g_alerts.cbegin(), g_alerts.cend(), [&](const Alert &a) { return a.text.contains(done); }), 1);
        JRPersonalCenterController::setImageFileChooser({});
    }

    // The change's screen is left by Escape under its spinner, the server slow to answer:
    // the change goes on, and its outcome is a toast on the screen the user went back
    // to, heard once, naming what it is about.
    void outcomeOfALeftScreenIsToldWhereTheUserIs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("feedback sent") << "feedback" << QString::fromLatin1(TestServer::FaultDelay)
                                       << QString::fromUtf8("发送中...") << QString::fromUtf8("意见反馈发送成功");
        QTest::newRow("feedback failed") << "feedback" << QString::fromLatin1(TestServer::FaultBadRequest)
                                         << QString::fromUtf8("发送中...") << QString::fromUtf8("意见反馈失败！");
        QTest::newRow("nickname saved") << "nickname" << QString::fromLatin1(TestServer::FaultDelay)
                                        << QString::fromUtf8("正在保存") << QString::fromUtf8("昵称修改成功");
        // Left for the tabs under the user centre.
        QTest::newRow("avatar changed") << "avatar" << QString::fromLatin1(TestServer::FaultDelay)
                                        << QString::fromUtf8("正在修改头像") << QString::fromUtf8("修改头像成功");
    }
    void outcomeOfALeftScreenIsToldWhereTheUserIs()
    {
        QFETCH(QString, change);
        QFETCH(QString, fault);
        QFETCH(QString, waiting);
        QFETCH(QString, outcome);
        jr::ViewController *under = nullptr;
        const QString method = change == QLatin1String("feedback") ? QStringLiteral("InsertSuggest")
                               : change == QLatin1String("avatar") ? QStringLiteral("UpUserHeadImage")
                                                                   : QStringLiteral("UpdateUser");
        QVERIFY(m_server->setFault(method, fault, 2500));
        const int before = m_server->lastRequest(method).count;
        if (change == QLatin1String("feedback")) {
            under = new JRAboutController;
            push(under);
            auto *feedback = new JRFeedBackController;
            push(feedback);
            jr::test::typeText(feedback->textView(), QString::fromUtf8("慢也要送到"));
            jr::test::typeText(feedback->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
            QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        } else if (change == QLatin1String("avatar")) {
            under = outer()->rootViewController();
            auto *centre = new JRPersonalCenterController;
            push(centre);
            QTRY_VERIFY(m_server->lastRequest(QStringLiteral("GetUserExtInfo")).valid);
            QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
            QImage picture(256, 256, QImage::Format_RGB32);
            picture.fill(QColor(0x26, 0x60, 0xac));
            centre->didFinishPickingImage(picture);
        } else {
            auto *centre = new JRPersonalCenterController;
            under = centre;
            push(centre);
            QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
            QTest::mouseClick(centre->cell(JRPersonalCenterController::NickNameRow), Qt::LeftButton);
            JRChangeUserInfoController *editor = nullptr;
            QTRY_VERIFY((editor = qobject_cast<JRChangeUserInfoController *>(outer()->topViewController())));
            QTRY_COMPARE(editor->appearanceState(), jr::ViewController::AppearanceState::Appeared);
            editor->contentView()->textField()->clear();
            jr::test::typeText(editor->contentView()->textField(), QStringLiteral("slow%1").arg(before));
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(sent(waiting));

        pressEscape();
        QTRY_COMPARE(outer()->topViewController(), under);
        QTRY_VERIFY_WITH_TIMEOUT(toastsOn(window()).contains(outcome), 10000);
        jr::ProgressHUD *toast = nullptr;
        for (QObject *child : window()->children())
            if (auto *hud = qobject_cast<jr::ProgressHUD *>(child); hud && hud->detailsLabelText() == outcome)
                toast = hud;
        QVERIFY(toast);
        QVERIFY(toast->isVisible());
        QVERIFY(toast->panelRect().intersects(window()->rect()));
        QCOMPARE(toast->parentWidget(), window());
        QVERIFY2(timesTold(outcome) == 1, qPrintable(alertLog()));
        if (fault == QLatin1String(TestServer::FaultDelay))
            QCOMPARE(m_server->lastRequest(method).count, before + 1);
        QCOMPARE(outer()->topViewController(), under);
    }
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    TestAppResults tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_app_results.moc"
