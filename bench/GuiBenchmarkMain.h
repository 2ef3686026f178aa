#pragma once

// The main of a benchmark program that needs widgets: a QApplication (offscreen
// unless a platform is set), then the registered benchmarks.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

// ready: run once the application exists, before the first benchmark.
inline int runGuiBenchmarks(int argc, char **argv, const std::function<void()> &ready = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (ready)
        ready();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
