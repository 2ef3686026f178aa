// The yardstick of the launch benchmarks: one widget in a window, speaking the
// app's probe protocol (prints "list-painted" after its first paint, with its
// "launch-moments" before; with JR_LAUNCH_PROBE=exit it then quits). A label with a
// word on it, or with --widget a bare QWidget, which draws no text: the start of a
// Qt window with nothing of a font's set-up in it.
#include "bench/launch/AnchorProbe.h"

#include <QApplication>
#include <QLabel>

#include <memory>

int main(int argc, char **argv)
{
    anchor::g_main = anchor::monotonicMs();
    QApplication app(argc, argv);
    anchor::g_application = anchor::monotonicMs();
    const bool bare = app.arguments().contains(QStringLiteral("--widget"));
    std::unique_ptr<QWidget> window(bare ? new QWidget : new QLabel(QStringLiteral("bare")));
    window->resize(375, 667);
    anchor::FirstPaint watch;
    window->installEventFilter(&watch);
    window->show();
    return app.exec();
}
