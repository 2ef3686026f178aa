#include "settings/screens/JRTableView.h"

#include <QApplication>
#include <QScrollArea>

QScrollArea *makeTableView(QWidget *screen, QWidget *content, bool resizable)
{
    auto *table = new QScrollArea(screen);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWidgetResizable(resizable);
    const QColor background = screen->palette().color(QPalette::Window);
    for (QWidget *w : {static_cast<QWidget *>(table), table->viewport(), content}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, background);
        pal.setColor(QPalette::Base, background);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    table->setWidget(content);
    // Its stops are the rows: the area itself would be a nameless one between them
    // and the bar. A click on it gives the keys to the screen behind it, and the keys
    // that scroll still reach it from the row that has them.
    table->setFocusPolicy(Qt::NoFocus);
    // A row reached by the keys from outside the area (Shift+Tab from the bar wraps
    // round to the last one) is scrolled to, as one reached from another row is; a
    // row clicked stays where it was.
    QObject::connect(qApp, &QApplication::focusChanged, table, [table](QWidget *, QWidget *now) {
        if (now && QGuiApplication::mouseButtons() == Qt::NoButton && table->widget()
            && table->widget()->isAncestorOf(now))
            table->ensureWidgetVisible(now);
    });
    return table;
}
