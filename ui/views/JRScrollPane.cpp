/*
 * Slides a content child widget by a fractional offset and routes mouse drags to the right pane.
 * One application-wide filter records each left press and the panes that enclose the pressed
 * widget. Once the mouse has moved past the start-drag distance, the filter picks the innermost
 * pane able to move along the main axis, releases the pressed buttons and drives beginDrag, dragTo
 * and endDrag. The pane keeps a smoothed velocity, rubber-bands past the ends, and on release
 * settles through a JRViewAnimation to a clamped offset or a whole page. Every offset change goes
 * through applyOffset, which moves the content view and emits didScroll.
 */
#include "ui/views/JRScrollPane.h"

#include "platform/widgets/PanGestureRouter.h"
#include "ui/views/JROffscreenPages.h"
#include "ui/views/JRViewAnimation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QtMath>

#include <cmath>

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}
} // namespace

// One application-wide filter decides which pane owns a drag. Filters on each pane
// would see a press once per propagation step and in no useful order.
class JRScrollPaneRouter : public QObject {
public:
    // Installs one router per process, parented to the application so it goes with it. Before a
    // QApplication exists this does nothing, and a later pane's constructor tries again.
    static void ensureInstalled()
    {
        static JRScrollPaneRouter *router = nullptr;
        if (!router && qApp) {
            router = new JRScrollPaneRouter(qApp);
            qApp->installEventFilter(router);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        const QPointF global = me->globalPosition();

        if (event->type() == QEvent::MouseButtonPress) {
            if (me->button() != Qt::LeftButton)
                return false;
            // A press propagating to parents arrives again; keep the first (deepest) one.
            if (m_state == Pending && m_pressTime == me->timestamp() && m_pressPos == global)
                return false;
            m_state = Pending;
            m_pressTime = me->timestamp();
            m_pressPos = global;
            m_target = static_cast<QWidget *>(watched);
            m_candidates.clear();
            // Candidates run from the innermost pane outward and stop at the window, so the first
            // one below that can move wins.
            for (QWidget *w = m_target; w; w = w->parentWidget()) {
                if (auto *pane = qobject_cast<JRScrollPane *>(w))
                    m_candidates.append(pane);
                if (w->isWindow())
                    break;
            }
            if (m_candidates.isEmpty())
                m_state = Idle;
            // The press is never consumed: buttons still go down and a pane still receives it, so
            // a tap works until a drag is claimed.
            return false;
        }

        if (event->type() == QEvent::MouseMove) {
            if (m_state == Dragging) {
                // Once dragging, every move is consumed so widgets under the cursor see none of
                // it; moves without the left button held are consumed but not applied.
                if (m_active && (me->buttons() & Qt::LeftButton))
                    m_active->dragTo(global);
                return true;
            }
            if (m_state != Pending || !(me->buttons() & Qt::LeftButton))
                return false;
            const QPointF d = global - m_pressPos;
            if (d.manhattanLength() < QApplication::startDragDistance())
                return false;
            // The axis follows the larger component, horizontal on a tie: a move of (6, −6) is
            // horizontal and (3, 9) is vertical.
            const Qt::Orientation axis = std::abs(d.x()) >= std::abs(d.y()) ? Qt::Horizontal : Qt::Vertical;
            for (const QPointer<JRScrollPane> &pane : std::as_const(m_candidates)) {
                if (pane && pane->isEnabled() && pane->isScrollEnabled() && pane->canScroll(axis)) {
                    m_active = pane;
                    break;
                }
            }
            if (!m_active) {
                m_state = Idle;
                return false;
            }
            m_state = Dragging;
            // The press becomes a drag: whatever button was pressed must not click, and is
            // told so, as setting it up again says nothing.
            QList<QPointer<QAbstractButton>> taken;
            // Only buttons between the pressed widget and the claiming pane are released. They are
            // all collected before any is notified, and QPointer skips any that an earlier handler
            // deleted.
            for (QWidget *w = m_target; w && w != m_active; w = w->parentWidget()) {
                if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                    button->setDown(false);
                    taken.append(button);
                }
            }
            for (const QPointer<QAbstractButton> &button : std::as_const(taken)) {
                QEvent told(JRScrollPane::pressTakenEvent());
                if (button)
                    QCoreApplication::sendEvent(button, &told);
            }
            // The drag starts at the press point and is brought straight to the current position,
            // so the distance moved before claiming is not lost.
            m_active->beginDrag(m_pressPos, axis);
            m_active->dragTo(global);
            return true;
        }

        // Release
        if (m_state == Dragging) {
            // The router is reset before endDrag, so a press started from one of its signals meets
            // a clean state. The pane is copied first because reset clears m_active.
            QPointer<JRScrollPane> pane = m_active;
            reset();
            if (pane)
                pane->endDrag(global);
            return true;
        }
        reset();
        return false;
    }

private:
    explicit JRScrollPaneRouter(QObject *parent) : QObject(parent) {}
    void reset()
    {
        m_state = Idle;
        m_active = nullptr;
        m_target = nullptr;
        m_candidates.clear();
    }

    enum State { Idle, Pending, Dragging };
    State m_state = Idle;
    quint64 m_pressTime = 0;
    QPointF m_pressPos;
    QPointer<QWidget> m_target;
    QList<QPointer<JRScrollPane>> m_candidates;
    QPointer<JRScrollPane> m_active;
};

QEvent::Type JRScrollPane::pressTakenEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

JRScrollPane::JRScrollPane(QWidget *parent) : QWidget(parent)
{
    JRScrollPaneRouter::ensureInstalled();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    m_content->setGeometry(0, 0, 0, 0);
    updatePanOwnership();
}

JRScrollPane::~JRScrollPane()
{
    if (m_animation)
        m_animation->disconnect();
}

void JRScrollPane::updatePanOwnership()
{
    // A row that can move sideways keeps its drags from the drag-back and drawer pans.
    jr::PanGestureRouter::setOwnsHorizontalPan(this, canScroll(Qt::Horizontal));
}

void JRScrollPane::setAlwaysBounceHorizontal(bool on)
{
    m_alwaysBounceH = on;
    updatePanOwnership();
}

void JRScrollPane::setPagingEnabled(bool on)
{
    m_paging = on;
    if (on && !m_offscreen)
        m_offscreen = new JROffscreenPages(this, m_content);
    else if (!on && m_offscreen) {
        m_offscreen->release();
        delete m_offscreen;
        m_offscreen = nullptr;
    }
}

void JRScrollPane::setContentSize(const QSizeF &size)
{
    m_contentSize = size;
    updatePanOwnership();
    const QPoint origin = (-m_offset).toPoint();
    // The content view sits at the current offset with its size rounded up, so 458.4 becomes 459.
    // The offset itself is not clamped to the new size.
    m_content->setGeometry(origin.x(), origin.y(), qCeil(size.width()), qCeil(size.height()));
    if (m_offscreen)
        m_offscreen->update();
}

void JRScrollPane::applyOffset(const QPointF &offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    m_content->move(qRound(-offset.x()), qRound(-offset.y()));
    Q_EMIT didScroll();
}

QPointF JRScrollPane::maxOffset() const
{
    return QPointF(qMax<qreal>(0, m_contentSize.width() - width()), qMax<qreal>(0, m_contentSize.height() - height()));
}

QPointF JRScrollPane::clampedOffset(const QPointF &offset) const
{
    const QPointF m = maxOffset();
    return QPointF(qBound<qreal>(0, offset.x(), m.x()), qBound<qreal>(0, offset.y(), m.y()));
}

bool JRScrollPane::canScroll(Qt::Orientation orientation) const
{
    if (orientation == Qt::Horizontal)
        return m_contentSize.width() > width() || m_alwaysBounceH;
    return m_contentSize.height() > height() || m_alwaysBounceV;
}

void JRScrollPane::stopAnimation()
{
    if (m_animation) {
        JRViewAnimation *a = m_animation;
        m_animation = nullptr;
        a->cancel();
    }
}

void JRScrollPane::setContentOffset(const QPointF &offset, bool animated)
{
    if (animated) {
        animateContentOffset(offset, 300, [this](bool finished) {
            if (finished)
                Q_EMIT didEndScrollingAnimation();
        });
        return;
    }
    stopAnimation();
    applyOffset(offset);
}

void JRScrollPane::animateContentOffset(const QPointF &offset, int durationMs, std::function<void(bool)> completion)
{
    stopAnimation();
    m_animFrom = m_offset;
    m_animTo = offset;
    QPointer<JRScrollPane> self(this);
    m_animation = JRViewAnimation::animate(
        this, durationMs,
        [this](qreal t) { applyOffset(m_animFrom + (m_animTo - m_animFrom) * t); },
        [self, completion = std::move(completion)](bool finished) {
            // Only a finished run clears the member: stopAnimation already cleared a cancelled
            // one, and a newer animation may have taken its place.
            if (self && finished)
                self->m_animation = nullptr;
            if (completion)
                completion(finished);
        });
}

void JRScrollPane::rebaseContentOffset(const QPointF &offset)
{
    // Example: scrolling from 100 to 400 and now at 250, a rebase to −50 shifts both ends by −300,
    // to −200 and 100. The run goes on from −50 with the same distance left.
    const QPointF delta = offset - m_offset;
    m_animFrom += delta;
    m_animTo += delta;
    applyOffset(offset);
    // Pages re-placed under an unchanged offset moved while held hidden, unseen.
    if (m_offscreen)
        m_offscreen->update();
}

QPointF JRScrollPane::centeredOffsetFor(const QRectF &rect) const
{
    // Example: a 300-wide pane with content 458 and a rect at x 233, width 75, gives 233 + 37.5 −
    // 150 = 120.5. A rect at x 8 would give −104.5, which is clamped to 0.
    const double x = double(rect.x()) + double(rect.width()) / 2.0 - double(width()) / 2.0;
    const double y = double(rect.y()) + double(rect.height()) / 2.0 - double(height()) / 2.0;
    return clampedOffset(QPointF(x, y));
}

void JRScrollPane::scrollRectToVisible(const QRectF &rect, bool animated)
{
    QPointF target = m_offset;
    if (rect.right() > target.x() + width())
        target.setX(rect.right() - width());
    if (rect.left() < target.x())
        target.setX(rect.left());
    if (rect.bottom() > target.y() + height())
        target.setY(rect.bottom() - height());
    if (rect.top() < target.y())
        target.setY(rect.top());
    setContentOffset(clampedOffset(target), animated);
}

void JRScrollPane::scrollRectToVisibleCenteredOn(const QRectF &rect, bool animated)
{
    setContentOffset(centeredOffsetFor(rect), animated);
}

void JRScrollPane::beginDrag(const QPointF &globalPos, Qt::Orientation axis)
{
    stopAnimation();
    m_dragging = true;
    m_axis = axis;
    m_dragStart = globalPos;
    m_dragLast = globalPos;
    m_lastMoveMs = monotonicMs();
    m_velocity = 0;
    Q_EMIT willBeginDragging();
    Q_EMIT panned(Qt::GestureStarted, QPointF());
}

void JRScrollPane::dragTo(const QPointF &globalPos)
{
    if (!m_dragging)
        return;
    QPointF delta = globalPos - m_dragLast;
    if (m_axis == Qt::Horizontal)
        delta.setY(0);
    else
        delta.setX(0);
    m_dragLast = globalPos;

    const qint64 now = monotonicMs();
    const qint64 dt = qMax<qint64>(1, now - m_lastMoveMs);
    m_lastMoveMs = now;
    const qreal along = m_axis == Qt::Horizontal ? -delta.x() : -delta.y();
    // The velocity is smoothed along the axis and is positive when the offset grows. A 12-point
    // move left in 20 ms is 600 per second; with 400 before, it becomes 0.6 × 600 + 0.4 × 400 =
    // 520.
    m_velocity = 0.6 * (along * 1000.0 / dt) + 0.4 * m_velocity;

    // Incremental: content re-based under the finger (an endless pager) keeps following.
    QPointF next = m_offset - delta;
    const QPointF clamped = clampedOffset(next);
    if (next != clamped)
        next = m_bounces ? m_offset - delta / 2 : clamped; // rubber band past the ends
    applyOffset(next);
    Q_EMIT panned(Qt::GestureUpdated, globalPos - m_dragStart);
}

void JRScrollPane::endDrag(const QPointF &globalPos)
{
    if (!m_dragging)
        return;
    // A finger that rested before lifting throws nothing.
    const bool rested = monotonicMs() - m_lastMoveMs > 100;
    if (globalPos != m_dragLast)
        dragTo(globalPos);
    if (rested)
        m_velocity = 0;
    m_dragging = false;
    Q_EMIT panned(Qt::GestureFinished, globalPos - m_dragStart);

    QPointF target = clampedOffset(m_offset);
    if (m_paging) {
        const bool horizontal = m_axis == Qt::Horizontal;
        const qreal page = horizontal ? width() : height();
        if (page > 0) {
            const qreal pos = horizontal ? m_offset.x() : m_offset.y();
            // A flick moves on in its direction; a slow release settles on the nearest page.
            const qreal flick = 200.0;
            // Example with 300-wide pages at offset 320: a slow release rounds 1.07 to page 1
            // (300), a forward flick above 200 takes the ceiling to page 2 (600), and a backward
            // flick floors to page 1. The 0.001 stops an offset just past a boundary, such as
            // 300.1, from counting as the next page.
            qreal p = std::round(pos / page);
            if (m_velocity > flick)
                p = std::ceil(pos / page - 0.001);
            else if (m_velocity < -flick)
                p = std::floor(pos / page + 0.001);
            const qreal snapped = p * page;
            if (horizontal)
                target.setX(snapped);
            else
                target.setY(snapped);
            target = clampedOffset(target);
        }
    }
    const bool decelerate = target != m_offset;
    Q_EMIT didEndDragging(decelerate);
    if (decelerate)
        startSettle(target, true);
    else
        Q_EMIT settled();
}

void JRScrollPane::startSettle(const QPointF &target, bool decelerating)
{
    QPointer<JRScrollPane> self(this);
    // Only a finished settle emits; one cut short by a new drag or scroll emits nothing. The pane
    // is checked again because a slot on didEndDecelerating may delete it.
    animateContentOffset(target, 250, [self, decelerating](bool finished) {
        if (self && finished && decelerating) {
            Q_EMIT self->didEndDecelerating();
            if (self)
                Q_EMIT self->settled();
        }
    });
}

void JRScrollPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updatePanOwnership();
}

void JRScrollPane::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the pane the receiver of the release (for taps).
    event->accept();
}

void JRScrollPane::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases that end a drag never arrive here, because the router consumes them; a release
    // outside the pane is not a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(event->position());
}
