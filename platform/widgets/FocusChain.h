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

} // namespace jr
