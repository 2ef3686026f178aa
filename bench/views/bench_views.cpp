#include "bench/GuiBenchmarkMain.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRSlideSwitchView.h"
#include "ui/views/JRTopScrollView.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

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

void BM_CarouselPaint(benchmark::State &state)
{
    Banner banner;
    JRTopScrollView carousel(QRect(0, 0, 375, 180), &banner, nullptr);
    carousel.removeTimer();
    QImage target(carousel.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        carousel.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CarouselPaint);

// One page turn: the offset crosses half a page and the three slots are refilled.
void BM_CarouselPageTurn(benchmark::State &state)
{
    Banner banner;
    JRTopScrollView carousel(QRect(0, 0, 375, 180), &banner, nullptr);
    carousel.removeTimer();
    JRScrollPane *row = carousel.scrollView()->scrollView();
    for (auto _ : state) {
        for (int step = 0; step < 15; ++step)
            row->rebaseContentOffset(row->contentOffset() + QPointF(25, 0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarouselPageTurn);

void BM_ScrollMenuPaint(benchmark::State &state)
{
    Tabs tabs;
    JRSlideSwitchView view(QRect(0, 0, 375, 300), nullptr);
    view.setDataSource(&tabs);
    view.setDelegate(&tabs);
    view.reloadData();
    view.scrollMenu()->layoutSubviews();
    QImage target(view.scrollMenu()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.scrollMenu()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ScrollMenuPaint);

// A swipe across all pages in 5-point steps: the indicator follows every step.
void BM_SlideSwitchSwipe(benchmark::State &state)
{
    Tabs tabs;
    JRSlideSwitchView view(QRect(0, 0, 375, 300), nullptr);
    view.setDataSource(&tabs);
    view.setDelegate(&tabs);
    view.reloadData();
    view.scrollMenu()->layoutSubviews();
    JRScrollPane *root = view.rootScrollView();
    const qreal end = root->contentSize().width() - root->width();
    for (auto _ : state) {
        for (qreal x = 0; x <= end; x += 5)
            root->rebaseContentOffset(QPointF(x, 0));
    }
}
BENCHMARK(BM_SlideSwitchSwipe);

void BM_CellBackgroundPaint(benchmark::State &state)
{
    JRTableViewCellBackgroudView card(0, int(state.range(0)), false);
    card.hasLine = true;
    card.lineX = 20;
    card.resize(375, 80);
    QImage target(card.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        card.paint(p, card.rect());
    }
}
BENCHMARK(BM_CellBackgroundPaint)->Arg(0)->Arg(1)->Arg(2);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
