// Throughput of our downloader and of curl on one 200 MB file from the stand-in, in
// the same run; and the frame time of the detail screen while five lessons download.
#include "account/core/JRCenterInfo.h"
#include "bench/BenchmarkMain.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailController.h"
#include "platform/core/NetworkAccess.h"

#include "tests/support/TestServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <cstdio>

#include <time.h>
#include <unistd.h>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
jr::test::TestServer *g_server = nullptr;
// A benchmark that could not run what it measures fails the program.
bool g_failed = false;

void fail(benchmark::State &state, const char *why)
{
    g_failed = true;
    state.SkipWithError(why);
}
QTemporaryDir *g_dir = nullptr;

void setMedia(const QString &video, qint64 size)
{
    g_server->post(QStringLiteral("/__media/set?video=%1&size=%2").arg(video).arg(size), QByteArray());
}

// Seconds for our downloader to fetch the file, the finish handler included: that is
// after its one flush to the disk and the rename.
double oursOnce(const QString &dest)
{
    QFile::remove(dest);
    VideoCloudDownloader d(QString(), QStringLiteral("bench200"), QString(), dest);
    QEventLoop loop;
    bool ok = false;
    d.setProgressHandler([](float, qint64, qint64) {});
    d.setFinishHandler([&] {
        ok = true;
        loop.quit();
    });
    d.setFailHandler([&](const JRDownloadError &) { loop.quit(); });
    QElapsedTimer clock;
    clock.start();
    d.start();
    loop.exec();
    const double s = double(clock.nsecsElapsed()) / 1e9;
    return ok && QFileInfo(dest).size() == kFileSize ? s : -1;
}

// curl leaves the bytes in the page cache; with `sync` its figure also includes the
// one fdatasync our downloader does before calling a file finished.
double curlOnce(const QString &dest, bool sync)
{
    QFile::remove(dest);
    const QString url = VideoCloudDownloader::mediaUrl(QStringLiteral("bench200")).toString();
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), dest, url});
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    if (sync) {
        QFile f(dest);
        if (!f.open(QIODevice::ReadWrite) || ::fdatasync(f.handle()) != 0)
            return -1;
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    return QFileInfo(dest).size() == kFileSize ? s : -1;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ours, curl and curl followed by a sync over the iterations of a benchmark: each
// iteration runs the three back to back in a rotating order (a machine busy with
// other work weighs on all three alike); the ratios are medians of the per-iteration
// ratios.
struct AgainstCurl {
    double megabytes = 0;
    int round = 0;
    QList<double> oursMBps, curlMBps, curlSyncMBps, vsCurl, vsCurlSync;

    // run(0) downloads with ours, run(1) with curl, run(2) with curl and a sync; each
    // returns seconds, or <= 0 when it failed. False when one failed.
    template<typename Run>
    bool iteration(benchmark::State &state, Run run)
    {
        double t[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            t[which] = run(which);
        }
        ++round;
        if (t[0] <= 0 || t[1] <= 0 || t[2] <= 0) {
            fail(state, "a download failed");
            return false;
        }
        state.SetIterationTime(t[0]);
        oursMBps << megabytes / t[0];
        curlMBps << megabytes / t[1];
        curlSyncMBps << megabytes / t[2];
        vsCurl << t[1] / t[0];
        vsCurlSync << t[2] / t[0];
        return true;
    }
    void report(benchmark::State &state, const std::string &curlName) const
    {
        state.counters["ours_MBps"] = median(oursMBps);
        state.counters[curlName + "_MBps"] = median(curlMBps);
        state.counters[curlName + "_sync_MBps"] = median(curlSyncMBps);
        state.counters["ratio_vs_curl"] = median(vsCurl);
        state.counters["ratio_vs_curl_sync"] = median(vsCurlSync);
    }
};

// Ours, curl and curl followed by a sync, back to back within each iteration and in a
// rotating order, so a machine busy with other work weighs on all three alike. The
// ratios are medians of the per-iteration ratios; the goal is ratio_vs_curl >= 0.8.
void BM_OursAgainstCurl(benchmark::State &state)
{
    setMedia(QStringLiteral("bench200"), kFileSize);
    const QString ours = g_dir->filePath(QStringLiteral("ours.pcm"));
    const QString theirs = g_dir->filePath(QStringLiteral("curl.pcm"));
    AgainstCurl figures;
    figures.megabytes = double(kFileSize) / 1e6;
    for (auto _ : state) {
        if (!figures.iteration(state, [&](int which) { return which == 0 ? oursOnce(ours) : curlOnce(theirs, which == 2); }))
            break;
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    figures.report(state, "curl");
    jrbench::holdTo(state, "ratio_vs_curl", median(figures.vsCurl), 0.8, true);
    state.counters["worst_ratio_vs_curl"] =
        figures.vsCurl.isEmpty() ? 0 : *std::min_element(figures.vsCurl.begin(), figures.vsCurl.end());
}
BENCHMARK(BM_OursAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

// Renders the detail screen of a box with five running lessons, one frame per
// iteration, while their progress reports arrive; the frame includes the events.
void BM_DetailFrameWhileFiveDownload(benchmark::State &state)
{
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("bench"));
    JRDownloadCourseBoxModel box;
    box.classId = QStringLiteral("bench-box");
    box.className = QStringLiteral("基准测试班");
    box.courseCount = 5;
    JRDownloadCourseBoxCacheTool::removeAll();
    JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box);
    QList<JRDownloadCourseModelPtr> records;
    for (int i = 0; i < 5; ++i) {
        auto item = std::make_shared<JRCourseItem>();
        item->setCourseId(QStringLiteral("b%1").arg(i));
        item->setCourseName(QStringLiteral("第%1讲").arg(i));
        item->setCCVideoId(QStringLiteral("bench-ui-%1").arg(i));
        item->setClassId(box.classId);
        setMedia(item->CCVideoId(), 400LL * 1024 * 1024);
        auto record = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
        record->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), item->CourseId()));
        QFile::remove(record->filePath() + QStringLiteral(".part"));
        JRDownloadCourseCacheTool::removeDownloadDetailModel(record);
        JRDownloadCourseCacheTool::addDownloadDetailModel(record);
        records << record;
    }
    auto detail = std::make_unique<JRDownloadDetailController>();
    detail->setDownloadManagerModel(std::make_shared<JRDownloadCourseBoxModel>(box));
    detail->resize(375, 667);
    detail->loadViewIfNeeded();
    detail->show();
    // A frame: the wait until the event loop gets to a posted event (how late a click
    // would be answered) plus one repaint of the whole screen.
    const auto frame = [&detail] {
        QElapsedTimer clock;
        QEventLoop loop;
        clock.start();
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        detail->repaint();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    // The anchor: the same screen's frames with nothing downloading.
    double idleTotal = 0, idleWorst = 0;
    constexpr int kIdleFrames = 200;
    for (int i = 0; i < kIdleFrames; ++i) {
        const double ms = frame();
        idleTotal += ms;
        idleWorst = std::max(idleWorst, ms);
        QThread::msleep(4);
    }
    for (const auto &record : records) {
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(record, {}, {}, {});
        JRDownloadCourseCacheTool::updateDownloadDetailModel(record);
    }
    double total = 0, worst = 0;
    for (auto _ : state) {
        const double ms = frame();
        total += ms;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        QThread::msleep(4);
    }
    jrbench::reportAgainst(state, "idle_frame_ms", idleTotal / kIdleFrames, "frame_ms", total / double(state.iterations()));
    state.counters["idle_worst_ms"] = idleWorst;
    state.counters["worst_ms"] = worst;
    qint64 received = 0;
    for (const auto &r : detail->downloadDetailModels())
        received += r->downloadedByte();
    state.counters["MB_received"] = double(received) / 1048576;
    if (received == 0)
        fail(state, "nothing downloaded while the frames were timed");
    for (const auto &r : records)
        JRDownloadCourseCacheTool::removeDownloadDetailModel(r);
}
BENCHMARK(BM_DetailFrameWhileFiveDownload)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseManualTime();


// Five 200 MB lessons at once through the download queue, with their box's detail
// screen shown (the rows draw the progress), against five curl processes fetching
// the same five files in parallel in the same iteration. The ratios are curl's time over
// ours (combined rate against combined rate): to the last byte in the files, as curl's
// time ends, and to the finished files, which for ours includes the sync that makes
// them safe (curl_sync is curl followed by the same). The goals are 0.8 of curl to the
// last byte, 0.8 of curl_sync to the finished files, and no gap of two frames (33 ms) or
// more in the event loop while ours run, in any iteration.
double curlFive(const QStringList &videos, const QString &dir, bool sync)
{
    QList<QProcess *> procs;
    QStringList dests;
    QElapsedTimer clock;
    clock.start();
    for (const QString &v : videos) {
        const QString dest = QDir(dir).filePath(v + QStringLiteral(".curl"));
        QFile::remove(dest);
        dests << dest;
        auto *p = new QProcess;
        p->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), dest,
                                          VideoCloudDownloader::mediaUrl(v).toString()});
        procs << p;
    }
    bool ok = true;
    for (QProcess *p : procs) {
        ok &= p->waitForFinished(300000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        delete p;
    }
    if (ok && sync) {
        for (const QString &d : dests) {
            QFile f(d);
            ok &= f.open(QIODevice::ReadWrite) && ::fdatasync(f.handle()) == 0;
        }
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    for (const QString &d : dests) {
        ok &= QFileInfo(d).size() == kFileSize;
        QFile::remove(d);
    }
    return ok ? s : -1;
}

struct FiveRun {
    double seconds = -1;
    double worstGapMs = 0;  // wall time: our own work and waiting for a CPU alike
    double worstBusyMs = 0; // CPU time the main thread spent between two ticks: our own work
    double lastByteSeconds = -1;
};

double mainThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

FiveRun oursFive(const QStringList &videos, const JRDownloadCourseBoxModel &box)
{
    QList<JRDownloadCourseModelPtr> records;
    for (int i = 0; i < videos.size(); ++i) {
        auto item = std::make_shared<JRCourseItem>();
        item->setCourseId(QStringLiteral("f%1").arg(i));
        item->setCourseName(QStringLiteral("第%1讲 并行").arg(i));
        item->setCCVideoId(videos.at(i));
        item->setClassId(box.classId);
        auto record = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
        record->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), item->CourseId()));
        JRDownloadCourseCacheTool::removeDownloadDetailModel(record);
        QFile::remove(record->filePath());
        QFile::remove(record->filePath() + QStringLiteral(".part"));
        JRDownloadCourseCacheTool::addDownloadDetailModel(record);
        records << record;
    }
    int failed = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    for (const auto &r : records) {
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            r, {}, {}, [&](const JRDownloadError &) { ++failed; });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(r);
    }
    // The screen drawn now: its rows take the handlers over, as in the app.
    auto detail = std::make_unique<JRDownloadDetailController>();
    detail->setDownloadManagerModel(std::make_shared<JRDownloadCourseBoxModel>(box));
    detail->resize(375, 667);
    detail->loadViewIfNeeded();
    detail->show();
    // Two ends: every byte written to its file (where curl's time ends too), and every
    // file finished, which for ours includes the sync that makes its bytes safe.
    double lastByte = -1;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (lastByte < 0 && std::all_of(records.begin(), records.end(), [](const JRDownloadCourseModelPtr &r) {
                return QFileInfo(r->filePath() + QStringLiteral(".part")).size() == kFileSize
                       || QFileInfo(r->filePath()).size() == kFileSize;
            }))
            lastByte = double(clock.nsecsElapsed()) / 1e9;
        if (ZSShareDownloadOperation::downloadTaskCount() == 0)
            loop.quit();
    });
    done.start(20);
    // How late the event loop answers: a tick every 2 ms, the worst wait beyond it.
    QElapsedTimer tick;
    tick.start();
    double worst = 0, worstBusy = 0;
    double cpuAtTick = mainThreadCpuMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // JR_BENCH_GAP_TRACE=<ms>: each gap that long is printed with its end on the monotonic
    // clock (as `perf record -k CLOCK_MONOTONIC` stamps its samples), to find what held it.
    const double traceMs = qEnvironmentVariableIsSet("JR_BENCH_GAP_TRACE")
                               ? qEnvironmentVariable("JR_BENCH_GAP_TRACE").toDouble()
                               : -1;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = double(tick.nsecsElapsed()) / 1e6 - 2.0;
        worst = std::max(worst, gap);
        const double cpu = mainThreadCpuMs();
        if (traceMs >= 0 && gap >= traceMs) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            fprintf(stderr, "gap %.1f ms busy %.1f ms ending at %ld.%06ld\n", gap, cpu - cpuAtTick, long(now.tv_sec),
                    long(now.tv_nsec / 1000));
        }
        worstBusy = std::max(worstBusy, cpu - cpuAtTick);
        cpuAtTick = cpu;
        tick.start();
    });
    ticker.start(2);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(300000);
    loop.exec();
    ticker.stop();
    FiveRun run;
    run.worstGapMs = worst;
    run.worstBusyMs = worstBusy;
    if (failed == 0) {
        run.seconds = double(clock.nsecsElapsed()) / 1e9;
        run.lastByteSeconds = lastByte;
        for (const auto &r : records)
            if (QFileInfo(r->filePath()).size() != kFileSize)
                run.seconds = -1;
    }
    detail.reset();
    for (const auto &r : records) {
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(r->courseId());
        JRDownloadCourseCacheTool::removeDownloadDetailModel(r);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

void BM_FiveAtOnceAgainstCurl(benchmark::State &state)
{
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("bench"));
    JRDownloadCourseBoxModel box;
    box.classId = QStringLiteral("bench-five");
    box.className = QStringLiteral("并行基准班");
    box.courseCount = 5;
    JRDownloadCourseBoxCacheTool::removeAll();
    JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box);
    QStringList videos;
    for (int i = 0; i < 5; ++i) {
        videos << QStringLiteral("five%1").arg(i);
        setMedia(videos.last(), kFileSize);
    }
    AgainstCurl figures;
    figures.megabytes = 5 * double(kFileSize) / 1e6;
    QList<double> bytesMBps, bytesVsCurl, gaps, busy;
    for (auto _ : state) {
        double lastByte = -1;
        const bool ok = figures.iteration(state, [&](int which) {
            if (which != 0)
                return curlFive(videos, g_dir->path(), which == 2);
            const FiveRun run = oursFive(videos, box);
            lastByte = run.lastByteSeconds;
            gaps << run.worstGapMs;
            busy << run.worstBusyMs;
            return run.seconds;
        });
        if (!ok)
            break;
        if (lastByte > 0) {
            // Every byte in the files, beside curl's time in the same iteration.
            bytesMBps << figures.megabytes / lastByte;
            bytesVsCurl << bytesMBps.last() / figures.curlMBps.last();
        }
    }
    figures.report(state, "curl5");
    // Held against the same work: the bytes in the files against curl's, the synced
    // files against curl's synced (against curl's unsynced ones ours pays a sync it doesn't).
    state.counters["ratio_vs_curl"] = median(figures.vsCurl);
    jrbench::holdTo(state, "ratio_vs_curl_sync", median(figures.vsCurlSync), 0.8, true);
    state.counters["ours_last_byte_MBps"] = median(bytesMBps);
    jrbench::holdTo(state, "ratio_last_byte_vs_curl", median(bytesVsCurl), 0.8, true);
    // Each iteration's worst: their median, and the worst of them held to the goal.
    state.counters["worst_ui_gap_ms_med"] = median(gaps);
    state.counters["worst_main_busy_ms_med"] = median(busy);
    state.counters["worst_main_busy_ms"] = busy.isEmpty() ? 0 : *std::max_element(busy.begin(), busy.end());
    jrbench::holdTo(state, "worst_ui_gap_ms", gaps.isEmpty() ? 0 : *std::max_element(gaps.begin(), gaps.end()), 33);
}
BENCHMARK(BM_FiveAtOnceAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("JR_SERVER_BIN"))
        qputenv("JR_SERVER_BIN", JR_SERVER_BIN_DEFAULT);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    jr::test::TestServer server;
    if (!server.isRunning())
        return 1;
    g_server = &server;
    g_dir = &dir;
    VideoCloudDownloader::setMediaBaseUrl(QUrl(server.baseUrl()));
    // In the app the network module is in long before a download can start (the news
    // list's first page loads it): its load is not a download's cost.
    jr::NetworkAccess::load();
    const int status = jrbench::runBenchmarks(argc, argv);
    ZSShareDownloadOperation::removeAllDownloadTask();
    QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively();
    // A failure before a missed goal (2).
    return g_failed ? 1 : status;
}
