/*
 * Drives the navigation stack, tab bar, drawer, window and page control through real mouse and key
 * events and through direct calls. Each test checks the lifecycle calls every screen receives and
 * the geometry it ends with. Screens log each call into the shared g_log as "<name>.<call>". Tests
 * compare g_log whole to check ordering across screens, or use callsOf() to check one screen's
 * sequence. settled() and DrawerRig::settle() poll until animations stop, so the checks after them
 * see final positions. Several tests nest one container inside an outer navigation stack and act
 * mid-animation, to check that appearance calls land where the container ends up, each one once.
 */
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/PanGestureRouter.h"
#include "platform/widgets/TabBarButton.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QtTest>

using namespace jr;

namespace {

// Written by every Screen. init() clears it before each test, and tests clear it again mid-way so
// that only the calls after one step are compared.
QStringList g_log;

// A screen that writes its lifecycle calls to g_log as "<name>.<call>".
class Screen : public ViewController {
public:
    // The name is both the log prefix, through objectName, and the title; tabGating expects a
    // tab's title to match the name of its root screen.
    explicit Screen(const QString &name)
    {
        setObjectName(name);
        setTitle(name);
    }
    // Counts viewDidLoad calls; tests check that it stays at 1 to prove a view is loaded only
    // once, even across switches made mid-slide.
    int loads = 0;

protected:
    void viewDidLoad() override
    {
        ++loads;
        g_log << objectName() + QStringLiteral(".load");
    }
    void viewWillAppear(bool) override { g_log << objectName() + QStringLiteral(".willAppear"); }
    void viewDidAppear(bool) override { g_log << objectName() + QStringLiteral(".didAppear"); }
    void viewWillDisappear(bool) override { g_log << objectName() + QStringLiteral(".willDisappear"); }
    void viewDidDisappear(bool) override { g_log << objectName() + QStringLiteral(".didDisappear"); }
};

// The calls one screen received, in order, without its name.
QStringList callsOf(const QString &name)
{
    QStringList out;
    // The dot keeps one name from matching another that starts the same way: prefix "R." does not
    // collect the entries of "Right".
    const QString prefix = name + QLatin1Char('.');
    for (const QString &entry : std::as_const(g_log))
        if (entry.startsWith(prefix))
            out << entry.mid(prefix.size());
    return out;
}

bool settled(NavigationController *nav)
{
    // Waits up to 3000 ms for the stack's slide to end and returns false on timeout, which the
    // QVERIFY around each call turns into a failure.
    return QTest::qWaitFor([nav] { return !nav->isAnimating(); }, 3000);
}

// A horizontal mouse drag that presses `w` at `from` and moves by dx, pausing
// before the release when `slow` (so it is no fling). The moves are sent to the
// window, which stays put while the screens under the finger slide.
void drag(QWidget *w, QPoint from, int dx, bool slow = true, int dy = 0)
{
    // The press goes to w itself so that this widget receives it. The moves and the release go to
    // the top-level window, in window coordinates.
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QWidget *top = w->window();
    const QPoint start = w->mapTo(top, from);
    // The steps use integer division: with dx = 250 the moves go to 31, 62, 93 and so on, and the
    // eighth lands exactly on 250.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(top, start + QPoint(dx * i / steps, dy * i / steps));
    if (slow)
        QTest::qWait(160);
    QTest::mouseRelease(top, Qt::LeftButton, {}, start + QPoint(dx, dy));
}

// Tab-bar delegate that refuses the indices listed in refused and records every query, refusal and
// selection. tabs must be set before the first query, because the index is looked up through it.
struct Gate : TabBarControllerDelegate {
    QSet<int> refused;
    QList<ViewController *> asked, notSelected, selected;
    TabBarController *tabs = nullptr;
    bool shouldSelectViewController(TabBarController *, ViewController *vc) override
    {
        asked << vc;
        // indexOf gives -1 for a controller that is not among the tabs. refused only ever holds 1,
        // so such a query is allowed.
        return !refused.contains(int(tabs->viewControllers().indexOf(vc)));
    }
    void shouldNotSelectViewController(TabBarController *, ViewController *vc) override { notSelected << vc; }
    void didSelectViewController(TabBarController *, ViewController *vc) override { selected << vc; }
};

} // namespace

// Each slot builds its own window and containers, so the only state shared between tests is g_log.
class TestContainers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before every test function, so each test starts with an empty log.
    void init() { g_log.clear(); }

    void pushAndPopRunLifecycleInOrder();
    void popToRootSkipsHiddenScreens();
    void dragBack_data();
    void dragBack();
    void barShowsTopItem();

    void tabGating_data();
    void tabGating();
    void retapPopsToRoot();
    void hidesBottomBarWhenPushed();
    void tabPickedWhileTheBarSlidesBack_data();
    void tabPickedWhileTheBarSlidesBack();
    void tabPickedWhileAScreenSlidesOver();
    void stackTopFollowsItsTabMidSlide_data();
    void stackTopFollowsItsTabMidSlide();

    void drawerOpensToMaximumWidth();
    void drawerStretchesPastFullWidth();
    void drawerGestureMasks_data();
    void drawerGestureMasks();
    void drawerTapClosesOnlyWithMask();
    void dragBackWinsOverDrawerPan();
    void enclosingFindsDrawer();
    void drawerSideFollowsItsContainerMidSlide_data();
    void drawerSideFollowsItsContainerMidSlide();
    void sliderKeepsItsDrag();
    void windowSwapsRoot();
    void pageControlStepsByClick();
};

void TestContainers::pushAndPopRunLifecycleInOrder()
{
    Window window;
    auto *a = new Screen("A");
    auto *nav = new NavigationController(a);
    window.setRootViewController(nav);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(g_log, QStringList({"A.load", "A.willAppear", "A.didAppear"}));
    g_log.clear();

    QSignalSpy shown(nav, &NavigationController::didShowViewController);
    QPointer<Screen> b = new Screen("B");
    nav->pushViewController(b, true);
    // The new screen starts beyond the right edge and slides in.
    QVERIFY(nav->isAnimating());
    QCOMPARE(b->x(), window.width());
    QVERIFY(b->isVisible() && a->isVisible());
    QVERIFY(settled(nav));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(b->x(), 0);
    QVERIFY(!a->isVisible());
    // B loads first. The old top's will-call comes before the new one's, and both did-calls come
    // after the slide, old before new.
    QCOMPARE(g_log, QStringList({"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    QCOMPARE(b->navigationController(), nav);

    g_log.clear();
    // Popping returns the popped screen, compared through the QPointer while B still exists.
    QCOMPARE(nav->popViewControllerAnimated(true), b.data());
    QVERIFY(settled(nav));
    QCOMPARE(g_log, QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    QCOMPARE(nav->viewControllers(), QList<ViewController *>{a});
    // The popped screen is released once off screen.
    QTRY_VERIFY(b.isNull());

    g_log.clear();
    // At the root there is nothing to pop: nullptr comes back and no screen gets a call.
    QCOMPARE(nav->popViewControllerAnimated(true), nullptr);
    QVERIFY(g_log.isEmpty());
    // A's view was loaded only once, although it disappeared and appeared again.
    QCOMPARE(a->loads, 1);
}

void TestContainers::popToRootSkipsHiddenScreens()
{
    Window window;
    auto *root = new Screen("R");
    auto *nav = new NavigationController(root);
    window.setRootViewController(nav);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<Screen> b = new Screen("B"), c = new Screen("C");
    // B is pushed without animation and C with animation right after it.
    nav->pushViewController(b, false);
    nav->pushViewController(c, true);
    // A second push while the first slides finishes the first at once.
    QVERIFY(settled(nav));
    QCOMPARE(nav->topViewController(), c.data());
    g_log.clear();

    // Both removed screens, B and C, are returned. Only C, the visible top, and the root R get
    // calls; B, hidden under C, gets none.
    const auto removed = nav->popToRootViewControllerAnimated(false);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(g_log, QStringList({"C.willDisappear", "R.willAppear", "C.didDisappear", "R.didAppear"}));
    // The removed screens are deleted later, hence the polling check.
    QTRY_VERIFY(b.isNull() && c.isNull());
}

void TestContainers::dragBack_data()
{
    // Each row drags B's button rightwards from (startX, 100) and expects a pop or not. Both
    // switches must allow it, and the press must start at the edge: x = 5 pops, x = 150 does not.
    // A 60 px drag pops only when released without the pause (slow false), while 250 px pops even
    // when slow.
    QTest::addColumn<bool>("screenAllows");
    QTest::addColumn<bool>("navAllows");
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("popped");
    QTest::newRow("edge, long drag") << true << true << 5 << 250 << true << true;
    QTest::newRow("screen forbids") << false << true << 5 << 250 << true << false;
    QTest::newRow("controller forbids") << true << false << 5 << 250 << true << false;
    QTest::newRow("starts mid-screen") << true << true << 150 << 200 << true << false;
    QTest::newRow("short drag snaps back") << true << true << 5 << 60 << true << false;
    QTest::newRow("short flick pops") << true << true << 5 << 60 << false << true;
}

void TestContainers::dragBack()
{
    QFETCH(bool, screenAllows);
    QFETCH(bool, navAllows);
    QFETCH(int, startX);
    QFETCH(int, dx);
    QFETCH(bool, slow);
    QFETCH(bool, popped);

    Window window;
    auto *a = new Screen("A");
    auto *nav = new NavigationController(a);
    nav->setDragBackEnabled(navAllows);
    window.setRootViewController(nav);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *b = new Screen("B");
    b->setDragBackEnabled(screenAllows);
    // A button under the finger must not be clicked by the drag.
    auto *button = new QPushButton("x", b);
    // The button covers B's top-left 200x200, so both start points, x = 5 and x = 150 at y = 100,
    // press on it.
    button->setGeometry(0, 0, 200, 200);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Pushed without animation, so the drag starts from a settled stack; the log is cleared after
    // the push.
    nav->pushViewController(b, false);
    g_log.clear();

    drag(button, QPoint(startX, 100), dx, slow);
    QVERIFY(settled(nav));
    QCOMPARE(nav->viewControllers().size(), popped ? 1 : 2);
    QCOMPARE(clicked.count(), 0);
    if (popped) {
        QCOMPARE(g_log, QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    } else {
        // When nothing pops, B is back in place below the bar and fills the rest of the window. A
        // is hidden and Disappeared again, even if the drag had shown it.
        QCOMPARE(b->geometry(), QRect(0, NavigationBar::kHeight, window.width(), window.height() - NavigationBar::kHeight));
        QVERIFY(!a->isVisible());
        QCOMPARE(b->appearanceState(), ViewController::AppearanceState::Appeared);
        QCOMPARE(a->appearanceState(), ViewController::AppearanceState::Disappeared);
    }
}

void TestContainers::barShowsTopItem()
{
    Window window;
    auto *a = new Screen("A");
    auto *right = new QLabel("R");
    a->navigationItem()->setRightBarButtonItem(right);
    auto *nav = new NavigationController(a, [](QWidget *parent) { return new NavigationBar(parent); });
    window.setRootViewController(nav);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The top screen's right item is reparented into the bar.
    QCOMPARE(right->parentWidget(), nav->navigationBar());
    QVERIFY(right->isVisible());

    auto *b = new Screen("B");
    nav->pushViewController(b, false);
    // Pushing B hides A's right item, and the bar now shows B's navigation item.
    QVERIFY(!right->isVisible());
    QCOMPARE(nav->navigationBar()->item(), b->navigationItem());

    nav->setNavigationBarHidden(true);
    // With the bar hidden B fills the whole window. The animated reshow then brings B's top back
    // to kHeight.
    QCOMPARE(b->geometry(), window.rect());
    nav->setNavigationBarHidden(false, true);
    QTRY_COMPARE(b->geometry().top(), NavigationBar::kHeight);

    // Without a left item of its own a pushed screen gets a back button that pops.
    QAbstractButton *back = nullptr;
    // Takes the last visible button among the bar's children. With B on top and without a left
    // item, that is the back button; the right item is a label, not a button.
    for (QAbstractButton *candidate : nav->navigationBar()->findChildren<QAbstractButton *>()) {
        if (candidate->isVisible())
            back = candidate;
    }
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(settled(nav));
    QCOMPARE(nav->topViewController(), a);
    QVERIFY(right->isVisible());
    QVERIFY(!back->isVisible()); // none at the root
}

void TestContainers::tabGating_data()
{
    // The refused row puts index 1 into Gate::refused, and the allowed row leaves it empty.
    QTest::addColumn<bool>("refuse");
    QTest::newRow("refused") << true;
    QTest::newRow("allowed") << false;
}

void TestContainers::tabGating()
{
    QFETCH(bool, refuse);
    Window window;
    auto *tabs = new TabBarController;
    Gate gate;
    gate.tabs = tabs;
    if (refuse)
        gate.refused = {1};
    tabs->setDelegate(&gate);
    tabs->setTabBarHeight(45);
    auto *r0 = new Screen("T0"), *r1 = new Screen("T1");
    auto *nav0 = new NavigationController(r0), *nav1 = new NavigationController(r1);
    tabs->setViewControllers({nav0, nav1});
    window.setRootViewController(tabs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(tabs->tabButton(1)->tabTitle, QStringLiteral("T1"));
    // The 45 px set on the tab bar reaches each tab button.
    QCOMPARE(tabs->tabButton(1)->height(), 45);
    g_log.clear();

    QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
    // The delegate is asked about nav1, the navigation controller that fills the tab, not about
    // its root screen T1.
    QCOMPARE(gate.asked, QList<ViewController *>{nav1});
    if (refuse) {
        QCOMPARE(tabs->selectedIndex(), 0);
        QCOMPARE(gate.notSelected, QList<ViewController *>{nav1});
        QVERIFY(gate.selected.isEmpty());
        // A refused tab changes nothing: no lifecycle call is made and tab 0 stays selected, while
        // shouldNotSelectViewController reports nav1.
        QVERIFY(g_log.isEmpty());
        QVERIFY(tabs->tabButton(0)->isSelected());
        QVERIFY(!tabs->tabButton(1)->isSelected());
    } else {
        QCOMPARE(tabs->selectedIndex(), 1);
        QVERIFY(gate.notSelected.isEmpty());
        QCOMPARE(gate.selected, QList<ViewController *>{nav1});
        // When allowed, T1 loads only on its first selection, and the switch runs the same
        // will/did order as a push.
        QCOMPARE(g_log, QStringList({"T1.load", "T0.willDisappear", "T1.willAppear", "T0.didDisappear", "T1.didAppear"}));
        QVERIFY(tabs->tabButton(1)->isSelected());
        // T1, nested inside nav1, still finds its tab controller.
        QCOMPARE(r1->tabBarController(), tabs);
    }
}

void TestContainers::retapPopsToRoot()
{
    Window window;
    auto *tabs = new TabBarController;
    auto *nav0 = new NavigationController(new Screen("T0"));
    tabs->setViewControllers({nav0, new NavigationController(new Screen("T1"))});
    window.setRootViewController(tabs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Two screens pushed without animation leave three on tab 0's stack.
    nav0->pushViewController(new Screen("X"), false);
    nav0->pushViewController(new Screen("Y"), false);

    // Tapping the tab that is already selected pops its stack back to the root.
    QTest::mouseClick(tabs->tabButton(0), Qt::LeftButton);
    QVERIFY(settled(nav0));
    QCOMPARE(nav0->viewControllers().size(), 1);
    QCOMPARE(tabs->selectedIndex(), 0);
}

void TestContainers::hidesBottomBarWhenPushed()
{
    Window window;
    auto *tabs = new TabBarController;
    tabs->setTabBarHeight(45);
    auto *nav0 = new NavigationController(new Screen("T0"));
    tabs->setViewControllers({nav0});
    window.setRootViewController(tabs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The tab's stack gets the window height minus the 45 px bar.
    QCOMPARE(nav0->height(), window.height() - 45);

    auto *detail = new Screen("D");
    // This flag on the pushed screen hides the bar and lets the stack take the full height;
    // popping back restores both.
    detail->setHidesBottomBarWhenPushed(true);
    nav0->pushViewController(detail, true);
    QVERIFY(settled(nav0));
    QVERIFY(!tabs->tabBar()->isVisible());
    QCOMPARE(nav0->height(), window.height());
    nav0->popViewControllerAnimated(true);
    QVERIFY(settled(nav0));
    QVERIFY(tabs->tabBar()->isVisible());
    QCOMPARE(nav0->height(), window.height() - 45);
}

void TestContainers::tabPickedWhileTheBarSlidesBack_data()
{
    // Each row picks tab 1 a different way: Ctrl+2 on the window, or a click on its button.
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Ctrl+2") << true;
    QTest::newRow("click") << false;
}

// A screen over the tab bar is popped and, while the bar slides back in, another tab
// is picked: that tab loads and appears once, the tab left disappears once.
void TestContainers::tabPickedWhileTheBarSlidesBack()
{
    QFETCH(bool, byKey);
    Window window;
    auto *tabs = new TabBarController;
    tabs->setTabBarHeight(45);
    auto *t0 = new Screen("T0"), *t1 = new Screen("T1");
    tabs->setViewControllers({new NavigationController(t0), new NavigationController(t1)});
    auto *outer = new NavigationController(tabs);
    window.setRootViewController(outer);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    outer->pushViewController(new Screen("P"), false);
    // With P pushed over it, the whole tab controller is hidden.
    QVERIFY(!tabs->isVisible());
    g_log.clear();

    outer->popViewControllerAnimated(true);
    QVERIFY(outer->isAnimating());
    if (byKey)
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    else
        QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
    // Picking a tab neither stops nor restarts the outer pop.
    QVERIFY(outer->isAnimating());
    QCOMPARE(tabs->selectedIndex(), 1);
    QVERIFY(settled(outer));
    // T0 starts to appear with the pop, then is turned back when T1 is picked: T1 loads and T0
    // ends without a didAppear. T1's willAppear follows, and its didAppear waits for the end of
    // the slide, after P's didDisappear.
    QCOMPARE(g_log, QStringList({"P.willDisappear", "T0.willAppear", "T1.load", "T0.willDisappear",
                                 "T0.didDisappear", "T1.willAppear", "P.didDisappear", "T1.didAppear"}));
    QCOMPARE(t1->appearanceState(), ViewController::AppearanceState::Appeared);
    QCOMPARE(t0->appearanceState(), ViewController::AppearanceState::Disappeared);

    // Both tabs stand where they show: the next switch runs its calls in full.
    g_log.clear();
    QTest::mouseClick(tabs->tabButton(0), Qt::LeftButton);
    QCOMPARE(g_log, QStringList({"T1.willDisappear", "T0.willAppear", "T1.didDisappear", "T0.didAppear"}));
    QCOMPARE(t0->loads, 1);
    QCOMPARE(t1->loads, 1);
}

// A screen is pushed over the tab bar and another tab picked during the slide: the tab
// left ends its disappearing, the one picked stays out of sight until the bar is back.
void TestContainers::tabPickedWhileAScreenSlidesOver()
{
    Window window;
    auto *tabs = new TabBarController;
    auto *t0 = new Screen("T0"), *t1 = new Screen("T1");
    tabs->setViewControllers({new NavigationController(t0), new NavigationController(t1)});
    auto *outer = new NavigationController(tabs);
    window.setRootViewController(outer);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    g_log.clear();

    outer->pushViewController(new Screen("P"), true);
    QVERIFY(outer->isAnimating());
    // Ctrl+2 during the push selects tab 1 beneath the sliding P.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    QVERIFY(outer->isAnimating());
    QCOMPARE(tabs->selectedIndex(), 1);
    QVERIFY(settled(outer));
    // T1 loads but gets no appear calls, since the tabs are going out of sight. T0 completes the
    // disappearing the push began.
    QCOMPARE(g_log, QStringList({"P.load", "T0.willDisappear", "P.willAppear", "T1.load", "T0.didDisappear",
                                 "P.didAppear"}));

    g_log.clear();
    outer->popViewControllerAnimated(false);
    // When P is popped, it is T1, the selected tab, that appears, with its full calls, while T0
    // stays Disappeared.
    QCOMPARE(g_log, QStringList({"P.willDisappear", "T1.willAppear", "P.didDisappear", "T1.didAppear"}));
    QCOMPARE(t0->appearanceState(), ViewController::AppearanceState::Disappeared);
}

void TestContainers::stackTopFollowsItsTabMidSlide_data()
{
    // pushed is X's expected call list and below is T0's. Leaving tab 0 mid-slide ends X
    // disappeared, without ever calling didAppear. Picking tab 0 again before the slide ends lets
    // X finish appearing once.
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<QStringList>("pushed");
    QTest::addColumn<QStringList>("below");
    QTest::newRow("tab left") << false << QStringList({"load", "willAppear", "willDisappear", "didDisappear"})
                              << QStringList({"willDisappear", "didDisappear"});
    QTest::newRow("tab left and picked again")
        << true << QStringList({"load", "willAppear", "didAppear"}) << QStringList({"willDisappear", "didDisappear"});
}

// A screen is pushed on a tab's stack, and the tab is left (and maybe picked again)
// while it slides in: the screen ends where its stack is, each call once.
void TestContainers::stackTopFollowsItsTabMidSlide()
{
    QFETCH(bool, comesBack);
    QFETCH(QStringList, pushed);
    QFETCH(QStringList, below);
    Window window;
    auto *tabs = new TabBarController;
    auto *nav0 = new NavigationController(new Screen("T0"));
    tabs->setViewControllers({nav0, new NavigationController(new Screen("T1"))});
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    g_log.clear();

    auto *x = new Screen("X");
    nav0->pushViewController(x, true);
    QVERIFY(nav0->isAnimating());
    // Ctrl+2 leaves tab 0 while X still slides in; in the second row Ctrl+1 picks tab 0 again at
    // once.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    if (comesBack)
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(nav0->isAnimating());
    QVERIFY(settled(nav0));
    QCOMPARE(callsOf("X"), pushed);
    QCOMPARE(callsOf("T0"), below);
    // The rest only applies when tab 0 stayed left. Picking it again must give X a plain appear
    // and T0 nothing, since T0 stays hidden under X.
    if (comesBack)
        return;

    g_log.clear();
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(tabs->selectedIndex(), 0);
    QCOMPARE(callsOf("X"), QStringList({"willAppear", "didAppear"}));
    QVERIFY(callsOf("T0").isEmpty());
}

namespace {

// A window whose root is a drawer around a navigation stack, with screen C in the centre and
// screen Right as a 260 px right drawer without shadow. Members are initialised in declaration
// order, so nav is built from centre and drawer from nav. The visual-state block records each
// (side, fraction) pair before applying the parallax, so tests can follow the fraction frame by
// frame.
struct DrawerRig {
    Window window;
    Screen *centre = new Screen("C");
    NavigationController *nav = new NavigationController(centre);
    Screen *right = new Screen("Right");
    DrawerController *drawer = new DrawerController(nav);
    QList<QPair<int, qreal>> states;

    // The masks default to 30 for opening and 254 for closing; drawerGestureMasks and
    // drawerTapClosesOnlyWithMask pass their own.
    DrawerRig(int openMask = 30, int closeMask = 254)
    {
        drawer->setRightDrawerViewController(right);
        drawer->setMaximumRightDrawerWidth(260);
        drawer->setShowsShadow(false);
        drawer->setOpenDrawerGestureModeMask(openMask);
        drawer->setCloseDrawerGestureModeMask(closeMask);
        drawer->setDrawerVisualStateBlock([this](DrawerController *d, int side, qreal f) {
            states.append({side, f});
            DrawerController::parallaxVisualStateBlock(2.0)(d, side, f);
        });
        window.setRootViewController(drawer);
        window.show();
    }
    bool settle()
    {
        // Waits up to 3000 ms for the drawer's animation to end.
        return QTest::qWaitFor([this] { return !drawer->isAnimating(); }, 3000);
    }
};

} // namespace

void TestContainers::drawerOpensToMaximumWidth()
{
    DrawerRig rig;
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    g_log.clear();
    bool finished = false;
    // The completion receives true once the animated open has finished.
    rig.drawer->toggleDrawerSide(DrawerController::SideRight, true, [&](bool ok) { finished = ok; });
    QVERIFY(rig.drawer->isAnimating());
    QVERIFY(rig.settle());
    QVERIFY(finished);
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideRight));
    QCOMPARE(rig.drawer->visibleDrawerWidth(), 260.0);
    // In the default 375x667 window the drawer sits against the right edge at its full 260 px: x =
    // 375 - 260 = 115, full height. The centre is pushed left by the same 260 px.
    QCOMPARE(rig.right->geometry(), QRect(375 - 260, 0, 260, 667));
    QCOMPARE(rig.nav->mapTo(rig.drawer, QPoint(0, 0)).x(), -260);
    QCOMPARE(g_log, QStringList({"Right.load", "Right.willAppear", "Right.didAppear"}));

    // Fractions grow from the first frame to exactly 1.0, always for the right side.
    QVERIFY(rig.states.size() >= 3);
    for (int i = 0; i < rig.states.size(); ++i) {
        QCOMPARE(rig.states.at(i).first, int(DrawerController::SideRight));
        if (i > 0)
            QVERIFY(rig.states.at(i).second >= rig.states.at(i - 1).second);
    }
    QCOMPARE(rig.states.last().second, 1.0);

    rig.states.clear();
    g_log.clear();
    rig.drawer->toggleDrawerSide(DrawerController::SideRight, true);
    QVERIFY(rig.settle());
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideNone));
    // Closing records fractions down to 0.0 and hides the drawer screen, which gets its disappear
    // calls.
    QCOMPARE(rig.states.last().second, 0.0);
    QVERIFY(!rig.right->isVisible());
    QCOMPARE(g_log, QStringList({"Right.willDisappear", "Right.didDisappear"}));

    // No left drawer: toggling it does nothing and says so.
    bool result = true;
    rig.drawer->toggleDrawerSide(DrawerController::SideLeft, true, [&](bool ok) { result = ok; });
    QVERIFY(!result);
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideNone));
}

void TestContainers::drawerStretchesPastFullWidth()
{
    DrawerRig rig;
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.drawer->handlePanGesture(Qt::GestureStarted, {});
    rig.drawer->handlePanGesture(Qt::GestureUpdated, QPointF(-200, 0));
    // A leftward offset of 200 opens the right drawer to the fraction 200 / 260, about 0.77.
    QCOMPARE(rig.states.last().second, 200.0 / 260.0);
    // At 360 the fraction passes 1.0, to about 1.38, and the visible width exceeds 260: the drawer
    // stretches.
    rig.drawer->handlePanGesture(Qt::GestureUpdated, QPointF(-360, 0));
    QVERIFY(rig.states.last().second > 1.0);
    QVERIFY(rig.drawer->visibleDrawerWidth() > 260.0);
    QTest::qWait(150); // no fling
    // Released slowly, the drawer settles open at exactly 260 px and fraction 1.0.
    rig.drawer->handlePanGesture(Qt::GestureFinished, QPointF(-360, 0));
    QVERIFY(rig.settle());
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideRight));
    QCOMPARE(rig.drawer->visibleDrawerWidth(), 260.0);
    QCOMPARE(rig.states.last().second, 1.0);

    // A handed-over pan that goes back less than half way stays open; more closes.
    rig.drawer->handlePanGesture(Qt::GestureStarted, {});
    // From fully open, a rightward 80 is under half of 260, which is 130, so the drawer stays
    // open. The 200 below is over half and closes it.
    rig.drawer->handlePanGesture(Qt::GestureUpdated, QPointF(80, 0));
    QTest::qWait(150);
    rig.drawer->handlePanGesture(Qt::GestureFinished, QPointF(80, 0));
    QVERIFY(rig.settle());
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideRight));
    rig.drawer->handlePanGesture(Qt::GestureStarted, {});
    rig.drawer->handlePanGesture(Qt::GestureUpdated, QPointF(200, 0));
    QTest::qWait(150);
    rig.drawer->handlePanGesture(Qt::GestureFinished, QPointF(200, 0));
    QVERIFY(rig.settle());
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideNone));
}

void TestContainers::drawerGestureMasks_data()
{
    // Each row drags by dx from window point (startX, startY) under the given open mask. Per the
    // rows, bit 4 lets pans on the centre open, bit 2 pans on the bar at y = 20, and bit 8 only
    // pans that start at the right edge, such as x = 370 of 375. A rightward drag opens nothing,
    // since the rig has no left drawer.
    QTest::addColumn<int>("openMask");
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("startY");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("opens");
    QTest::newRow("centre pan, mask 4") << 4 << 250 << 300 << -200 << true;
    QTest::newRow("centre pan, no bit") << 8 << 250 << 300 << -200 << false;
    QTest::newRow("bezel pan from right edge") << 8 << 370 << 300 << -200 << true;
    QTest::newRow("bezel towards side without drawer") << 8 << 3 << 300 << 200 << false;
    QTest::newRow("pan towards side without drawer") << 30 << 100 << 300 << 200 << false;
    QTest::newRow("bar pan, mask 2") << 2 << 250 << 20 << -200 << true;
    QTest::newRow("bar pan, only centre bit") << 4 << 250 << 20 << -200 << false;
    QTest::newRow("app masks") << 30 << 250 << 300 << -200 << true;
}

void TestContainers::drawerGestureMasks()
{
    QFETCH(int, openMask);
    QFETCH(int, startX);
    QFETCH(int, startY);
    QFETCH(int, dx);
    QFETCH(bool, opens);
    DrawerRig rig(openMask, 254);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // childAt finds the deepest widget at that point, so the press lands on whatever a user would
    // touch there.
    QWidget *target = rig.window.childAt(QPoint(startX, startY));
    QVERIFY(target);
    drag(target, target->mapFrom(&rig.window, QPoint(startX, startY)), dx);
    QVERIFY(rig.settle());
    QCOMPARE(rig.drawer->openSide(), opens ? int(DrawerController::SideRight) : int(DrawerController::SideNone));
}

void TestContainers::drawerTapClosesOnlyWithMask()
{
    // Runs twice, with 254 and with bits 16 and 32 cleared from it. Only bit 32 is checked: a tap
    // on the centre closes the open drawer when that bit is set.
    for (int closeMask : {254, 254 & ~(16 | 32)}) {
        DrawerRig rig(30, closeMask);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.drawer->openDrawerSide(DrawerController::SideRight, false);
        // With the drawer open, the centre spans x = -260 to 115, so (50, 300) falls on its
        // visible part.
        QWidget *onCentre = rig.window.childAt(QPoint(50, 300));
        QVERIFY(onCentre);
        QTest::mouseClick(onCentre, Qt::LeftButton, {}, onCentre->mapFrom(&rig.window, QPoint(50, 300)));
        QVERIFY(rig.settle());
        QCOMPARE(rig.drawer->openSide(),
                 closeMask & 32 ? int(DrawerController::SideNone) : int(DrawerController::SideRight));
    }
}

void TestContainers::dragBackWinsOverDrawerPan()
{
    DrawerRig rig;
    auto *left = new Screen("Left");
    rig.drawer->setLeftDrawerViewController(left);
    rig.drawer->setMaximumLeftDrawerWidth(260);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.nav->pushViewController(new Screen("Pushed"), false);
    // A slow 250 px rightward drag from x = 5 could either pop or open the left drawer. With a
    // screen to pop, the pop wins and the drawer stays shut.
    QWidget *target = rig.window.childAt(QPoint(5, 300));
    drag(target, target->mapFrom(&rig.window, QPoint(5, 300)), 250);
    QVERIFY(settled(rig.nav));
    QVERIFY(rig.settle());
    QCOMPARE(rig.nav->viewControllers().size(), 1);
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideNone));

    // At the root the same drag opens the left drawer instead.
    target = rig.window.childAt(QPoint(5, 300));
    drag(target, target->mapFrom(&rig.window, QPoint(5, 300)), 250);
    QVERIFY(rig.settle());
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideLeft));
}

void TestContainers::enclosingFindsDrawer()
{
    DrawerRig rig;
    auto *deep = new QLabel("deep", rig.centre);
    // The drawer is found both from a label nested in the centre screen and from the drawer screen
    // itself; a widget outside gives nullptr.
    QCOMPARE(DrawerController::enclosing(deep), rig.drawer);
    QCOMPARE(DrawerController::enclosing(rig.right), rig.drawer);
    QLabel stray;
    QCOMPARE(DrawerController::enclosing(&stray), nullptr);
    // Removing the drawer screen while it is open closes that side first.
    rig.drawer->openDrawerSide(DrawerController::SideRight, false);
    rig.drawer->setRightDrawerViewController(nullptr);
    QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideNone));
    // With no parent, Right is not deleted along with the window, so the test deletes it.
    QCOMPARE(rig.right->parentWidget(), nullptr);
    delete rig.right;
}

void TestContainers::drawerSideFollowsItsContainerMidSlide_data()
{
    // side is Right's call list during the mid-slide step, and after is its list on the change
    // that follows.
    QTest::addColumn<bool>("comesBack");
    QTest::addColumn<QStringList>("side");
    QTest::addColumn<QStringList>("after");
    // The screen over the drawer container is popped, and the side opened during the slide.
    QTest::newRow("container comes back") << true << QStringList({"load", "willAppear", "didAppear"})
                                          << QStringList({"willDisappear", "didDisappear"});
    // The side is opening when a screen is pushed over the container.
    QTest::newRow("container goes") << false << QStringList({"load", "willAppear", "willDisappear", "didDisappear"})
                                    << QStringList({"willAppear", "didAppear"});
}

// A drawer side that opens while its container comes or goes ends where the container
// is, each call once; the next change of either runs the side's calls in full.
void TestContainers::drawerSideFollowsItsContainerMidSlide()
{
    QFETCH(bool, comesBack);
    QFETCH(QStringList, side);
    QFETCH(QStringList, after);
    Window window;
    auto *right = new Screen("Right");
    auto *drawer = new DrawerController(new NavigationController(new Screen("C")), nullptr, right);
    drawer->setMaximumRightDrawerWidth(260);
    auto *outer = new NavigationController(drawer);
    window.setRootViewController(outer);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits up to 3000 ms for both the outer stack and the drawer to stop.
    const auto still = [&] {
        return QTest::qWaitFor([&] { return !outer->isAnimating() && !drawer->isAnimating(); }, 3000);
    };
    // In the come-back row P is pushed first, without animation, so the pop below brings the
    // drawer container back into view.
    if (comesBack)
        outer->pushViewController(new Screen("P"), false);
    g_log.clear();

    if (comesBack) {
        outer->popViewControllerAnimated(true);
        drawer->openDrawerSide(DrawerController::SideRight, true);
    } else {
        // Dragged partly open, let go as the screen is pushed: it opens the rest of the way.
        drawer->handlePanGesture(Qt::GestureStarted, {});
        drawer->handlePanGesture(Qt::GestureUpdated, QPointF(-200, 0));
        outer->pushViewController(new Screen("P"), true);
        drawer->handlePanGesture(Qt::GestureFinished, QPointF(-200, 0));
    }
    // Both animations must be running at the same time, or the mid-slide case is not reached.
    QVERIFY(outer->isAnimating() && drawer->isAnimating());
    QVERIFY(still());
    QCOMPARE(drawer->openSide(), int(DrawerController::SideRight));
    QCOMPARE(callsOf("Right"), side);

    g_log.clear();
    if (comesBack) {
        // Closing the drawer runs Right's disappear calls in full, which proves the side had ended
        // Appeared.
        drawer->closeDrawerAnimated(false);
    } else {
        // Popping P shows the container again with the side still open, so Right appears in full.
        outer->popViewControllerAnimated(false);
        QCOMPARE(drawer->openSide(), int(DrawerController::SideRight));
    }
    QCOMPARE(callsOf("Right"), after);
}

void TestContainers::sliderKeepsItsDrag()
{
    DrawerRig rig;
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *slider = new QSlider(Qt::Horizontal, rig.centre);
    slider->setRange(0, 100);
    slider->setValue(100);
    slider->setGeometry(20, 200, 330, 30);
    slider->show();
    auto *paged = new QWidget(rig.centre);
    // paged has no behaviour of its own beyond claiming horizontal pans through PanGestureRouter.
    PanGestureRouter::setOwnsHorizontalPan(paged, true);
    paged->setGeometry(20, 300, 330, 100);
    paged->show();
    for (QWidget *w : {static_cast<QWidget *>(slider), paged}) {
        // Moves go to the pressed widget, as the window system's grab would send them.
        const QPoint start(w->width() - 6, 10);
        QTest::mousePress(w, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(w, start - QPoint(25 * i, 0));
        QTest::qWait(160);
        QTest::mouseRelease(w, Qt::LeftButton, {}, start - QPoint(200, 0));
        QVERIFY(rig.settle());
        QCOMPARE(rig.drawer->openSide(), int(DrawerController::SideNone));
    }
    QVERIFY(slider->value() < 50); // the slider itself followed the drag
}

void TestContainers::windowSwapsRoot()
{
    Window window;
    // A new Window takes the default 375x667 size.
    QCOMPARE(window.size(), QSize(375, 667));
    auto *main = new Screen("Main");
    window.setRootViewController(main);
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(Window::keyWindow(), &window);

    // First-run pages cover the app, then hand the window back.
    auto *pages = new Screen("Pages");
    g_log.clear();
    window.setRootViewController(pages);
    // Swapping the root follows the same order as a push: the old root's will-call, the new root's
    // load and will-call, then the old root's did-call, then the new root's.
    QCOMPARE(g_log, QStringList({"Main.willDisappear", "Pages.load", "Pages.willAppear", "Main.didDisappear",
                                 "Pages.didAppear"}));
    QCOMPARE(main->parentWidget(), nullptr); // detached, still alive for its owner
    g_log.clear();
    window.setRootViewController(main);
    QCOMPARE(g_log, QStringList({"Pages.willDisappear", "Main.willAppear", "Pages.didDisappear", "Main.didAppear"}));
    // Main is restored to fill the whole window.
    QCOMPARE(main->geometry(), window.rect());
    // The swap back leaves pages detached, so the test deletes it.
    delete pages;
}

void TestContainers::pageControlStepsByClick()
{
    PageControl pages;
    pages.setNumberOfPages(3);
    pages.resize(pages.sizeHint());
    pages.show();
    QSignalSpy changed(&pages, &PageControl::valueChanged);
    // A click 2 px inside the right end steps forward one page; a click 2 px inside the left end
    // steps back.
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(pages.width() - 2, pages.height() / 2));
    QCOMPARE(pages.currentPage(), 1);
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(pages.width() - 2, pages.height() / 2));
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(pages.width() - 2, pages.height() / 2));
    QCOMPARE(pages.currentPage(), 2); // no step past the last page
    QTest::mouseClick(&pages, Qt::LeftButton, {}, QPoint(2, pages.height() / 2));
    QCOMPARE(pages.currentPage(), 1);
    // Three signals: 0 to 1, 1 to 2, then 2 back to 1. The click made on the last page changed
    // nothing and emitted nothing.
    QCOMPARE(changed.count(), 3);
    pages.setCurrentPage(7); // set in code: bounded, not announced
    QCOMPARE(pages.currentPage(), 2);
    QCOMPARE(changed.count(), 3);
}

JR_TEST_GUI_MAIN(TestContainers)
#include "tst_containers.moc"
