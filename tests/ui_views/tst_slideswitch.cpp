/*
 * These tests check a slide switch: a scrollable row of titled menu buttons with an indicator
 * under the selected title, above a root pane that pages horizontally through one owner-supplied
 * page per entry. Owner is both data source and delegate: it supplies titles and pages, chooses
 * the indicator kind, and records selected indexes and edge-pan calls. Fixture builds a 320 x 400
 * switch, wires the owner, then shows and reloads it. Its settle waits until page 0 has been
 * reported and the view observes scrolling, so tests call it before driving input. The tests move
 * pages by offset, by mouse through Finger, by title taps or by setSelectedIndex, then compare
 * offsets, indicator frames and reported indexes. JROffscreenPages, which hides pages outside a
 * viewport, is tested on its own.
 */
#include "tests/support/FocusWalk.h"
#include "tests/support/TestIsolation.h"
#include "tests/ui_views/ViewTestInput.h"
#include "ui/views/JRIndicatorView.h"
#include "ui/views/JROffscreenPages.h"
#include "ui/views/JRScrollMenu.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRSlideSwitchView.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

namespace {

// Titles count from 1 while entry indexes count from 0.
JRMenuList makeMenus(int n)
{
    JRMenuList menus;
    for (int i = 0; i < n; ++i)
        menus.append(JRMenu::create(QStringLiteral("第%1章").arg(i + 1)));
    return menus;
}

class Owner : public JRSlideSwitchViewDataSource, public JRSlideSwitchViewDelegate {
public:
    JRMenuList menus;
    QList<QWidget *> pages;
    int indicatorType = -1; // -1: answer like an owner that does not care (plain bar)
    QList<int> selected;
    int leftEdge = 0;
    int rightEdge = 0;

    // Replaces titles and pages together so their counts match; the old list is only cleared here,
    // not deleted.
    void makePages(int n)
    {
        menus = makeMenus(n);
        pages.clear();
        for (int i = 0; i < n; ++i)
            pages.append(new QLabel(QStringLiteral("page %1").arg(i)));
    }
    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *) override { return menus; }
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *) override { return pages; }
    int slideSwitchViewIndicatorViewType(JRSlideSwitchView *view) override
    {
        // A negative value falls back to the base class default, as an owner not overriding it
        // would.
        return indicatorType < 0 ? JRSlideSwitchViewDataSource::slideSwitchViewIndicatorViewType(view) : indicatorType;
    }
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *, int index) override { selected.append(index); }
    // Edge pans are counted per call, whatever the gesture state.
    void slideSwitchViewPanLeftEdge(JRSlideSwitchView *, Qt::GestureState, QPointF) override { ++leftEdge; }
    void slideSwitchViewPanRightEdge(JRSlideSwitchView *, Qt::GestureState, QPointF) override { ++rightEdge; }
};

// Records picks from a menu used on its own, with no switch view.
struct MenuDelegate : JRScrollMenuDelegate {
    QList<int> picked;
    void scrollMenuDidSelected(JRScrollMenu *, int index) override { picked.append(index); }
};

// A switch of 320 x 400 with n pages, settled on page 0.
struct Fixture {
    Owner owner;
    // No parent, so the switch is its own top-level window.
    JRSlideSwitchView view{QRect(0, 0, 320, 400), nullptr};

    explicit Fixture(int pages, int indicatorType = -1)
    {
        owner.makePages(pages);
        owner.indicatorType = indicatorType;
        view.setDataSource(&owner);
        view.setDelegate(&owner);
        view.show();
        // Reloads after show; settle then waits for the first report this produces.
        view.reloadData();
    }
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        // The first report (page 0) comes after the tab row's layout and page scroll.
        return QTest::qWaitFor([this] { return !owner.selected.isEmpty() && view.shouldObserving(); }, 3000);
    }
    JRScrollPane *root() const { return view.rootScrollView(); }
    // One page is as wide as the root pane.
    qreal W() const { return root()->width(); }
};

} // namespace

class TestSlideSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuButtonGeometry_data();
    void menuButtonGeometry();
    void moreArrowAndShadowFollowScrolling();
    void indicatorFollowsOffset_data();
    void indicatorFollowsOffset();
    void indicatorFollowsRealDrag();
    void dragLetGoOnAPageEndsTheSwipe_data();
    void dragLetGoOnAPageEndsTheSwipe();
    void firstSelectionReportedOnce();
    void tappingTitleScrollsToItsPage();
    void swipeSelectsNextPage();
    void onlyTheShownPageTakesFocusAndShows_data();
    void onlyTheShownPageTakesFocusAndShows();
    void ownerHiddenPagesStayTheOwners();
    void reloadReplacesButtonsIndicatorAndPages();
    void indexOutsideEntriesIgnored();
    void edgePansReported_data();
    void edgePansReported();
    void indicatorKinds_data();
    void indicatorKinds();
    void triangleNarrowsToTitle();
};

// Four entries fill 320 at 80 each, and two get 160 each. Five entries scroll: the row is inset to
// x 7, width 298, and buttons are 298 / 4 = 74.5 wide from x 8, so four fit and the more arrow
// shows.
void TestSlideSwitch::menuButtonGeometry_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QRect>("rowFrame");
    QTest::addColumn<qreal>("buttonWidth");
    QTest::addColumn<qreal>("firstX");
    QTest::addColumn<bool>("moreVisible");
    QTest::newRow("4 entries fill the row") << 4 << QRect(0, 0, 320, 46) << 80.0 << 0.0 << false;
    QTest::newRow("5 entries scroll") << 5 << QRect(7, 0, 298, 46) << 298 / 4.0 << 8.0 << true;
    QTest::newRow("2 entries") << 2 << QRect(0, 0, 320, 46) << 160.0 << 0.0 << false;
}

void TestSlideSwitch::menuButtonGeometry()
{
    QFETCH(int, entries);
    QFETCH(QRect, rowFrame);
    QFETCH(qreal, buttonWidth);
    QFETCH(qreal, firstX);
    QFETCH(bool, moreVisible);

    JRScrollMenu menu(QRect(0, 0, 320, 46), nullptr);
    MenuDelegate delegate;
    menu.setDelegate(&delegate);
    menu.setMenus(makeMenus(entries));
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTRY_COMPARE(menu.menuButtons().size(), entries);

    QCOMPARE(menu.scrollView()->geometry(), rowFrame);
    for (int i = 0; i < entries; ++i) {
        const QRectF r = menu.rectForSelectedItemAtIndex(i);
        QCOMPARE(r.x(), firstX + i * buttonWidth);
        QCOMPARE(r.width(), buttonWidth);
        QCOMPARE(r.height(), 46.0);
        QCOMPARE(menu.menuButtonAtIndex(i)->text(), QStringLiteral("第%1章").arg(i + 1));
    }
    // Content width is the first x plus all buttons: 320 for four entries, 8 + 5 x 74.5 = 380.5
    // for five.
    QCOMPARE(menu.scrollView()->contentSize().width(), firstX + entries * buttonWidth);
    QCOMPARE(menu.rightMoreButton()->isVisible(), moreVisible);
    QVERIFY(!menu.leftShadowView()->isVisible());
    // Every rebuild ends by reporting the current entry (a busy machine may deliver the
    // window's size once more, and with it a second rebuild).
    QTRY_VERIFY(!delegate.picked.isEmpty());
    // However many rebuilds arrive, each one reports entry 0.
    QCOMPARE(delegate.picked, QList<int>(delegate.picked.size(), 0));
    QVERIFY(menu.menuButtonAtIndex(0)->isSelected());
    // The selected title's colour differs from an unselected one's.
    QCOMPARE(menu.menuButtonAtIndex(0)->currentTitleColor(), QColor(0x2d, 0x62, 0xac));
    QCOMPARE(menu.menuButtonAtIndex(entries - 1)->currentTitleColor(), QColor(0x38, 0x38, 0x38));
}

void TestSlideSwitch::moreArrowAndShadowFollowScrolling()
{
    JRScrollMenu menu(QRect(0, 0, 320, 46), nullptr);
    menu.setMenus(makeMenus(6));
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTRY_COMPARE(menu.menuButtons().size(), 6);
    QTRY_VERIFY(!menu.scrollView()->isAnimating());

    JRScrollPane *row = menu.scrollView();
    // The largest offset the row can reach.
    const qreal end = row->contentSize().width() - row->width();
    // Halfway along, there is content on both sides, so the shadow and the arrow both show.
    row->setContentOffset(QPointF(end / 2, 0));
    QVERIFY(menu.leftShadowView()->isVisible());
    QVERIFY(menu.rightMoreButton()->isVisible());
    row->setContentOffset(QPointF(end, 0));
    QVERIFY(menu.leftShadowView()->isVisible());
    QVERIFY(!menu.rightMoreButton()->isVisible());
    row->setContentOffset(QPointF(0, 0));
    QVERIFY(!menu.leftShadowView()->isVisible());
    QVERIFY(menu.rightMoreButton()->isVisible());

    // Choosing the last entry centres it as far as the row allows.
    menu.setSelectedIndex(5, false, false);
    // Centring the last entry would need more than end, so the offset stops at end.
    QTRY_COMPARE(row->contentOffset().x(), end);
}

void TestSlideSwitch::indicatorFollowsOffset_data()
{
    QTest::addColumn<qreal>("pages"); // content offset in page widths
    QTest::addColumn<qreal>("indicatorX");
    QTest::addColumn<int>("entries");
    // 4 entries: entry i spans [80 i, 80 i + 80).
    QTest::newRow("quarter past page 1") << 1.25 << 100.0 << 4;
    QTest::newRow("half way 1-2: nearest 2, half back to 1") << 1.5 << 120.0 << 4;
    QTest::newRow("half way 0-1") << 0.5 << 40.0 << 4;
    QTest::newRow("on page 2 exactly: nothing moves") << 2.0 << -1.0 << 4;
    // 5 entries: buttons 74.5 wide from x 8.
    QTest::newRow("5 entries, 3.75") << 3.75 << 8 + 3.75 * 74.5 << 5;
}

void TestSlideSwitch::indicatorFollowsOffset()
{
    QFETCH(qreal, pages);
    QFETCH(qreal, indicatorX);
    QFETCH(int, entries);

    Fixture f(entries);
    QVERIFY(f.settle());
    JRIndicatorView *indicator = f.view.scrollMenu()->indicatorView();
    QVERIFY(indicator);
    const qreal before = indicator->frame().x();
    f.root()->rebaseContentOffset(QPointF(pages * f.W(), 0));
    // The -1 rows compare against the position read before the offset change.
    QCOMPARE(indicator->frame().x(), indicatorX < 0 ? before : indicatorX);
    // The plain bar is 3 high and sits on the bottom of the 46-high row.
    QCOMPARE(indicator->frame().y(), 46.0 - 3);
}

void TestSlideSwitch::indicatorFollowsRealDrag()
{
    Fixture f(4);
    QVERIFY(f.settle());
    JRIndicatorView *indicator = f.view.scrollMenu()->indicatorView();
    viewtest::Finger finger(&f.view);
    finger.press(QPoint(250, 200));
    finger.move(QPoint(230, 200));
    // 250 to 170 is 80 points, so the offset is 80 and the indicator is at 80 x 80 / 320 = 20.
    finger.move(QPoint(170, 200)); // 80 points: a quarter of the page
    QCOMPARE(f.root()->contentOffset().x(), 80.0);
    QCOMPARE(indicator->frame().x(), 20.0);
    QCOMPARE(indicator->frame().width(), 80.0);
    QTest::qWait(250); // rest, then lift: no flick
    finger.release(QPoint(170, 200));
    // Released short of half a page: springs back, nothing new reported.
    QTRY_VERIFY(!f.root()->isAnimating());
    QCOMPARE(f.root()->contentOffset().x(), 0.0);
    QCOMPARE(f.owner.selected, QList<int>{0});
}

void TestSlideSwitch::dragLetGoOnAPageEndsTheSwipe_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<int>("page");
    // The first path ends where it began, on page 0. The second runs from 310 to -10, exactly 320
    // points, one full page.
    QTest::newRow("back where it started") << QList<int>{300, 280, 240, 290, 300} << 0;
    QTest::newRow("a whole page on") << QList<int>{310, 290, 150, -10} << 1;
}

// Let go right on a page, the drag has nothing to settle: the swipe ends there all the
// same, the indicator under that page's title and the page reported once.
void TestSlideSwitch::dragLetGoOnAPageEndsTheSwipe()
{
    QFETCH(QList<int>, path);
    QFETCH(int, page);
    Fixture f(3);
    QVERIFY(f.settle());
    viewtest::Finger finger(&f.view);
    finger.press(QPoint(path.first(), 200));
    for (int x : path.mid(1))
        finger.move(QPoint(x, 200));
    finger.release(QPoint(path.last(), 200));
    // Read at once: released exactly on a page, there is nothing left to animate.
    QCOMPARE(f.root()->contentOffset().x(), page * f.W());
    // Page 0 adds nothing to the settle report; any other page adds one report.
    const QList<int> reported = page == 0 ? QList<int>{0} : QList<int>{0, page};
    QTRY_COMPARE(f.owner.selected, reported);
    JRScrollMenu *menu = f.view.scrollMenu();
    QTRY_VERIFY(menu->menuButtonAtIndex(page)->isSelected());
    QTRY_COMPARE(menu->indicatorView()->frame().x(), menu->rectForSelectedItemAtIndex(page).x());
    QCOMPARE(menu->indicatorView()->frame().width(), menu->rectForSelectedItemAtIndex(page).width());
}

void TestSlideSwitch::firstSelectionReportedOnce()
{
    Fixture f(3);
    QVERIFY(f.settle());
    // Gives a second report of page 0 time to arrive if one were sent.
    QTest::qWait(100);
    QCOMPARE(f.owner.selected, QList<int>{0});
    QCOMPARE(f.view.selectIndex(), 0);
}

void TestSlideSwitch::tappingTitleScrollsToItsPage()
{
    Fixture f(4);
    QVERIFY(f.settle());
    JRMenuButton *third = f.view.scrollMenu()->menuButtonAtIndex(2);
    QTest::mouseClick(third, Qt::LeftButton);
    QTRY_COMPARE(f.owner.selected, (QList<int>{0, 2}));
    QCOMPARE(f.root()->contentOffset().x(), 2 * f.W());
    // Entry 2 of 4 starts at 2 x 80 = 160.
    QTRY_COMPARE(f.view.scrollMenu()->indicatorView()->frame().x(), 160.0);
    // The selected title again: scrolls to its page, reports nothing new.
    QTest::mouseClick(third, Qt::LeftButton);
    // Waits out any scroll and report a repeated tap might start.
    QTest::qWait(700);
    QCOMPARE(f.owner.selected, (QList<int>{0, 2}));
}

void TestSlideSwitch::swipeSelectsNextPage()
{
    Fixture f(3);
    QVERIFY(f.settle());
    viewtest::Finger finger(&f.view);
    // A 240-point drag over eight steps, past half a page, so it pages on.
    finger.drag(QPoint(300, 200), QPoint(60, 200));
    QTRY_COMPARE(f.owner.selected, (QList<int>{0, 1}));
    QCOMPARE(f.root()->contentOffset().x(), f.W());
    QTRY_VERIFY(f.view.scrollMenu()->menuButtonAtIndex(1)->isSelected());
    QTRY_COMPARE(f.view.scrollMenu()->indicatorView()->frame().x(), f.view.scrollMenu()->rectForSelectedItemAtIndex(1).x());
}

void TestSlideSwitch::onlyTheShownPageTakesFocusAndShows_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("next page") << 1;
    QTest::newRow("two pages on") << 2;
}

// Pages beside the shown one are out of the focus chain and unseen by assistive
// tools; a page sliding in shows while it moves, and the page left is held back
// once it is gone.
void TestSlideSwitch::onlyTheShownPageTakesFocusAndShows()
{
    QFETCH(int, target);
    Owner owner;
    owner.menus = makeMenus(3);
    QList<QPushButton *> buttons;
    for (int i = 0; i < 3; ++i) {
        // Each page holds two buttons, 40 points apart, so Tab can move within a page.
        auto *page = new QWidget;
        for (int b = 0; b < 2; ++b) {
            auto *button = new QPushButton(QStringLiteral("按钮%1-%2").arg(i).arg(b), page);
            button->setGeometry(10, 10 + 40 * b, 100, 30);
            buttons.append(button);
        }
        owner.pages.append(page);
    }
    QWidget top;
    top.resize(320, 400);
    JRSlideSwitchView view(QRect(0, 0, 320, 400), &top);
    view.setDataSource(&owner);
    view.setDelegate(&owner);
    top.show();
    // Reloaded after the window is shown, as in Fixture.
    view.reloadData();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QTRY_VERIFY(!owner.selected.isEmpty());

    const QList<QWidget *> stops = jr::test::tabWalk(buttons[0], 20);
    QVERIFY(stops.contains(buttons[1]));
    QCOMPARE(jr::test::unseenStops(stops), QStringList());
    // Buttons from index 2 on belong to pages 1 and 2, which must be neither reachable nor
    // visible.
    for (int i = 2; i < buttons.size(); ++i) {
        QVERIFY2(!stops.contains(buttons[i]), qPrintable(buttons[i]->text()));
        QVERIFY(!buttons[i]->isVisible());
    }

    view.setSelectedIndex(target, true, true);
    QTRY_VERIFY(view.rootScrollView()->isAnimating());
    QTRY_VERIFY(view.rootScrollView()->contentOffset().x() > 10);
    // Page 1 is the next page on from 0 for either target, so it is on screen while the slide is
    // under way.
    QVERIFY(owner.pages[1]->isVisible());
    QTRY_COMPARE(view.rootScrollView()->contentOffset().x(), 320.0 * target);
    QTRY_VERIFY(!view.rootScrollView()->isAnimating());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(owner.pages[i]->isVisible(), i == target);
    buttons[2 * target]->setFocus();
    QTest::keyClick(buttons[2 * target], Qt::Key_Tab);
    // Tab moves between the two buttons of the shown page.
    QCOMPARE(QApplication::focusWidget(), buttons[2 * target + 1]);
    QTest::keyClick(buttons[2 * target + 1], Qt::Key_Tab);
    // The next Tab must not land in page 0, which was left behind.
    QVERIFY(QApplication::focusWidget() == nullptr || !owner.pages[0]->isAncestorOf(QApplication::focusWidget()));
}

// A page its owner hid stays hidden when it comes into view; one the owner shows
// while it is off screen is held back until it does.
void TestSlideSwitch::ownerHiddenPagesStayTheOwners()
{
    // A 100 x 100 viewport over a 300-wide content strip holding three 100-wide pages.
    QWidget viewport;
    viewport.resize(100, 100);
    auto *content = new QWidget(&viewport);
    content->setGeometry(0, 0, 300, 100);
    QList<QWidget *> pages;
    for (int i = 0; i < 3; ++i) {
        pages.append(new QWidget(content));
        pages[i]->setGeometry(100 * i, 0, 100, 100);
    }
    pages[1]->hide();
    // The pager decides each page's visibility from its position inside the viewport.
    auto *pager = new JROffscreenPages(&viewport, content);
    viewport.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewport));
    QVERIFY(pages[0]->isVisible());
    QVERIFY(!pages[1]->isVisible());
    QVERIFY(!pages[2]->isVisible());

    // Page 1 is now in view, but the owner hid it, so it stays hidden.
    content->move(-100, 0);
    QVERIFY(!pages[0]->isVisible());
    QVERIFY(!pages[1]->isVisible());
    content->move(-200, 0);
    QVERIFY(pages[2]->isVisible());

    // Page 0 is off screen while content is at -200, so showing it is undone.
    pages[0]->show();
    QTRY_VERIFY(!pages[0]->isVisible());
    // At -50, page 0 spans -50 to 50 and partly shows; page 1 is in view too but stays
    // owner-hidden.
    content->move(-50, 0);
    QVERIFY(pages[0]->isVisible());
    QVERIFY(!pages[1]->isVisible());
    // A new page placed on screen shows; one placed off it is held back.
    auto *late = new QWidget(content);
    // With content at -50, x 250 is 200 in the viewport, beyond its 100 width.
    late->setGeometry(250, 0, 50, 100);
    late->show();
    QTRY_VERIFY(!late->isVisible());
    late->move(60, 0);
    // Moving the page inside content is checked only after update is called on the pager.
    pager->update();
    QVERIFY(late->isVisible());
}

void TestSlideSwitch::reloadReplacesButtonsIndicatorAndPages()
{
    Fixture f(3);
    QVERIFY(f.settle());
    // Becomes null once the switch deletes the page left out of the next list.
    QPointer<QWidget> dropped = f.owner.pages.at(2);

    // Same pages again, then a shorter list with one page replaced.
    f.view.reloadData();
    QVERIFY(f.settle());
    auto *fresh = new QLabel(QStringLiteral("new"));
    f.owner.menus = makeMenus(2);
    // Page 0 is kept, and the second slot gets a new page.
    f.owner.pages = {f.owner.pages.at(0), fresh};
    f.view.reloadData();
    QTRY_COMPARE(f.view.scrollMenu()->menuButtons().size(), 2);

    QWidget *content = f.root()->contentView();
    // Only direct children, so only the pages themselves count.
    const auto children = content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), 2);
    QVERIFY(children.contains(f.owner.pages.at(0)));
    QVERIFY(children.contains(fresh));
    QTRY_VERIFY(dropped.isNull()); // the switch owned it
    // The new page becomes the second page, one page width in, filling the pane's height.
    QCOMPARE(fresh->geometry(), QRect(int(f.W()), 0, int(f.W()), f.root()->height()));
    QCOMPARE(f.root()->contentSize().width(), 2 * f.W());

    // Reload leaves one indicator and one button per entry, none left over from before.
    QCOMPARE(f.view.scrollMenu()->findChildren<JRIndicatorView *>().size(), 1);
    QCOMPARE(f.view.scrollMenu()->findChildren<JRMenuButton *>().size(), 2);
}

void TestSlideSwitch::indexOutsideEntriesIgnored()
{
    Fixture f(3);
    QVERIFY(f.settle());
    // 3 equals the entry count, and -1, 7 and 5 are also out of range; they come through the view,
    // its menu handler and the menu itself.
    f.view.setSelectedIndex(3, false, true);
    f.view.setSelectedIndex(-1, false, true);
    f.view.menuSelectedIndex(7);
    f.view.scrollMenu()->setSelectedIndex(5, true, true);
    // Leaves time for any scroll or report these might start.
    QTest::qWait(600);
    QCOMPARE(f.owner.selected, QList<int>{0});
    QCOMPARE(f.view.selectIndex(), 0);
    QCOMPARE(f.view.scrollMenu()->selectedIndex(), 0);
    QVERIFY(f.view.shouldObserving());

    // An index in range is reported even when unchanged.
    f.view.setSelectedIndex(0, false, false);
    QCOMPARE(f.owner.selected, (QList<int>{0, 0}));
}

void TestSlideSwitch::edgePansReported_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("fromLastPage");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("left");
    // A finger moving right on the first page, or any drag with a single page, reports the left
    // edge; moving left on the last page reports the right edge.
    QTest::newRow("right drag on first page") << 3 << false << 150 << true;
    QTest::newRow("left drag on last page") << 3 << true << -150 << false;
    QTest::newRow("single page: left edge only") << 1 << false << -150 << true;
}

void TestSlideSwitch::edgePansReported()
{
    QFETCH(int, pages);
    QFETCH(bool, fromLastPage);
    QFETCH(int, dx);
    QFETCH(bool, left);

    Fixture f(pages);
    QVERIFY(f.settle());
    if (fromLastPage) {
        // Moves to the last page before the drag.
        f.view.setSelectedIndex(pages - 1, false, true);
        QTRY_COMPARE(f.root()->contentOffset().x(), (pages - 1) * f.W());
        QTRY_VERIFY(f.view.shouldObserving());
    }
    const qreal resting = f.root()->contentOffset().x();
    viewtest::Finger finger(&f.view);
    finger.press(QPoint(160, 200));
    for (int i = 1; i <= 5; ++i) {
        // Five moves of dx / 5, 30 points each.
        finger.move(QPoint(160 + dx * i / 5, 200));
        QCOMPARE(f.root()->contentOffset().x(), resting); // no bounce past the end
    }
    finger.release(QPoint(160 + dx, 200));
    // At least one call per move on the expected side and none on the other.
    QVERIFY((left ? f.owner.leftEdge : f.owner.rightEdge) >= 5);
    QCOMPARE(left ? f.owner.rightEdge : f.owner.leftEdge, 0);
}

// Type -1 is the owner not answering; each kind has its own class and height, and type 3 creates
// no indicator.
void TestSlideSwitch::indicatorKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<qreal>("height");
    QTest::newRow("not answered") << -1 << "JRNormalIndicatorView" << 3.0;
    QTest::newRow("0 bar") << 0 << "JRNormalIndicatorView" << 3.0;
    QTest::newRow("1 notch") << 1 << "JRUpTriangleIndicatorView" << 20.0;
    QTest::newRow("2 thin line") << 2 << "JRSmallLineIndicatorView" << 1.0;
    QTest::newRow("3 none") << 3 << QString() << 0.0;
}

void TestSlideSwitch::indicatorKinds()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    QFETCH(qreal, height);

    Fixture f(3, type);
    QVERIFY(f.settle());
    JRIndicatorView *indicator = f.view.scrollMenu()->indicatorView();
    if (className.isEmpty()) {
        QVERIFY(!indicator);
        return;
    }
    QVERIFY(indicator);
    QCOMPARE(QString::fromLatin1(indicator->metaObject()->className()), className);
    QCOMPARE(indicator->frame().height(), height);
    // QRectF::bottom is y plus height, so every indicator rests on the row's bottom at 46.
    QCOMPARE(indicator->frame().bottom(), 46.0);
    QVERIFY(indicator->isVisible());
}

void TestSlideSwitch::triangleNarrowsToTitle()
{
    JRMenuButton button;
    button.resize(100, 46);
    button.setText(QStringLiteral("标题"));
    const qreal t = QFontMetricsF(button.font()).horizontalAdvance(button.text());
    JRUpTriangleIndicatorView triangle;
    triangle.setButton(&button);
    triangle.setFrame(QRectF(200, 26, 100, 20));
    // The triangle is inset by a quarter of the space the title leaves. For a title 28 wide, d =
    // 18, so x is 218 and the width is 64; the tolerances allow for rounding.
    const qreal d = (100 - t) / 4;
    QVERIFY(qAbs(triangle.frame().x() - (200 + d)) < 1.0);
    QVERIFY(qAbs(triangle.frame().width() - (100 - 2 * d)) < 2.0);
}

JR_TEST_GUI_MAIN(TestSlideSwitch)
#include "tst_slideswitch.moc"
