#pragma once

// What every benchmark program here shares: a measure is only worth reading
// beside its anchor (a bare Qt window, curl, a plain SQLite insert ...) timed in
// the same run, and a benchmark that could not start what it measures has
// measured nothing. So the program fails (exit 1) when a benchmark reports an
// error, when a measure carries no ratio to its anchor, or when nothing ran.
//
// A measure reports its anchor with counters: the anchor's figure, its own, and
// "ratio" (any counter with "ratio" in its name, e.g. "cpu_ratio",
// "ratio_vs_curl"). reportAgainst() and PairedClock do that; fail() marks a
// benchmark that could not run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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

inline double ratioOf(double subject, double anchor)
{
    if (anchor > 0)
        return subject / anchor;
    return subject > 0 ? std::numeric_limits<double>::infinity() : 1.0;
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
        std::fprintf(stderr, "jrbench: %d runs, each beside its anchor\n", m_runs);
        return 0;
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
    std::vector<std::string> m_problems;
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

} // namespace jrbench
