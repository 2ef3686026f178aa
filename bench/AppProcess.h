#pragma once

// The real jrapp and its yardstick, a bare Qt window, as child processes of a
// benchmark: one private profile (welcome pages already seen), one stand-in
// server, and the probe protocol both programs speak on stdout/stdin
// ("list-painted" after the first painted list; see app/LaunchProbe.h).
#include "bench/BenchmarkMain.h"
#include "bench/StandInProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <ctime>

namespace jrbench {

class AppProfile {
public:
    QTemporaryDir home;
    StandInProcess server;

    // False when the profile cannot be made or the stand-in does not start.
    bool start(const char *serverBin)
    {
        if (!home.isValid())
            return false;
        const QString run = home.path() + QStringLiteral("/run");
        QDir().mkpath(run);
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString defaultsDir = home.path() + QStringLiteral("/config/jrapp/jrapp");
        QDir().mkpath(defaultsDir);
        QFile defaults(defaultsDir + QStringLiteral("/UserDefaults.ini"));
        if (!defaults.open(QIODevice::WriteOnly) || defaults.write("[General]\nuserFistLogin=true\n") < 0)
            return false;
        defaults.close();
        return server.start(serverBin);
    }

    QString serverUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port); }
    QStringList appArgs() const { return {QStringLiteral("--server"), serverUrl()}; }

    QProcessEnvironment environment(const QString &platform, const QString &probe) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        const QString h = home.path();
        e.insert(QStringLiteral("HOME"), h);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/config"));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/cache"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/data"));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), h + QStringLiteral("/run"));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        e.insert(QStringLiteral("JR_LAUNCH_PROBE"), probe);
        e.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        return e;
    }

    // Starts a program; true once it printed `line` (within 30 s). `output` gets what
    // it printed until then, `startedMs` the moment it was started (monotonic clock,
    // milliseconds, as the probe's "launch-moments").
    bool startUntil(QProcess &p, const QString &program, const QStringList &args, const QString &platform,
                    const QString &probe, const QByteArray &line, double *seconds = nullptr,
                    QByteArray *output = nullptr, double *startedMs = nullptr) const
    {
        p.setProgram(program);
        p.setArguments(args);
        p.setProcessEnvironment(environment(platform, probe));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        if (startedMs)
            *startedMs = monotonicMs();
        clock.start();
        p.start();
        QByteArray out;
        while (!out.contains(line) && p.waitForReadyRead(30000))
            out += p.readAllStandardOutput();
        if (seconds)
            *seconds = clock.nsecsElapsed() / 1e9;
        if (output)
            *output = out;
        return out.contains(line);
    }

    static double monotonicMs()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    // Both programs started and staying up with their lists painted; false when
    // either never painted.
    bool startBareAndApp(QProcess &bare, const QString &bareBin, QProcess &app, const QString &appBin,
                         const QString &platform) const
    {
        return startUntil(bare, bareBin, {}, platform, QStringLiteral("stay"), "list-painted")
            && startUntil(app, appBin, appArgs(), platform, QStringLiteral("stay"), "list-painted");
    }
};

// Reads lines from a running program until `line` (within 60 s).
inline bool waitForLine(QProcess &p, const QByteArray &line)
{
    QByteArray out;
    while (!out.contains(line) && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    return out.contains(line);
}

inline void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// The app to measure: JR_APP_BIN (another build, to compare), else the one built here.
inline QString appBinary(const char *builtIn)
{
    const QString other = qEnvironmentVariable("JR_APP_BIN");
    return other.isEmpty() ? QString::fromLocal8Bit(builtIn) : other;
}

// "xcb" needs a display (e.g. Xvfb); offscreen runs anywhere. Without one the
// benchmark fails.
inline bool hasDisplay(benchmark::State &state, const QString &platform)
{
    if (platform != QLatin1String("xcb") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    fail(state, "no DISPLAY for xcb");
    return false;
}

// The main of a benchmark of the app beside the bare window: one profile with its
// stand-in serves every case (`profile` points at it while they run).
inline int runAppBenchmarks(int argc, char **argv, const char *serverBin, AppProfile *&profile)
{
    QCoreApplication core(argc, argv);
    AppProfile own;
    if (!own.start(serverBin)) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    profile = &own;
    const int status = runBenchmarks(argc, argv);
    profile = nullptr;
    return status;
}

} // namespace jrbench

namespace jrbench {

// What a probe printed about its launch: the "launch-moments" (name, milliseconds
// after the start) and the "launch-usage" figures (name, value), in their order.
struct LaunchReport {
    QList<QPair<QByteArray, double>> moments;
    QList<QPair<QByteArray, double>> usage;

    static LaunchReport parse(const QByteArray &output, double startedMs)
    {
        LaunchReport r;
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const bool moments = fields.value(0) == "launch-moments";
            if (!moments && fields.value(0) != "launch-usage")
                continue;
            for (int i = 1; i < fields.size(); ++i) {
                const int eq = fields.at(i).indexOf('=');
                if (eq <= 0)
                    continue;
                const double v = fields.at(i).mid(eq + 1).toDouble();
                (moments ? r.moments : r.usage).append({fields.at(i).left(eq), moments ? v - startedMs : v});
            }
        }
        return r;
    }
};

} // namespace jrbench
