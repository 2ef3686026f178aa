#pragma once

class QWidget;

namespace jr {

// Tab and Shift+Tab go round the stops inside `scope` alone (shown, enabled, taking
// the focus by Tab), in the window's focus order: what lies outside it (under a
// modal cover, beside an open drawer) is out of the keyboard's reach. Answers
// true, the key taken, even when the scope holds no stop.
bool focusNextPrevWithin(QWidget *scope, bool next);

} // namespace jr
