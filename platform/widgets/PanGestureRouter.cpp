/*
 * One application-wide event filter follows left-button drags and gives each pan to at most one
 * PanHandler. A press is recorded as Pending; the first move past kStartDistance decides the
 * direction, and a mostly horizontal one is offered to registered handlers from the innermost area
 * outward, stopping below any ancestor that owns sideways drags. The handler that accepts gets
 * panChanged for each move and panEnded on release, and those events are kept from the widgets
 * under them. Handlers join with add() and leave through remove(), which PanHandler's destructor
 * calls.
 */
#include "platform/widgets/PanGestureRouter.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace jr {

PanHandler::~PanHandler()
{
    // A handler destroyed mid-pan is dropped here, so the router stops calling into it.
    PanGestureRouter::remove(this);
}

PanGestureRouter::PanGestureRouter()
    : QObject(qApp)
{
    // A filter on qApp sees each mouse event before its widget, and again for each parent the
    // event is passed on to when ignored.
    qApp->installEventFilter(this);
    m_clock.start();
}

namespace {
QPointer<PanGestureRouter> &routerSlot()
{
    static QPointer<PanGestureRouter> router;
    return router;
}
} // namespace

PanGestureRouter *PanGestureRouter::existing()
{
    return routerSlot();
}

PanGestureRouter *PanGestureRouter::instance()
{
    // existing() never creates one, so remove() during shutdown does not start a router.
    if (!routerSlot() && qApp)
        routerSlot() = new PanGestureRouter;
    return routerSlot();
}

void PanGestureRouter::add(PanHandler *handler)
{
    if (PanGestureRouter *r = instance(); r && !r->m_handlers.contains(handler))
        r->m_handlers.append(handler);
}

void PanGestureRouter::remove(PanHandler *handler)
{
    PanGestureRouter *r = existing();
    if (!r)
        return;
    r->m_handlers.removeAll(handler);
    if (r->m_owner == handler) {
        r->m_owner = nullptr;
        // Ignored, not Idle: the rest of this drag is offered to no other handler; the next press
        // resets.
        r->m_phase = Phase::Ignored;
    }
}

namespace {
const char *const kOwnsPan = "_jr_ownsHorizontalPan";
} // namespace

void PanGestureRouter::setOwnsHorizontalPan(QWidget *widget, bool owns)
{
    if (widget)
        widget->setProperty(kOwnsPan, owns);
}

bool PanGestureRouter::ownsHorizontalPan(const QWidget *widget)
{
    if (!widget)
        return false;
    const QVariant marked = widget->property(kOwnsPan);
    // An explicit mark wins either way: false lets a slider or text field give its drags up.
    if (marked.isValid())
        return marked.toBool();
    if (qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    // A view that scrolls sideways keeps sideways drags.
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(widget)) {
        const QScrollBar *h = area->horizontalScrollBar();
        // Only while there is something to scroll sideways and the bar may show: a list that fits
        // its width lets the pan through.
        return h && h->maximum() > h->minimum() && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    }
    return false;
}

void PanGestureRouter::reset()
{
    m_phase = Phase::Idle;
    m_owner = nullptr;
    m_pressed = nullptr;
}

bool PanGestureRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const QPointF global = me->globalPosition();

    switch (type) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton)
            return false;
        // The same press travels up to the parents when ignored; keep the first receiver.
        if (m_phase == Phase::Pending && me->timestamp() == m_pressTimestamp && global == m_pressGlobal)
            return false;
        reset();
        m_phase = Phase::Pending;
        m_pressed = widget;
        m_pressGlobal = m_lastGlobal = global;
        m_pressTimestamp = me->timestamp();
        m_velocity = {};
        m_lastMs = m_clock.elapsed();
        return false;

    case QEvent::MouseMove: {
        if (!(me->buttons() & Qt::LeftButton)) {
            // With the button up, a pending press is dropped; a running pan stays so its release
            // can still end it.
            if (m_phase != Phase::Panning)
                reset();
            return false;
        }
        if (m_phase == Phase::Pending) {
            const QPointF delta = global - m_pressGlobal;
            // Under 10 points both ways nothing is decided and the move reaches widgets as usual.
            if (qAbs(delta.x()) < kStartDistance && qAbs(delta.y()) < kStartDistance)
                return false;
            m_phase = Phase::Ignored;
            // Decided once: a vertical drag, including one exactly diagonal, stays Ignored until
            // the next press.
            if (qAbs(delta.x()) <= qAbs(delta.y()) || !m_pressed)
                return false;
            // A widget that drags sideways itself keeps the pan from the areas around it.
            int ownerDepth = INT_MAX;
            {
                int depth = 0;
                for (QWidget *w = m_pressed; w; w = w->parentWidget(), ++depth) {
                    if (ownsHorizontalPan(w)) {
                        // Depth counts parents from the pressed widget. Pressed inside an area at
                        // depth 1 that lies inside an owning scroll area at depth 3, the handler
                        // at depth 1 is asked and one at depth 4 is not; pressing an owning slider
                        // directly gives 0, so no handler qualifies.
                        ownerDepth = depth;
                        break;
                    }
                }
            }
            // Innermost area first: a stack inside a drawer is asked before the drawer.
            QList<QPair<int, PanHandler *>> candidates;
            for (PanHandler *h : std::as_const(m_handlers)) {
                QWidget *area = h->panArea();
                if (!area || !area->isVisible())
                    continue;
                int depth = 0;
                QWidget *w = m_pressed;
                while (w && w != area) {
                    w = w->parentWidget();
                    ++depth;
                }
                // w is null when the area is not among the pressed widget's ancestors.
                if (w && depth < ownerDepth)
                    candidates.append({depth, h});
            }
            // stable_sort keeps registration order among handlers at the same depth.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &c : std::as_const(candidates)) {
                QWidget *area = c.second->panArea();
                if (c.second->panShouldBegin(m_pressed, area->mapFromGlobal(m_pressGlobal), delta)) {
                    m_owner = c.second;
                    m_phase = Phase::Panning;
                    // The pressed widget must not see a click: release it far away.
                    if (m_pressed && m_pressed != area) {
                        // The release lands at -1e5, outside any widget; the release branch
                        // recognises it by x < -1e4 and lets it pass.
                        QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e5, -1e5), QPointF(-1e5, -1e5),
                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                        QPointer<QWidget> guard = m_pressed;
                        QCoreApplication::sendEvent(guard, &cancel);
                    }
                    m_lastGlobal = global;
                    m_lastMs = m_clock.elapsed();
                    // m_owner is checked again: code run by the cancel release may have removed
                    // the handler.
                    if (m_owner)
                        m_owner->panChanged(global - m_pressGlobal);
                    return true;
                }
            }
            return false;
        }
        if (m_phase == Phase::Panning && m_owner) {
            const qint64 now = m_clock.elapsed();
            // At least 1 ms, so two moves in the same millisecond do not divide by zero. The
            // velocity is smoothed 70% new, 30% old: 100 then 200 points per second give 170.
            const qint64 dt = qMax<qint64>(1, now - m_lastMs);
            const QPointF v = (global - m_lastGlobal) * (1000.0 / dt);
            m_velocity = m_velocity * 0.3 + v * 0.7;
            m_lastGlobal = global;
            m_lastMs = now;
            m_owner->panChanged(global - m_pressGlobal);
            return true;
        }
        // With the owner removed mid-pan, moves are still swallowed until the release.
        return m_phase == Phase::Panning;
    }

    case QEvent::MouseButtonRelease: {
        if (me->button() != Qt::LeftButton || global.x() < -1e4)
            return false; // our own cancel of the pressed widget
        if (m_phase == Phase::Panning) {
            PanHandler *owner = m_owner;
            const QPointF translation = global - m_pressGlobal;
            // A pause before letting go means no fling.
            const QPointF velocity = (m_clock.elapsed() - m_lastMs > 120) ? QPointF() : m_velocity;
            // Reset first, so the router is already idle while panEnded runs.
            reset();
            if (owner)
                owner->panEnded(translation, velocity);
            return true;
        }
        // Any other release ends a Pending or Ignored press and passes through to widgets.
        reset();
        return false;
    }
    default:
        return false;
    }
}

} // namespace jr
