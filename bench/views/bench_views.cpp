// Painting and paging costs of the reusable views, each beside the plain Qt
// widgets that do the same job timed in the same loop.
#include "bench/GuiBenchmarkMain.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRSlideSwitchView.h"
#include "ui/views/JRTopScrollView.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

// Serves four pages. Each call for a page builds a new centered label, and each page and caption
// carries its index.
struct Banner : JRTopScrollViewDataSource {
    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *) override { return 4; }
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *, int i) override
    {
        auto *page = new QLabel(QStringLiteral("焦点 %1").arg(i));
        page->setAlignment(Qt::AlignCenter);
        return page;
    }
    QString topScrollViewDescriptionForIndex(JRTopScrollView *, int i) override
    {
        return QStringLiteral("金融从业资格考试报名须知 %1").arg(i);
    }
};

// Five menus and five pages for the slide switch. The pages are built on the first request and
// kept in pages, so later requests get the same widgets back.
struct Tabs : JRSlideSwitchViewDataSource, JRSlideSwitchViewDelegate {
    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *) override
    {
        JRMenuList menus;
        for (int i = 0; i < 5; ++i)
            menus.append(JRMenu::create(QStringLiteral("标签%1").arg(i)));
        return menus;
    }
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *) override
    {
        if (pages.isEmpty())
            for (int i = 0; i < 5; ++i)
                pages.append(new QLabel(QStringLiteral("page %1").arg(i)));
        return pages;
    }
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *, int) override {}
    QList<QWidget *> pages;
};

// A centered label like the ones Banner makes, so the plain anchors paint the same text layout.
QLabel *plainPage(const QString &text)
{
    auto *page = new QLabel(text);
    page->setAlignment(Qt::AlignCenter);
    return page;
}

// The anchor of the carousel: a page with a caption strip over it, plain widgets.
struct PlainBanner : QWidget {
    // Both labels are built without a parent here and adopted by the constructor.
    QLabel *page = plainPage(QStringLiteral("焦点 0"));
    QLabel *caption = new QLabel(QStringLiteral("金融从业资格考试报名须知 0"));
    PlainBanner()
    {
        // The page fills the whole 375x180 widget. Over it, a 30-high strip at y=150 is filled
        // with black at alpha 128, and the caption sits inside it, 10 points from the left and 305
        // wide.
        resize(375, 180);
        page->setParent(this);
        page->setGeometry(rect());
        auto *strip = new QWidget(this);
        strip->setGeometry(0, 150, 375, 30);
        strip->setAutoFillBackground(true);
        QPalette pal = strip->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 0, 128));
        strip->setPalette(pal);
        caption->setParent(strip);
        caption->setGeometry(10, 0, 305, 30);
    }
};

void BM_CarouselPaint(benchmark::State &state)
{
    Banner banner;
    // Each iteration renders both views into one 375x180 premultiplied image, subject first and
    // anchor second. DoNotOptimize on its bits keeps the renders from being discarded.
    JRTopScrollView carousel(QRect(0, 0, 375, 180), &banner, nullptr);
    carousel.removeTimer();
    PlainBanner plain;
    QImage target(carousel.size(), QImage::Format_ARGB32_Premultiplied);
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] { carousel.render(&target); });
        clock.anchor([&] { plain.render(&target); });
        benchmark::DoNotOptimize(target.constBits());
    }
    // The labels are given anchor first and subject second, as in every benchmark here.
    clock.report(state, "plain_us", "carousel_us");
}
BENCHMARK(BM_CarouselPaint);

// One page turn: the offset crosses half a page and the three slots are refilled.
// The anchor scrolls a plain scroll area over a row of three pages as far.
void BM_CarouselPageTurn(benchmark::State &state)
{
    Banner banner;
    JRTopScrollView carousel(QRect(0, 0, 375, 180), &banner, nullptr);
    carousel.removeTimer();
    // The row is driven directly by its offset, with no input events.
    JRScrollPane *row = carousel.scrollView()->scrollView();
    QScrollArea area;
    area.resize(375, 180);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget;
    strip->resize(3 * 375, 180);
    for (int i = 0; i < 3; ++i) {
        QLabel *page = plainPage(QStringLiteral("焦点 %1").arg(i));
        page->setParent(strip);
        page->setGeometry(i * 375, 0, 375, 180);
    }
    area.setWidget(strip);
    QScrollBar *bar = area.horizontalScrollBar();
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] {
            // Fifteen 25-point steps make 375, one page width, so each iteration turns one page.
            // The row is never reset, so successive iterations keep turning.
            for (int step = 0; step < 15; ++step)
                row->rebaseContentOffset(row->contentOffset() + QPointF(25, 0));
            // Pending deferred deletions are flushed inside the timed block, so any deleteLater
            // from the turn is paid for here. The anchor flushes too, so both sides carry that
            // call.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        clock.anchor([&] {
            // The bar is reset to 0 first. The strip is three pages wide, so the 375 points of
            // travel stay within the scroll range.
            bar->setValue(0);
            for (int step = 0; step < 15; ++step)
                bar->setValue(bar->value() + 25);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    }
    // One page turn per iteration.
    state.SetItemsProcessed(state.iterations());
    clock.report(state, "scrollarea_us", "carousel_us");
}
BENCHMARK(BM_CarouselPageTurn);

void BM_ScrollMenuPaint(benchmark::State &state)
{
    Tabs tabs;
    JRSlideSwitchView view(QRect(0, 0, 375, 300), nullptr);
    view.setDataSource(&tabs);
    view.setDelegate(&tabs);
    view.reloadData();
    // The menu is laid out before its size is read, so the QTabBar, given the same five labels,
    // and the target image both take the menu's laid-out size.
    view.scrollMenu()->layoutSubviews();
    QTabBar plain;
    for (int i = 0; i < 5; ++i)
        plain.addTab(QStringLiteral("标签%1").arg(i));
    plain.resize(view.scrollMenu()->size());
    QImage target(view.scrollMenu()->size(), QImage::Format_ARGB32_Premultiplied);
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] { view.scrollMenu()->render(&target); });
        clock.anchor([&] { plain.render(&target); });
        benchmark::DoNotOptimize(target.constBits());
    }
    clock.report(state, "qtabbar_us", "menu_us");
}
BENCHMARK(BM_ScrollMenuPaint);

// A swipe across all pages in 5-point steps: the indicator follows every step.
// The anchor scrolls a plain scroll area over the same pages as far.
void BM_SlideSwitchSwipe(benchmark::State &state)
{
    Tabs tabs;
    JRSlideSwitchView view(QRect(0, 0, 375, 300), nullptr);
    view.setDataSource(&tabs);
    view.setDelegate(&tabs);
    view.reloadData();
    view.scrollMenu()->layoutSubviews();
    JRScrollPane *root = view.rootScrollView();
    // The last offset of a swipe is the content width less the view width. With five 375-wide
    // pages this is 1500, and each iteration makes 301 steps from 0.
    const qreal end = root->contentSize().width() - root->width();
    QScrollArea area;
    area.resize(375, 300);
    auto *strip = new QWidget;
    // The plain strip is as wide as the switch's content and holds five 375x300 pages side by
    // side.
    strip->resize(int(root->contentSize().width()), 300);
    for (int i = 0; i < 5; ++i) {
        QLabel *page = plainPage(QStringLiteral("page %1").arg(i));
        page->setParent(strip);
        page->setGeometry(i * 375, 0, 375, 300);
    }
    area.setWidget(strip);
    QScrollBar *bar = area.horizontalScrollBar();
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] {
            // Offsets are absolute, so every iteration restarts the swipe from 0.
            for (qreal x = 0; x <= end; x += 5)
                root->rebaseContentOffset(QPointF(x, 0));
        });
        clock.anchor([&] {
            // Integer steps of 5 up to the same end, so the anchor makes as many steps as the
            // subject.
            for (int x = 0; x <= int(end); x += 5)
                bar->setValue(x);
        });
    }
    clock.report(state, "scrollarea_us", "switch_us");
}
BENCHMARK(BM_SlideSwitchSwipe);

// The anchor fills the same card shape with a plain painter path.
void BM_CellBackgroundPaint(benchmark::State &state)
{
    // state.range(0), from 0 to 2, is passed as the card's second constructor argument, with one
    // run each. The line is turned on at x=20.
    JRTableViewCellBackgroudView card(0, int(state.range(0)), false);
    card.hasLine = true;
    card.lineX = 20;
    card.resize(375, 80);
    QImage target(card.size(), QImage::Format_ARGB32_Premultiplied);
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] {
            // Each side opens a fresh QPainter on the image per iteration, so painter set-up is
            // timed on both.
            QPainter p(&target);
            card.paint(p, card.rect());
        });
        clock.anchor([&] {
            QPainter p(&target);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // A white rounded rect inset 10 and 5 from the 375x80 card with radius 2, then a grey
            // dashed line at y=74 from x=20 (the same as lineX) to x=300.
            path.addRoundedRect(QRectF(10, 5, 355, 70), 2, 2);
            p.fillPath(path, Qt::white);
            p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1, Qt::DashLine));
            p.drawLine(QPointF(20, 74), QPointF(300, 74));
        });
    }
    clock.report(state, "painter_us", "cell_us");
}
BENCHMARK(BM_CellBackgroundPaint)->Arg(0)->Arg(1)->Arg(2);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
