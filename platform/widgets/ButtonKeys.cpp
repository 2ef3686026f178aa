#include "platform/widgets/ButtonKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace jr {

namespace {

class ReturnPressesButtons : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Only the focused button: a key a child left unanswered climbs to its
        // parents, and a button around a field is not the one meant. The window's
        // focus, as a sheet's window may get its keys before the system activates it.
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || button->window()->focusWidget() != button)
            return false;
        QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
        QCoreApplication::sendEvent(button, &space);
        return true;
    }
};

} // namespace

void installButtonKeys()
{
    static QPointer<ReturnPressesButtons> filter;
    if (!filter && qApp) {
        filter = new ReturnPressesButtons(qApp);
        qApp->installEventFilter(filter);
    }
}

// From the application's start, so a button in any window has it.
Q_COREAPP_STARTUP_FUNCTION(installButtonKeys)

} // namespace jr
