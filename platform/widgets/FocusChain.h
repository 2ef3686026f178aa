#pragma once

#include <QList>

class QWidget;

namespace jr {

// Tab and Shift+Tab go round the stops inside `scope` alone (shown, enabled, taking
// the focus by Tab), in the window's focus order: what lies outside it (under a
// modal cover, beside an open drawer) is out of the keyboard's reach. Answers
// true, the key taken, even when the scope holds no stop.
bool focusNextPrevWithin(QWidget *scope, bool next);

// Puts `widgets`, in their order, where `anchor` stands in its window's Tab order
// (anchor itself may take no focus, a list whose rows are the stops): rows made
// after the screen around them otherwise join the order at the window's end.
void placeInTabOrder(QWidget *anchor, const QList<QWidget *> &widgets);

// What has the keys now, when it lies outside `taker`: kept by a panel, a cover or a
// drawer as it takes the keys, to give them back when it goes. Else nullptr.
QWidget *focusOutside(const QWidget *taker);
// Gives the keys back to `widget` when it can still take them (shown and enabled);
// false when it cannot, and the caller places them itself.
bool giveFocusBack(QWidget *widget);

} // namespace jr
