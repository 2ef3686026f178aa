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
    // Whether the home's thread (and the threads it starts) gives way to the window's.
    enum class Turns { Even, AfterTheWindow };
    constexpr explicit ThreadHome(const char *threadName, Step afterEnded = nullptr, Turns turns = Turns::Even)
        : m_name(threadName)
        , m_afterEnded(afterEnded)
        , m_turns(turns)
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
    Turns m_turns;
    QObject *m_object = nullptr;
    QThread *m_thread = nullptr;
};

// The calling thread, and those it starts later, take the CPU after the window's thread
// when both want it: work in the background that wakes often (a transfer's reads, a
// file's writes) took the window's CPU each time and left it waiting tens of ms for its
// turn again on a loaded machine. Only a lower priority: no privilege is needed.
void giveWayToTheWindow();

} // namespace jr
