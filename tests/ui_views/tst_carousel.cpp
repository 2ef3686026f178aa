/*
 * These tests check a carousel that shows pages from a data source. It keeps three slots around
 * the active index (previous, current, next), wraps at both ends, and advances on a timer that
 * runs only while there are pages and the carousel can be seen. It reports scrolls and taps to a
 * delegate, and it puts an elided caption beside the page dots. Pages is both source and delegate:
 * it records every index asked of it and every report, so each test can compare the lists
 * afterwards. The tests drive the carousel by direct offset and index calls or by real mouse
 * events through viewtest::Finger. Where geometry matters, they wait for any animation to end
 * before checking it.
 */
#include "tests/support/FocusWalk.h"
#include "tests/support/TestIsolation.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRElidedLabel.h"
#include "ui/views/JRTopScrollView.h"
#include "tests/ui_views/ViewTestInput.h"

#include "platform/widgets/PageControl.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>

namespace {

// Pages are labels named after their index, so a slot shows which page it holds.
class Pages : public JRTopScrollViewDataSource, public JRTopScrollViewDelegate {
public:
    // Number of pages the source answers with; tests change it and then call reloadData so the
    // carousel asks again.
    int count = 0;
    // Every index asked for, in order, so tests can prove that no index outside 0..count-1 was
    // ever requested.
    QList<int> requested;
    QList<int> scrolledTo;
    QList<int> selected;

    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *) override { return count; }
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *, int index) override
    {
        requested.append(index);
        // qFatal aborts the whole run, so a wrapping error shows as a crash naming the bad index
        // rather than as a wrong label later.
        if (index < 0 || index >= count)
            qFatal("page %d asked of %d pages", index, count);
        auto *label = new QLabel(QString::number(index));
        // The object name carries the index, so slotsOf and the visibility checks can read which
        // page a slot holds.
        label->setObjectName(QString::number(index));
        return label;
    }
    QString topScrollViewDescriptionForIndex(JRTopScrollView *, int index) override
    {
        // Captions carry the index too, letting tests check that the caption follows the active
        // page.
        return QStringLiteral("caption %1").arg(index);
    }
    void topScrollViewDidScrollToPage(JRTopScrollView *, int page) override { scrolledTo.append(page); }
    void topScrollViewDidSelectAtIndex(JRTopScrollView *, int index) override { selected.append(index); }
};

// Every running clock below the carousel: each one wakes the process.
int activeTimers(QObject *root)
{
    // Counts only active QTimer objects found as children of root; a timer parented elsewhere is
    // not seen.
    int n = 0;
    for (QTimer *t : root->findChildren<QTimer *>())
        n += t->isActive() ? 1 : 0;
    return n;
}

// Reads the slots left to right as page indexes; a null slot reads as -1. With 3 pages on index 0
// this gives {2, 0, 1}.
QList<int> slotsOf(JRTopScrollView &carousel)
{
    QList<int> out;
    for (QWidget *w : carousel.scrollView()->contents())
        out.append(w ? w->objectName().toInt() : -1);
    return out;
}

} // namespace

// Answers the same long caption for every index, wider than a 320-point strip leaves room for, so
// elision must happen.
class LongCaptions : public Pages {
public:
    QString topScrollViewDescriptionForIndex(JRTopScrollView *, int) override
    {
        return QStringLiteral("央行下调存款准备金率0.5个百分点，释放长期资金约1万亿元，支持实体经济发展");
    }
};

// Pages a keyboard reaches: a button each, named as the page.
class ButtonPages : public Pages {
public:
    // Unlike Pages, this override does no range check and builds focusable buttons whose
    // accessible name equals their text, so Tab walks and assistive state can be checked.
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *view, int index) override
    {
        requested.append(index);
        auto *button = new QPushButton(QString::fromUtf8("第%1条").arg(index));
        button->setObjectName(QString::number(index));
        button->setAccessibleName(button->text());
        Q_UNUSED(view);
        return button;
    }
};

class TestCarousel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slotOrder_data();
    void slotOrder();
    void wrapsBothDirections_data();
    void wrapsBothDirections();
    void emptyCarouselHasNoTimerAndAsksNothing();
    void timerStartsWhenPagesArrive();
    void addTimerTwiceRemoveOnce();
    void indexStaysInRangeWhenPagesShrink();
    void tapReportsCurrentPage();
    void shortDragSpringsBack();
    void longDragAdvancesAndRestartsTimer();
    void longCaptionEndsInEllipsis();
    void onlyTheShownPageIsReached_data();
    void onlyTheShownPageIsReached();
    void dotsAreSpacedFiveInFiftyPoints_data();
    void dotsAreSpacedFiveInFiftyPoints();
    void timerTicksOnlyWhileSeen_data();
    void timerTicksOnlyWhileSeen();
    void captionFollowsTextWidthAndFont();
};

// With n pages on index a, the slots are {(a+n-1)%n, a, (a+1)%n}. For 3 pages on 0 that is {2, 0,
// 1}, and after one advance to 1 it is {0, 1, 2}. Two pages give {1, 0, 1}, a single page repeats
// 0 in all three slots, and no pages leave no slots.
void TestCarousel::slotOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("slots");
    QTest::addColumn<QList<int>>("slotsAfterAdvance");
    QTest::addColumn<int>("pageAfterAdvance");
    QTest::newRow("0 pages") << 0 << QList<int>{} << QList<int>{} << 0;
    QTest::newRow("1 page") << 1 << QList<int>{0, 0, 0} << QList<int>{0, 0, 0} << 0;
    QTest::newRow("2 pages") << 2 << QList<int>{1, 0, 1} << QList<int>{0, 1, 0} << 1;
    QTest::newRow("3 pages") << 3 << QList<int>{2, 0, 1} << QList<int>{0, 1, 2} << 1;
}

void TestCarousel::slotOrder()
{
    QFETCH(int, count);
    QFETCH(QList<int>, slots);
    QFETCH(QList<int>, slotsAfterAdvance);
    QFETCH(int, pageAfterAdvance);

    Pages pages;
    pages.count = count;
    // One object serves as both data source and delegate, so its lists show everything the
    // carousel asked and reported.
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    // Creation fills the slots around page 0 and starts the first advance at once.
    QCOMPARE(slotsOf(carousel), slots);
    // The carousel's own slot bookkeeping must agree with the widgets actually placed.
    QCOMPARE(carousel.scrollView()->slotPageIndexes(), slots);
    QCOMPARE(carousel.isTimerRunning(), count > 0);
    if (count == 0) {
        QVERIFY(pages.requested.isEmpty());
        QVERIFY(pages.scrolledTo.isEmpty());
        return;
    }
    // Creation itself reports page 0 as scrolled to.
    QCOMPARE(pages.scrolledTo.last(), 0);
    QCOMPARE(carousel.desLabel()->text(), QStringLiteral("caption 0"));

    // No autoScroll call here: the advance begun at creation must finish on its own.
    QTRY_COMPARE(carousel.scrollView()->activeIndex(), pageAfterAdvance);
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    QCOMPARE(slotsOf(carousel), slotsAfterAdvance);
    QCOMPARE(carousel.desLabel()->text(), QStringLiteral("caption %1").arg(pageAfterAdvance));
    QCOMPARE(carousel.pageControl()->currentPage(), pageAfterAdvance);
    QCOMPARE(carousel.pageControl()->numberOfPages(), count);
    // The pager rests on its middle slot.
    QCOMPARE(carousel.scrollView()->scrollView()->contentOffset().x(), 320.0);
}

// The expected page is steps taken modulo count, brought into 0..count-1. Three pages: -1 gives 2,
// -2 gives 1, and 4 gives 1. Four pages and 4 steps come back to 0.
void TestCarousel::wrapsBothDirections_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("3 pages, back from 0") << 3 << -1 << 2;
    QTest::newRow("3 pages, two back") << 3 << -2 << 1;
    QTest::newRow("3 pages, forward past the end") << 3 << 4 << 1;
    QTest::newRow("2 pages, back from 0") << 2 << -1 << 1;
    QTest::newRow("1 page, back") << 1 << -3 << 0;
    QTest::newRow("4 pages, full turn") << 4 << 4 << 0;
}

void TestCarousel::wrapsBothDirections()
{
    QFETCH(int, count);
    QFETCH(int, steps);
    QFETCH(int, expected);

    Pages pages;
    pages.count = count;
    // A bare pager without the carousel's timer, so only the offset changes below move it.
    JRScrollView pager;
    pager.resize(300, 100);
    // Adapts Pages to the pager's source interface; nullptr is passed as the view since Pages
    // ignores that argument.
    struct Src : JRScrollViewDataSource {
        Pages *p;
        int numberOfViewControllerInJRScrollView(JRScrollView *) override { return p->count; }
        QWidget *scrollViewContentViewAtIndex(JRScrollView *, int i) override
        {
            return p->topScrollViewContentViewAtIndex(nullptr, i);
        }
    } src;
    src.p = &pages;
    pager.setDataSource(&src);
    QCOMPARE(pager.activeIndex(), 0);

    // Paging by hand: move the row a page at a time as a finger would.
    JRScrollPane *row = pager.scrollView();
    // Ten moves of 30 make one 300-point page per step, and the sign sets the direction. After
    // each full page the pager re-centres, which is why the offset is back at 300 afterwards.
    const qreal step = steps > 0 ? 30.0 : -30.0;
    for (int i = 0; i < qAbs(steps) * 10; ++i)
        row->rebaseContentOffset(row->contentOffset() + QPointF(step, 0));
    QCOMPARE(row->contentOffset().x(), 300.0);
    QCOMPARE(pager.activeIndex(), expected);
    QVERIFY(pager.activeIndex() >= 0 && pager.activeIndex() < count);
    const int n = count;
    // For example, n = 3 and expected = 2 gives {1, 2, 0}, and n = 1 gives {0, 0, 0}.
    QCOMPARE(pager.slotPageIndexes(), (QList<int>{(expected + n - 1) % n, expected, (expected + 1) % n}));
    for (int asked : std::as_const(pages.requested))
        QVERIFY2(asked >= 0 && asked < count, qPrintable(QString::number(asked)));
}

// With no pages, starting the timer, advancing and tapping must neither ask the source for a page
// nor report a selection.
void TestCarousel::emptyCarouselHasNoTimerAndAsksNothing()
{
    Pages pages;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    carousel.addTimer();
    QVERIFY(!carousel.isTimerRunning());
    carousel.autoScroll(); // nothing to advance to
    carousel.scrollView()->tapSelf();
    // Gives any deferred advance or tap handling time to run before checking that nothing
    // happened.
    QTest::qWait(400);
    QVERIFY(pages.requested.isEmpty());
    QVERIFY(pages.selected.isEmpty());
    QCOMPARE(carousel.scrollView()->activeIndex(), 0);
    QCOMPARE(carousel.desLabel()->text(), QString());
}

// The timer follows the page count across reloadData, in both directions.
void TestCarousel::timerStartsWhenPagesArrive()
{
    Pages pages;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    QVERIFY(!carousel.isTimerRunning());
    pages.count = 2;
    carousel.reloadData();
    QVERIFY(carousel.isTimerRunning());
    QCOMPARE(slotsOf(carousel), (QList<int>{1, 0, 1}));
    // And pages going away stop it again.
    pages.count = 0;
    carousel.reloadData();
    QVERIFY(!carousel.isTimerRunning());
    QVERIFY(carousel.scrollView()->contents().isEmpty());
}

// addTimer is not counted: one removeTimer stops it however many times it was added.
void TestCarousel::addTimerTwiceRemoveOnce()
{
    Pages pages;
    pages.count = 3;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    carousel.addTimer();
    carousel.addTimer();
    QVERIFY(carousel.isTimerRunning());
    carousel.removeTimer();
    QVERIFY(!carousel.isTimerRunning());
}

void TestCarousel::indexStaysInRangeWhenPagesShrink()
{
    Pages pages;
    pages.count = 5;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    // Stops automatic advances so the index set below stays put while the page count changes.
    carousel.removeTimer();
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    carousel.scrollView()->setActiveIndex(4);
    // Slots around index 4 of 5 wrap the next slot to 0.
    QCOMPARE(slotsOf(carousel), (QList<int>{3, 4, 0}));
    pages.count = 3;
    pages.requested.clear();
    carousel.reloadData();
    QCOMPARE(carousel.scrollView()->activeIndex(), 1); // 4 mod 3
    QCOMPARE(slotsOf(carousel), (QList<int>{0, 1, 2}));
    QCOMPARE(carousel.pageControl()->currentPage(), 1);
}

// The timer is removed after creation, but the advance already begun still lands on index 1 before
// the taps.
void TestCarousel::tapReportsCurrentPage()
{
    Pages pages;
    pages.count = 3;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    carousel.removeTimer();
    carousel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&carousel));
    QTRY_COMPARE(carousel.scrollView()->activeIndex(), 1);
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    viewtest::Finger finger(&carousel);
    finger.click(QPoint(20, 40));
    finger.click(QPoint(300, 145)); // over the caption strip too
    // Both taps report the current page, including the one near the bottom edge.
    QCOMPARE(pages.selected, (QList<int>{1, 1}));
}

void TestCarousel::shortDragSpringsBack()
{
    Pages pages;
    pages.count = 3;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    carousel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&carousel));
    QTRY_COMPARE(carousel.scrollView()->activeIndex(), 1);
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    carousel.removeTimer(); // no advance of its own in the middle of the gesture
    // Baseline of scroll reports, so the spring-back can be shown to add none.
    const int reports = int(pages.scrolledTo.size());

    JRScrollPane *row = carousel.scrollView()->scrollView();
    const QPointF start = row->mapToGlobal(QPointF(200, 80));
    // The drag is driven on the row directly, with global coordinates, to control the timing
    // between steps.
    row->beginDrag(start, Qt::Horizontal);
    QTest::qWait(100);
    row->dragTo(start - QPointF(60, 0));
    QTest::qWait(250); // the finger rests before lifting: no flick
    row->endDrag(start - QPointF(60, 0));
    QTRY_VERIFY(!row->isAnimating());
    QCOMPARE(carousel.scrollView()->activeIndex(), 1);
    // 320 is one page width: the row is back on its middle slot.
    QCOMPARE(row->contentOffset().x(), 320.0);
    QCOMPARE(pages.scrolledTo.size(), reports);
}

// The press leaves the timer running; the moves stop it; the release starts it again. The
// 220-point drag is over two thirds of a 320 page and lands on the next page.
void TestCarousel::longDragAdvancesAndRestartsTimer()
{
    Pages pages;
    pages.count = 3;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    carousel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&carousel));
    QTRY_COMPARE(carousel.scrollView()->activeIndex(), 1);
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());

    // A real mouse drag, right to left over two thirds of the page.
    carousel.removeTimer();
    carousel.addTimer(); // a fresh 3 s before the next advance
    viewtest::Finger finger(&carousel);
    finger.press(QPoint(300, 80));
    QVERIFY(carousel.isTimerRunning());
    for (int x = 290; x >= 80; x -= 30)
        finger.move(QPoint(x, 80));
    QVERIFY(!carousel.isTimerRunning()); // stopped while the finger is down
    finger.release(QPoint(80, 80));
    QVERIFY(carousel.isTimerRunning());
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    QCOMPARE(carousel.scrollView()->activeIndex(), 2);
    // Slots around index 2 of 3 wrap the next one to 0.
    QCOMPARE(slotsOf(carousel), (QList<int>{1, 2, 0}));
    QVERIFY(pages.selected.isEmpty()); // a drag is not a tap
}

// Widths from narrow to wide, so the result does not depend on the page size.
void TestCarousel::onlyTheShownPageIsReached_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("320") << 320;
    QTest::newRow("375") << 375;
    QTest::newRow("1280") << 1280;
}

// The slots beside the shown page are out of the Tab walk and hidden from assistive
// tools; the one sliding in shows while it moves, and after a page on only it does.
void TestCarousel::onlyTheShownPageIsReached()
{
    QFETCH(int, width);
    ButtonPages pages;
    pages.count = 4;
    QWidget top;
    top.resize(width, 240);
    // A button ahead of the carousel gives the Tab walk a start outside it.
    auto *before = new QPushButton(QString::fromUtf8("前面"), &top);
    before->setGeometry(0, 200, 80, 30);
    JRTopScrollView carousel(QRect(0, 0, width, 160), &pages, &pages, &top);
    carousel.removeTimer();
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    // Object names of the slots that are currently visible.
    auto shown = [&] {
        QStringList names;
        for (QWidget *slot : carousel.scrollView()->contents()) {
            if (slot && slot->isVisible())
                names << slot->objectName();
        }
        return names;
    };
    // True only when an accessible interface exists and reports its invisible state.
    auto invisibleToTools = [](QWidget *w) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        return iface && iface->state().invisible;
    };
    const int current = carousel.scrollView()->activeIndex();
    QTRY_COMPARE(shown(), QStringList{QString::number(current)});
    for (QWidget *slot : carousel.scrollView()->contents()) {
        if (slot->objectName() != QString::number(current))
            QVERIFY(invisibleToTools(slot));
    }
    QList<QWidget *> stops = jr::test::tabWalk(before, 10);
    QCOMPARE(jr::test::unseenStops(stops), QStringList());
    // Exactly two stops: the leading button and the shown page's button.
    QCOMPARE(stops.size(), 2);

    carousel.autoScroll();
    // Waits for the slide to begin before expecting both pages to be on screen.
    QTRY_VERIFY(carousel.scrollView()->scrollView()->isAnimating());
    QTRY_COMPARE(shown().size(), 2); // the page leaving and the page coming in
    QTRY_VERIFY(!carousel.scrollView()->scrollView()->isAnimating());
    const int next = carousel.scrollView()->activeIndex();
    QCOMPARE(next, (current + 1) % 4);
    QTRY_COMPARE(shown(), QStringList{QString::number(next)});
    stops = jr::test::tabWalk(before, 10);
    QCOMPARE(jr::test::unseenStops(stops), QStringList());
    QCOMPARE(stops.size(), 2);
    // After the slide, the Tab walk reaches the new page's button and not the old one.
    QCOMPARE(stops.last()->objectName(), QString::number(next));
}

// A caption longer than the room beside the dots ends in "…", never in half a glyph.
void TestCarousel::longCaptionEndsInEllipsis()
{
    LongCaptions pages;
    pages.count = 3;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    carousel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&carousel));
    // qobject_cast returns null if the caption is not a JRElidedLabel, which the QVERIFY below
    // catches.
    auto *caption = qobject_cast<JRElidedLabel *>(carousel.desLabel());
    QVERIFY(caption);
    QCOMPARE(caption->text(), pages.topScrollViewDescriptionForIndex(&carousel, 0));
    QVERIFY(caption->isElided());
    QVERIFY(caption->shownText().endsWith(QStringLiteral("…")));
    // The shortened text must fit the label's content width.
    QVERIFY(caption->fontMetrics().horizontalAdvance(caption->shownText()) <= caption->contentsRect().width());
    // While elided, the tooltip carries the full caption.
    QCOMPARE(caption->toolTip(), caption->text());
    // Wide enough, the whole caption shows.
    carousel.resize(1200, 160);
    QTRY_VERIFY(!caption->isElided());
}

// The dot strip is at least 50 wide, so both 1 page and 4 pages keep 50.
void TestCarousel::dotsAreSpacedFiveInFiftyPoints_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("dotsWidth");
    QTest::newRow("four featured articles") << 4 << 50;
    QTest::newRow("one page") << 1 << 50;
    // Eight dots of 7 with gaps of 5 need 91: the dots grow, the caption gives way.
    QTest::newRow("eight pages") << 8 << 95;
}

void TestCarousel::dotsAreSpacedFiveInFiftyPoints()
{
    QFETCH(int, count);
    QFETCH(int, dotsWidth);
    Pages pages;
    pages.count = count;
    JRTopScrollView carousel(QRect(0, 0, 320, 160), &pages, &pages);
    QCOMPARE(carousel.pageControl()->dotSpacing(), 5.0);
    const QRect dots = carousel.pageControl()->geometry();
    // The dots sit at the right edge, in a strip 30 high.
    QCOMPARE(dots, QRect(320 - dotsWidth, 0, dotsWidth, 30));
    // The caption starts at 10 and stops 10 short of the dots. With 4 pages it is 320 - 20 - 50 =
    // 250 wide, and with 8 pages 205.
    QCOMPARE(carousel.desLabel()->geometry(), QRect(10, 0, 320 - 20 - dotsWidth, 30));
}

// Ways the carousel can be taken out of sight, each undone below.
enum class Away { Hidden, PageHidden, ScrolledAbove, ScrolledBelow, HalfScrolled, Minimised };

void TestCarousel::timerTicksOnlyWhileSeen_data()
{
    QTest::addColumn<Away>("away");
    QTest::addColumn<bool>("ticks");
    QTest::newRow("carousel hidden") << Away::Hidden << false;
    QTest::newRow("its page hidden (another tab)") << Away::PageHidden << false;
    QTest::newRow("list scrolled past it") << Away::ScrolledAbove << false;
    QTest::newRow("below the visible part") << Away::ScrolledBelow << false;
    // Only the half-scrolled case keeps ticking, since half of the carousel is still on screen.
    QTest::newRow("half scrolled away") << Away::HalfScrolled << true;
    QTest::newRow("window minimised") << Away::Minimised << false;
}

// An advance nobody can see must not wake the process every 3 s; back in
// sight the carousel advances again.
void TestCarousel::timerTicksOnlyWhileSeen()
{
    QFETCH(Away, away);
    QFETCH(bool, ticks);
    Pages pages;
    pages.count = 3;
    QWidget window;
    window.resize(320, 480);
    auto *page = new QWidget(&window); // a tab's screen, as the list holding the carousel
    page->setGeometry(window.rect());
    auto *carousel = new JRTopScrollView(QRect(0, 0, 320, 160), &pages, &pages, page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!carousel->scrollView()->scrollView()->isAnimating());
    // Ticking is the carousel's clock actually running; isTimerRunning is whether the owner asked
    // for the timer.
    QVERIFY(carousel->isTimerTicking());
    // Exactly one active QTimer anywhere under the window.
    QCOMPARE(activeTimers(&window), 1);

    switch (away) {
    case Away::Hidden: carousel->hide(); break;
    case Away::PageHidden: page->hide(); break;
    // At -160 the whole 160-high carousel is above the page; at 480 it is below a 480-high window;
    // at -80 half of it stays in view.
    case Away::ScrolledAbove: carousel->move(0, -160); break;
    case Away::ScrolledBelow: carousel->move(0, 480); break;
    case Away::HalfScrolled: carousel->move(0, -80); break;
    case Away::Minimised: window.showMinimized(); break;
    }
    QTRY_COMPARE(activeTimers(&window), ticks ? 1 : 0);
    QCOMPARE(carousel->isTimerTicking(), ticks);
    // The owner's timer stays on; only its clock rests.
    QVERIFY(carousel->isTimerRunning());

    switch (away) {
    case Away::Hidden: carousel->show(); break;
    case Away::PageHidden: page->show(); break;
    case Away::ScrolledAbove:
    case Away::ScrolledBelow:
    // For all three scroll cases, -20 brings most of the carousel back into view.
    case Away::HalfScrolled: carousel->move(0, -20); break;
    case Away::Minimised: window.showNormal(); break;
    }
    QTRY_VERIFY(carousel->isTimerTicking());
    QCOMPARE(activeTimers(&window), 1);

    // Removed while unseen, it does not come back by being seen.
    carousel->hide();
    carousel->removeTimer();
    carousel->show();
    // Checked at once, not retried: showing again must not restart a removed timer.
    QCOMPARE(activeTimers(&window), 0);
}

// The shortened caption is kept between paints, so it must follow every change.
void TestCarousel::captionFollowsTextWidthAndFont()
{
    const QString longCaption = QStringLiteral("央行下调存款准备金率0.5个百分点，释放长期资金约1万亿元，支持实体经济发展");
    JRElidedLabel label;
    label.resize(260, 30);
    // A short title fits, so it shows whole with no tooltip.
    label.setText(QStringLiteral("短标题"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.shownText(), QStringLiteral("短标题"));
    QCOMPARE(label.toolTip(), QString());

    label.setText(longCaption);
    // repaint forces the shortened text to be worked out now, before it is read.
    label.repaint();
    QVERIFY(label.shownText().endsWith(QStringLiteral("…")));
    QCOMPARE(label.toolTip(), longCaption);

    label.resize(1400, 30);
    // Retried because the resize may reach the label only later.
    QTRY_COMPARE(label.shownText(), longCaption);
    QCOMPARE(label.toolTip(), QString());

    QFont big = label.font();
    // A larger pixel size changes the text's width with no text or size change, so the shortened
    // text must be redone on a font change as well.
    big.setPixelSize(40);
    label.setFont(big);
    label.repaint();
    QVERIFY(label.isElided());
    QVERIFY(label.fontMetrics().horizontalAdvance(label.shownText()) <= label.contentsRect().width());
    QCOMPARE(label.toolTip(), longCaption);
}

JR_TEST_GUI_MAIN(TestCarousel)
#include "tst_carousel.moc"
