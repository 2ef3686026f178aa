#pragma once

// What every benchmark program here shares: a measure is only worth reading
// beside its anchor (a bare Qt window, curl, a plain SQLite insert ...) timed in
// the same run, and a benchmark that could not start what it measures has
// measured nothing. So the program fails (exit 1) when a benchmark reports an
// error, when a measure carries no ratio to its anchor, or when nothing ran.
//
// A measure reports its anchor with counters: the anchor's figure, its own, and
// "ratio" (any counter with "ratio" in its name, e.g. "cpu_ratio",
// "ratio_vs_curl"). reportAgainst(), PairedClock and Rounds do that; fail() marks a
// benchmark that could not run.
//
// A measure held to a goal says so with holdTo(): a goal missed is named on a line of
// its own after the table ("jrbench: MISSED goal ...") and the program exits 2, so a
// run that measured everything and missed is never read as a pass. (CI builds the
// benchmarks and does not run them: a loaded machine's misses fail nothing there.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace jrbench {

// The benchmark could not start or reach what it measures: it fails, and so does the program.
inline void fail(benchmark::State &state, const std::string &why)
{
    state.SkipWithError(why.c_str());
}

namespace detail {
// Goals missed by the benchmark running now; the reporter names them with its run.
inline std::vector<std::string> &pendingMisses()
{
    static std::vector<std::string> missed;
    return missed;
}
} // namespace detail

// `figure` held to `goal`: at most the goal (or, with atLeast, at least it). Both go
// in the counters, as `name` and "<name>_goal"; false when missed.
inline bool holdTo(benchmark::State &state, const std::string &name, double figure, double goal,
                   bool atLeast = false)
{
    state.counters[name] = figure;
    state.counters[name + "_goal"] = goal;
    const bool met = atLeast ? figure >= goal : figure <= goal;
    if (!met) {
        char line[256];
        std::snprintf(line, sizeof line, "%s %.3g, goal %s %.3g", name.c_str(), figure, atLeast ? "at least" : "at most",
                      goal);
        detail::pendingMisses().push_back(line);
    }
    return met;
}

inline double ratioOf(double subject, double anchor)
{
    if (anchor > 0)
        return subject / anchor;
    return subject > 0 ? std::numeric_limits<double>::infinity() : 1.0;
}

// Each figure of `subject` over the one of `anchor` taken with it, pair by pair.
inline std::vector<double> ratiosOf(const std::vector<double> &subject, const std::vector<double> &anchor)
{
    std::vector<double> each;
    for (size_t i = 0; i < subject.size() && i < anchor.size(); ++i)
        each.push_back(ratioOf(subject[i], anchor[i]));
    return each;
}

// The measure and its anchor side by side, with their ratio.
inline void reportAgainst(benchmark::State &state, const std::string &anchorName, double anchor,
                          const std::string &subjectName, double subject, const std::string &ratioName = "ratio")
{
    state.counters[anchorName] = anchor;
    state.counters[subjectName] = subject;
    state.counters[ratioName] = ratioOf(subject, anchor);
}

// Times a measure and its anchor alternately in one benchmark loop, so both see
// the same machine at the same moment:
//     jrbench::PairedClock clock;
//     for (auto _ : state) {
//         clock.subject([&] { ours(); });
//         clock.anchor([&] { plain(); });
//     }
//     clock.report(state, "evp_us", "seal_us");
class PairedClock {
public:
    template<typename F>
    void subject(F &&work)
    {
        const auto start = Clock::now();
        work();
        m_subject += Clock::now() - start;
        ++m_subjectRuns;
    }
    template<typename F>
    void anchor(F &&work)
    {
        const auto start = Clock::now();
        work();
        m_anchor += Clock::now() - start;
        ++m_anchorRuns;
    }
    // Mean microseconds of each, and their ratio.
    double subjectMicros() const { return micros(m_subject, m_subjectRuns); }
    double anchorMicros() const { return micros(m_anchor, m_anchorRuns); }
    void report(benchmark::State &state, const std::string &anchorName, const std::string &subjectName) const
    {
        reportAgainst(state, anchorName, anchorMicros(), subjectName, subjectMicros());
    }

private:
    using Clock = std::chrono::steady_clock;
    static double micros(Clock::duration total, long runs)
    {
        return runs ? std::chrono::duration<double, std::micro>(total).count() / double(runs) : 0.0;
    }
    Clock::duration m_subject{};
    Clock::duration m_anchor{};
    long m_subjectRuns = 0;
    long m_anchorRuns = 0;
};

inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Ratios taken round by round: their median as `name`, "<name>_min" and "<name>_max".
inline void reportRatios(benchmark::State &state, const std::vector<double> &ratios, const std::string &name)
{
    if (ratios.empty())
        return;
    state.counters[name] = median(ratios);
    state.counters[name + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[name + "_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// Every round's ratio, as "<name>_r01", "<name>_r02" ...: a goal that holds in every
// round is read off these, not off the median.
inline void reportEachRound(benchmark::State &state, const std::vector<double> &ratios, const std::string &name)
{
    for (size_t r = 0; r < ratios.size(); ++r) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_r%02zu", r + 1);
        state.counters[name + suffix] = ratios[r];
    }
}

// What the contenders of a benchmark (the measure and its anchors) took in each round.
// They take turns at going first: round r starts with contender r mod n, so that a
// machine busy with other work, or warmed by the one before, weighs on all alike.
// The report gives each one's min, median and max, and the ratios of the medians of
// the per-round ratios, with their min and max.
class Rounds {
public:
    explicit Rounds(int contenders) : m_samples(size_t(contenders)) {}

    // One round: figure(i) measures contender i and returns its figure; a negative
    // figure means it could not run, and the round fails (false).
    template<typename Figure>
    bool run(Figure &&figure)
    {
        const size_t n = m_samples.size();
        std::vector<double> got(n, -1);
        for (size_t k = 0; k < n; ++k) {
            const size_t which = (m_round + k) % n;
            got[which] = figure(int(which));
            if (got[which] < 0)
                return false;
        }
        ++m_round;
        for (size_t i = 0; i < n; ++i)
            m_samples[i].push_back(got[i]);
        return true;
    }

    const std::vector<double> &of(int contender) const { return m_samples.at(size_t(contender)); }
    bool empty() const { return m_samples.empty() || m_samples.front().empty(); }

    // "<name>_min", "<name>_med", "<name>_max" of one contender.
    void reportSpread(benchmark::State &state, int contender, const std::string &name) const
    {
        const std::vector<double> &v = of(contender);
        if (v.empty())
            return;
        state.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
        state.counters[name + "_med"] = median(v);
        state.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
    }

    // The subject over the anchor, round by round.
    std::vector<double> ratios(int subject, int anchor) const { return ratiosOf(of(subject), of(anchor)); }
    // Their median as `name`, and "<name>_min", "<name>_max".
    void reportRatio(benchmark::State &state, int subject, int anchor, const std::string &name = "ratio") const
    {
        reportRatios(state, ratios(subject, anchor), name);
    }
    // Each round's, as "<name>_r01", "<name>_r02" ...
    void reportEachRatio(benchmark::State &state, int subject, int anchor, const std::string &name) const
    {
        reportEachRound(state, ratios(subject, anchor), name);
    }

private:
    std::vector<std::vector<double>> m_samples;
    size_t m_round = 0;
};

// Short measures (a millisecond or a few) taken `tries` times a round, the contenders
// taking turns try by try (A/B/C/D, then B/C/D/A ...), so that a second of a busy
// machine falls on all of them alike. A round's figure of a contender is the median of
// its tries: neither its cheapest try nor a quartile, which leave out what a reader
// meets as often as not. figure(i) measures contender i once (negative: it could not
// run). One warm-up pass of every contender goes uncounted first: what a contender
// does once only is not what each of its measures costs. `newRound`, when given, runs
// before each round's tries, uncounted; `tried`, when given, gets each round's tries,
// contender by contender in the order taken. False when a figure failed.
using Tries = std::vector<std::vector<double>>;
template<typename Figure>
bool medianOfTriesRounds(benchmark::State &state, Rounds &rounds, int contenders, int tries, Figure &&figure,
                         const std::function<bool()> &newRound = {},
                         const std::function<void(const Tries &)> &tried = {})
{
    for (int which = 0; which < contenders; ++which) {
        if (figure(which) < 0)
            return false;
    }
    int round = 0;
    for (auto _ : state) {
        if (newRound && !newRound())
            return false;
        Tries took(static_cast<size_t>(contenders));
        for (int t = 0; t < tries; ++t) {
            for (int k = 0; k < contenders; ++k) {
                const int which = (round + t + k) % contenders;
                const double figured = figure(which);
                if (figured < 0)
                    return false;
                took[size_t(which)].push_back(figured);
            }
        }
        ++round;
        if (tried)
            tried(took);
        rounds.run([&](int which) { return median(took[size_t(which)]); });
    }
    return true;
}

// A page appended to a list of 10 rows and to one of 10,000, ours (`addPage(true)`) and a
// plain list's (`addPage(false)`), each rig giving a page's cost or -1; the four take
// turns page by page, `tries` pages each a round. The short lists start each round at
// their 10 rows again (`restart()`), and the page after that goes uncounted: it pays for
// the restart. So the short lists hold at most 10 rows plus a round's pages, whatever
// the number of tries.
// "page_ratio" is the page at 10,000 over the page at 10, round by round and in every
// round ("page_ratio_rNN"): a round's is the median of its tries' ratios, each try at
// 10,000 over the try at 10 taken beside it; a machine that speeds up or slows down
// within a round weighs on both pages of a try alike. "page_ratio_worst" is the worst
// of the tries' ratios, round by round ("page_ratio_worst_rNN"), and each contender's
// figures are the medians of its tries with the worst try beside them ("_worst_us").
template<typename Rig>
bool pagesAdded(benchmark::State &state, Rig &shortList, Rig &longList, int tries)
{
    Rounds rounds(4); // ours at 10, ours at 10,000, plain at 10, plain at 10,000
    const auto page = [&](int which) {
        Rig &rig = which % 2 == 0 ? shortList : longList;
        return rig.addPage(which < 2);
    };
    std::vector<double> pageRatios, worstPageRatios, plainPageRatios;
    std::vector<double> worstTry(4, 0);
    const bool ok = medianOfTriesRounds(
        state, rounds, 4, tries, page,
        [&] {
            shortList.restart();
            return page(0) >= 0 && page(2) >= 0;
        },
        [&](const Tries &took) {
            const std::vector<double> each = ratiosOf(took[1], took[0]);
            pageRatios.push_back(median(each));
            worstPageRatios.push_back(*std::max_element(each.begin(), each.end()));
            plainPageRatios.push_back(median(ratiosOf(took[3], took[2])));
            for (size_t which = 0; which < 4; ++which)
                worstTry[which] = std::max(worstTry[which], *std::max_element(took[which].begin(), took[which].end()));
        });
    if (!ok) {
        fail(state, "a page added was not painted");
        return false;
    }
    rounds.reportSpread(state, 0, "ours_10_us");
    rounds.reportSpread(state, 1, "ours_10000_us");
    rounds.reportSpread(state, 2, "qlistview_10_us");
    rounds.reportSpread(state, 3, "qlistview_10000_us");
    state.counters["ours_10_worst_us"] = worstTry[0];
    state.counters["ours_10000_worst_us"] = worstTry[1];
    state.counters["qlistview_10_worst_us"] = worstTry[2];
    state.counters["qlistview_10000_worst_us"] = worstTry[3];
    reportRatios(state, pageRatios, "page_ratio");
    reportEachRound(state, pageRatios, "page_ratio");
    reportRatios(state, worstPageRatios, "page_ratio_worst");
    reportEachRound(state, worstPageRatios, "page_ratio_worst");
    reportRatios(state, plainPageRatios, "qlistview_page_ratio");
    rounds.reportRatio(state, 1, 3, "ratio");
    rounds.reportRatio(state, 0, 2, "ratio_at_10");
    state.counters["page_ratio_goal"] = 1.1;
    return true;
}

namespace detail {

inline bool hasRatio(const benchmark::UserCounters &counters)
{
    for (const auto &entry : counters) {
        if (entry.first.find("ratio") != std::string::npos)
            return true;
    }
    return false;
}

// Passes everything on to the chosen reporter and keeps what went wrong.
class JudgingReporter : public benchmark::BenchmarkReporter {
public:
    explicit JudgingReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner)
        : m_inner(std::move(inner))
    {
    }
    bool ReportContext(const Context &context) override { return m_inner->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            ++m_runs;
            for (const std::string &missed : pendingMisses())
                m_missed.push_back(run.benchmark_name() + ": " + missed);
            pendingMisses().clear();
            if (run.error_occurred)
                m_problems.push_back(run.benchmark_name() + ": " + run.error_message);
            else if (!hasRatio(run.counters))
                m_problems.push_back(run.benchmark_name() + ": no anchor (no ratio counter) in this run");
        }
        m_inner->ReportRuns(runs);
    }
    void Finalize() override { m_inner->Finalize(); }

    int verdict() const
    {
        if (m_runs == 0) {
            std::fputs("jrbench: no benchmark ran\n", stderr);
            return 1;
        }
        for (const std::string &problem : m_problems)
            std::fprintf(stderr, "jrbench: FAILED %s\n", problem.c_str());
        if (!m_problems.empty())
            return 1;
        for (const std::string &missed : m_missed)
            std::fprintf(stderr, "jrbench: MISSED goal %s\n", missed.c_str());
        if (!m_missed.empty())
            return 2;
        std::fprintf(stderr, "jrbench: %d runs, each beside its anchor, every goal met\n", m_runs);
        return 0;
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
    std::vector<std::string> m_problems;
    std::vector<std::string> m_missed;
    int m_runs = 0;
};

// The reporter --benchmark_format asks for (console unless json).
inline std::unique_ptr<benchmark::BenchmarkReporter> displayReporter(int argc, char **argv)
{
    std::string format = "console";
    for (int i = 1; i < argc; ++i) {
        static const char kFlag[] = "--benchmark_format=";
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            format = argv[i] + sizeof kFlag - 1;
    }
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    return std::make_unique<benchmark::ConsoleReporter>();
}

} // namespace detail

// Runs the registered benchmarks; the exit code of the program (0 only when
// every benchmark ran and showed its anchor).
inline int runBenchmarks(int argc, char **argv)
{
    std::unique_ptr<benchmark::BenchmarkReporter> display = detail::displayReporter(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    detail::JudgingReporter judge(std::move(display));
    benchmark::RunSpecifiedBenchmarks(&judge);
    benchmark::Shutdown();
    return judge.verdict();
}

// Microseconds that work took, on the steady clock.
template<typename Work>
double micros(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

} // namespace jrbench
