// The streaming video screen against the stand-in, each case beside its anchor: a
// minimal QMediaPlayer + QVideoWidget program (bench_video_minimal) on the same
// address, the two taking turns at going first round by round. Counters: each one's
// min, median and max, and the per-round ratios.
//   OpenClassToFirstFrame       the screen made and pushed, to its first frame, against
//                               the anchor's player and picture made, to its first
//                               frame on the class's clip (also beside the anchor with
//                               a bare QVideoSink); both with the framework started
//   OpenClassToFirstFrameCold   the same as the first opening of a new process, the
//                               framework's start included, against the anchor's; the
//                               framework's plugin registry is made before, untimed,
//                               so that neither pays for building it
//   SeekLongLessonTo90          a 500 MB, one-hour lesson: seek to 90% to the first frame
//                               there, and the bytes the stand-in sent, against the
//                               anchor's seek on the same address (its open beside)
//   CpuWhilePlaying             processor while the screen plays, against the anchor's
//   IdleCpuWhilePaused          processor while the screen's video is paused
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
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVideoFrame>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

bool g_failed = false;

void fail(benchmark::State &state, const char *why)
{
    g_failed = true;
    state.SkipWithError(why);
}

// The stand-in this program started, or (in a child) its parent's, named by
// JR_BENCH_PORT and JR_BENCH_TOKEN.
struct StandIn {
    StandInProcess server;
    int port = 0;
    QByteArray token;
    bool ok = false;
    StandIn()
    {
        if (qEnvironmentVariableIsSet("JR_BENCH_PORT")) {
            port = qEnvironmentVariableIntValue("JR_BENCH_PORT");
            token = qgetenv("JR_BENCH_TOKEN");
        } else if (server.start(JR_SERVER_BIN_DEFAULT)) {
            port = server.port;
            token = server.token;
        }
        ok = port > 0 && !token.isEmpty();
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }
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
    request.setHeader("X-Control-Token", standIn().token);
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
    if (qEnvironmentVariableIsSet("JR_BENCH_VIDEO"))
        return qEnvironmentVariable("JR_BENCH_VIDEO");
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

// One run of a child program; its "key=value" words (none when it did not end).
QMap<QString, double> child(const QString &program, const QStringList &args,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setProcessEnvironment(environment);
    p.start(program, args);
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

// One run of the anchor.
QMap<QString, double> minimal(const QStringList &args)
{
    return child(QStringLiteral(JR_MINIMAL_PLAYER), args);
}

// One open of the class in a new process of this program (--cold-child), the media
// framework starting within it: its open_ms.
double oursCold(const QString &videoId)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JR_BENCH_PORT"), QString::number(standIn().port));
    env.insert(QStringLiteral("JR_BENCH_TOKEN"), QString::fromLatin1(standIn().token));
    env.insert(QStringLiteral("JR_BENCH_VIDEO"), videoId);
    return child(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold-child")}, env)
        .value(QStringLiteral("open_ms"), -1);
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

// Whether the screen shows its first frame within 20 s.
bool waitForFirstFrame(JRVideoPlayerController *screen)
{
    return waitFor([&] { return firstFrameShown(screen); }, 20000);
}

// Milliseconds on clock when the first frame reached the picture (taken as it comes,
// as the anchor takes its own, not at the next poll); -1 when none within 20 s.
double firstFrameAt(JRVideoPlayerController *screen, const QElapsedTimer &clock)
{
    double at = -1;
    QMetaObject::Connection seen;
    if (VideoPicture *view = screen->pictureView())
        seen = QObject::connect(view, &VideoPicture::firstFrame, view, [&] { at = clock.nsecsElapsed() / 1e6; });
    const bool shown = waitForFirstFrame(screen);
    QObject::disconnect(seen);
    if (!shown)
        return -1;
    return at >= 0 ? at : clock.nsecsElapsed() / 1e6;
}

// The screen pushed on a new stage until its first frame, in ms (-1: none in 20 s);
// the stage goes afterwards.
double openToFirstFrame()
{
    Stage stage;
    QElapsedTimer clock;
    clock.start();
    const double ms = firstFrameAt(openClass(stage), clock);
    stage.nav->popViewControllerAnimated(false);
    idle(100);
    return ms;
}

void BM_OpenClassToFirstFrame(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString url = standIn().url(mediaPath(openClassVideoId()));
    // The media framework's first start in this process goes before the rounds, as
    // the anchor's own happens before it measures.
    if (openToFirstFrame() < 0)
        return fail(state, "no frame within 20 s");
    enum { Ours, Anchor, AnchorSink };
    jrbench::Rounds rounds(3);
    double anchorAudio = -1;
    for (auto _ : state) {
        const bool ran = rounds.run([&](int which) {
            if (which == Ours)
                return openToFirstFrame();
            QStringList args{QStringLiteral("open"), url};
            if (which == AnchorSink)
                args << QStringLiteral("--sink");
            const QMap<QString, double> took = minimal(args);
            anchorAudio = took.value(QStringLiteral("audio"), -1);
            return took.value(QStringLiteral("open_ms"), -1);
        });
        if (!ran)
            return fail(state, "no first frame within 20 s");
        state.SetIterationTime(rounds.of(Ours).back() / 1000);
    }
    rounds.reportSpread(state, Ours, "ours_ms");
    rounds.reportSpread(state, Anchor, "anchor_ms");
    rounds.reportSpread(state, AnchorSink, "anchor_sink_ms"); // a bare QVideoSink, no widget
    rounds.reportRatio(state, Ours, Anchor);
    rounds.reportRatio(state, Ours, AnchorSink, "ratio_sink");
    // Both players have an audio output where the machine has a sound device, neither without.
    state.counters["sound_devices"] = double(QMediaDevices::audioOutputs().size());
    state.counters["anchor_audio_output"] = anchorAudio;
}
BENCHMARK(BM_OpenClassToFirstFrame)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Each round opens the class in a new process of this program and in a new anchor
// process, each the first player of its process. One untimed anchor start before
// makes the framework's registry of plugins (the first start on a machine builds
// it): both then find it made, as every start after the first does.
void BM_OpenClassToFirstFrameCold(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    const QString url = standIn().url(mediaPath(videoId));
    if (minimal({QStringLiteral("open"), url, QStringLiteral("--cold")}).value(QStringLiteral("open_ms"), -1) < 0)
        return fail(state, "the minimal player showed no frame");
    enum { Ours, Anchor };
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        const bool ran = rounds.run([&](int which) {
            if (which == Ours)
                return oursCold(videoId);
            return minimal({QStringLiteral("open"), url, QStringLiteral("--cold")}).value(QStringLiteral("open_ms"), -1);
        });
        if (!ran)
            return fail(state, "no first frame within 20 s");
        state.SetIterationTime(rounds.of(Ours).back() / 1000);
    }
    rounds.reportSpread(state, Ours, "ours_cold_ms");
    rounds.reportSpread(state, Anchor, "anchor_cold_ms");
    rounds.reportRatio(state, Ours, Anchor, "ratio_cold");
}
BENCHMARK(BM_OpenClassToFirstFrameCold)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The long lesson, asked of the stand-in anew for each run: -1 when it made none.
qint64 longLessonTarget(const QString &videoId)
{
    const QJsonObject lesson =
        control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=3600&bytes=500000000").arg(videoId));
    if (lesson.value(QStringLiteral("size")).toDouble() < 4.9e8)
        return -1;
    return qint64(lesson.value(QStringLiteral("durationMs")).toDouble()) * 9 / 10;
}

void BM_SeekLongLessonTo90(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    std::vector<double> bytes, anchorOpen;
    enum { Ours, Anchor };
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        const char *why = "the stand-in made no long lesson";
        const bool ran = rounds.run([&](int which) -> double {
            const qint64 target = longLessonTarget(videoId);
            if (target < 0)
                return -1;
            if (which == Anchor) {
                const auto a = minimal({QStringLiteral("seek"), standIn().url(mediaPath(videoId)), QString::number(target)});
                why = "the minimal player's seek showed no frame at 90% within 20 s";
                anchorOpen.push_back(a.value(QStringLiteral("open_ms"), -1));
                return a.value(QStringLiteral("seek_ms"), -1);
            }
            Stage stage;
            JRVideoPlayerController *screen = openClass(stage);
            why = "no frame within 20 s";
            if (!waitForFirstFrame(screen))
                return -1;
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
            why = "no frame at 90% within 20 s";
            if (!waitFor([&] { return ms >= 0; }, 20000))
                return -1;
            idle(500);
            bytes.push_back(control("GET", QStringLiteral("/videocloud/__control/served?video=%1").arg(videoId))
                                .value(QStringLiteral("bytes"))
                                .toDouble());
            stage.nav->popViewControllerAnimated(false);
            idle(100);
            return ms;
        });
        if (!ran)
            return fail(state, why);
        state.SetIterationTime(rounds.of(Ours).back() / 1000);
    }
    control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=0").arg(videoId));
    rounds.reportSpread(state, Ours, "ours_seek_ms");
    rounds.reportSpread(state, Anchor, "anchor_seek_ms");
    state.counters["anchor_open_ms_med"] = jrbench::median(anchorOpen);
    rounds.reportRatio(state, Ours, Anchor);
    state.counters["fetched_MB"] = jrbench::median(bytes) / 1e6;
}
BENCHMARK(BM_SeekLongLessonTo90)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CpuWhilePlaying(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=600").arg(videoId));
    constexpr double kSeconds = 10;
    enum { Ours, Anchor };
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        const char *why = "the minimal player did not play";
        const bool ran = rounds.run([&](int which) -> double {
            if (which == Anchor)
                return minimal({QStringLiteral("cpu"), standIn().url(mediaPath(videoId)), QString::number(kSeconds),
                                QStringLiteral("375x210")})
                    .value(QStringLiteral("cpu_percent"), -1);
            Stage stage;
            JRVideoPlayerController *screen = openClass(stage);
            why = "no frame within 20 s";
            if (!waitForFirstFrame(screen))
                return -1;
            idle(1500);
            const int framesBefore = screen->pictureView()->framesShown();
            const double c0 = processCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            idle(int(kSeconds * 1000));
            const double percent = 100.0 * (processCpuSeconds() - c0) / (wall.nsecsElapsed() / 1e9);
            why = "the screen did not play on";
            if (screen->pictureView()->framesShown() - framesBefore < int(kSeconds * 10))
                return -1;
            stage.nav->popViewControllerAnimated(false);
            idle(100);
            return percent;
        });
        if (!ran)
            return fail(state, why);
        state.SetIterationTime(kSeconds);
    }
    control("POST", QStringLiteral("/videocloud/__control/long?video=%1&seconds=0").arg(videoId));
    rounds.reportSpread(state, Ours, "ours_cpu_percent");
    rounds.reportSpread(state, Anchor, "anchor_cpu_percent");
    rounds.reportRatio(state, Ours, Anchor);
}
BENCHMARK(BM_CpuWhilePlaying)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IdleCpuWhilePaused(benchmark::State &state)
{
    if (!standIn().ok)
        return fail(state, "no stand-in");
    const QString videoId = openClassVideoId();
    Stage stage;
    JRVideoPlayerController *screen = openClass(stage);
    if (!waitForFirstFrame(screen))
        return fail(state, "no frame within 20 s");
    screen->player()->pause();
    waitFor([&] { return screen->player()->playbackState() == 2; }, 5000);
    idle(300);
    constexpr int kSeconds = 2;
    enum { Ours, Anchor };
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        const bool ran = rounds.run([&](int which) {
            if (which == Anchor)
                return minimal({QStringLiteral("paused"), standIn().url(mediaPath(videoId)), QString::number(kSeconds)})
                    .value(QStringLiteral("cpu_percent"), -1);
            const double c0 = processCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            idle(kSeconds * 1000);
            return 100.0 * (processCpuSeconds() - c0) / (clock.nsecsElapsed() / 1e9);
        });
        if (!ran)
            return fail(state, "the minimal player did not pause on a frame");
    }
    rounds.reportSpread(state, Ours, "ours_cpu_percent");
    rounds.reportSpread(state, Anchor, "anchor_cpu_percent");
    rounds.reportRatio(state, Ours, Anchor);
}
BENCHMARK(BM_IdleCpuWhilePaused)->Iterations(3)->Unit(benchmark::kMillisecond);

// A new process's first open of the class, printed as "open_ms=N" (-1: no frame).
int runColdChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!standIn().ok)
        return 1;
    // The app has asked the services for its first screen by then: so has this process.
    control("GET", QStringLiteral("/videocloud/__control/served?video=%1").arg(openClassVideoId()));
    std::printf("open_ms=%.3f\n", openToFirstFrame());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold-child") == 0) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return runColdChild(argc, argv);
        }
    }
    const int status = runGuiBenchmarks(argc, argv);
    return status != 0 ? status : (g_failed ? 1 : 0);
}
