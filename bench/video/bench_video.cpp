// The streaming video screen against the stand-in, each case beside its anchor: a
// minimal QMediaPlayer + QVideoWidget program (bench_video_minimal) on the same
// address, run in the same benchmark. Counters: the anchor, ours, and their ratio.
//   OpenClassToFirstFrame   the screen made and pushed, to its first frame, against the
//                           anchor's player and picture made, to its first frame on
//                           the class's clip
//                           (also beside the anchor with a bare QVideoSink, and
//                           the first opening of each process, framework start included)
//   SeekLongLessonTo90      a 500 MB, one-hour lesson: seek to 90% to the first frame
//                           there, and the bytes the stand-in sent; the anchor opens
//                           the same address (its own seek cannot land on a stream here)
//   CpuWhilePlaying         processor while the screen plays, against the anchor's
//   IdleCpuWhilePaused      processor while the screen's video is paused
// A case that cannot start what it measures fails the run (exit status 1).
#include "bench/GuiBenchmarkMain.h"
#include "bench/StandInProcess.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NetworkAccess.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "video/screens/JRVideoPlayerController.h"
#include "video/screens/VideoPicture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVideoFrame>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

bool g_failed = false;

void fail(benchmark::State &state, const char *why)
{
    g_failed = true;
    state.SkipWithError(why);
}

struct StandIn {
    StandInProcess server;
    bool ok = false;
    StandIn()
    {
        ok = server.start(JR_SERVER_BIN_DEFAULT) && !server.token.isEmpty();
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port)));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port).arg(path); }
};

StandIn &standIn()
{
    static StandIn s;
    return s;
}

// Runs the event loop (sleeping while there is nothing to do) until done() or ms.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

QJsonObject control(const QByteArray &verb, const QString &path)
{
    jr::HttpRequest request(QUrl(standIn().url(path)));
    request.setHeader("X-Control-Token", standIn().server.token);
    request.setHeader("Content-Type", QByteArrayLiteral("application/x-www-form-urlencoded"));
    jr::HttpReply *reply = verb == "POST" ? jr::NetworkAccess::post(request, QByteArray())
                                          : jr::NetworkAccess::get(request);
    waitFor([reply] { return reply->isFinished(); }, 30000);
    const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return out;
}

QString openClassVideoId()
{
    QString id;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(standIn().server.dir.path() + QStringLiteral("/jrserver.sqlite"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT video_id FROM open_classes WHERE id = 101"), db);
            if (q.next())
                id = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return id;
}

QString mediaPath(const QString &videoId) { return QStringLiteral("/videocloud/media/%1/20.webm").arg(videoId); }

// One run of the anchor; its "key=value" words.
QMap<QString, double> minimal(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(JR_MINIMAL_PLAYER), args);
    QMap<QString, double> out;
    if (!p.waitForFinished(90000))
        return out;
    for (const QByteArray &word : p.readAllStandardOutput().simplified().split(' ')) {
        const int eq = word.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromLatin1(word.left(eq)), word.mid(eq + 1).toDouble());
    }
    return out;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Stage {
    jr::Window window;
    jr::NavigationController *nav;
    Stage()
    {
        nav = new jr::NavigationController(new jr::ViewController);
        window.setRootViewController(nav);
        window.resize(375, 667);
        window.makeKeyAndVisible();
        JRAppContext::setNavigationController(nav);
    }
    ~Stage() { JRAppContext::setNavigationController(nullptr); }
};

JRVideoPlayerController *openClass(Stage &stage)
{
    auto *screen = new JRVideoPlayerController(0);
    screen->setCourseId(QStringLiteral("101"));
    screen->setOpenClassPacketId(QStringLiteral("1"));
    stage.nav->pushViewController(screen, true);
    return screen;
}

bool firstFrameShown(JRVideoPlayerController *screen)
{
    return screen->pictureView() && screen->pictureView()->framesShown() > 0;
}

// Milliseconds on clock when the first frame reached the picture (taken as it comes,
// as the anchor takes its own, not at the next poll); -1 when none within 20 s.
double firstFrameAt(JRVideoPlayerController *screen, const QElapsedTimer &clock)
{
    double at = -1;
    QMetaObject::Connection seen;
    if (VideoPicture *view = screen->pictureView())
        seen = QObject::connect(view, &VideoPicture::firstFrame, view, [&] { at = clock.nsecsElapsed() / 1e6; });
    const bool shown = waitFor([&] { return firstFrameShown(screen); }, 20000);
    QObject::disconnect(seen);
    if (!shown)
        return -1;
    return at >= 0 ? at : clock.nsecsElapsed() / 1e6;
}

void BM_OpenClassToFirstFrame(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    std::vector<double> ours, anchor, anchorSink;
    double oursCold = -1;
    {
        // The media framework's first start in this process: measured apart, beside
        // the anchor's first start in its own. The app has asked the services for its
        // first screen by then: so has this process.
        control("GET", QStringLiteral("/videocloud/__control/served?video=%1").arg(videoId));
        Stage stage;
        QElapsedTimer clock;
        clock.start();
        oursCold = firstFrameAt(openClass(stage), clock);
        if (oursCold < 0)
            return fail(state, "no frame within 20 s");
        stage.nav->popViewControllerAnimated(false);
        idle(100);
    }
    const double anchorCold = minimal({QStringLiteral("open"), standIn().url(mediaPath(videoId)), QStringLiteral("--cold")})
                                  .value(QStringLiteral("open_ms"), -1);
    for (auto _ : state) {
        const auto a = minimal({QStringLiteral("open"), standIn().url(mediaPath(videoId))});
        if (a.value(QStringLiteral("open_ms"), -1) < 0)
            return fail(state, "the minimal player showed no frame");
        anchor.push_back(a.value(QStringLiteral("open_ms")));
        anchorSink.push_back(minimal({QStringLiteral("open"), standIn().url(mediaPath(videoId)), QStringLiteral("--sink")})
                                 .value(QStringLiteral("open_ms"), -1));
        Stage stage;
        QElapsedTimer clock;
        clock.start();
        const double ms = firstFrameAt(openClass(stage), clock);
        if (ms < 0)
            return fail(state, "no frame within 20 s");
        ours.push_back(ms);
        state.SetIterationTime(ms / 1000);
        stage.nav->popViewControllerAnimated(false);
        idle(100);
    }
    state.counters["anchor_ms"] = median(anchor);
    state.counters["anchor_sink_ms"] = median(anchorSink);  // a bare QVideoSink, no widget
    state.counters["ours_ms"] = median(ours);
    state.counters["ratio"] = median(ours) / median(anchor);
    state.counters["ratio_sink"] = median(ours) / median(anchorSink);
    state.counters["anchor_cold_ms"] = anchorCold;
    state.counters["ours_cold_ms"] = oursCold;
    state.counters["ratio_cold"] = oursCold / anchorCold;
}
BENCHMARK(BM_OpenClassToFirstFrame)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_SeekLongLessonTo90(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    std::vector<double> ours, anchorOpen, bytes;
    double anchorSeek = -1;
    for (auto _ : state) {
        const QJsonObject lesson = control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=3600&bytes=500000000").arg(videoId));
        const qint64 durationMs = qint64(lesson.value(QStringLiteral("durationMs")).toDouble());
        if (lesson.value(QStringLiteral("size")).toDouble() < 4.9e8)
            return fail(state, "the stand-in made no long lesson");
        const qint64 target = durationMs * 9 / 10;
        const auto a = minimal({QStringLiteral("seek"), standIn().url(mediaPath(videoId)), QString::number(target)});
        if (a.value(QStringLiteral("open_ms"), -1) < 0)
            return fail(state, "the minimal player showed no frame");
        anchorOpen.push_back(a.value(QStringLiteral("open_ms")));
        anchorSeek = a.value(QStringLiteral("seek_ms"), -1);

        control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=3600&bytes=500000000").arg(videoId));
        Stage stage;
        JRVideoPlayerController *screen = openClass(stage);
        if (!waitFor([&] { return firstFrameShown(screen); }, 20000))
            return fail(state, "no frame within 20 s");
        idle(1000);
        QElapsedTimer clock;
        double ms = -1;
        QObject::connect(screen->pictureView()->videoSink(), &QVideoSink::videoFrameChanged, screen,
                         [&](const QVideoFrame &f) {
                             const qint64 at = f.startTime() / 1000;
                             if (ms < 0 && at >= target - 2000 && at < target + 10000)
                                 ms = clock.nsecsElapsed() / 1e6;
                         });
        clock.start();
        screen->player()->setCurrentPlaybackTime(target / 1000.0);
        if (!waitFor([&] { return ms >= 0; }, 20000))
            return fail(state, "no frame at 90% within 20 s");
        ours.push_back(ms);
        state.SetIterationTime(ms / 1000);
        idle(500);
        bytes.push_back(control("GET", QStringLiteral("/videocloud/__control/served?video=%1").arg(videoId))
                            .value(QStringLiteral("bytes"))
                            .toDouble());
        stage.nav->popViewControllerAnimated(false);
        idle(100);
    }
    control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=0").arg(videoId));
    state.counters["anchor_open_ms"] = median(anchorOpen);
    state.counters["anchor_seek_ms"] = anchorSeek;  // -1: its seek never landed
    state.counters["ours_seek_ms"] = median(ours);
    state.counters["ratio"] = median(ours) / median(anchorOpen);
    state.counters["fetched_MB"] = median(bytes) / 1e6;
}
BENCHMARK(BM_SeekLongLessonTo90)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CpuWhilePlaying(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=600").arg(videoId));
    constexpr double kSeconds = 10;
    std::vector<double> ours, anchor;
    for (auto _ : state) {
        const auto a = minimal({QStringLiteral("cpu"), standIn().url(mediaPath(videoId)), QString::number(kSeconds),
                                QStringLiteral("375x210")});
        if (a.value(QStringLiteral("cpu_percent"), -1) < 0)
            return fail(state, "the minimal player did not play");
        anchor.push_back(a.value(QStringLiteral("cpu_percent")));
        Stage stage;
        JRVideoPlayerController *screen = openClass(stage);
        if (!waitFor([&] { return firstFrameShown(screen); }, 20000))
            return fail(state, "no frame within 20 s");
        idle(1500);
        const int framesBefore = screen->pictureView()->framesShown();
        const double c0 = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        idle(int(kSeconds * 1000));
        const double percent = 100.0 * (processCpuSeconds() - c0) / (wall.nsecsElapsed() / 1e9);
        if (screen->pictureView()->framesShown() - framesBefore < int(kSeconds * 10))
            return fail(state, "the screen did not play on");
        ours.push_back(percent);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        stage.nav->popViewControllerAnimated(false);
        idle(100);
    }
    control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=0").arg(videoId));
    state.counters["anchor_cpu_percent"] = median(anchor);
    state.counters["ours_cpu_percent"] = median(ours);
    state.counters["ratio"] = median(ours) / median(anchor);
}
BENCHMARK(BM_CpuWhilePlaying)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IdleCpuWhilePaused(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    const auto a = minimal({QStringLiteral("paused"), standIn().url(mediaPath(videoId)), QStringLiteral("6")});
    if (a.value(QStringLiteral("cpu_percent"), -1) < 0)
        return fail(state, "the minimal player did not pause on a frame");
    Stage stage;
    JRVideoPlayerController *screen = openClass(stage);
    if (!waitFor([&] { return firstFrameShown(screen); }, 20000))
        return fail(state, "no frame within 20 s");
    screen->player()->pause();
    waitFor([&] { return screen->player()->playbackState() == 2; }, 5000);
    idle(300);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        idle(2000);
        cpu += processCpuSeconds() - c0;
        wall += clock.nsecsElapsed() / 1e9;
    }
    jrbench::reportAgainst(state, "anchor_cpu_percent", a.value(QStringLiteral("cpu_percent")), "ours_cpu_percent",
                           wall > 0 ? 100.0 * cpu / wall : 0.0);
}
BENCHMARK(BM_IdleCpuWhilePaused)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int status = runGuiBenchmarks(argc, argv);
    return status != 0 ? status : (g_failed ? 1 : 0);
}
