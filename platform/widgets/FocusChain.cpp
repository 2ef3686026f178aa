#include "platform/widgets/FocusChain.h"

#include <QApplication>
#include <QList>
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
