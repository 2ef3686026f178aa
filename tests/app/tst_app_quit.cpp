// Ctrl+Q ends the app while a request waits under its HUD, as it does with none up and
// as a termination signal does: the HUD holds the screen's keys, not the app's. The
// launched app against the stand-in, behind a relay that never answers the request.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "app/AppDelegate.h"
#include "app/AppQuit.h"
#include "exam/screens/JRExamController.h"
#include "exam/screens/JRExamMenuCell.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "news/core/ConsultingItem.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/TabBarButton.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "tests/support/TypeText.h"
#include "ui/core/Util.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using jr::test::HoldingRelay;
using jr::test::TestServer;

namespace {
// Runs the call with a completion that stores its result, then spins the event loop for up to 20 s
// until that result is set. On timeout it returns a result built from a default WebServiceError,
// so callers checking ok() fail the test instead of hanging.
jr::WebServiceResult await(const std::function<void(jr::WebServiceCompletion)> &call)
{
    // The slot lives on the heap and is shared with the completion, so a reply arriving after the
    // 20 s wait has returned writes into live storage, not into a finished stack frame.
    auto got = std::make_shared<std::optional<jr::WebServiceResult>>();
    call([got](const jr::WebServiceResult &r) { *got = r; });
    (void)QTest::qWaitFor([got] { return got->has_value(); }, 20000);
    return got->value_or(jr::WebServiceResult(jr::WebServiceError{}));
}
} // namespace

// Server and relay are created once in initTestCase and live for the whole run. Each test function
// calls launch() for a fresh AppDelegate, and cleanup deletes it and lets go of anything the relay
// still holds.
class TestAppQuit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Sits between the client and the server. It holds requests once holdEverything is called and
    // lets them through again in cleanup.
    std::unique_ptr<HoldingRelay> m_relay;
    // Owned here: created in launch() and deleted in cleanup, so each row starts from a newly
    // launched app.
    AppDelegate *m_delegate = nullptr;
    // The first record of the validate reply read in initTestCase, handed to storeLogin by the
    // rows that start logged in.
    QJsonObject m_demo;

    jr::NavigationController *outer() const { return m_delegate->navigationController(); }
    JRExamController *exam() const
    {
        // Tab 4 is expected to hold a navigation controller whose root is the exam screen. The
        // result is nullptr while either cast fails, which is why callers only read it inside
        // qWaitFor conditions.
        auto *nav = qobject_cast<jr::NavigationController *>(m_delegate->tabBarController()->viewControllers().at(4));
        return nav ? qobject_cast<JRExamController *>(nav->rootViewController()) : nullptr;
    }
    // Clicks the tab bar's own button, taking the same path as a user's click.
    void tapTab(int tab) { QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton); }
    static QString hudText()
    {
        // Empty when there is no HUD or it is hidden. An empty text is how loadedPapers tells that
        // no HUD is up, and a waiting text only matches once the HUD shows.
        jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
        return hud && hud->isVisible() ? hud->labelText() : QString();
    }
    // From now on no request is answered.
    void holdEverything() { m_relay->setHeldPrefix(QByteArrayLiteral("/")); }

    // 我的习题 with its papers in and at rest; nullptr when they do not come.
    jr::RefreshableListView *loadedPapers()
    {
        // The three conditions together mean the first load has finished. The later row click then
        // does not race that load, and any HUD seen afterwards belongs to the click.
        tapTab(4);
        if (!QTest::qWaitFor([this] {
                return exam() && exam()->listModel()->rowCount() > 0
                    && exam()->examTableView()->pullToRefreshState() == jr::RefreshableListView::Stopped
                    && hudText().isEmpty();
            }, 20000))
            return nullptr;
        // Read again through exam() rather than kept from the wait, because the exam screen can
        // only be reached once the tab is up.
        return exam()->examTableView();
    }

    // The app, as the launcher starts it (Ctrl+Q installed), its window active.
    bool launch()
    {
        // A new delegate is installed as the application's delegate before launching, so code run
        // during the launch finds it.
        m_delegate = new AppDelegate;
        jr::Application::shared()->setDelegate(m_delegate);
        if (!m_delegate->didFinishLaunchingWithOptions({}))
            return false;
        // Attached to the window only after didFinishLaunchingWithOptions succeeded, since
        // window() is read from the launched delegate.
        installQuitShortcut(m_delegate->window());
        if (!QTest::qWaitForWindowExposed(m_delegate->window()))
            return false;
        // QTest key events and window-level shortcuts need the window to be the active one;
        // without this Ctrl+Q could reach no focused widget.
        QApplication::setActiveWindow(m_delegate->window());
        return true;
    }

    // Ctrl+Q pressed on keys ends the event loop at once, as a quit.
    void quitsAtOnceFrom(QWidget *keys)
    {
        // aboutToQuit fires only on a real quit, so a count of exactly 1 tells a quit apart from
        // the watchdog's exit below.
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        QElapsedTimer clock;
        // Queued with a zero delay so the key press runs inside the exec() below; pressed before
        // exec there would be no running loop for the quit to end. The clock starts just before
        // the key.
        QTimer::singleShot(0, keys, [keys, &clock] {
            clock.start();
            QTest::keyClick(keys, Qt::Key_Q, Qt::ControlModifier);
        });
        // Without the key the loop would still be running: end it with another code.
        QTimer::singleShot(15000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(quitting.count(), 1);
        // Under 5 s shows the quit did not wait on the held request. The elapsed time is printed
        // when it fails.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Forces the reachability manager to report Wi-Fi before any launch, so the app behaves as
        // if it were online.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        // Forwards to the server's port. It starts with an empty held prefix, the same value
        // cleanup restores, so requests pass until holdEverything is called.
        m_relay = std::make_unique<HoldingRelay>(m_server->port(), QByteArray());
        QVERIFY(m_relay->start());
        // The client talks to the relay, not to the server directly; otherwise nothing could be
        // held.
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_relay->baseUrl()));
        // One real login through the relay, made before any prefix is held, so it is answered.
        const jr::WebServiceResult r = await([](jr::WebServiceCompletion done) {
            AFWebServiceClient::sharedClient()->validateUserWithUserName(QStringLiteral("demo"),
                                                                         QStringLiteral("demo2026"), done);
        });
        // The data must be non-empty because first() is read on the next line.
        QVERIFY(r.ok() && !r.reply().data().isEmpty());
        m_demo = r.reply().data().first().toObject();
    }

    void cleanup()
    {
        // Cleared before the delete so the Application is not left pointing at a destroyed
        // delegate.
        jr::Application::shared()->setDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
        // Stop holding first, then release every held request until releaseOldest reports none is
        // left, so no held request carries over into the next row.
        m_relay->setHeldPrefix(QByteArray());
        while (m_relay->releaseOldest()) {
        }
        // The HUD comes from the shared manager and outlives the deleted delegate. Removing it
        // lets hudText() start empty in the next row.
        if (jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD())
            hud->removeFromSuperview();
    }

    // Each row's waiting text is both the HUD text expected and the selector for which path
    // ctrlQQuitsUnderAWaitingHUD takes.
    void ctrlQQuitsUnderAWaitingHUD_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::newRow("a login") << QString::fromUtf8("正在登录");
        QTest::newRow("a paper opening") << QString::fromUtf8("正在加载..");
        QTest::newRow("a comment being posted") << QString::fromUtf8("正在发表");
    }

    // Under the HUD of a request that never comes back, with the keys on what it covers,
    // Ctrl+Q ends the app at once.
    void ctrlQQuitsUnderAWaitingHUD()
    {
        QFETCH(QString, waiting);
        // Only the login row starts logged out; the other rows store a login before launching.
        const bool login = waiting == QString::fromUtf8("正在登录");
        // Reset in every row, since an earlier row may have stored a login.
        JRCenterInfo::sharedInstance().setIsLogin(false);
        if (!login) {
            auto stored = std::make_shared<bool>(false);
            // The flag is shared with the callback, so a callback arriving after the wait has
            // given up writes into live storage.
            JRAccountKit::storeLogin(QStringLiteral("demo2026"), m_demo, [stored](bool) { *stored = true; });
            QTRY_VERIFY_WITH_TIMEOUT(*stored && JRCenterInfo::sharedInstance().isLogin(), 10000);
        }
        QVERIFY(launch());

        QWidget *covered = nullptr;
        if (login) {
            // While logged out, tab 4 leads to the login screen on the outer stack, which is
            // awaited next.
            tapTab(4);
            JRLoginController *screen = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((screen = qobject_cast<JRLoginController *>(outer()->topViewController()))
                                         && screen->appearanceState() == jr::ViewController::AppearanceState::Appeared,
                                     10000);
            QTest::keyClicks(screen->userNameFieldView()->textField(), QStringLiteral("demo"));
            QTest::keyClicks(screen->passwordFieldView()->textField(), QStringLiteral("demo2026"));
            // The password field is the widget the HUD will cover; focus is set on it so the check
            // below can confirm the HUD did not take focus away.
            covered = screen->passwordFieldView()->textField();
            covered->setFocus(Qt::OtherFocusReason);
            // Held only now, after the screen loaded, so that the login request is the one left
            // waiting.
            holdEverything();
            QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        } else if (waiting == QString::fromUtf8("正在加载..")) {
            jr::RefreshableListView *list = loadedPapers();
            QVERIFY(list);
            covered = list;
            list->setFocus(Qt::OtherFocusReason);
            holdEverything();
            // Clicking the first paper's row sends the request that opens it, and the relay holds
            // that request.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        } else {
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QStringLiteral("1"));
            // The title is passed as Base64 of its UTF-8 bytes.
            item->setTitle(QString::fromLatin1(QStringLiteral("测试文章").toUtf8().toBase64()));
            auto *comments = new JRCommentsController;
            comments->setConsultingItem(item);
            QVERIFY(JRAppContext::pushOnOuterStack(comments, false));
            // Waits for the comments list's refresh to stop, so the post below does not race the
            // first load.
            QTRY_VERIFY_WITH_TIMEOUT(outer()->topViewController() == comments && comments->isVisible()
                                         && comments->tableView()->pullToRefreshState()
                                                == jr::RefreshableListView::Stopped,
                                     15000);
            // The click on the send view is expected to put focus in the text view, which the next
            // line waits for.
            QTest::mouseClick(comments->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
            QTRY_VERIFY(comments->toolBar()->textView()->hasFocus());
            jr::test::typeText(comments->toolBar()->textView(), QString::fromUtf8("退出前的评论"));
            covered = comments->toolBar()->textView();
            holdEverything();
            QTest::mouseClick(comments->toolBar()->upSendButton(), Qt::LeftButton);
        }
        // Together these show the state under test: the HUD is up with the waiting text, the
        // request is held, and focus has stayed on the covered widget. Ctrl+Q therefore goes to
        // that widget.
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), waiting, 10000);
        QTRY_VERIFY(m_relay->held() >= 1);
        QTRY_COMPARE(QApplication::focusWidget(), covered);

        // QCOMPARE inside the helper returns only from the helper, so the failed test is caught
        // here before anything else runs.
        quitsAtOnceFrom(covered);
        if (QTest::currentTestFailed())
            return;
        // The request was still out: nothing answered it.
        QVERIFY(m_relay->held() >= 1);
    }

    // Each row's alert title selects which path ctrlQQuitsUnderAnAlert takes.
    void ctrlQQuitsUnderAnAlert_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::newRow("logging out") << QString::fromUtf8("确定要退出吗");
        QTest::newRow("leaving a paper") << QString::fromUtf8("  亲！试卷还没有提交，您确定要退出吗？");
    }

    // An alert asks about one thing: Ctrl+Q, with the keys on its safe button, quits the
    // app at once and answers nothing (the user stays logged in, the paper stays open).
    void ctrlQQuitsUnderAnAlert()
    {
        QFETCH(QString, asked);
        // Reset to logged out and then logged in again through storeLogin, so the check after the
        // quit sees this row's login.
        JRCenterInfo::sharedInstance().setIsLogin(false);
        auto stored = std::make_shared<bool>(false);
        JRAccountKit::storeLogin(QStringLiteral("demo2026"), m_demo, [stored](bool) { *stored = true; });
        QTRY_VERIFY_WITH_TIMEOUT(*stored && JRCenterInfo::sharedInstance().isLogin(), 10000);
        QVERIFY(launch());

        // QPointer turns a deleted screen into null, so QVERIFY(asking) fails instead of reading
        // freed memory.
        QPointer<jr::ViewController> asking;
        if (asked == QString::fromUtf8("确定要退出吗")) {
            auto *centre = new JRPersonalCenterController;
            asking = centre;
            QVERIFY(JRAppContext::pushOnOuterStack(centre, false));
            QTRY_VERIFY(outer()->topViewController() == centre && centre->isVisible());
            centre->loginOutBtn()->setFocus(Qt::OtherFocusReason);
            // Space on the focused logout button presses it, which raises the logout alert.
            QTest::keyClick(centre->loginOutBtn(), Qt::Key_Space);
        } else {
            jr::RefreshableListView *list = loadedPapers();
            QVERIFY(list);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            JRMainExerciseViewController *paper = nullptr;
            // Found with findChild rather than through the outer stack, because the paper may sit
            // in a nested navigation controller; the final check allows for both.
            QTRY_VERIFY_WITH_TIMEOUT((paper = m_delegate->window()->findChild<JRMainExerciseViewController *>())
                                         && paper->isVisible()
                                         && paper->appearanceState() == jr::ViewController::AppearanceState::Appeared,
                                     20000);
            asking = paper;
            // Alt+Left goes to the focused widget, or to the paper if nothing has focus, and
            // raises the alert about leaving the paper.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : paper, Qt::Key_Left,
                            Qt::AltModifier);
        }
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
        QCOMPARE(alert->title(), asked);
        // Focus must be inside the alert and on a button whose text is 取消; that button is the one
        // Ctrl+Q is pressed on.
        QTRY_VERIFY(QApplication::focusWidget() && alert->isAncestorOf(QApplication::focusWidget()));
        QWidget *keys = QApplication::focusWidget();
        auto *safe = qobject_cast<QAbstractButton *>(keys);
        QVERIFY(safe);
        QCOMPARE(safe->text(), QString::fromUtf8("取消"));

        quitsAtOnceFrom(keys);
        if (QTest::currentTestFailed())
            return;
        // Nothing was answered.
        QVERIFY(JRCenterInfo::sharedInstance().isLogin());
        QVERIFY(asking);
        // The asking screen is still alive and on top, either of the outer stack or of its own
        // navigation controller, so it was not left.
        QCOMPARE(outer()->topViewController() == asking.data()
                     || (asking->navigationController() && asking->navigationController()->topViewController() == asking),
                 true);
    }
};

int main(int argc, char **argv)
{
    // Created before QApplication and destroyed after it, so the isolated environment covers the
    // whole life of the application.
    jr::test::IsolatedEnvironment isolation;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jrapp-test"));
    TestAppQuit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_app_quit.moc"
