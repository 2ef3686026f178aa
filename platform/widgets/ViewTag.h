#pragma once

class QWidget;

namespace jr {

// Integer tags on widgets, so a widget can be found again by number inside a tree.
// Untagged widgets answer 0.
void setViewTag(QWidget *widget, int tag);
int viewTag(const QWidget *widget);

// root itself when it carries the tag, otherwise the first descendant that does
// (depth first, in child order); nullptr when none does or root is null.
QWidget *viewWithTag(QWidget *root, int tag);

} // namespace jr
