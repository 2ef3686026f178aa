// The yardstick of the launch benchmarks: one widget in a window, speaking the
// app's probe protocol (prints "list-painted" after its first paint; with
// JR_LAUNCH_PROBE=exit it then quits).
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] {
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
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("bare"));
    window.resize(375, 667);
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
