/*
 * Keeps integer tags as a dynamic property on each widget and finds one again by a depth-first
 * walk over widget children.
 */
#include "platform/widgets/ViewTag.h"

#include <QWidget>

namespace jr {

namespace {
constexpr const char *kTagProperty = "jrViewTag";
}

void setViewTag(QWidget *widget, int tag)
{
    if (widget)
        widget->setProperty(kTagProperty, tag);
}

int viewTag(const QWidget *widget)
{
    // A missing property converts to 0, so viewWithTag(root, 0) returns root whenever root is
    // untagged.
    return widget ? widget->property(kTagProperty).toInt() : 0;
}

QWidget *viewWithTag(QWidget *root, int tag)
{
    if (!root)
        return nullptr;
    if (viewTag(root) == tag)
        return root;
    // Children that are not widgets are skipped.
    for (QObject *child : root->children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            if (QWidget *found = viewWithTag(w, tag))
                return found;
        }
    }
    return nullptr;
}

} // namespace jr
