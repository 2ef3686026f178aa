#include "answering/screens/JRPressableRow.h"

#include "platform/widgets/Accessibility.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

void markPressableRow(QWidget *row)
{
    // The press does what Space does, so a row has one way to be chosen.
    jr::a11y::setPressHandler(
        row,
        [w = QPointer<QWidget>(row)] {
            if (!w)
                return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(w, &press);
        },
        QAccessible::ListItem);
}
