#pragma once
// The app's launch-probe protocol for the anchor windows: after the window's
// first paint, "launch-moments main=… application=… paint=… painted=…" and
// "list-painted"; with JR_LAUNCH_PROBE=exit the program then quits.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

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
