// The yardstick of the launch benchmarks: one widget in a window, speaking the
// app's probe protocol (prints "list-painted" after its first paint, with its
// "launch-moments" before; with JR_LAUNCH_PROBE=exit it then quits).
#include "bench/launch/AnchorProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    anchor::g_main = anchor::monotonicMs();
    QApplication app(argc, argv);
    anchor::g_application = anchor::monotonicMs();
    QLabel window(QStringLiteral("bare"));
    window.resize(375, 667);
    anchor::FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
