// Scrolling and painting a 10,000-row refreshable list, one viewport image per step.
#include "bench/GuiBenchmarkMain.h"
#include "platform/widgets/RefreshableListView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

struct ListRig {
    jr::RefreshableListView view;
    QImage frame;

    ListRig()
    {
        QStringList rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows << QStringLiteral("第 %1 条 · 证券从业资格考试练习题").arg(i);
        view.setModel(new QStringListModel(rows, &view));
        view.addPullToRefreshWithActionHandler([] {});
        view.addInfiniteScrollingWithActionHandler([] {});
        view.resize(375, 667);
        view.show();
        QCoreApplication::processEvents();
        frame = QImage(view.viewport()->size() * view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(view.devicePixelRatio());
    }
    void paint()
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
};

// Steady scrolling, about a third of a row per step, wrapping at the end.
void BM_ScrollAndPaint(benchmark::State &state)
{
    ListRig rig;
    QScrollBar *bar = rig.view.verticalScrollBar();
    const int step = int(state.range(0));
    int value = 0;
    for (auto _ : state) {
        value += step;
        if (value >= bar->maximum())
            value = 0;
        bar->setValue(value);
        rig.paint();
        rig.view.stopAnimating(); // the footer may have started at the bottom
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollAndPaint)->Arg(6)->Arg(240)->Unit(benchmark::kMicrosecond);

// Jumps across the whole list, as a dragged scroll bar does.
void BM_JumpAndPaint(benchmark::State &state)
{
    ListRig rig;
    QScrollBar *bar = rig.view.verticalScrollBar();
    quint32 seed = 12345;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        bar->setValue(int(seed % quint32(bar->maximum())));
        rig.paint();
        rig.view.stopAnimating();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
}
BENCHMARK(BM_JumpAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
