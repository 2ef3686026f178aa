// The streaming video screen against the stand-in: time from the push of
// the screen to its first painted frame, and idle processor use while paused.
#include "bench/GuiBenchmarkMain.h"
#include "bench/StandInProcess.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "video/screens/JRVideoPlayerController.h"
#include "video/screens/VideoPictureView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

struct StandIn {
    StandInProcess server;
    bool ok = false;
    StandIn()
    {
        ok = server.start(JR_SERVER_BIN_DEFAULT);
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port)));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    }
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
    poll.setInterval(5);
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
    stage.nav->pushViewController(screen, false);
    return screen;
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    if (!standIn().ok) {
        state.SkipWithError("no stand-in");
        return;
    }
    for (auto _ : state) {
        Stage stage;
        QElapsedTimer clock;
        clock.start();
        JRVideoPlayerController *screen = openClass(stage);
        const bool shown = waitFor([&] { return screen->pictureView() && screen->pictureView()->framesShown() > 0; }, 20000);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!shown) {
            state.SkipWithError("no frame within 20 s");
            break;
        }
        stage.nav->popViewControllerAnimated(false);
        idle(50);
    }
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IdleCpuWhilePaused(benchmark::State &state)
{
    if (!standIn().ok) {
        state.SkipWithError("no stand-in");
        return;
    }
    Stage stage;
    JRVideoPlayerController *screen = openClass(stage);
    if (!waitFor([&] { return screen->pictureView() && screen->pictureView()->framesShown() > 0; }, 20000)) {
        state.SkipWithError("no frame within 20 s");
        return;
    }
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
    state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_IdleCpuWhilePaused)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
