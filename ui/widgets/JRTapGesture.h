#pragma once

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <functional>

class QWidget;

// A single-tap recogniser on a widget: one press and release inside it (mouse
// or one-finger touch) without a drag in between runs the action. So do Space,
// Return and keypad Enter while the widget has the focus.
class JRTapGestureRecognizer : public QObject {
    Q_OBJECT
public:
    JRTapGestureRecognizer(QWidget *view, QObject *target, std::function<void(JRTapGestureRecognizer *)> action);

    QWidget *view() const;
    int numberOfTapsRequired() const { return 1; }
    int numberOfTouchesRequired() const { return 1; }
    QPointF locationInView() const { return m_location; }

Q_SIGNALS:
    void tapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recognise(QPointF at);

    QPointer<QObject> m_target;
    bool m_hasTarget;
    std::function<void(JRTapGestureRecognizer *)> m_action;
    QPointF m_pressPos;
    QPointF m_location;
    bool m_pressed = false;
};

// Attaches one more tap recogniser to view; the action runs while target lives.
// Every call adds a recogniser (nothing is replaced). The recogniser is a child of view.
JRTapGestureRecognizer *addTapGestureOnTarget(QWidget *view, QObject *target,
                                              std::function<void(JRTapGestureRecognizer *)> action);
inline JRTapGestureRecognizer *addTapGestureOnTarget(QWidget *view, QObject *target, std::function<void()> action)
{
    return addTapGestureOnTarget(view, target, std::function<void(JRTapGestureRecognizer *)>(
                                                   [a = std::move(action)](JRTapGestureRecognizer *) { if (a) a(); }));
}
