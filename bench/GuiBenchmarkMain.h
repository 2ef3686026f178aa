#pragma once

// The main of a benchmark program that needs widgets: a QApplication (offscreen
// unless a platform is set), then the registered benchmarks, judged as every
// benchmark here is (BenchmarkMain.h: an error or a measure without its anchor
// fails the program).
#include "bench/BenchmarkMain.h"

#include <QApplication>

#include <functional>

// ready: run once the application exists, before the first benchmark.
inline int runGuiBenchmarks(int argc, char **argv, const std::function<void()> &ready = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (ready)
        ready();
    return jrbench::runBenchmarks(argc, argv);
}
