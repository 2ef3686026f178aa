#pragma once

#include <QPointer>
#include <QtTest/QtTest>
#include <QWidget>

// QTest hands widget mouse events straight to the widget given; a finger lands on
// whatever child lies under it. These find that child and keep sending to it
// while the button is down, as the window system's implicit grab does.
namespace viewtest {

class Finger {
public:
    explicit Finger(QWidget *top) : m_top(top) {}

    void press(QPoint pos)
    {
        QWidget *child = m_top->childAt(pos);
        m_target = child ? child : m_top.data();
        QTest::mousePress(m_target, Qt::LeftButton, {}, m_target->mapFrom(m_top, pos));
    }
    void move(QPoint pos, int delayMs = 16)
    {
        QTest::qWait(delayMs);
        QMouseEvent me(QEvent::MouseMove, m_target->mapFrom(m_top, QPointF(pos)), m_top->mapToGlobal(QPointF(pos)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_target, &me);
    }
    void release(QPoint pos)
    {
        QTest::mouseRelease(m_target, Qt::LeftButton, {}, m_target->mapFrom(m_top, pos));
    }
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }
    void click(QPoint pos)
    {
        press(pos);
        release(pos);
    }
    QWidget *target() const { return m_target; }

private:
    QPointer<QWidget> m_top;
    QPointer<QWidget> m_target;
};

} // namespace viewtest
