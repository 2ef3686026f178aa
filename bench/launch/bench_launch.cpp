// Launch of the real jrapp to its first painted news list with rows, against a
// bare Qt window started the same way in the same run; idle memory (RSS, PSS) of
// both, and of the app with its engine processes after the first article opens.
// Runs the stand-in server itself; "xcb" cases need DISPLAY (e.g. Xvfb).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Env {
    QTemporaryDir home;
    QTemporaryDir data;
    std::unique_ptr<QProcess> server;
    QString serverUrl;
};
Env *g_env = nullptr;

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool startServer(Env &env)
{
    const int port = freePort();
    env.server = std::make_unique<QProcess>();
    env.server->setProgram(QStringLiteral(JRSERVER_BIN));
    env.server->setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), env.data.path()});
    env.server->setProcessChannelMode(QProcess::ForwardedChannels);
    env.server->start();
    for (int i = 0; i < 200; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(100)) {
            env.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

QProcessEnvironment childEnv(const QString &platform, const QString &probe)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    const QString home = g_env->home.path();
    e.insert(QStringLiteral("HOME"), home);
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    e.insert(QStringLiteral("JR_LAUNCH_PROBE"), probe);
    e.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return e;
}

// Starts a program; true once it printed `line` (within the time-out).
bool startUntil(QProcess &p, const QString &program, const QStringList &args, const QString &platform,
                const QString &probe, const QByteArray &line, double *seconds = nullptr)
{
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(childEnv(platform, probe));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    p.start();
    QByteArray out;
    while (!out.contains(line) && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    if (seconds)
        *seconds = clock.nsecsElapsed() / 1e9;
    return out.contains(line);
}

bool waitFor(QProcess &p, const QByteArray &line)
{
    QByteArray out;
    while (!out.contains(line) && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    return out.contains(line);
}

QStringList appArgs()
{
    return {QStringLiteral("--server"), g_env->serverUrl};
}

bool hasDisplay(const QString &platform)
{
    return platform != QLatin1String("xcb") || !qEnvironmentVariableIsEmpty("DISPLAY");
}

QString platformOf(const benchmark::State &state)
{
    return state.range(0) == 0 ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

void BM_LaunchToPaintedList(benchmark::State &state)
{
    const QString platform = platformOf(state);
    if (!hasDisplay(platform)) {
        state.SkipWithError("no DISPLAY for xcb");
        return;
    }
    // One untimed start fills the caches (archive, pictures): the measure is a warm start.
    {
        QProcess warm;
        if (!startUntil(warm, QStringLiteral(JRAPP_BIN), appArgs(), platform, QStringLiteral("exit"), "list-painted")) {
            state.SkipWithError("jrapp never painted its list");
            return;
        }
        warm.waitForFinished(10000);
    }
    double bareTotal = 0, appTotal = 0;
    for (auto _ : state) {
        double bare = 0, app = 0;
        QProcess b;
        const bool bareOk = startUntil(b, QStringLiteral(BARE_BIN), {}, platform, QStringLiteral("exit"), "list-painted", &bare);
        b.waitForFinished(10000);
        QProcess a;
        const bool appOk = startUntil(a, QStringLiteral(JRAPP_BIN), appArgs(), platform, QStringLiteral("exit"),
                                      "list-painted", &app);
        a.waitForFinished(10000);
        if (!bareOk || !appOk) {
            state.SkipWithError("a program never painted");
            return;
        }
        bareTotal += bare;
        appTotal += app;
        state.SetIterationTime(app);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = 1000 * bareTotal / n;
    state.counters["jrapp_ms"] = 1000 * appTotal / n;
    state.counters["ratio"] = appTotal / bareTotal;
    state.SetLabel(platform.toStdString());
}
BENCHMARK(BM_LaunchToPaintedList)->Arg(0)->Arg(1)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

struct Memory {
    double rssKiB = 0;
    double pssKiB = 0;
};

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts.at(0) == "Rss:")
            m.rssKiB = parts.at(1).toDouble();
        else if (parts.at(0) == "Pss:")
            m.pssKiB = parts.at(1).toDouble();
    }
    return m;
}

// The process and every process below it (the engine's helpers).
Memory treeMemory(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const int close = s.lastIndexOf(')');
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    Memory total;
    QList<qint64> todo{root};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        const Memory m = memoryOf(pid);
        total.rssKiB += m.rssKiB;
        total.pssKiB += m.pssKiB;
        todo += children.values(pid);
    }
    return total;
}

void settle(int ms)
{
    QThread::msleep(ms);
}

void BM_IdleMemory(benchmark::State &state)
{
    const QString platform = platformOf(state);
    if (!hasDisplay(platform)) {
        state.SkipWithError("no DISPLAY for xcb");
        return;
    }
    for (auto _ : state) {
        QProcess bare;
        QProcess app;
        if (!startUntil(bare, QStringLiteral(BARE_BIN), {}, platform, QStringLiteral("stay"), "list-painted")
            || !startUntil(app, QStringLiteral(JRAPP_BIN), appArgs(), platform, QStringLiteral("stay"), "list-painted")) {
            state.SkipWithError("a program never painted");
            return;
        }
        settle(5000);
        const Memory b = treeMemory(bare.processId());
        const Memory a = treeMemory(app.processId());
        app.write("open\n");
        if (!waitFor(app, "article-shown")) {
            state.SkipWithError("the article never showed");
            return;
        }
        settle(3000);
        const Memory article = treeMemory(app.processId());
        bare.kill();
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
        bare.waitForFinished(5000);
        const double mib = 1024.0;
        state.counters["bare_rss_MiB"] = b.rssKiB / mib;
        state.counters["bare_pss_MiB"] = b.pssKiB / mib;
        state.counters["jrapp_rss_MiB"] = a.rssKiB / mib;
        state.counters["jrapp_pss_MiB"] = a.pssKiB / mib;
        state.counters["rss_ratio"] = a.rssKiB / b.rssKiB;
        state.counters["pss_ratio"] = a.pssKiB / b.pssKiB;
        state.counters["article_rss_MiB"] = article.rssKiB / mib;
        state.counters["article_pss_MiB"] = article.pssKiB / mib;
    }
    state.SetLabel(platform.toStdString() + ", article: app + engine processes");
}
BENCHMARK(BM_IdleMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication core(argc, argv);
    Env env;
    g_env = &env;
    // A profile of its own, with the welcome pages already seen.
    QDir().mkpath(env.home.path() + QStringLiteral("/run"));
    QFile::setPermissions(env.home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString defaultsDir = env.home.path() + QStringLiteral("/config/jrapp/jrapp");
    QDir().mkpath(defaultsDir);
    QFile defaults(defaultsDir + QStringLiteral("/UserDefaults.ini"));
    if (defaults.open(QIODevice::WriteOnly))
        defaults.write("[General]\nuserFistLogin=true\n");
    defaults.close();
    if (!startServer(env)) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    env.server->terminate();
    env.server->waitForFinished(5000);
    return 0;
}
