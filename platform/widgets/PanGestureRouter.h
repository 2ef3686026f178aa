#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

namespace jr {

// One receiver of horizontal pans (the navigation drag-back, the drawer).
class PanHandler {
public:
    virtual ~PanHandler();
    // Pans that start on this widget or below it are offered to this handler.
    virtual QWidget *panArea() const = 0;
    // Offered once the press has moved far enough to have a direction;
    // `pressPos` is in panArea() coordinates. True takes the whole pan.
    virtual bool panShouldBegin(QWidget *pressed, QPointF pressPos, QPointF delta) = 0;
    virtual void panChanged(QPointF translation) = 0;
    // velocity in points per second
    virtual void panEnded(QPointF translation, QPointF velocity) = 0;
};

// Watches mouse drags application-wide and hands each pan to the innermost
// handler whose area holds the press and that accepts it. While a handler owns
// a pan, the moves and the release go to it alone.
//
// Widgets that track horizontal drags themselves (sliders, scroll bars, text
// fields, and any widget marked with setOwnsHorizontalPan) keep their drags:
// only handlers inside them are asked. A paged view marked this way can still
// hand its pan to the drawer (DrawerController::handlePanGesture).
class PanGestureRouter : public QObject {
    Q_OBJECT
public:
    static constexpr int kStartDistance = 10;

    static void setOwnsHorizontalPan(QWidget *widget, bool owns);
    static bool ownsHorizontalPan(const QWidget *widget);

    static void add(PanHandler *handler);
    static void remove(PanHandler *handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PanGestureRouter();
    static PanGestureRouter *instance();
    static PanGestureRouter *existing();
    void reset();

    QList<PanHandler *> m_handlers;
    enum class Phase { Idle, Pending, Panning, Ignored } m_phase = Phase::Idle;
    QPointer<QWidget> m_pressed;
    QPointF m_pressGlobal;
    ulong m_pressTimestamp = 0;
    PanHandler *m_owner = nullptr;
    QPointF m_lastGlobal;
    QPointF m_velocity;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
};

} // namespace jr
