/*
 * Holds what a bar shows for one screen and emits changed after each real change, so a bar showing
 * it can refresh. The three custom-view setters share replace(), which gives a slot its new view
 * and retires the old one.
 */
#include "platform/widgets/NavigationItem.h"

namespace jr {

NavigationItem::NavigationItem(QObject *parent)
    : QObject(parent)
{
}

NavigationItem::~NavigationItem()
{
    // The custom views belong to the item, wherever a bar has put them.
    for (QPointer<QWidget> *slot : {&m_titleView, &m_left, &m_right}) {
        if (*slot)
            delete slot->data();
    }
}

void NavigationItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void NavigationItem::replace(QPointer<QWidget> &slot, QWidget *view)
{
    if (slot == view)
        return;
    QWidget *old = slot;
    slot = view;
    // A view with no parent yet is hidden explicitly; a parentless widget that got shown would
    // stand as its own window.
    if (view && !view->parentWidget())
        view->hide();
    Q_EMIT changed();
    // The old view goes only if no slot still holds it: a view moved from the left slot to the
    // right one stays alive.
    if (old && old != m_left && old != m_right && old != m_titleView) {
        old->hide();
        old->deleteLater();
    }
}

void NavigationItem::setTitleView(QWidget *view) { replace(m_titleView, view); }
void NavigationItem::setLeftBarButtonItem(QWidget *customView) { replace(m_left, customView); }
void NavigationItem::setRightBarButtonItem(QWidget *customView) { replace(m_right, customView); }

void NavigationItem::setHidesBackButton(bool hides)
{
    if (hides == m_hidesBackButton)
        return;
    m_hidesBackButton = hides;
    Q_EMIT changed();
}

} // namespace jr
