// Launch of the real jrapp to its first painted news list with rows, against the
// same first screen in plain Qt widgets (the anchor doing the same work) and two bare
// Qt windows (a label with a word, and a QWidget that draws no text), started the
// same way in the same run (and, to show what the Chinese text of that screen costs
// by itself, a window drawing only that text), in turns
// that rotate round by round, with each one's min, median and max and the per-round
// ratios, and each one's processor time to its painted window (every thread of it and
// any process it waited for, "_cpu_ms", with the app's over the bare window's as
// "cpu_bare_ratio"); held to the painted list within 1.5 times the bare window's start
// (the median of the rounds); and where each launch went (the moments the programs mark
// on the way, the app's processor time and page faults); idle memory (RSS, PSS) of the app and the
// bare window, and of the app with its engine processes after the first article
// opens. Runs the stand-in server itself; "xcb" cases need DISPLAY (e.g. Xvfb).
#include "bench/AppProcess.h"
#include "bench/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

jrbench::AppProfile *g_profile = nullptr;

QString platformOf(const benchmark::State &state)
{
    return state.range(0) == 0 ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

// Where the launches went, summed over the iterations: the time from the start to
// each moment a program marked ("main": the process image loaded and linked), and
// the app's processor time and page faults.
struct Breakdown {
    QList<QByteArray> order;
    QHash<QByteArray, double> sums;
    int runs = 0;

    void add(const QList<QPair<QByteArray, double>> &figures)
    {
        for (const auto &[name, value] : figures) {
            if (!sums.contains(name))
                order << name;
            sums[name] += value;
        }
    }
    // "main 41 | application 52 | ...": each moment's time since the start, or each figure.
    std::string text() const
    {
        std::string out;
        for (const QByteArray &name : order) {
            out += (out.empty() ? "" : " | ") + name.toStdString() + ' '
                   + QByteArray::number(sums.value(name) / qMax(1, runs), 'f', 0).toStdString();
        }
        return out;
    }
    double mean(const QByteArray &name) const { return sums.value(name) / qMax(1, runs); }
};

void BM_LaunchToPaintedList(benchmark::State &state)
{
    const QString platform = platformOf(state);
    if (!jrbench::hasDisplay(state, platform))
        return;
    // One untimed start fills the caches (archive, pictures): the measure is a warm start.
    {
        QProcess warm;
        if (!g_profile->startUntil(warm, jrbench::appBinary(JRAPP_BIN), g_profile->appArgs(), platform, QStringLiteral("exit"),
                                   "list-painted")) {
            jrbench::fail(state, "jrapp never painted its list");
            return;
        }
        warm.waitForFinished(10000);
    }
    // The contenders, the app first: each round starts with the next one.
    enum { App, Plain, Bare, BareWidget, Text, Count };
    const QString programs[Count] = {jrbench::appBinary(JRAPP_BIN), QStringLiteral(PLAIN_BIN), QStringLiteral(BARE_BIN),
                                     QStringLiteral(BARE_BIN), QStringLiteral(TEXT_BIN)};
    const QStringList arguments[Count] = {g_profile->appArgs(), {}, {}, {QStringLiteral("--widget")}, {}};
    Breakdown moments[Count], appUsage;
    jrbench::Rounds rounds(Count);
    // Each one's processor time to its painted window: every thread, and any process it
    // waited for, round by round beside the wall times.
    std::vector<double> cpu[Count];
    for (auto _ : state) {
        const bool ran = rounds.run([&](int which) {
            double seconds = 0, startedMs = 0;
            QByteArray out;
            QProcess p;
            const bool ok = g_profile->startUntil(p, programs[which], arguments[which], platform, QStringLiteral("exit"),
                                                  "list-painted", &seconds, &out, &startedMs);
            p.waitForFinished(10000);
            if (!ok)
                return -1.0;
            const auto report = jrbench::LaunchReport::parse(out, startedMs);
            moments[which].add(report.moments);
            ++moments[which].runs;
            double used = 0;
            for (const auto &[name, value] : report.usage) {
                if (name == "user_ms" || name == "sys_ms" || name == "children_ms")
                    used += value;
            }
            cpu[which].push_back(used);
            if (which == App) {
                appUsage.add(report.usage);
                ++appUsage.runs;
            }
            return 1000 * seconds;
        });
        if (!ran) {
            jrbench::fail(state, "a program never painted");
            return;
        }
        state.SetIterationTime(rounds.of(App).back() / 1000);
    }
    rounds.reportSpread(state, App, "jrapp_ms");
    rounds.reportSpread(state, Plain, "plain_ms");
    rounds.reportSpread(state, Bare, "bare_ms");
    rounds.reportSpread(state, BareWidget, "bare_widget_ms");
    rounds.reportSpread(state, Text, "text_only_ms");
    rounds.reportRatio(state, App, Plain);
    rounds.reportRatio(state, App, Bare, "bare_ratio");
    rounds.reportRatio(state, App, BareWidget, "bare_widget_ratio");
    // The share of the gap to the bare window no app work can close: the same screen's text drawn alone.
    rounds.reportRatio(state, Text, Bare, "text_only_ratio");
    // What the start costs the machine: every thread's processor time to the painted window.
    const auto spread = [&state](const std::vector<double> &v, const std::string &name) {
        if (v.empty())
            return;
        state.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
        state.counters[name + "_med"] = jrbench::median(v);
        state.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
    };
    spread(cpu[App], "jrapp_cpu_ms");
    spread(cpu[Bare], "bare_cpu_ms");
    spread(cpu[Plain], "plain_cpu_ms");
    jrbench::reportRatios(state, jrbench::ratiosOf(cpu[App], cpu[Bare]), "cpu_bare_ratio");
    jrbench::reportRatios(state, jrbench::ratiosOf(cpu[App], cpu[Plain]), "cpu_ratio");
    // The goal: the painted list within 1.5 times the bare window's start, as a median of
    // the rounds (the worst round is beside it, bare_ratio_max).
    jrbench::holdTo(state, "bare_ratio", jrbench::median(rounds.ratios(App, Bare)), 1.5);
    // The process image loaded and linked, before any code of the program ran.
    state.counters["bare_main_ms"] = moments[Bare].mean("main");
    state.counters["bare_widget_main_ms"] = moments[BareWidget].mean("main");
    state.counters["jrapp_main_ms"] = moments[App].mean("main");
    state.SetLabel(platform.toStdString());
    // The breakdown goes beside the table: ms from the start to each moment.
    std::fprintf(stderr, "launch to the painted list, %s, ms since the start (means):\n  bare:  %s\n  bare widget:  %s\n"
                 "  text only: %s\n  plain: %s\n  jrapp: %s\n  jrapp processor (ms) and page faults: %s\n",
                 platform.toStdString().c_str(), moments[Bare].text().c_str(), moments[BareWidget].text().c_str(),
                 moments[Text].text().c_str(), moments[Plain].text().c_str(), moments[App].text().c_str(),
                 appUsage.text().c_str());
}
// Fifteen rounds: with seven, one slow or fast start of a 17 ms anchor moved the ratio
// by a tenth on a busy machine.
BENCHMARK(BM_LaunchToPaintedList)->Arg(0)->Arg(1)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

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
    if (!jrbench::hasDisplay(state, platform))
        return;
    for (auto _ : state) {
        QProcess bare;
        QProcess app;
        if (!g_profile->startBareAndApp(bare, QStringLiteral(BARE_BIN), app, jrbench::appBinary(JRAPP_BIN), platform)) {
            jrbench::fail(state, "a program never painted");
            return;
        }
        settle(5000);
        const Memory b = treeMemory(bare.processId());
        const Memory a = treeMemory(app.processId());
        app.write("open\n");
        if (!jrbench::waitForLine(app, "article-shown")) {
            jrbench::fail(state, "the article never showed");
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
    return jrbench::runAppBenchmarks(argc, argv, JRSERVER_BIN, g_profile);
}
