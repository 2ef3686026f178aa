#pragma once
// The app's launch-probe protocol for the anchor windows: after the window's
// first paint, "launch-moments main=… application=… paint=… painted=…", the
// processor time so far ("launch-usage user_ms=… sys_ms=… children_ms=…", every
// thread and any process it waited for) and "list-painted"; with JR_LAUNCH_PROBE=exit
// the program then quits.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace anchor {

inline double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Marked by main(): on entry, and once the application object is made.
inline double g_main = 0;
inline double g_application = 0;

inline double millisOf(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const double paint = monotonicMs();
            QTimer::singleShot(0, [paint] {
                std::fprintf(stdout, "launch-moments main=%.3f application=%.3f paint=%.3f painted=%.3f\n", g_main,
                             g_application, paint, monotonicMs());
                rusage self{}, children{};
                getrusage(RUSAGE_SELF, &self);
                getrusage(RUSAGE_CHILDREN, &children);
                std::fprintf(stdout, "launch-usage user_ms=%.1f sys_ms=%.1f children_ms=%.1f\n", millisOf(self.ru_utime),
                             millisOf(self.ru_stime), millisOf(children.ru_utime) + millisOf(children.ru_stime));
                std::fputs("list-painted\n", stdout);
                std::fflush(stdout);
                if (qgetenv("JR_LAUNCH_PROBE") == "exit")
                    QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace anchor
