#pragma once

#include <QList>

#include <functional>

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

// The first stop inside `scope` (shown, enabled, taking the focus by Tab, and a
// control of its own, not a panel holding stops) in the window's focus order, or nullptr.
QWidget *firstControlIn(QWidget *scope);
// Whether `w` takes the keys by Tab as a control of its own: not a screen, a panel or
// a scroll area holding stops, which a screen reader names nothing by.
bool isKeyControl(QWidget *w);
// Gives the keys to the first control of `screen`. While it has none yet (its list
// still loading), to the screen itself, and on to the first control that shows in
// it, unless the user moved the keys meanwhile: never to a nameless container that
// a screen reader cannot read and Tab leaves for the tab bar.
void giveKeysToScreen(QWidget *screen);

// The control the user last pressed (by the mouse, or by Return, Enter or Space on
// it), while it lives; else nullptr. What opened a screen, when the keys are no
// longer on it (its screen was disabled while its request ran) or a click never
// gave it them. Only presses made after watchPresses() count.
QWidget *lastPressedControl();
// Starts watching presses; later calls do nothing.
void watchPresses();

// What an alert, a sheet or a popup coming up now gives the keys back to when it goes:
// the control whose press opened it (a click may leave the keys where they were, on a
// list or a page), else what has the keys now outside `taker`. Else nullptr.
QWidget *openerOf(const QWidget *taker);

// A popup laid over a screen (a tip, a small menu): open while shown. The back ways
// (Escape, Alt+Left, the mouse's back button, with the pointer on it or anywhere else)
// close it before they leave the screen; so does a press of another button outside it,
// but on `opener`, which opens and closes it itself.
void setClosesOnBack(QWidget *popup, QWidget *opener = nullptr);
// A panel that stays laid when closed (one that slides away): open while isOpen()
// says so; the back ways close it by close().
void setClosesOnBack(QWidget *panel, std::function<bool()> isOpen, std::function<void()> close);
// The newest open popup or panel so marked inside `scope`, or nullptr.
QWidget *openPopupIn(const QWidget *scope);
// Closes the newest open popup or panel so marked inside `scope`; false when none is open.
bool closePopupIn(const QWidget *scope);

} // namespace jr
