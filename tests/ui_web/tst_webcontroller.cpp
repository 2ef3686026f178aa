/*
 * Exercises JRWebController and the shared JRLoadingManager against a real web engine. It covers
 * bundled HTML pages, content read once when the view loads, scripts run through the controller,
 * and the navigation bar on push and pop. It also covers where the loading animation sits and how
 * it leaves, and focus that the engine hands back late. pageText and waitLoaded turn the engine's
 * asynchronous answers into values with timeouts. The loading manager is one instance across all
 * tests, so each test that shows the animation dismisses it again, and main releases its web view
 * after the tests and before the application goes.
 */
#include "tests/support/TestIsolation.h"
#include "platform/widgets/NavigationController.h"
#include "ui/web/JRLoadingManager.h"
#include "ui/web/JRWebController.h"
#include "ui/web/JRWebModule.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest/QtTest>

namespace {

// The page's visible text, once loaded.
QString pageText(QWebEngineView *view)
{
    // toPlainText answers later through a callback, so the result is waited for up to 10 s. On
    // timeout a marker string comes back instead, which then shows in the failing check's message.
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString &t) {
        text = t;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("<no answer from the page>");
    return text;
}

// spy.wait only notices a signal that arrives during the wait. If loadFinished came earlier, wait
// times out after 30 s but the spy is not empty, so the recorded signal still counts. The result
// is the ok flag of the last loadFinished.
bool waitLoaded(QSignalSpy &spy)
{
    if (!spy.wait(30000) && spy.isEmpty())
        return false;
    return spy.last().at(0).toBool();
}

} // namespace

class TestWebController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bundlePages_data();
    void bundlePages();
    void controllerShowsItsPage();
    void contentIsReadOnceWhenTheViewLoads();
    void barShownWhileOnTopHiddenAfterPop();
    void loadingCoversTheAskingView();
    void loadingMovesBetweenViewsAndDismisses();
    void loadingSurvivesItsHostGoingAway();
    void lateHandBackLeavesTheKeysWhereTheUserWent_data();
    void lateHandBackLeavesTheKeysWhereTheUserWent();
};

// Each row names a bundled page and a text it must contain. The last row checks a page that holds
// a CSS animation rather than prose.
void TestWebController::bundlePages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mustContain");
    QTest::newRow("agreement") << "agree" << "用户协议";
    QTest::newRow("help") << "helpMe" << "使用帮助";
    QTest::newRow("about") << "aboutus" << "关于我们";
    QTest::newRow("loading animation") << "7-three-bounce" << "@keyframes";
}

void TestWebController::bundlePages()
{
    QFETCH(QString, name);
    QFETCH(QString, mustContain);
    // Besides its own text, every page must declare UTF-8 and contain no http, https or src
    // reference. An unknown name must give an empty string.
    const QString html = JRWebController::bundlePage(name);
    QVERIFY(html.contains(mustContain));
    QVERIFY(html.contains("charset=\"utf-8\""));
    // Self-contained: nothing to fetch from elsewhere.
    QVERIFY(!html.contains("http://") && !html.contains("https://") && !html.contains("src="));
    QVERIFY(JRWebController::bundlePage(QStringLiteral("no-such-page")).isEmpty());
}

// The controller creates its web view only in loadViewIfNeeded, so the spy can be attached only
// after that call and before show. The view then fills the controller, and a later resize reaches
// the view at once, with no event-loop turn in between.
void TestWebController::controllerShowsItsPage()
{
    std::unique_ptr<JRWebController> web(JRWebController::withBundlePage(QStringLiteral("用户协议"), QStringLiteral("agree")));
    QVERIFY(!qobject_cast<QWebEngineView *>(web->contentView()));
    web->resize(375, 603);
    web->loadViewIfNeeded();
    QWebEngineView *view = qobject_cast<QWebEngineView *>(web->contentView());
    QVERIFY(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    web->show();
    QVERIFY(waitLoaded(loaded));
    QCOMPARE(view->geometry(), QRect(0, 0, 375, 603));
    QCOMPARE(web->title(), QStringLiteral("用户协议"));
    const QString text = pageText(view);
    QVERIFY2(text.contains(QStringLiteral("账号注册与使用")), qPrintable(text.left(200)));
    const QString shots = qEnvironmentVariable("JR_VIEWS_SHOTS");
    if (!shots.isEmpty()) {
        QTest::qWait(500);
        web->grab().save(shots + QStringLiteral("/web_agree.png"));
    }
    web->resize(320, 480);
    QCOMPARE(view->geometry(), QRect(0, 0, 320, 480));
}

// Content set before the view loads is what the page shows. The second setContent comes after
// loadViewIfNeeded, yet the page still reads "first".
void TestWebController::contentIsReadOnceWhenTheViewLoads()
{
    JRWebController web;
    web.setContent(QStringLiteral("<html><body><p>first</p></body></html>"));
    web.loadViewIfNeeded();
    QSignalSpy loaded(qobject_cast<QWebEngineView *>(web.contentView()), &QWebEngineView::loadFinished);
    web.setContent(QStringLiteral("<html><body><p>second</p></body></html>"));
    web.show();
    QVERIFY(waitLoaded(loaded));
    QCOMPARE(pageText(qobject_cast<QWebEngineView *>(web.contentView())).trimmed(), QStringLiteral("first"));
    // The app's scripts run in the page without the caller touching the engine.
    QVariant answer;
    bool answered = false;
    // Here the answer arrives asynchronously, hence the QTRY wait. The script appends "!" to the
    // paragraph's text, giving "first!".
    web.runJavaScript(QStringLiteral("document.querySelector('p').textContent + '!'"), [&](const QVariant &v) {
        answer = v;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QCOMPARE(answer.toString(), QStringLiteral("first!"));
    JRWebController unloaded; // before its view loads: no value, no failure
    answered = false;
    unloaded.runJavaScript(QStringLiteral("1"), [&](const QVariant &v) {
        answer = v;
        answered = true;
    });
    // No waiting is needed: with no loaded view, the callback has already run, with an invalid
    // QVariant.
    QVERIFY(answered);
    QVERIFY(!answer.isValid());

    JRWebController empty; // no content at all: an empty page, no failure
    empty.loadViewIfNeeded();
    QSignalSpy emptyLoaded(qobject_cast<QWebEngineView *>(empty.contentView()), &QWebEngineView::loadFinished);
    empty.show();
    QVERIFY(waitLoaded(emptyLoaded));
    // The text is trimmed so that the empty page compares equal to an empty string.
    QCOMPARE(pageText(qobject_cast<QWebEngineView *>(empty.contentView())).trimmed(), QString());
}

// The root hides the bar. Pushing the page shows it, and the page's left button pops back and
// hides it again.
void TestWebController::barShownWhileOnTopHiddenAfterPop()
{
    auto *root = new jr::ViewController;
    jr::NavigationController nav(root);
    nav.resize(375, 667);
    nav.setNavigationBarHidden(true);
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    // What the window does for its root: the stack is on screen.
    nav.beginAppearanceTransition(true, false);
    nav.endAppearanceTransition();

    auto *web = JRWebController::withBundlePage(QStringLiteral("关于我们"), QStringLiteral("aboutus"));
    nav.pushViewController(web, false);
    QTRY_COMPARE(nav.topViewController(), web);
    QTRY_VERIFY(!nav.isNavigationBarHidden());
    // Pushing alone has created the web view; loadViewIfNeeded is not called here.
    QVERIFY(qobject_cast<QWebEngineView *>(web->contentView()));

    web->leftButtonClicked();
    QTRY_COMPARE(nav.topViewController(), root);
    QTRY_VERIFY(nav.isNavigationBarHidden());
}

// list sits 64 pixels down the screen and holds a widget that counts presses, so the animation's
// placement and mouse behaviour can be checked against it.
void TestWebController::loadingCoversTheAskingView()
{
    QWidget screen;
    screen.resize(320, 568);
    QWidget list(&screen);
    list.setGeometry(0, 64, 320, 504);
    int clicks = 0;
    struct Clickable : QWidget {
        int *count;
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent *) override { ++*count; }
    } below(&list);
    below.count = &clicks;
    below.setGeometry(list.rect());
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    // sharedInstance returns the same object on each call, so its web view and host carry over
    // between tests.
    JRLoadingManager *loading = JRLoadingManager::sharedInstance();
    QCOMPARE(JRLoadingManager::sharedInstance(), loading);
    QWebEngineView *web = loading->loadingWebView();
    QSignalSpy loaded(web, &QWebEngineView::loadFinished);
    loading->showWebLoadingOnView(&list);
    loading->showWebLoadingOnView(&list); // twice: still one, on top
    QCOMPARE(web->parentWidget(), &list);
    QCOMPARE(list.findChildren<QWebEngineView *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    // Being the list's last child puts the animation last in stacking order, above below.
    QCOMPARE(list.children().last(), web);
    QCOMPARE(web->geometry(), list.rect()); // exactly over the view, not 64 lower
    QVERIFY(web->isVisible());

    // Touches reach what lies below the animation.
    QWidget *hit = list.childAt(QPoint(100, 100));
    // QWidget::childAt skips widgets marked transparent for mouse events, so getting below here
    // shows that the animation does not take presses.
    QCOMPARE(hit, static_cast<QWidget *>(&below));

    // The animation follows its host's size without a further call.
    list.resize(320, 400);
    QCOMPARE(web->geometry(), list.rect());

    // The animation may already have loaded by now, so the wait runs only if nothing was recorded
    // yet, and the first result is checked.
    if (loaded.isEmpty())
        loaded.wait(30000);
    QVERIFY(!loaded.isEmpty() && loaded.first().at(0).toBool());
    const QString shots = qEnvironmentVariable("JR_VIEWS_SHOTS");
    if (!shots.isEmpty()) {
        QTest::qWait(300);
        screen.grab().save(shots + QStringLiteral("/web_loading.png"));
    }
    // Even when given a block that must not run, the dismissal removes the view from its host,
    // hides it and clears host.
    loading->webLoadingDismiss(true, 1.0, nullptr, [] { QFAIL("block must not run"); });
    QVERIFY(!web->parentWidget());
    QVERIFY(!web->isVisible());
    QVERIFY(!loading->host());
}

// a and b are stack widgets. The animation is dismissed before they go, so neither of them deletes
// it.
void TestWebController::loadingMovesBetweenViewsAndDismisses()
{
    QWidget a, b;
    a.resize(200, 200);
    b.resize(100, 100);
    JRLoadingManager *loading = JRLoadingManager::sharedInstance();
    loading->webLoadingDismiss(); // nothing shown: nothing happens
    loading->showWebLoadingOnView(&a);
    // Showing on a second host moves the one view there, and a keeps no copy.
    loading->showWebLoadingOnView(&b);
    QWebEngineView *web = loading->loadingWebView();
    QCOMPARE(web->parentWidget(), &b);
    QVERIFY(a.findChildren<QWebEngineView *>().isEmpty());
    QCOMPARE(web->geometry(), b.rect());
    a.resize(300, 300); // the old host's size no longer matters
    QCOMPARE(web->geometry(), b.rect());
    loading->webLoadingDismiss();
    loading->webLoadingDismiss();
    QVERIFY(!web->parentWidget());
}

void TestWebController::loadingSurvivesItsHostGoingAway()
{
    JRLoadingManager *loading = JRLoadingManager::sharedInstance();
    // The QPointer turns null if the web view is deleted along with its host at the end of the
    // block.
    QPointer<QWebEngineView> web = loading->loadingWebView();
    {
        QWidget host;
        host.resize(100, 100);
        loading->showWebLoadingOnView(&host);
    }
    QVERIFY(web); // taken off the host before it went
    QWidget next;
    next.resize(50, 50);
    // The same view is then reused on a new host, and dismissed so that next's destruction does
    // not take it.
    loading->showWebLoadingOnView(&next);
    QCOMPARE(loading->loadingWebView()->parentWidget(), &next);
    loading->webLoadingDismiss();
}

void TestWebController::lateHandBackLeavesTheKeysWhereTheUserWent_data()
{
    // Two ways of leaving the page right after Tab: going back with Alt+Left, or clicking the
    // field beside the page.
    QTest::addColumn<QString>("leave");
    QTest::newRow("Alt+Left right after Tab") << "Alt+Left";
    QTest::newRow("a field beside the page clicked right after Tab") << "field";
}

// Tab past a page's last link: the engine hands the keys back to the widgets from its
// own process, a moment later. On the page, they move on from it. Once the user has
// gone (back to the screen that opened the page, or into a field beside it) before
// that moment, the late hand-back moves nothing: the keys stay where the user went.
void TestWebController::lateHandBackLeavesTheKeysWhereTheUserWent()
{
    QFETCH(QString, leave);
    JRWebModule *engine = jr::web::module();
    // Needs the engine module, and its load error becomes the failure message when it is absent.
    // The root holds the button that opens the page and the control next in tab order.
    QVERIFY2(engine, qPrintable(jr::web::loadError()));
    auto *root = new jr::ViewController;
    root->setTitle(QStringLiteral("注册"));
    auto *opener = new QPushButton(QStringLiteral("用户协议"), root);
    opener->setGeometry(10, 80, 200, 40);
    auto *next = new QPushButton(QStringLiteral("下一步"), root);
    next->setGeometry(10, 130, 200, 40);
    jr::NavigationController nav(root);
    nav.resize(375, 667);
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    // Focus only lands in an active window, so the stack is made active before opener takes focus.
    QApplication::setActiveWindow(&nav);
    nav.beginAppearanceTransition(true, false);
    nav.endAppearanceTransition();
    opener->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(opener->hasFocus());

    auto *web = new JRWebController;
    web->setTitle(QStringLiteral("用户协议"));
    web->setContent(QStringLiteral("<html><body><p><a href=\"#one\">第一条</a></p><p><a href=\"#two\">第二条</a></p>"
                                   "</body></html>"));
    web->loadViewIfNeeded();
    QPointer<QWidget> view = web->contentView();
    QVERIFY(view);
    QSignalSpy loaded(qobject_cast<QWebEngineView *>(view.data()), &QWebEngineView::loadFinished);
    // beside is a child of the page's controller and is raised after the push so that it sits
    // above the web view.
    auto *beside = new QLineEdit(web); // as the comment field beside an article
    beside->setAccessibleName(QStringLiteral("评论"));
    beside->setGeometry(0, 560, 375, 40);
    nav.pushViewController(web, false);
    QVERIFY(waitLoaded(loaded));
    QTRY_VERIFY(!nav.isAnimating());
    beside->raise();

    // view is a QPointer, so inPage turns false once the page's view is deleted rather than
    // touching it.
    const auto inPage = [&view] {
        QWidget *focus = QApplication::focusWidget();
        return view && focus && view->isAncestorOf(focus);
    };
    // Puts focus in the view and waits until it is inside, then has the page focus its second link
    // and report the active element's text. It returns true only when that text is the second
    // link's.
    const auto keysOnTheLastLink = [&] {
        view->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor(inPage, 10000))
            return false;
        QString focused;
        web->runJavaScript(QStringLiteral("document.querySelectorAll('a')[1].focus();"
                                          "document.activeElement.textContent"),
                           [&focused](const QVariant &v) { focused = v.toString(); });
        return QTest::qWaitFor([&] { return !focused.isEmpty(); }, 10000) && focused == QStringLiteral("第二条");
    };

    // On the page, Tab past its last link leaves it.
    QVERIFY(keysOnTheLastLink());
    // What follows the page in the keys' order lies on the screen under it, as the
    // registration's next control does: a hand-back while both show would go there.
    QWidget::setTabOrder(QApplication::focusWidget(), next);
    // focusHandBacks counts the engine's hand-backs for this view; the count taken before the
    // first Tab is the baseline for both rounds.
    const int before = engine->focusHandBacks(view);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(engine->focusHandBacks(view) == before + 1, 10000);
    QTRY_VERIFY(QApplication::focusWidget() && !inPage());

    // Gone before the engine answers: the same Tab then moves nothing.
    QVERIFY(keysOnTheLastLink());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *went = nullptr;
    if (leave == QLatin1String("Alt+Left")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(nav.topViewController() == root);
        went = opener;
    } else {
        QTest::mouseClick(beside, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(beside));
        went = beside;
    }
    // seen starts one hand-back past the baseline. If the view is deleted before a second
    // hand-back is counted, seen stays there and the test is skipped, because that hand-back was
    // not late.
    int seen = before + 1;
    const bool over = QTest::qWaitFor([&] {
        if (view)
            seen = engine->focusHandBacks(view);
        return !view || seen == before + 2;
    }, 10000);
    QVERIFY2(over, "the engine never handed the keys back");
    if (seen != before + 2)
        QSKIP("the engine answered only once the page was gone: nothing was late");
    QTRY_VERIFY(!nav.isAnimating());
    // After the late hand-back, focus must still be on the widget the user moved to.
    QTRY_COMPARE(QApplication::focusWidget(), went);
}

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    // Qt WebEngine needs AA_ShareOpenGLContexts set before the application object is built. After
    // the tests, pending deferred deletes are run before the shared web view is released.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebController tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    JRLoadingManager::sharedInstance()->releaseWebView(); // the engine must go before the application
    return rc;
}

#include "tst_webcontroller.moc"
