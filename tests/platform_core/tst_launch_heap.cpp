#include "platform/core/IdleMemory.h"
#include "platform/core/LaunchHeap.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace jr;

namespace {

constexpr int kBlocks = 64;
constexpr size_t kBlockBytes = 128 << 10; // 8 MiB in all, each under the heap's mapping threshold

// Counted from the page tables (exact on any kernel), not the process's running
// counters, which lag by a batch per processor.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/smaps_rollup"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Rss:"))
            return line.simplified().split(' ').value(1).toLongLong();
    }
    return -1;
}

// Allocates and writes 8 MiB in blocks, then frees them, the last first (each merges
// with the heap's top); the resident growth at its peak.
qint64 burst()
{
    const qint64 before = residentKiB();
    std::vector<char *> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        auto *b = static_cast<char *>(std::malloc(kBlockBytes));
        if (!b)
            break;
        std::memset(b, i + 1, kBlockBytes);
        blocks.push_back(b);
    }
    const qint64 peak = residentKiB();
    while (!blocks.empty()) {
        std::free(blocks.back());
        blocks.pop_back();
    }
    return peak - before;
}

} // namespace

class TestLaunchHeap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launchMemoryGoesBack();
};

// The launch's heap grows in huge pages and is padded; what it held goes back to the
// system when the app is idle, and after the launch a burst freed goes back by itself.
void TestLaunchHeap::launchMemoryGoesBack()
{
    if (residentKiB() < 0)
        QSKIP("no /proc/self/smaps_rollup");
    startLaunchHeap();
    std::thread worker([] {
        launchHeapForThisThread();
        std::free(std::malloc(1 << 20));
    });
    worker.join();

    const qint64 start = residentKiB();
    QVERIFY2(burst() >= 6 * 1024, "the blocks were not written where the resident size counts them");
    endLaunchHeap();
    releaseIdleMemory();
    QVERIFY2(residentKiB() - start < 1024, qPrintable(QString::number(residentKiB() - start)));

    const qint64 after = residentKiB();
    QVERIFY(burst() >= 6 * 1024);
    // No trim asked for: the allocator's own, with its padding back to its default.
    QVERIFY2(residentKiB() - after < 1024, qPrintable(QString::number(residentKiB() - after)));
}

QTEST_GUILESS_MAIN(TestLaunchHeap)
#include "tst_launch_heap.moc"
