// Scrolling and painting a 10,000-row refreshable list, one viewport image per
// step, against a plain QListView of the same rows doing the same in the same loop.
#include "bench/GuiBenchmarkMain.h"
#include "platform/widgets/RefreshableListView.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 10000;

QStringList rowTexts()
{
    QStringList rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows << QStringLiteral("第 %1 条 · 证券从业资格考试练习题").arg(i);
    return rows;
}

// Ours (a refreshable list) or the anchor (a plain list view).
template<typename View>
struct ListRig {
    View view;
    jrbench::ViewportFrame frame;

    ListRig()
    {
        view.setModel(new QStringListModel(rowTexts(), &view));
        if constexpr (std::is_same_v<View, jr::RefreshableListView>) {
            view.addPullToRefreshWithActionHandler([] {});
            view.addInfiniteScrollingWithActionHandler([] {});
        } else {
            view.setUniformItemSizes(true);
            view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        }
        view.resize(375, 667);
        view.show();
        QCoreApplication::processEvents();
    }
    void paint() { frame.paint(&view); }
    void showAt(int value)
    {
        view.verticalScrollBar()->setValue(value);
        paint();
        if constexpr (std::is_same_v<View, jr::RefreshableListView>)
            view.stopAnimating(); // the footer may have started at the bottom
        benchmark::DoNotOptimize(frame.constBits());
    }
};

// Steady scrolling, about a third of a row per step, wrapping at the end.
void BM_ScrollAndPaint(benchmark::State &state)
{
    ListRig<jr::RefreshableListView> ours;
    ListRig<QListView> plain;
    const int step = int(state.range(0));
    const int end = qMin(ours.view.verticalScrollBar()->maximum(), plain.view.verticalScrollBar()->maximum());
    int value = 0;
    jrbench::PairedClock clock;
    for (auto _ : state) {
        value += step;
        if (value >= end)
            value = 0;
        clock.subject([&] { ours.showAt(value); });
        clock.anchor([&] { plain.showAt(value); });
    }
    state.SetItemsProcessed(state.iterations());
    clock.report(state, "qlistview_us", "list_us");
}
BENCHMARK(BM_ScrollAndPaint)->Arg(6)->Arg(240)->Unit(benchmark::kMicrosecond);

// Jumps across the whole list, as a dragged scroll bar does.
void BM_JumpAndPaint(benchmark::State &state)
{
    ListRig<jr::RefreshableListView> ours;
    ListRig<QListView> plain;
    const int end = qMin(ours.view.verticalScrollBar()->maximum(), plain.view.verticalScrollBar()->maximum());
    quint32 seed = 12345;
    jrbench::PairedClock clock;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const int value = int(seed % quint32(end));
        clock.subject([&] { ours.showAt(value); });
        clock.anchor([&] { plain.showAt(value); });
    }
    clock.report(state, "qlistview_us", "list_us");
}
BENCHMARK(BM_JumpAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
