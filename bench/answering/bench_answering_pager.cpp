// Run with QT_QPA_PLATFORM=offscreen. Goal: a page change and a painted frame under 16 ms.
#include "bench/GuiBenchmarkMain.h"
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/MainTopicView.h"
#include "tests/answering/PaperBuilder.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {
constexpr int kQuestions = 500;

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

struct Paper {
    QWidget host;
    MainTopicView *pager = nullptr;
    Paper()
    {
        jr::test::PaperMix mix;
        mix.single = kQuestions / 2;
        mix.multi = kQuestions / 2;
        host.resize(375, 667);
        pager = new MainTopicView(&host);
        pager->setGeometry(0, 0, 375, 667);
        pager->setAllTopics(jr::answering::layOutPaperTopics(jr::answering::paperFromJson(jr::test::paper(mix))));
        host.show();
        QApplication::processEvents();
    }
};
} // namespace

static void BM_PageChange(benchmark::State &state)
{
    Paper paper;
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % kQuestions;
        paper.pager->setCurrentShowTopic(page);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PageChange)->Unit(benchmark::kMillisecond);

static void BM_PaintFrame(benchmark::State &state)
{
    Paper paper;
    int page = 0;
    QPixmap frame(paper.pager->size());
    for (auto _ : state) {
        // A frame in the middle of a drag: two pages share the view.
        paper.pager->setContentOffsetX((page % (kQuestions - 1)) * 375 + 187, false);
        paper.pager->render(&frame);
        ++page;
    }
}
BENCHMARK(BM_PaintFrame)->Unit(benchmark::kMillisecond);

static void BM_MemoryAfterPaging(benchmark::State &state)
{
    for (auto _ : state) {
        Paper paper;
        const long opened = residentKb();
        for (int i = 1; i < kQuestions; ++i) {
            paper.pager->setCurrentShowTopic(i);
            QApplication::processEvents();
        }
        const long paged = residentKb();
        state.counters["opened_kB"] = double(opened);
        state.counters["paged_kB"] = double(paged);
        state.counters["growth_kB"] = double(paged - opened);
        state.counters["pooled_pages"] = double(paper.pager->topicViewsCache().size());
    }
}
BENCHMARK(BM_MemoryAfterPaging)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
