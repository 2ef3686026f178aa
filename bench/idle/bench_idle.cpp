// The real jrapp left idle against a bare Qt window left idle beside it, both
// measured over the same 30 s: wakeups a second (voluntary context switches of
// all their threads: each is a thread put to sleep and woken again) and
// processor time. The app idles in a few places: the news tab as it starts
// (its carousel advancing every 3 s), the news list scrolled past the carousel,
// the open-class tab, and the window minimised. Runs the stand-in itself;
// "xcb" cases need DISPLAY (e.g. Xvfb).
#include "bench/AppProcess.h"
#include "bench/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

namespace {

constexpr int kIdleSeconds = 30;
constexpr int kSettleMs = 4000;

jrbench::AppProfile *g_profile = nullptr;

struct ThreadUsage {
    double wakeups = 0;
    double cpuNs = 0;
};
using Usage = QHash<QString, ThreadUsage>; // by thread id

Usage usageOf(qint64 pid)
{
    Usage usage;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadUsage &u = usage[tid];
        QFile status(taskDir + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    u.wakeups = line.mid(line.indexOf(':') + 1).trimmed().toDouble();
            }
        }
        // Nanoseconds on a processor, the first field.
        QFile sched(taskDir + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        if (sched.open(QIODevice::ReadOnly))
            u.cpuNs = sched.readAll().split(' ').value(0).toDouble();
    }
    return usage;
}

// What the threads did between two looks: a thread born in between counts
// whole; one that ended in between takes its count along (a pooled thread
// retiring after 30 s idle), which only makes the figure smaller.
ThreadUsage between(const Usage &before, const Usage &after)
{
    ThreadUsage sum;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const ThreadUsage was = before.value(it.key());
        sum.wakeups += it->wakeups - was.wakeups;
        sum.cpuNs += it->cpuNs - was.cpuNs;
    }
    return sum;
}

const char *const kScenes[] = {"news tab, carousel in view", "news list scrolled past the carousel",
                               "open-class tab", "window minimised"};
const char *const kCommands[] = {nullptr, "scroll\n", "tab1\n", "minimise\n"};

void BM_IdleWakeups(benchmark::State &state)
{
    const int scene = int(state.range(0));
    const QString platform = state.range(1) == 0 ? QStringLiteral("offscreen") : QStringLiteral("xcb");
    if (!jrbench::hasDisplay(state, platform))
        return;
    for (auto _ : state) {
        QProcess bare;
        QProcess app;
        if (!g_profile->startBareAndApp(bare, QStringLiteral(BARE_BIN), app, jrbench::appBinary(JRAPP_BIN), platform)) {
            jrbench::fail(state, "a program never painted");
            return;
        }
        if (const char *command = kCommands[scene]) {
            app.write(command);
            if (!jrbench::waitForLine(app, "done")) {
                jrbench::fail(state, "jrapp did not take the command");
                return;
            }
        }
        // Pictures arrive and the last slide ends before the count starts.
        QThread::msleep(kSettleMs);
        const Usage bare0 = usageOf(bare.processId());
        const Usage app0 = usageOf(app.processId());
        QThread::sleep(kIdleSeconds);
        const Usage bare1 = usageOf(bare.processId());
        const Usage app1 = usageOf(app.processId());
        const bool bothAlive = bare.state() == QProcess::Running && app.state() == QProcess::Running;
        jrbench::stopProcess(app);
        jrbench::stopProcess(bare);
        if (!bothAlive) {
            jrbench::fail(state, "a program ended while idle");
            return;
        }
        const double s = kIdleSeconds;
        const ThreadUsage b = between(bare0, bare1);
        const ThreadUsage a = between(app0, app1);
        // A bare window idles at 0 of both: the ratio is then infinite and the
        // difference is the figure to read.
        jrbench::reportAgainst(state, "bare_wakeups_s", b.wakeups / s, "jrapp_wakeups_s", a.wakeups / s, "wakeups_ratio");
        state.counters["wakeups_over_bare_s"] = (a.wakeups - b.wakeups) / s;
        // Percent of one processor.
        jrbench::reportAgainst(state, "bare_cpu_pct", b.cpuNs / 1e7 / s, "jrapp_cpu_pct", a.cpuNs / 1e7 / s, "cpu_ratio");
        state.SetIterationTime(s);
    }
    state.SetLabel(platform.toStdString() + ", " + kScenes[scene] + "; goal under 2 wakeups/s where nothing moves");
}
BENCHMARK(BM_IdleWakeups)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"scene", "xcb"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return jrbench::runAppBenchmarks(argc, argv, JRSERVER_BIN, g_profile);
}
