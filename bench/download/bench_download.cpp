// Throughput of our downloader and of curl on one 200 MB file from the stand-in, in
// the same run; and the frame time of the detail screen while five lessons download.
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailController.h"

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

#include <unistd.h>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
jr::test::TestServer *g_server = nullptr;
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

// Ours, curl and curl followed by a sync, back to back within each iteration and in a
// rotating order, so a machine busy with other work weighs on all three alike. The
// ratios are medians of the per-iteration ratios; the goal is ratio_vs_curl >= 0.8.
void BM_OursAgainstCurl(benchmark::State &state)
{
    setMedia(QStringLiteral("bench200"), kFileSize);
    const QString ours = g_dir->filePath(QStringLiteral("ours.pcm"));
    const QString theirs = g_dir->filePath(QStringLiteral("curl.pcm"));
    QList<double> oursMBps, curlMBps, curlSyncMBps, vsCurl, vsCurlSync;
    int round = 0;
    const double mb = double(kFileSize) / 1e6;
    for (auto _ : state) {
        double t[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            t[which] = which == 0 ? oursOnce(ours) : curlOnce(theirs, which == 2);
        }
        ++round;
        if (t[0] <= 0 || t[1] <= 0 || t[2] <= 0) {
            state.SkipWithError("a download failed");
            break;
        }
        state.SetIterationTime(t[0]);
        oursMBps << mb / t[0];
        curlMBps << mb / t[1];
        curlSyncMBps << mb / t[2];
        vsCurl << t[1] / t[0];
        vsCurlSync << t[2] / t[0];
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    state.counters["ours_MBps"] = median(oursMBps);
    state.counters["curl_MBps"] = median(curlMBps);
    state.counters["curl_sync_MBps"] = median(curlSyncMBps);
    state.counters["ratio_vs_curl"] = median(vsCurl);
    state.counters["ratio_vs_curl_sync"] = median(vsCurlSync);
    state.counters["worst_ratio_vs_curl"] = vsCurl.isEmpty() ? 0 : *std::min_element(vsCurl.begin(), vsCurl.end());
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
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(record, {}, {}, {});
        JRDownloadCourseCacheTool::updateDownloadDetailModel(record);
        records << record;
    }
    auto detail = std::make_unique<JRDownloadDetailController>();
    detail->setDownloadManagerModel(std::make_shared<JRDownloadCourseBoxModel>(box));
    detail->resize(375, 667);
    detail->loadViewIfNeeded();
    detail->show();
    // A frame: the wait until the event loop gets to a posted event (how late a click
    // would be answered) plus one repaint of the whole screen.
    QElapsedTimer clock;
    double worst = 0;
    for (auto _ : state) {
        QEventLoop loop;
        clock.start();
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        detail->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        QThread::msleep(4);
    }
    state.counters["worst_ms"] = worst;
    qint64 received = 0;
    for (const auto &r : detail->downloadDetailModels())
        received += r->downloadedByte();
    state.counters["MB_received"] = double(received) / 1048576;
    for (const auto &r : records)
        JRDownloadCourseCacheTool::removeDownloadDetailModel(r);
}
BENCHMARK(BM_DetailFrameWhileFiveDownload)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseManualTime();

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ZSShareDownloadOperation::removeAllDownloadTask();
    QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively();
    return 0;
}
