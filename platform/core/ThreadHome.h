#pragma once

class QObject;
class QThread;

namespace jr {

// An object on a named thread of its own, for work kept off the main thread: made with
// its thread on first use, and ended with the application while it still stands. The
// object is deleted on its thread (what it parents goes with it, transfers aborted),
// the thread is ended, then `afterEnded` runs. Homes end in the reverse order of their
// making. Main thread only; a home is a static of the file that uses it.
class ThreadHome {
public:
    using Step = void (*)();
    constexpr explicit ThreadHome(const char *threadName, Step afterEnded = nullptr)
        : m_name(threadName)
        , m_afterEnded(afterEnded)
    {
    }
    ThreadHome(const ThreadHome &) = delete;
    ThreadHome &operator=(const ThreadHome &) = delete;

    QObject *object();

private:
    static void endAll();
    void end();

    const char *m_name;
    Step m_afterEnded;
    QObject *m_object = nullptr;
    QThread *m_thread = nullptr;
};

} // namespace jr
