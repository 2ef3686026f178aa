#pragma once

#include "ui/views/JRViewAnimation.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class JROffscreenPages;

// A viewport with an explicit content offset, the base of the paging and menu
// rows: children are put into contentView() at content coordinates and the pane
// slides that view. Mouse drags (and touches the platform turns into mouse
// events) scroll it; when paging is on, a released drag settles on a whole page.
//
// Drags are claimed by the innermost pane that can move in the drag's main
// direction, so a horizontal pager keeps working over vertical lists and a
// carousel inside a pager gets its own drags. A button pressed where a drag
// starts is released without a click.
class JRScrollPane : public QWidget {
    Q_OBJECT
public:
    explicit JRScrollPane(QWidget *parent = nullptr);
    ~JRScrollPane() override;

    QWidget *contentView() const { return m_content; }

    QPointF contentOffset() const { return m_offset; }
    // Where the pane comes to rest: a running scroll's end, else the offset.
    QPointF destinationOffset() const { return m_animation ? m_animTo : m_offset; }
    // Animated: a 0.3 s scroll, then didEndScrollingAnimation. Otherwise stops any
    // running scroll and moves at once. Not clamped: callers may place it anywhere.
    void setContentOffset(const QPointF &offset, bool animated = false);
    // Scrolls linearly to offset over durationMs; completion(finished) afterwards.
    void animateContentOffset(const QPointF &offset, int durationMs,
                              std::function<void(bool)> completion = {});
    // Moves the offset without disturbing a drag or animation in progress: both
    // continue from the shifted position (used when content is re-based under them).
    void rebaseContentOffset(const QPointF &offset);

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);

    bool isPagingEnabled() const { return m_paging; }
    // A paging pane also keeps its pages that are wholly off screen hidden (out of the
    // focus chain and the accessibility tree) until they slide in.
    void setPagingEnabled(bool on);
    bool bounces() const { return m_bounces; }
    void setBounces(bool on) { m_bounces = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceH; }
    void setAlwaysBounceHorizontal(bool on);
    bool alwaysBounceVertical() const { return m_alwaysBounceV; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceV = on; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool on) { m_scrollEnabled = on; }

    bool isDragging() const { return m_dragging; }
    bool isAnimating() const { return !m_animation.isNull(); }

    // The smallest move that shows rect (content coordinates), within the content.
    void scrollRectToVisible(const QRectF &rect, bool animated);
    // Scrolls to a frame-sized rectangle centred on rect's centre (as far as the
    // content allows).
    void scrollRectToVisibleCenteredOn(const QRectF &rect, bool animated);
    // The offset scrollRectToVisibleCenteredOn would settle on.
    QPointF centeredOffsetFor(const QRectF &rect) const;

    // Whether a drag along that axis can move this pane.
    bool canScroll(Qt::Orientation orientation) const;

    // Sent to each button a press began on when a pane takes that press for a drag: the
    // button is up again, and no release of its own will come.
    static QEvent::Type pressTakenEvent();

    // Drag entry points, used by the pane's own mouse routing; public so that tests
    // and owners can drive a drag directly. Positions are global.
    void beginDrag(const QPointF &globalPos, Qt::Orientation axis);
    void dragTo(const QPointF &globalPos);
    void endDrag(const QPointF &globalPos);

Q_SIGNALS:
    void didScroll();
    void willBeginDragging();
    void didEndDragging(bool willDecelerate);
    void didEndDecelerating();
    // A drag let go has come to rest: at once when it was let go right where it rests
    // (didEndDragging(false)), else once it has decelerated there.
    void settled();
    void didEndScrollingAnimation();
    // Every step of a drag: Qt::GestureStarted, GestureUpdated, GestureFinished,
    // with the translation since the drag began.
    void panned(Qt::GestureState state, QPointF translation);
    // A press and release without a drag in between, in pane coordinates.
    void tapped(QPointF pos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class JRScrollPaneRouter;
    void applyOffset(const QPointF &offset);
    QPointF clampedOffset(const QPointF &offset) const;
    QPointF maxOffset() const;
    void stopAnimation();
    void updatePanOwnership();
    void startSettle(const QPointF &target, bool decelerating);

    QWidget *m_content = nullptr;
    JROffscreenPages *m_offscreen = nullptr;
    QPointF m_offset;
    QSizeF m_contentSize;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_alwaysBounceH = false;
    bool m_alwaysBounceV = false;
    bool m_scrollEnabled = true;

    bool m_dragging = false;
    Qt::Orientation m_axis = Qt::Horizontal;
    QPointF m_dragStart;
    QPointF m_dragLast;
    qint64 m_lastMoveMs = 0;
    qreal m_velocity = 0; // points per second along m_axis, in offset direction

    QPointer<JRViewAnimation> m_animation;
    QPointF m_animFrom;
    QPointF m_animTo;
};
