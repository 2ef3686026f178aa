/*
 * Turns input on one widget into single-tap callbacks through an event filter installed on that
 * widget, which is also the recogniser's parent. A left-button or one-point touch press records
 * its position. A release inside the widget within 10 units of Manhattan distance from that press
 * calls recognise, which emits tapped and then runs the action. Space, Return or Enter, with no
 * modifier but the keypad one, taps the widget's centre while it has the focus.
 */
#include "ui/widgets/JRTapGesture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>
#include <QWidget>

namespace {
constexpr qreal kSlop = 10.0; // points of movement that still count as a tap
}

JRTapGestureRecognizer::JRTapGestureRecognizer(QWidget *view, QObject *target,
                                               std::function<void(JRTapGestureRecognizer *)> action)
    : QObject(view), m_target(target), m_hasTarget(target != nullptr), m_action(std::move(action))
{
    view->installEventFilter(this);
    view->setAttribute(Qt::WA_AcceptTouchEvents);
}

QWidget *JRTapGestureRecognizer::view() const { return qobject_cast<QWidget *>(parent()); }

bool JRTapGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    QPointF pos;
    bool press = false, release = false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A view that takes the focus is tapped from the keys as a button is.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tapKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const QWidget *v = view();
        // Keypad Enter carries the keypad modifier, so that modifier alone is allowed.
        if (!tapKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !v || !v->hasFocus())
            return false;
        // Auto-repeats are swallowed without tapping, so holding Space taps once.
        if (!key->isAutoRepeat())
            recognise(QRectF(v->rect()).center());
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        press = true;
        pos = me->position();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        release = true;
        pos = me->position();
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchEnd: {
        auto *te = static_cast<QTouchEvent *>(event);
        // Touches with more than one point are left alone and never count as a press or release.
        if (te->points().size() != 1)
            return false;
        pos = te->points().first().position();
        press = event->type() == QEvent::TouchBegin;
        release = !press;
        break;
    }
    default:
        return false;
    }
    if (press) {
        m_pressed = true;
        m_pressPos = pos;
        // Presses and releases are never consumed, so the widget and other filters still receive
        // them.
        return false; // other recognisers on the same view see it too
    }
    // A release with no recorded press is ignored.
    if (release && m_pressed) {
        m_pressed = false;
        const QWidget *v = view();
        const bool inside = v && v->rect().contains(pos.toPoint());
        // For example, a move of (6, 4) is 10 and taps, while (6, 5) is 11 and does not.
        if (inside && (pos - m_pressPos).manhattanLength() <= kSlop)
            recognise(pos);
        return false;
    }
    return false;
}

void JRTapGestureRecognizer::recognise(QPointF at)
{
    m_location = at;
    // A slot on tapped may delete this recogniser, for example with its view, so the action runs
    // only if it still exists.
    QPointer<JRTapGestureRecognizer> self(this);
    Q_EMIT tapped();
    if (self && (m_target || !m_hasTarget) && m_action)
        m_action(this);
}

JRTapGestureRecognizer *addTapGestureOnTarget(QWidget *view, QObject *target,
                                              std::function<void(JRTapGestureRecognizer *)> action)
{
    if (!view)
        return nullptr;
    return new JRTapGestureRecognizer(view, target, std::move(action));
}
