#pragma once

#include <Qt>

namespace jr::answering {

// Keys that turn the page of a pager. A scroll area inside a page leaves them to the
// pager around it instead of scrolling sideways with them.
inline bool isPageTurnKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace jr::answering
