// The app's first screen in plain Qt widgets (bench/PlainFirstScreen.h): its bar,
// banner, article rows and tabs with the app's own pictures, the anchor that does
// the work of that screen. Speaks the bare window's probe protocol
// ("launch-moments", "list-painted"), ending with the list's first paint.
#include "bench/PlainFirstScreen.h"
#include "bench/launch/AnchorProbe.h"

#include <QApplication>

int main(int argc, char **argv)
{
    anchor::g_main = anchor::monotonicMs();
    QApplication app(argc, argv);
    anchor::g_application = anchor::monotonicMs();
    const plainscreen::Screen screen =
        plainscreen::make(plainscreen::sampleRows(), plainscreen::appPictures(QStringLiteral(JR_IMAGES_DIR), true));
    anchor::FirstPaint watch;
    screen.list->viewport()->installEventFilter(&watch);
    screen.window->show();
    return app.exec();
}
