#pragma once

// Walks a window by Tab as a keyboard user would, and tells which stops the user
// could not see: a widget hidden, or clipped away by the pages and viewports
// around it.
#include "tests/support/AccessibleCheck.h"

#include <QApplication>
#include <QStringList>
#include <QtTest/QtTest>
#include <QWidget>

namespace jr::test {

// Whether some part of w shows inside every ancestor up to its window.
inline bool isOnScreen(const QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    QRect shown = w->rect();
    const QWidget *child = w;
    for (const QWidget *p = w->parentWidget(); p && !child->isWindow(); child = p, p = p->parentWidget()) {
        shown = shown.translated(child->pos()).intersected(p->rect());
        if (shown.isEmpty())
            return false;
    }
    return !shown.isEmpty();
}

inline QString describe(const QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(w));
    return QStringLiteral("%1 %2 '%3'")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             iface ? iface->text(QAccessible::Name) : QString());
}

// The widgets that take the focus in turn, from start's focus on, pressing Tab
// up to steps times (stops early when the walk comes round to its first stop).
inline QList<QWidget *> tabWalk(QWidget *start, int steps)
{
    QList<QWidget *> stops;
    start->setFocus(Qt::TabFocusReason);
    QWidget *first = QApplication::focusWidget();
    for (int i = 0; i < steps; ++i) {
        QWidget *now = QApplication::focusWidget();
        if (!now || (i > 0 && now == first))
            break;
        stops.append(now);
        QTest::keyClick(now, Qt::Key_Tab);
    }
    return stops;
}

// Each stop of a Tab walk that the user cannot see, or that has no spoken name
// although it is a control.
inline QStringList unseenStops(const QList<QWidget *> &stops)
{
    QStringList bad;
    for (QWidget *w : stops) {
        if (!isOnScreen(w))
            bad << QStringLiteral("off screen: ") + describe(w);
        else if (isOperable(w) && !isSpokenName(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name)))
            bad << QStringLiteral("unnamed: ") + describe(w);
    }
    return bad;
}

} // namespace jr::test
