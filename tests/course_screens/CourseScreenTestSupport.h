#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace coursetest {

// Turns the mouse wheel down over the middle of a list, notch by notch.
inline void wheelDown(QWidget *viewport, int notches)
{
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int i = 0; i < notches; ++i) {
        QWheelEvent e(pos, viewport->mapToGlobal(pos), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    }
}

} // namespace coursetest
