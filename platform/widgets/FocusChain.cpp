#include "platform/widgets/FocusChain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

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

// A stop of its own, not a screen or a panel holding stops.
bool isControl(QWidget *w)
{
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    const QList<QWidget *> inside = w->findChildren<QWidget *>();
    return std::none_of(inside.begin(), inside.end(), [](QWidget *c) { return c->focusPolicy() & Qt::TabFocus; });
}

// Watches presses for lastPressedControl(), and moves the keys of a screen that had
// no control yet to its first one as soon as one shows.
class KeysWatcher : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> pressed;
    // Whether the last press of a key or a mouse button was that of `pressed`: what
    // opens now opened from it.
    bool pressedLast = false;
    QPointer<QWidget> waitingScreen;
    QList<QPointer<QWidget>> justLeft;
    QPointer<QWidget> parked;
    QPointer<QWidget> parkedOn;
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
            pressedLast = pressed != nullptr;
            break;
        }
        case QEvent::KeyPress: {
            // Seen once, where it first arrives: at the focus.
            if (watched != QApplication::focusWidget())
                break;
            const int key = static_cast<QKeyEvent *>(event)->key();
            pressedLast = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
            if (pressedLast)
                pressed = static_cast<QWidget *>(watched);
            break;
        }
        case QEvent::FocusOut: {
            // The user took the keys from where the disabled control left them: they
            // are theirs, also when they come back there before it is enabled (a box
            // closed and opened again, its send button enabled by the first letter).
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (parked && watched == parkedOn && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason)
                parked = nullptr;
            // Kept for this turn of the event loop only: a control disabled now was
            // disabled with the keys on it.
            if (justLeft.isEmpty())
                QMetaObject::invokeMethod(this, [this] { justLeft.clear(); }, Qt::QueuedConnection);
            justLeft.append(qobject_cast<QWidget *>(watched));
            break;
        }
        case QEvent::Show:
        case QEvent::EnabledChange:
            if (event->type() == QEvent::EnabledChange)
                keepKeysOfDisabled(qobject_cast<QWidget *>(watched));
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

    // A control disabled while its request runs (绑定, 保存) hands the keys to the next
    // one in the window, the bar's 返回 at last, where a second Return would leave the
    // screen: enabled again, it takes them back, unless the user moved them meanwhile.
    void keepKeysOfDisabled(QWidget *w)
    {
        if (!w)
            return;
        if (!w->isEnabled()) {
            // Itself, not as a part of a screen disabled whole (that screen's own
            // return of the keys stands).
            if (w->testAttribute(Qt::WA_ForceDisabled) && justLeft.contains(w) && !w->hasFocus() && isControl(w)) {
                parked = w;
                parkedOn = w->window()->focusWidget();
            }
            return;
        }
        if (w != parked)
            return;
        parked = nullptr;
        if (w->window()->focusWidget() == parkedOn && w->isVisible() && w->isEnabled())
            w->setFocus(Qt::OtherFocusReason);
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
    // A scroll area or a panel holding controls takes Tab too, but says nothing a
    // screen reader can read: its first control does.
    for (QWidget *w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain()) {
        if (scope->isAncestorOf(w) && isStop(w) && isControl(w))
            return w;
    }
    return nullptr;
}

bool isKeyControl(QWidget *w)
{
    return w && isControl(w);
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

QWidget *openerOf(const QWidget *taker)
{
    KeysWatcher *watcher = keysWatcher();
    QWidget *pressed = watcher && watcher->pressedLast ? watcher->pressed.data() : nullptr;
    if (pressed && pressed != taker && !taker->isAncestorOf(pressed) && pressed->isVisible() && pressed->isEnabled())
        return pressed;
    return focusOutside(taker);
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

namespace {
struct ClosingOnBack {
    QPointer<QWidget> popup;
    QPointer<QWidget> opener;
    std::function<bool()> isOpen;  // none: while shown
    std::function<void()> close;   // none: QWidget::close
    bool open() const { return popup && (isOpen ? isOpen() : popup->isVisible()); }
};

QList<ClosingOnBack> &closingOnBack()
{
    static QList<ClosingOnBack> popups;
    return popups;
}

// A press outside an open popup closes it, as a tap beside a tip does. The mouse's
// back button is a way back: the navigation's back handling closes the popup for it,
// and takes the press, so that it does not also leave the screen.
class OutsidePress : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()
            || static_cast<QMouseEvent *>(event)->button() == Qt::BackButton)
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const QList<ClosingOnBack> popups = closingOnBack();
        for (const ClosingOnBack &p : popups) {
            if (p.isOpen || !p.open() || w == p.popup || p.popup->isAncestorOf(w) || w == p.opener)
                continue;
            p.popup->close();
        }
        return false;
    }
};

void watchOutsidePresses()
{
    static QPointer<OutsidePress> watcher;
    if (!watcher && qApp) {
        watcher = new OutsidePress(qApp);
        qApp->installEventFilter(watcher);
    }
}

void addClosingOnBack(ClosingOnBack entry)
{
    closingOnBack().removeIf([&entry](const ClosingOnBack &p) { return !p.popup || p.popup == entry.popup; });
    closingOnBack().append(std::move(entry));
}
} // namespace

void setClosesOnBack(QWidget *popup, QWidget *opener)
{
    if (!popup)
        return;
    watchOutsidePresses();
    addClosingOnBack({popup, opener, {}, {}});
}

void setClosesOnBack(QWidget *panel, std::function<bool()> isOpen, std::function<void()> close)
{
    if (panel)
        addClosingOnBack({panel, nullptr, std::move(isOpen), std::move(close)});
}

QWidget *openPopupIn(const QWidget *scope)
{
    const QList<ClosingOnBack> &popups = closingOnBack();
    for (auto it = popups.crbegin(); it != popups.crend(); ++it) {
        if (it->open() && scope && (scope == it->popup || scope->isAncestorOf(it->popup)))
            return it->popup;
    }
    return nullptr;
}

bool closePopupIn(const QWidget *scope)
{
    QWidget *popup = openPopupIn(scope);
    if (!popup)
        return false;
    for (const ClosingOnBack &p : closingOnBack()) {
        if (p.popup != popup)
            continue;
        const auto close = p.close;
        const QPointer<QWidget> opener = p.opener;
        QWidget *focus = QApplication::focusWidget();
        const bool keysInside = focus && (focus == popup || popup->isAncestorOf(focus));
        if (close)
            close();
        else
            popup->close();
        // Closed with the keys in it: they go back to what opened it.
        if (keysInside)
            giveFocusBack(opener);
        return true;
    }
    return false;
}

} // namespace jr
