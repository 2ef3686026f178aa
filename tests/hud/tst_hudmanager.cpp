// The HUD manager, in two programs from this source: the requests' HUDs, and the
// toasts and told texts with their reading times (JR_HUD_TOASTS).
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <memory>

using jr::ProgressHUD;

namespace {

// Collects the window's toasts: its direct children that are ProgressHUDs tagged 3001. The toast
// checks use this to tell a toast from the manager's own request HUD, which carries tag 3003. Only
// direct children are searched, so a HUD laid on a view inside the window is never counted here.
QList<ProgressHUD *> toastsOn(QWidget *window)
{
    QList<ProgressHUD *> found;
    for (QObject *child : window->children()) {
        auto *hud = qobject_cast<ProgressHUD *>(child);
        if (hud && jr::viewTag(hud) == 3001)
            found << hud;
    }
    return found;
}

// Counts block runs and remembers when the first came.
struct BlockProbe {
    // The counters are shared pointers, so every block handed out by block() writes to the same
    // values the test reads. They also stay valid if the manager keeps a block after the probe
    // goes out of scope.
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    // Stays -1 until the first run. Tests compare it with a window such as 1450–1900 ms.
    std::shared_ptr<qint64> firstAt = std::make_shared<qint64>(-1);
    QElapsedTimer clock;
    // The clock starts when the probe is made, so firstAt counts from the probe's construction,
    // not from the call that received the block. The timed tests therefore make the probe just
    // before that call.
    BlockProbe() { clock.start(); }
    JRHUDManager::HUDBlock block()
    {
        auto r = runs;
        auto at = firstAt;
        // A copy of a started QElapsedTimer keeps its start point, so elapsed() inside the block
        // still counts from the probe's start.
        QElapsedTimer c = clock;
        return [r, at, c] {
            // Only the first run records its time; later runs only raise the count. This lets a
            // test assert exactly one run and also time it.
            if (++*r == 1)
                *at = c.elapsed();
        };
    }
};

} // namespace

// QTest runs init before each slot below and cleanup after it, so every test starts with a fresh
// key window and must leave no manager HUD.
class TestHUDManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // Declared outside both preprocessor blocks, so it is built into both programs, as is
    // dismissAllClosesTaggedAlerts.
    void noWindowsNothingHappens();
#ifndef JR_HUD_TOASTS
    // These slots are built only into the program without JR_HUD_TOASTS.
    void noViewShowsNothing();
    void replacementDropsTheFirstAtOnce_data();
    void replacementDropsTheFirstAtOnce();
    void dismissRunsBlockAfterResultDelay_data();
    void dismissRunsBlockAfterResultDelay();
    void successWithOwnDelay();
    void olderStepNeverHidesNewerHUD_data();
    void olderStepNeverHidesNewerHUD();
    void handleEndsOnlyItsOwnHUD_data();
    void handleEndsOnlyItsOwnHUD();
    void hudGoesWithItsLastHolder_data();
    void hudGoesWithItsLastHolder();
    void resultWhoseHUDIsGoneIsToasted_data();
    void resultWhoseHUDIsGoneIsToasted();
    void backKeysUnderTheTopScreensRequest_data();
    void backKeysUnderTheTopScreensRequest();
    void tabKeysUnderATabsRequest_data();
    void tabKeysUnderATabsRequest();
    void showFromWorkerThread();
#endif

#ifdef JR_HUD_TOASTS
    // These slots are built only into the toast program.
    void toastOnKeyWindow_data();
    void toastOnKeyWindow();
    void toastReplacesToast();
    void toastFollowsWindowSize();
    void toastFont_data();
    void toastFont();
    void toldTextStaysUntilRead_data();
    void toldTextStaysUntilRead();
    void resultOutlivingItsScreenStaysAsAToast();
    void toastUnderARequestKeepsTheWayBackAndTheKeys();
#endif

    void dismissAllClosesTaggedAlerts();

private:
    JRHUDManager *hm() { return JRHUDManager::sharedInstance(); }
    std::unique_ptr<jr::Window> m_window;
    // It is a child of m_window and is deleted with it. Tests that reset m_window to build their
    // own window must not use it afterwards.
    QWidget *m_view = nullptr; // stands for a navigation controller's view
};

void TestHUDManager::noWindowsNothingHappens()
{
    // Drops the window init made, so no top-level widget exists. None of the static calls below,
    // not even a toast given no view, may create one.
    m_window.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    JRHUDManager::dismissAll();
    JRHUDManager::dismissTotast();
    JRHUDManager::totastOnView(nullptr, QStringLiteral("无窗口"));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestHUDManager::init()
{
    // Each test gets a new window. Tests that need a navigation stack or tabs reset it and build
    // their own.
    m_window = std::make_unique<jr::Window>();
    m_window->setMinimumSize(0, 0); // a phone turned to landscape is lower than the desktop minimum
    m_window->resize(375, 667);
    // The view fills the whole window, so a HUD laid on it spans the window like one laid over a
    // stack.
    m_view = new QWidget(m_window.get());
    m_view->setGeometry(m_window->rect());
    m_window->makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A toast given no view lands on the key window, so the toast checks rely on this window being
    // key.
    QCOMPARE(jr::Window::keyWindow(), m_window.get());
}

void TestHUDManager::cleanup()
{
    // Alerts still showing are deleted here, so the next test's count of visibleAlerts starts from
    // none.
    for (jr::AlertView *a : jr::AlertView::visibleAlerts())
        delete a;
    m_window.reset();
    m_view = nullptr;
    // A HUD still held once the window is gone would fail the test that left it, whichever test
    // that was.
    QCOMPARE(hm()->progressHUD(), nullptr);
}

#ifndef JR_HUD_TOASTS
void TestHUDManager::noViewShowsNothing()
{
    BlockProbe probe;
    QPointer<QLabel> custom = new QLabel;
    // A null view makes no HUD. The returned handle is never up, and the custom label, never
    // shown, must be deleted rather than leaked; the QPointer checks that below.
    const auto none = hm()->progressHUDOnView(nullptr, custom, 3, QStringLiteral("正在登录"), QString());
    // Each of these calls carries a block. With no view, none of them may run it.
    hm()->progressHUDOnView(nullptr, nullptr, 0, QStringLiteral("a"), QString(), probe.block());
    hm()->showHUDOnView(nullptr, QStringLiteral("b"), probe.block());
    hm()->showHUDOnView(nullptr, QStringLiteral("c"), 0.1, probe.block());
    hm()->showHUDOnViewErrorTitle(nullptr, QStringLiteral("d"), probe.block());
    // No HUD was made: its dismissal does nothing either, nor does an empty handle's.
    hm()->progressHUDDismiss(none, true, 0.1, nullptr, 4, QStringLiteral("e"), QString(), probe.block());
    // A default-constructed handle belongs to no HUD.
    hm()->progressHUDDismiss({}, true, 0.1, nullptr, 4, QStringLiteral("f"), QString(), probe.block());

    // 1700 ms outlasts the roughly 1.5 s at which a result's block runs in the other tests. A
    // block that was wrongly kept would have run by now.
    QTest::qWait(1700);
    QCOMPARE(*probe.runs, 0);
    QCOMPARE(hm()->progressHUD(), nullptr);
    QVERIFY(m_window->findChildren<ProgressHUD *>().isEmpty());
    QVERIFY(custom.isNull()); // an unused custom view is not leaked
}

void TestHUDManager::replacementDropsTheFirstAtOnce_data()
{
    QTest::addColumn<int>("second");
    QTest::newRow("by a progress HUD") << 0;
    QTest::newRow("by a success result") << 1;
    QTest::newRow("by an error result") << 2;
}

void TestHUDManager::replacementDropsTheFirstAtOnce()
{
    QFETCH(int, second);
    BlockProbe probe;
    // The handle is held to the end of the test, because a handle's last copy going ends its HUD
    // (see hudGoesWithItsLastHolder).
    const auto login = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在登录"), QString());
    QPointer<ProgressHUD> first = hm()->progressHUD();
    QVERIFY(first);
    // The manager's request HUD is tagged 3003. The check below finds it again through viewWithTag
    // on the window.
    QCOMPARE(jr::viewTag(first), 3003);
    QTRY_VERIFY(first->isVisible());

    // Only the progress row returns a handle; the two result calls return none.
    JRHUDManager::Handle registering;
    if (second == 0)
        registering = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在注册"), QString());
    else if (second == 1)
        hm()->showHUDOnView(m_view, QStringLiteral("登录成功"), 0.2, probe.block());
    else
        hm()->showHUDOnViewErrorTitle(m_view, QStringLiteral("密码错误"), probe.block());

    // Gone from the view at once, without fading.
    QVERIFY(!first || first->parentWidget() == nullptr);
    // first may already be deleted. The QPointer checks hold whether it was deleted or only
    // unparented and hidden.
    QVERIFY(!first || !first->isVisible());
    const QList<ProgressHUD *> huds = m_view->findChildren<ProgressHUD *>();
    // Exactly one HUD remains on the view, the replacement: the first leaves no fading copy
    // behind.
    QCOMPARE(huds.size(), 1);
    QCOMPARE(huds.first(), hm()->progressHUD());
    QCOMPARE(jr::viewWithTag(m_window.get(), 3003), hm()->progressHUD());
    QTRY_VERIFY(hm()->progressHUD()->isVisible());
    // The first HUD's deletion may come after the call returns, so this waits for it.
    QTRY_VERIFY(first.isNull());
    // Each result runs its block once within 2.5 s. A progress HUD carries no block.
    if (second != 0)
        QTRY_VERIFY_WITH_TIMEOUT(*probe.runs == 1, 2500);
}

void TestHUDManager::dismissRunsBlockAfterResultDelay_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<bool>("image");
    QTest::addColumn<int>("shownForMs");
    // 3.0 s is longer than the 2.4 s reading time of "登录成功" (four characters), so the asked delay
    // decides how long it shows.
    QTest::newRow("3.0 s text result") << 3.0 << false << 3000;
    // Asked for 1.0 s, "登录成功" stays until read: 2 s and 0.1 s a character.
    QTest::newRow("1.0 s image result") << 1.0 << true << 2400;
}

void TestHUDManager::dismissRunsBlockAfterResultDelay()
{
    QFETCH(double, delay);
    QFETCH(bool, image);
    QFETCH(int, shownForMs);
    const auto login = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在登录"), QString());
    QPointer<ProgressHUD> hud = hm()->progressHUD();
    QTRY_VERIFY(hud->isVisible());

    QPointer<QLabel> icon;
    if (image) {
        // The icon comes from a resource. A missing resource would leave the image row testing
        // nothing, so the pixmap is checked first.
        const QPixmap pm(QStringLiteral(":/images/ProgressHUD.bundle/success-black.png"));
        QVERIFY(!pm.isNull());
        icon = new QLabel;
        icon->setPixmap(pm);
    }
    BlockProbe probe;
    QElapsedTimer shown;
    shown.start();
    // The request's own HUD is reused rather than replaced: the same QPointer now shows the
    // result's mode and text. The mode is 3 with the icon and 4 without.
    hm()->progressHUDDismiss(login, true, delay, icon, image ? 3 : 4, QStringLiteral("登录成功"), QString(),
                             probe.block());
    QCOMPARE(hud->mode(), image ? 3 : 4);
    QCOMPARE(hud->labelText(), QStringLiteral("登录成功"));
    if (image) {
        QTRY_VERIFY(icon->isVisible());
        // The icon must lie inside the HUD's panel, not beside it.
        QVERIFY(hud->panelRect().contains(icon->geometry()));
        QTest::qWait(350); // faded in
        // Saved to the temp directory for a person to look at; no check reads it.
        m_window->grab().save(QDir::temp().filePath(QStringLiteral("jr-hud-success.png")));
    }

    QTRY_VERIFY_WITH_TIMEOUT(*probe.runs == 1, 2500);
    // In both rows the block runs 1.45–1.9 s after the dismiss, whether 3.0 s or 1.0 s was asked.
    QVERIFY2(*probe.firstAt >= 1450 && *probe.firstAt < 1900, qPrintable(QString::number(*probe.firstAt)));
    // Still read after its block; a notice then, which the mouse and the keys pass.
    QVERIFY(hud && hud->isShowing());
    // After its block the result is still showing, but it no longer takes the mouse or the keys.
    QVERIFY(!hud->isUserInteractionEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!hud || !hud->isShowing(), 6000);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(shown.elapsed() >= shownForMs * 95 / 100, qPrintable(QString::number(shown.elapsed())));
    // After hiding, the HUD deletes itself, and the manager lets go of it.
    QTRY_VERIFY_WITH_TIMEOUT(hud.isNull(), 2500);
    QCOMPARE(hm()->progressHUD(), nullptr);
    // The block ran exactly once, even though the HUD outlived it and then went.
    QCOMPARE(*probe.runs, 1);
}

void TestHUDManager::successWithOwnDelay()
{
    BlockProbe probe;
    // showHUDOnView shows a result with no request before it. Its 0.5 s is when the block runs,
    // not how long the text stays.
    hm()->showHUDOnView(m_view, QStringLiteral("修改成功"), 0.5, probe.block());
    QPointer<ProgressHUD> hud = hm()->progressHUD();
    QVERIFY(hud && hud->isVisible()); // shown at once
    QCOMPARE(hud->mode(), 4);
    QTRY_VERIFY(*probe.runs == 1);
    // The 480–900 ms window is measured from the probe, which was made just before the call.
    QVERIFY2(*probe.firstAt >= 480 && *probe.firstAt < 900, qPrintable(QString::number(*probe.firstAt)));
    // The block runs on time; the text stays until read (2.4 s for four characters).
    QVERIFY(hud->isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(!hud || !hud->isShowing(), 6000);
    // probe.clock started before the HUD was shown, so it bounds the showing time: 2400 × 95 / 100
    // = 2280 ms.
    QVERIFY2(probe.clock.elapsed() >= 2400 * 95 / 100, qPrintable(QString::number(probe.clock.elapsed())));
    QTRY_VERIFY(hud.isNull());
    QCOMPARE(hm()->progressHUD(), nullptr);
}

void TestHUDManager::olderStepNeverHidesNewerHUD_data()
{
    QTest::addColumn<int>("older");
    QTest::newRow("success, 0.3 s") << 0;
    QTest::newRow("error, 1.5 s") << 1;
    QTest::newRow("progress with block, 1.5 s") << 2;
    // The older result has already run its block and is fading out when the new request arrives.
    QTest::newRow("replaced while fading out") << 3;
}

void TestHUDManager::olderStepNeverHidesNewerHUD()
{
    QFETCH(int, older);
    BlockProbe probe;
    if (older == 0)
        hm()->showHUDOnView(m_view, QStringLiteral("已保存"), 0.3, probe.block());
    else if (older == 1)
        hm()->showHUDOnViewErrorTitle(m_view, QStringLiteral("网络错误"), probe.block());
    else if (older == 2)
        hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("稍候"), QString(), probe.block());
    else {
        // With a 0.0 s delay the block runs first. The loop below then waits until the HUD is
        // still the manager's but no longer showing, that is, mid-fade.
        hm()->showHUDOnView(m_view, QStringLiteral("已保存"), 0.0, probe.block());
        QTRY_VERIFY(*probe.runs == 1);
        QTRY_VERIFY_WITH_TIMEOUT(hm()->progressHUD() && !hm()->progressHUD()->isShowing(), 6000); // fading out
    }

    // A new request starts while the older result is still pending.
    const auto loading = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在加载.."), QString());
    // Whichever older step ran, the request below must get the manager's HUD, and none of the
    // older step's timers may hide, replace or clear it.
    QPointer<ProgressHUD> newer = hm()->progressHUD();
    QTRY_VERIFY(newer->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(*probe.runs == 1, 2500); // the older block still runs on time
    QTest::qWait(400);                                 // longer than a fade
    QVERIFY(newer);
    // The manager still points at the newer HUD; the older step's end did not reset it.
    QCOMPARE(hm()->progressHUD(), newer.data());
    QVERIFY(newer->isVisible());
    QVERIFY(newer->isShowing());
    QCOMPARE(newer->labelText(), QStringLiteral("正在加载.."));

    // Dismissing the newer request's own handle is what ends it.
    hm()->progressHUDDismiss(loading);
    QTRY_VERIFY(newer.isNull());
    QCOMPARE(hm()->progressHUD(), nullptr);
}

void TestHUDManager::handleEndsOnlyItsOwnHUD_data()
{
    QTest::addColumn<bool>("result");
    QTest::newRow("dismissed") << false;
    QTest::newRow("turned into a result") << true;
}

// A reply landing after another request raised its HUD ends nothing of that HUD.
void TestHUDManager::handleEndsOnlyItsOwnHUD()
{
    QFETCH(bool, result);
    // The article's request comes first.
    const auto article = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在加载.."), QString());
    QTRY_VERIFY(article.isUp() && hm()->progressHUD()->isVisible());
    const auto login = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在登录"), QString());
    QPointer<ProgressHUD> loginHUD = hm()->progressHUD();
    QVERIFY(login.isUp());
    // The login's request takes the HUD, so the article's handle, though still held, is no longer
    // up.
    QVERIFY(!article.isUp());
    QTRY_VERIFY(loginHUD->isVisible());

    BlockProbe probe;
    // A stale handle is dismissed, either plainly or with a 1.0 s text result.
    if (result)
        hm()->progressHUDDismiss(article, true, 1.0, nullptr, 4, QStringLiteral("加载完成"), QString(), probe.block());
    else
        hm()->progressHUDDismiss(article);
    QTest::qWait(400); // longer than a fade
    QVERIFY(loginHUD);
    QCOMPARE(hm()->progressHUD(), loginHUD.data());
    QVERIFY(loginHUD->isShowing());
    QCOMPARE(loginHUD->labelText(), QStringLiteral("正在登录"));
    // The login HUD keeps the mode it was raised with; the stale result must not switch it.
    QCOMPARE(loginHUD->mode(), 0);
    if (result) {
        // The article's outcome is told beside it, and its next step still runs.
        const QList<ProgressHUD *> toasts = toastsOn(m_window.get());
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->detailsLabelText(), QStringLiteral("加载完成"));
        QTRY_VERIFY_WITH_TIMEOUT(*probe.runs == 1, 2500);
        // The stale result's block still runs in the same 1.45–1.9 s window as a result on its own
        // HUD.
        QVERIFY2(*probe.firstAt >= 1450 && *probe.firstAt < 1900, qPrintable(QString::number(*probe.firstAt)));
    }
    QVERIFY(loginHUD->isShowing());

    hm()->progressHUDDismiss(login);
    QTRY_VERIFY(loginHUD.isNull());
    QVERIFY(!login.isUp());
    // The toast has its own life, apart from the handles, so it is removed here.
    JRHUDManager::dismissTotast();
}

void TestHUDManager::hudGoesWithItsLastHolder_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("request dropped unanswered") << "dropped";
    QTest::newRow("completion returned early") << "completion";
    QTest::newRow("let go on another thread") << "thread";
    QTest::newRow("handed on to a result") << "result";
    QTest::newRow("another request's HUD since") << "replaced";
}

// A request's HUD ends with its request on every path its completion takes, also
// one that never names the HUD: the handle owns it.
void TestHUDManager::hudGoesWithItsLastHolder()
{
    QFETCH(QString, holder);
    BlockProbe probe;
    // The handle sits in a unique_ptr so that reset() drops this copy at a chosen point, while the
    // completion keeps another.
    auto request = std::make_unique<JRHUDManager::Handle>(
        hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在获取验证码"), QString()));
    QPointer<ProgressHUD> hud = hm()->progressHUD();
    QTRY_VERIFY(hud && hud->isVisible());

    // The completion captures a copy of the handle by value and never uses it, as a request
    // callback whose screen is gone would.
    std::function<void()> completion = [copy = *request] { /* its screen is gone: nothing to do */ };
    JRHUDManager::Handle newer;
    if (holder == QLatin1String("result"))
        hm()->progressHUDDismissWithText(*request, QStringLiteral("获取验证成功"), probe.block(), 1.0);
    else if (holder == QLatin1String("replaced"))
        newer = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在登录"), QString());
    // Read after the branch: in the "replaced" row this is the newer request's HUD, otherwise the
    // same HUD as hud.
    QPointer<ProgressHUD> newerHUD = hm()->progressHUD();
    // Drops the request's own copy. From here only the completion's copy, plus in the "result" row
    // the result it was handed on to, keeps the HUD.
    request.reset();
    if (holder != QLatin1String("dropped")) {
        // A copy still held keeps it; so does the result it was handed on to.
        QTest::qWait(50);
        // In the "replaced" row this sees the newer request's HUD, which the older handle's copies
        // must not end.
        QVERIFY(hm()->progressHUD() && hm()->progressHUD()->isShowing());
    }
    if (holder == QLatin1String("thread")) {
        // done is moved into the thread and cleared there, so the last copy of the handle is
        // released off the GUI thread, and the HUD must still go.
        std::unique_ptr<QThread> worker(QThread::create([done = std::move(completion)]() mutable {
            done();
            done = nullptr;
        }));
        // completion was moved from. Setting it to nullptr leaves it certainly empty rather than
        // in a moved-from state.
        completion = nullptr;
        worker->start();
        // A worker that hangs fails after 2 s instead of blocking the test.
        QVERIFY(worker->wait(2000));
    } else {
        // Running and then clearing the completion releases the last copy on the GUI thread.
        completion();
        completion = nullptr;
    }

    if (holder == QLatin1String("result")) {
        QCOMPARE(hud->labelText(), QStringLiteral("获取验证成功"));
        QVERIFY(hud->isShowing());
        // The result shows its text until read, fades, is deleted, and only then does the test
        // look for its block run.
        QTRY_VERIFY_WITH_TIMEOUT(hud.isNull(), 6000);
        QTRY_VERIFY_WITH_TIMEOUT(*probe.runs == 1, 2500);
    } else if (holder == QLatin1String("replaced")) {
        QTest::qWait(400); // longer than a fade
        QVERIFY(newerHUD && newerHUD->isShowing());
        QCOMPARE(newerHUD->labelText(), QStringLiteral("正在登录"));
        // Dropping newer, the only copy of that handle, ends the newer request's HUD.
        newer = {};
        QTRY_VERIFY(newerHUD.isNull());
    } else {
        QTRY_VERIFY(hud.isNull());
    }
    QCOMPARE(hm()->progressHUD(), nullptr);
    // The view answers clicks again.
    QVERIFY(m_view->findChildren<ProgressHUD *>().isEmpty());
}

void TestHUDManager::resultWhoseHUDIsGoneIsToasted_data()
{
    QTest::addColumn<bool>("screenDeleted");
    QTest::newRow("its screen was closed") << true;
    QTest::newRow("its screen is out of sight") << false;
}

// The screen that laid the HUD went before the reply: the outcome reaches the user
// anyway, and the step after it runs.
void TestHUDManager::resultWhoseHUDIsGoneIsToasted()
{
    QFETCH(bool, screenDeleted);
    // The QPointer lets the "deleted" row and the final delete share one path: deleting a null
    // pointer does nothing.
    QPointer<QWidget> screen = new QWidget(m_view);
    screen->setGeometry(m_view->rect());
    screen->show();
    const auto sending = hm()->progressHUDOnView(screen, nullptr, 0, QStringLiteral("发送中..."), QString());
    QPointer<ProgressHUD> hud = hm()->progressHUD();
    QTRY_VERIFY(hud->isVisible());
    if (screenDeleted)
        delete screen;
    else
        screen->hide();

    BlockProbe probe;
    QPointer<QLabel> icon = new QLabel;
    // The HUD's screen is now deleted or hidden. Either way, the result is told as a toast on the
    // window rather than on the HUD.
    hm()->progressHUDDismiss(sending, true, 1.0, icon, 3, QStringLiteral("发送成功"), QString(), probe.block());
    // The icon is used by nothing and is deleted rather than left without a parent.
    QVERIFY(icon.isNull()); // not shown anywhere, not leaked
    const QList<ProgressHUD *> toasts = toastsOn(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first()->detailsLabelText(), QStringLiteral("发送成功"));
    // Nothing stays behind for the screen's return.
    QTRY_VERIFY(hud.isNull() || !hud->isVisibleTo(screen));
    QCOMPARE(hm()->progressHUD(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(*probe.runs == 1, 2500);
    QVERIFY2(*probe.firstAt >= 1450 && *probe.firstAt < 1900, qPrintable(QString::number(*probe.firstAt)));
    // In the "deleted" row screen is already null, so this does nothing.
    delete screen;
    JRHUDManager::dismissTotast();
}

void TestHUDManager::backKeysUnderTheTopScreensRequest_data()
{
    QTest::addColumn<QString>("laid");
    QTest::addColumn<bool>("waits");
    QTest::newRow("spinner on the screen") << "screen" << false;
    QTest::newRow("spinner on a view inside it") << "inside" << false;
    QTest::newRow("result still to run its step") << "result" << true;
    QTest::newRow("notice on the screen") << "notice" << false;
    QTest::newRow("spinner of the screen below") << "below" << false;
}

// Where a screen lays its request's HUD on itself, Escape leaves it at once as it does
// under a HUD over the whole stack, and the HUD goes with it; a result whose step is
// still to run holds the keys, a notice or another screen's HUD holds nothing.
void TestHUDManager::backKeysUnderTheTopScreensRequest()
{
    QFETCH(QString, laid);
    QFETCH(bool, waits);
    // This test builds its own window holding a stack of root, below and top. Resetting m_window
    // first leaves this one as the only window.
    m_window.reset();
    jr::Window window;
    window.resize(375, 667);
    auto *root = new jr::ViewController;
    auto *nav = new jr::NavigationController(root);
    window.setRootViewController(nav);
    auto *below = new jr::ViewController;
    nav->pushViewController(below, false);
    auto *top = new jr::ViewController;
    auto *inside = new QWidget(top);
    // inside covers only part of top, so a HUD laid on it covers part of the screen.
    inside->setGeometry(0, 100, 375, 300);
    nav->pushViewController(top, false);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(nav->topViewController(), top);
    // The pushes must settle before any HUD is laid.
    QTRY_VERIFY(!nav->isAnimating());

    JRHUDManager::Handle request;
    if (laid == QLatin1String("screen") || laid == QLatin1String("result"))
        request = hm()->progressHUDOnView(top, nullptr, 0, QStringLiteral("发送中..."), QString());
    else if (laid == QLatin1String("inside"))
        request = hm()->progressHUDOnView(inside, nullptr, 0, QStringLiteral("正在加载.."), QString());
    else if (laid == QLatin1String("below"))
        request = hm()->progressHUDOnView(below, nullptr, 0, QStringLiteral("正在加载.."), QString());
    else
        hm()->showHUDOnView(top, QStringLiteral("已暂停"), 3.0, {});
    QTRY_VERIFY(hm()->progressHUD() && hm()->progressHUD()->isShowing());
    auto stepRan = std::make_shared<bool>(false);
    if (laid == QLatin1String("result")) {
        // A result with its step still to run holds the keys until that step has run, which the
        // "waits" column marks.
        hm()->progressHUDDismiss(request, true, 0.2, nullptr, 4, QStringLiteral("发送成功"), QString(),
                                 [stepRan] { *stepRan = true; });
        QVERIFY(!*stepRan); // its step is still to come
    }

    // Both ways back are sent. In the rows that do not wait, the test expects the stack to end on
    // the screen below.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
    if (waits) {
        // While the result's step is pending, neither key moved the stack or started an animation.
        QCOMPARE(nav->topViewController(), top);
        QVERIFY(!nav->isAnimating());
        if (laid == QLatin1String("result"))
            QTRY_VERIFY_WITH_TIMEOUT(*stepRan, 2500);
        else
            hm()->progressHUDDismiss(request);
        // The stack must no longer be held before the next Escape can leave.
        QTRY_VERIFY(!nav->isHeldByHUD());
        QTest::keyClick(&window, Qt::Key_Escape);
    }
    QTRY_COMPARE(nav->topViewController(), below);
    // A HUD laid on the leaving screen, or on a view inside it, went with that screen, so its
    // handle is down.
    if (laid == QLatin1String("screen") || laid == QLatin1String("inside"))
        QVERIFY(!request.isUp());
    // In the "below" row this ends the lower screen's spinner. On a down or empty handle it does
    // nothing.
    hm()->progressHUDDismiss(request);
    QTRY_COMPARE(hm()->progressHUD(), nullptr);
}

void TestHUDManager::tabKeysUnderATabsRequest_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("tab"); // shown after
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Ctrl+2") << int(Qt::Key_2) << ctrl << 1;
    QTest::newRow("Ctrl+3") << int(Qt::Key_3) << ctrl << 2;
    // From the first of three tabs, Ctrl+Tab moves to index 1. Ctrl+Shift+Tab wraps to index 2 and
    // arrives as Key_Backtab.
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 2;
}

// A tab's request HUD holds the keys of what it covers, not the way to another tab:
// the tab keys leave it as the ways back do, the keys land in the tab shown, and the
// request's outcome, when it comes, is told there.
void TestHUDManager::tabKeysUnderATabsRequest()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, tab);
    m_window.reset();
    jr::Window window;
    window.resize(375, 667);
    auto *tabs = new jr::TabBarController;
    QList<jr::ViewController *> stacks;
    QList<QLineEdit *> fields;
    // Three tabs, each a stack whose root holds a line edit named after it. fields[i] therefore
    // belongs to tab i.
    for (const char *name : {"资讯", "公开课", "在线学习"}) {
        auto *root = new jr::ViewController;
        root->setTitle(QString::fromUtf8(name));
        auto *field = new QLineEdit(root);
        field->setAccessibleName(QString::fromUtf8(name));
        field->setGeometry(10, 80, 300, 40);
        fields << field;
        stacks << new jr::NavigationController(root);
    }
    tabs->setViewControllers(stacks);
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    fields[0]->setFocus();
    QTRY_VERIFY(fields[0]->hasFocus());

    // The HUD is laid on the first tab's stack only, not over the tab bar.
    const JRHUDManager::Handle request =
        hm()->progressHUDOnView(stacks[0], nullptr, 0, QStringLiteral("正在保存"), QString());
    QTRY_VERIFY(hm()->progressHUD() && hm()->progressHUD()->holdsInput());
    // The keys under the HUD reach nothing: the field stays empty.
    QTest::keyClicks(fields[0], QStringLiteral("x"));
    QCOMPARE(fields[0]->text(), QString()); // under the HUD

    // Sent to whatever holds focus under the HUD, as a user's key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(tabs->selectedIndex(), tab);
    // Focus moves into the tab now shown, so the typed text lands in that tab's field.
    QTRY_VERIFY(tabs->selectedViewController()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
    QCOMPARE(fields[tab]->text(), QStringLiteral("ok"));

    // The reply lands while the user is on the other tab: told there.
    hm()->progressHUDDismissWithText(request, QStringLiteral("保存成功"));
    QTRY_COMPARE(toastsOn(&window).size(), 1);
    QCOMPARE(toastsOn(&window).first()->detailsLabelText(), QStringLiteral("保存成功"));
    QCOMPARE(tabs->selectedIndex(), tab);
    QTRY_COMPARE(hm()->progressHUD(), nullptr);
}

void TestHUDManager::showFromWorkerThread()
{
    // The worker gets the view through a QPointer copied by value.
    QPointer<QWidget> view = m_view;
    JRHUDManager::Handle avatar;
    // avatar is written on the worker. wait() returns only after the thread has finished, so
    // reading it afterwards sees that write.
    std::unique_ptr<QThread> worker(QThread::create([view, &avatar] {
        avatar = JRHUDManager::sharedInstance()->progressHUDOnView(view, nullptr, 0, QStringLiteral("正在修改头像"),
                                                                   QString());
    }));
    worker->start();
    QVERIFY(worker->wait(2000));
    QTRY_VERIFY(hm()->progressHUD() && hm()->progressHUD()->isVisible());
    // Though asked from the worker, the HUD lives on the GUI thread and is parented to m_view.
    QCOMPARE(hm()->progressHUD()->thread(), QThread::currentThread());
    QCOMPARE(hm()->progressHUD()->parentWidget(), m_view);
    QVERIFY(avatar.isUp());
    hm()->progressHUDDismiss(avatar);
    QTRY_COMPARE(hm()->progressHUD(), nullptr);
}

#endif
#ifdef JR_HUD_TOASTS
void TestHUDManager::toastOnKeyWindow_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("withView");
    QTest::addColumn<double>("yOffset");
    // yOffset is (height − 44) / 2 − 59. So 667 gives 311.5 − 59 = 252.5, and 460 gives 208 − 59 =
    // 149, with or without a view.
    QTest::newRow("phone window, no view") << 667 << false << 252.5;
    QTest::newRow("small window, some view") << 460 << true << 149.0;
}

void TestHUDManager::toastOnKeyWindow()
{
    QFETCH(int, height);
    QFETCH(bool, withView);
    QFETCH(double, yOffset);
    m_window->resize(320, height);
    // A button covering the whole window counts the clicks that reach it through the toast.
    auto *button = new QPushButton(m_window.get());
    button->setGeometry(m_window->rect());
    button->show();
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });

    // 0.3 s is asked, but the text stays until read (see toldTextStaysUntilRead).
    JRHUDManager::totastOnView(withView ? m_view : nullptr, QStringLiteral("请先登录"), 0.3);
    const QList<ProgressHUD *> toasts = toastsOn(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QPointer<ProgressHUD> toast = toasts.first();
    QCOMPARE(hm()->progressHUD(), nullptr); // toasts are not the manager's HUD
    QCOMPARE(toast->mode(), 4);
    QCOMPARE(toast->labelText(), QString());
    QCOMPARE(toast->detailsLabelText(), QStringLiteral("请先登录"));
    // The toast's look: black at 0.7 alpha, margins of 33 and 14, text only in the details label.
    QCOMPARE(toast->alpha(), 0.7);
    QCOMPARE(toast->color(), QColor(0, 0, 0));
    QCOMPARE(toast->horizontalMargin(), 33.0);
    QCOMPARE(toast->verticalMargin(), 14.0);
    QCOMPARE(toast->yOffset(), yOffset);
    QVERIFY(toast->removeFromSuperViewOnHide());
    QVERIFY(!toast->isUserInteractionEnabled());
    QVERIFY(m_window->rect().contains(toast->panelRect()));

    // Touches pass through to what lies below, even on the panel.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, toast->panelRect().center());
    QCOMPARE(clicks, 1);
    // Its going by itself once read is timed in toldTextStaysUntilRead.
    JRHUDManager::dismissTotast();
    QTRY_VERIFY(toast.isNull());
}

void TestHUDManager::toastReplacesToast()
{
    JRHUDManager::totastOnView(nullptr, QStringLiteral("第一条"));
    // value(0) gives null when no toast exists, so the check fails instead of indexing an empty
    // list.
    QPointer<ProgressHUD> first = toastsOn(m_window.get()).value(0);
    QVERIFY(first);
    QTest::qWait(350); // fully shown
    m_window->grab().save(QDir::temp().filePath(QStringLiteral("jr-toast.png")));

    QElapsedTimer clock;
    clock.start();
    JRHUDManager::totastOnView(m_view, QStringLiteral("第二条"));
    QTRY_VERIFY(first.isNull());
    // 250 ms leaves no room for a fade; the old toast is removed outright.
    QVERIFY2(clock.elapsed() < 250, "the old toast goes without a fade");
    const QList<ProgressHUD *> toasts = toastsOn(m_window.get());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first()->detailsLabelText(), QStringLiteral("第二条"));

    // Until read (2.3 s for three characters, past the default 1.0 s), then a fade.
    QPointer<ProgressHUD> second = toasts.first();
    // At 2.0 s the three-character toast is still within its 2.3 s reading time.
    QTest::qWait(2000);
    QVERIFY(second && second->isShowing());
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 4000);

    // A 5.0 s toast is dismissed long before its time. The check right after the call shows
    // dismissTotast removes it synchronously.
    JRHUDManager::totastOnView(nullptr, QStringLiteral("第三条"), 5.0);
    QCOMPARE(toastsOn(m_window.get()).size(), 1);
    JRHUDManager::dismissTotast();
    QVERIFY(toastsOn(m_window.get()).isEmpty()); // at once
}

void TestHUDManager::toastFollowsWindowSize()
{
    JRHUDManager::totastOnView(nullptr, QStringLiteral("横屏"), 5.0);
    ProgressHUD *toast = toastsOn(m_window.get()).value(0);
    QVERIFY(toast);
    QCOMPARE(toast->yOffset(), 252.5);
    m_window->resize(667, 375); // turned to landscape
    // Turned to 667 × 375: (375 − 44) / 2 − 59 = 106.5.
    QTRY_COMPARE(toast->yOffset(), (375 - 44) / 2.0 - 59);
    QTRY_COMPARE(toast->geometry(), m_window->rect());
    QVERIFY(m_window->rect().contains(toast->panelRect()));
    // The panel's centre sits yOffset below the window's vertical middle: 187.5 + 106.5 = 294.
    QCOMPARE(QRectF(toast->panelRect()).center().y(), 375 / 2.0 + toast->yOffset());
    JRHUDManager::dismissTotast();
}

void TestHUDManager::toastFont_data()
{
    QTest::addColumn<QByteArray>("idiom");
    QTest::addColumn<bool>("namedFont");
    QTest::newRow("phone") << QByteArray("phone") << true;
    QTest::newRow("pad") << QByteArray("pad") << false;
}

void TestHUDManager::toastFont()
{
    QFETCH(QByteArray, idiom);
    QFETCH(bool, namedFont);
    // The idiom is set only around the toast's creation and then unset, so no later test sees it.
    qputenv("JR_IDIOM", idiom);
    JRHUDManager::totastOnView(nullptr, QStringLiteral("字体"), 5.0);
    qunsetenv("JR_IDIOM");
    ProgressHUD *toast = toastsOn(m_window.get()).value(0);
    QVERIFY(toast);
    const QFont font = toast->detailsLabelFont();
    QCOMPARE(font.pixelSize(), 14);
    // The phone idiom puts the named family first. The pad idiom falls back to the application
    // font's family. Both use 14 px.
    QCOMPARE(font.families().value(0) == QStringLiteral("FZLTHJW--GB1-0"), namedFont);
    if (!namedFont)
        QCOMPARE(font.family(), QApplication::font().family());
    JRHUDManager::dismissTotast();
}

#endif
void TestHUDManager::dismissAllClosesTaggedAlerts()
{
    int answers = 0;
    auto answer = [&](jr::AlertView *, int) { ++answers; };
    auto *a = new jr::AlertView(QStringLiteral("下载"), QString(), QStringLiteral("取消"), {}, answer);
    auto *b = new jr::AlertView(QStringLiteral("网络"), QString(), QStringLiteral("明白"), {}, answer);
    auto *other = new jr::AlertView(QStringLiteral("其他"), QString(), QStringLiteral("好"), {}, answer);
    // Only the alerts tagged 3002 and 3004 are closed by dismissAll; the untagged one stays.
    a->setTag(3002);
    b->setTag(3004);
    for (auto *alert : {a, b, other})
        alert->show();
    QCOMPARE(jr::AlertView::visibleAlerts().size(), 3);

    JRHUDManager::dismissAll();
    QCOMPARE(jr::AlertView::visibleAlerts(), QList<jr::AlertView *>{other});
    // The closed alerts are removed without calling their answer callback.
    QCOMPARE(answers, 0); // removed, not answered
    // The remaining alert still answers its button.
    other->clickButtonAtIndex(0);
    QCOMPARE(answers, 1);
}

#ifdef JR_HUD_TOASTS
void TestHUDManager::toldTextStaysUntilRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("asked");
    QTest::addColumn<int>("atLeastMs");
    // 19 characters repeated four times is 76, or 2 + 7.6 = 9.6 s, which the 6 s cap cuts back.
    const QString reason = QStringLiteral("网络连接已断开，请检查网络设置后重试。").repeated(4);
    // 2 s, and 0.1 s a character, at most 6 s; never less than the caller asked.
    QTest::newRow("a toast of four characters") << "toast" << QStringLiteral("授权失败") << 1.0 << 2400;
    // Seventeen characters, counting the brackets, the digits and the comma: 2 + 1.7 = 3.7 s.
    QTest::newRow("the 500 message as a toast")
        << "toast" << QStringLiteral("服务器出错了（500），请稍后重试") << 1.0 << 3700;
    QTest::newRow("a long reason, capped") << "toast" << reason << 1.0 << 6000;
    // Three characters read in 2.3 s, but the 5.0 s asked is longer, so 5 s wins.
    QTest::newRow("asked for longer than its reading") << "toast" << QStringLiteral("第三条") << 5.0 << 5000;
    QTest::newRow("a request's result") << "result" << QStringLiteral("登录成功") << 1.0 << 2400;
    // Seven characters: 2 + 0.7 = 2.7 s.
    QTest::newRow("an error on the screen") << "error" << QStringLiteral("无法读取该图片") << 1.5 << 2700;
}

// A told text stays on screen long enough to read it, longer for longer texts, but
// never so long that a long one lingers.
void TestHUDManager::toldTextStaysUntilRead()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(double, asked);
    QFETCH(int, atLeastMs);
    JRHUDManager::Handle request;
    if (how == QLatin1String("result")) {
        // The "result" row needs a request's HUD to turn into its result.
        request = hm()->progressHUDOnView(m_view, nullptr, 0, QStringLiteral("正在登录"), QString());
        QTRY_VERIFY(request.isUp() && hm()->progressHUD()->isVisible());
    }
    QElapsedTimer clock;
    clock.start();
    QPointer<ProgressHUD> told;
    if (how == QLatin1String("toast")) {
        JRHUDManager::totastOnView(nullptr, text, asked);
        told = toastsOn(m_window.get()).value(0);
    } else if (how == QLatin1String("result")) {
        hm()->progressHUDDismissWithText(request, text, {}, asked);
        // The result reuses the request's HUD, so the manager's HUD is what is timed.
        told = hm()->progressHUD();
    } else {
        hm()->showHUDOnViewErrorTitle(m_view, text, {});
        told = hm()->progressHUD();
    }
    QVERIFY(told);
    QTRY_VERIFY(told->isVisible());
    // The timeout leaves 5 s beyond the reading time for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!told || !told->isShowing(), atLeastMs + 5000);
    const qint64 shown = clock.elapsed();
    // A coarse timer may fire up to 5 % early; a late one is the machine's load.
    QVERIFY2(shown >= atLeastMs * 95 / 100, qPrintable(QString::number(shown)));
    // More than 2.5 s past its reading time counts as lingering.
    QVERIFY2(shown < atLeastMs + 2500, qPrintable(QString::number(shown)));
    QTRY_VERIFY(told.isNull());
}

// "登录成功" whose block leaves the screen at 1.5 s stays until read as a toast on the
// window, which the mouse passes and which a screen reader does not hear twice.
void TestHUDManager::resultOutlivingItsScreenStaysAsAToast()
{
    m_window.reset();
    jr::Window window;
    window.resize(375, 667);
    auto *root = new jr::ViewController;
    auto *nav = new jr::NavigationController(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The QPointer shows when the block's removal has deleted the login screen.
    QPointer<jr::ViewController> login = new jr::ViewController;
    nav->pushViewController(login, false);
    QTRY_COMPARE(nav->topViewController(), login.data());

    // The HUD lies over the whole stack, not on the login screen.
    const auto request = hm()->progressHUDOnView(nav, nullptr, 0, QStringLiteral("正在登录"), QString());
    QTRY_VERIFY(request.isUp() && hm()->progressHUD()->isVisible());
    QElapsedTimer clock;
    clock.start();
    hm()->progressHUDDismissWithText(request, QStringLiteral("登录成功"), [login, nav] {
        if (login)
            nav->removeViewController(login, true);
    }, 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(login.isNull(), 5000);
    QTRY_VERIFY(!toastsOn(&window).isEmpty());
    QPointer<ProgressHUD> rest = toastsOn(&window).first();
    QCOMPARE(rest->detailsLabelText(), QStringLiteral("登录成功"));
    QVERIFY(!rest->isUserInteractionEnabled());
    // A screen reader gets the text once, as static text named by the result.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(rest);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("登录成功"));
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QTRY_VERIFY_WITH_TIMEOUT(!rest || !rest->isShowing(), 6000);
    // The clock started before the dismiss: 2400 × 95 / 100 = 2280 ms.
    QVERIFY2(clock.elapsed() >= 2400 * 95 / 100, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(rest.isNull());
}

// A toast that comes while a request's HUD is up takes neither the keys nor the way
// back: Escape still leaves the screen, from the field that had the keys.
void TestHUDManager::toastUnderARequestKeepsTheWayBackAndTheKeys()
{
    m_window.reset();
    jr::Window window;
    window.resize(375, 667);
    auto *root = new jr::ViewController;
    auto *nav = new jr::NavigationController(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    auto *form = new jr::ViewController;
    // The field belongs to the form and holds focus when the HUD and then the toast come.
    auto *field = new QLineEdit(form);
    nav->pushViewController(form, false);
    QTRY_COMPARE(nav->topViewController(), form);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    // The request's HUD lies over the whole stack.
    const auto request = hm()->progressHUDOnView(nav, nullptr, 0, QStringLiteral("正在修改"), QString());
    QTRY_VERIFY(request.isUp() && hm()->progressHUD()->isVisible());
    JRHUDManager::totastOnView(nullptr, QStringLiteral("链接已复制"));
    QTRY_VERIFY(!toastsOn(&window).isEmpty() && toastsOn(&window).first()->isVisible());
    // The toast takes no focus, so the field keeps the keys.
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_COMPARE(nav->topViewController(), root);
    // Leaving the form ended the request's HUD with it, so its handle is down.
    QVERIFY(!request.isUp());
    JRHUDManager::dismissTotast();
}

#endif
// QTEST_MAIN creates the QApplication that these widget tests need.
QTEST_MAIN(TestHUDManager)
#include "tst_hudmanager.moc"
