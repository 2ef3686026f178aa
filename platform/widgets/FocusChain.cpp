#include "platform/widgets/FocusChain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace jr {

bool focusNextPrevWithin(QWidget *scope, bool next)
{
    QList<QWidget *> stops;
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (scope->isAncestorOf(w) && w->isVisibleTo(scope) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    }
    if (stops.isEmpty())
        return true;
    // The window's own focus: a sheet's window may be waiting for the system to activate it.
    const qsizetype at = stops.indexOf(scope->window()->focusWidget());
    const qsizetype n = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget *focusOutside(const QWidget *taker)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus != taker && !taker->isAncestorOf(focus) ? focus : nullptr;
}

bool giveFocusBack(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

namespace {

bool isStop(const QWidget *w)
{
    // Shown as far as the window goes: the window itself may still be on its way up.
    return w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// Watches presses for lastPressedControl(), and moves the keys of a screen that had
// no control yet to its first one as soon as one shows.
class KeysWatcher : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> pressed;
    QPointer<QWidget> waitingScreen;
    const QEvent *lastPress = nullptr;
    ulong lastPressTime = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The same press climbs to the parents of a child that ignores it: the
            // widget first pressed is the one meant. A row the keys reach by Tab alone
            // (a click leaves them where they were) is what was pressed, not its list.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (event == lastPress && mouse->timestamp() == lastPressTime)
                break;
            lastPress = event;
            lastPressTime = mouse->timestamp();
            pressed = nullptr;
            for (auto *w = qobject_cast<QWidget *>(watched); w && !w->isWindow(); w = w->parentWidget()) {
                if ((w->focusPolicy() & (Qt::ClickFocus | Qt::TabFocus)) && w->isEnabled()) {
                    pressed = w;
                    break;
                }
            }
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
                && watched == QApplication::focusWidget())
                pressed = static_cast<QWidget *>(watched);
            break;
        }
        case QEvent::Show:
        case QEvent::EnabledChange:
            if (waitingScreen) {
                auto *w = qobject_cast<QWidget *>(watched);
                if (w && waitingScreen->isAncestorOf(w))
                    QMetaObject::invokeMethod(this, [this] { settleWaitingScreen(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

    void settleWaitingScreen()
    {
        QWidget *screen = waitingScreen;
        if (!screen)
            return;
        // The user took the keys elsewhere meanwhile, or the screen went.
        if (screen->window()->focusWidget() != screen || !screen->isVisible()) {
            waitingScreen = nullptr;
            return;
        }
        if (QWidget *first = firstControlIn(screen)) {
            waitingScreen = nullptr;
            first->setFocus(Qt::OtherFocusReason);
        }
    }
};

KeysWatcher *keysWatcher()
{
    static QPointer<KeysWatcher> watcher;
    if (!watcher && qApp) {
        watcher = new KeysWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
    return watcher;
}

} // namespace

QWidget *firstControlIn(QWidget *scope)
{
    if (!scope)
        return nullptr;
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (scope->isAncestorOf(w) && isStop(w))
            return w;
    }
    return nullptr;
}

void giveKeysToScreen(QWidget *screen)
{
    if (!screen)
        return;
    KeysWatcher *watcher = keysWatcher();
    if (QWidget *first = firstControlIn(screen)) {
        if (watcher)
            watcher->waitingScreen = nullptr;
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    screen->setFocus(Qt::OtherFocusReason);
    if (watcher)
        watcher->waitingScreen = screen;
}

void watchPresses()
{
    keysWatcher();
}

QWidget *lastPressedControl()
{
    KeysWatcher *watcher = keysWatcher();
    return watcher ? watcher->pressed.data() : nullptr;
}

void placeInTabOrder(QWidget *anchor, const QList<QWidget *> &widgets)
{
    if (!anchor)
        return;
    // setTabOrder ignores a widget that takes no focus: start from the last stop
    // before the anchor instead.
    QWidget *previous = anchor;
    while (previous->focusPolicy() == Qt::NoFocus) {
        previous = previous->previousInFocusChain();
        if (previous == anchor)
            break;
    }
    for (QWidget *w : widgets) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous->focusPolicy() != Qt::NoFocus)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace jr
