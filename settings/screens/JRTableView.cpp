#include "settings/screens/JRTableView.h"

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
    return table;
}
