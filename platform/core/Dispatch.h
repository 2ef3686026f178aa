#pragma once

#include <functional>

class QObject;

namespace jr {

// Small helpers in place of dispatch queues.
class Dispatch {
public:
    // Runs fn on the main thread's event loop (always later, even from the main thread).
    static void mainAsync(std::function<void()> fn);
    // Runs fn on the main thread after ms; dropped when context is destroyed first.
    static void mainAfter(int ms, QObject *context, std::function<void()> fn);
    // Runs fn on QThreadPool::globalInstance().
    static void globalAsync(std::function<void()> fn);
};

} // namespace jr
