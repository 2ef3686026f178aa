// The yardstick of the launch benchmarks: one widget in a window, speaking the
// app's probe protocol (prints "list-painted" after its first paint, with its
// "launch-moments" before; with JR_LAUNCH_PROBE=exit it then quits).
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double g_main = 0;
double g_application = 0;

} // namespace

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

int main(int argc, char **argv)
{
    g_main = monotonicMs();
    QApplication app(argc, argv);
    g_application = monotonicMs();
    QLabel window(QStringLiteral("bare"));
    window.resize(375, 667);
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
