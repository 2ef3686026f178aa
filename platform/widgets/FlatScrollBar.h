#pragma once

#include <QStyleOptionSlider>

class QScrollBar;

namespace jr {

// Draws a list's scroll bar flat: the style's own parts (groove, slider, the two step
// buttons) at the style's places, in plain fills; the bar keeps its behaviour. The
// slider moves at every notch of the wheel, and the gradients of the stock look,
// painted over the whole bar each time, cost as much as the rows scrolled in.
void paintScrollBarFlat(QScrollBar *bar);

// The bar's option as its own paint makes it, the part under the pointer (pressed
// while the button is down on it) from where the style takes the clicks.
QStyleOptionSlider scrollBarOption(QScrollBar *bar);

} // namespace jr
