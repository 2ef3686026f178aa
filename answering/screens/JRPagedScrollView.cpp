#include "answering/screens/JRPagedScrollView.h"

#include "ui/views/JROffscreenPages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr int kDragThreshold = 8;
constexpr int kWheelStep = 120;
int g_slideMs = 0;
} // namespace

void JRPagedScrollView::setSlideMsForTesting(int ms) { g_slideMs = ms; }

// One filter for every pager: a press anywhere inside a pager may become a drag of
// the innermost pager that can move that way; wheel steps page unless a scroll area
// under the pointer can still scroll.
class JRPagedScrollRouter : public QObject {
public:
    static JRPagedScrollRouter *instance()
    {
        static JRPagedScrollRouter *router = [] {
            auto *r = new JRPagedScrollRouter;
            qApp->installEventFilter(r);
            return r;
        }();
        return router;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *w = qobject_cast<QWidget *>(watched);
            auto *me = static_cast<QMouseEvent *>(event);
            if (!w || me->button() != Qt::LeftButton)
                return false;
            if (!pagerAbove(w))
                return false;
            if (blocked(w))
                return true;
            // A press that a widget ignored goes on to its parents: the deepest one counts.
            if (event == m_lastPress)
                return false;
            m_lastPress = event;
            m_pressWidget = w;
            m_pressPos = me->globalPosition();
            m_claimed = nullptr;
            m_timer.start();
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            // A widget takes a double click as a second press: a locked pager's rows
            // would be pressed again.
            auto *w = qobject_cast<QWidget *>(watched);
            return w && pagerAbove(w) && blocked(w);
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (!m_pressWidget || !(me->buttons() & Qt::LeftButton))
                return false;
            const qreal dx = me->globalPosition().x() - m_pressPos.x();
            const qreal dy = me->globalPosition().y() - m_pressPos.y();
            if (!m_claimed) {
                if (std::abs(dx) < kDragThreshold || std::abs(dx) < std::abs(dy))
                    return false;
                m_claimed = claim(m_pressWidget, dx < 0 ? 1 : -1);
                if (!m_claimed) {
                    m_pressWidget = nullptr;
                    return false;
                }
                m_claimed->beginDrag();
            }
            m_claimed->dragTo(dx);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (!m_pressWidget || me->button() != Qt::LeftButton)
                return false;
            m_pressWidget = nullptr;
            m_lastPress = nullptr;
            if (!m_claimed)
                return false;
            const qreal dx = me->globalPosition().x() - m_pressPos.x();
            const qreal ms = qMax<qint64>(1, m_timer.elapsed());
            m_claimed->endDrag(dx, dx / ms);
            m_claimed = nullptr;
            return true; // the drag is not a tap on the row under it
        }
        case QEvent::Wheel: {
            // Seen first for the deepest widget under the pointer; a step that pages
            // stops there, one that scrolls a page vertically goes on to its scroll area.
            QWidget *target = qobject_cast<QWidget *>(watched);
            auto *we = static_cast<QWheelEvent *>(event);
            if (!target || !pagerAbove(target))
                return false;
            if (blocked(target))
                return true;
            const QPoint delta = we->angleDelta();
            const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
            const int value = horizontal ? delta.x() : delta.y();
            if (value == 0)
                return true;
            const int direction = value < 0 ? 1 : -1;
            if (!horizontal && scrollAreaCanScroll(target, direction))
                return false;
            if (auto *p = claim(target, direction)) {
                m_wheel += std::abs(value);
                if (m_wheel >= kWheelStep && !p->isAnimating()) {
                    m_wheel = 0;
                    p->wheelStep(direction);
                }
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    static JRPagedScrollView *pagerAbove(QWidget *w)
    {
        for (QWidget *p = w; p; p = p->parentWidget()) {
            if (auto *pager = qobject_cast<JRPagedScrollView *>(p))
                return pager;
        }
        return nullptr;
    }
    static bool blocked(QWidget *w)
    {
        for (QWidget *p = w; p; p = p->parentWidget()) {
            if (auto *pager = qobject_cast<JRPagedScrollView *>(p); pager && !pager->isUserInteractionEnabled())
                return true;
        }
        return false;
    }
    // The innermost pager that can move that way.
    static JRPagedScrollView *claim(QWidget *w, int direction)
    {
        for (QWidget *p = w; p; p = p->parentWidget()) {
            if (auto *pager = qobject_cast<JRPagedScrollView *>(p); pager && pager->canMove(direction))
                return pager;
        }
        return nullptr;
    }
    static bool scrollAreaCanScroll(QWidget *w, int direction)
    {
        for (QWidget *p = w; p && !qobject_cast<JRPagedScrollView *>(p); p = p->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
                QScrollBar *bar = area->verticalScrollBar();
                if (bar->maximum() > bar->minimum())
                    return direction > 0 ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
            }
        }
        return false;
    }

    QPointer<QWidget> m_pressWidget;
    const QEvent *m_lastPress = nullptr;
    QPointF m_pressPos;
    QPointer<JRPagedScrollView> m_claimed;
    QElapsedTimer m_timer;
    int m_wheel = 0;
};

JRPagedScrollView::JRPagedScrollView(QWidget *parent) : QWidget(parent)
{
    JRPagedScrollRouter::instance();
    // Not a Tab stop (its pages' controls are); a click on a page's ground gives it the
    // arrows.
    setFocusPolicy(Qt::ClickFocus);
    m_content = new QWidget(this);
    // An opaque content moves by copying what is already drawn: a slide repaints only
    // the strip it uncovers, not every page on every frame.
    m_content->setAutoFillBackground(true);
    QPalette ground = m_content->palette();
    ground.setColor(QPalette::Window, QColor(242, 242, 242));
    m_content->setPalette(ground);
    m_offscreen = new JROffscreenPages(this, m_content);
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        setOffset(v.toReal());
        scrolled();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_decelerating) {
            m_decelerating = false;
            scrollViewDidEndDecelerating();
        } else {
            scrollViewDidEndScrollingAnimation();
        }
        returnPageFocus();
    });
}

JRPagedScrollView::~JRPagedScrollView() = default;

void JRPagedScrollView::setContentWidth(qreal width)
{
    m_contentWidth = width;
    m_content->resize(int(std::ceil(width)), height());
}

int JRPagedScrollView::pageCount() const { return int(std::ceil(m_contentWidth / pageWidth() - 0.001)); }

int JRPagedScrollView::currentPage() const { return int(std::floor(m_offsetX / pageWidth() + 0.5)); }

bool JRPagedScrollView::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

void JRPagedScrollView::applyOffset() { m_content->move(int(std::lround(-m_offsetX)), 0); }

void JRPagedScrollView::scrolled()
{
    scrollViewDidScroll();
    // Pages placed for the new offset moved while held off screen, which Qt does not report.
    m_offscreen->update();
}

void JRPagedScrollView::setOffset(qreal x)
{
    m_offsetX = x;
    m_offsetPageWidth = pageWidth();
    applyOffset();
}

int JRPagedScrollView::pageOfOffset() const
{
    // An animation's page is where it goes.
    const qreal x = isAnimating() ? m_animation->endValue().toReal() : m_offsetX;
    return int(std::floor(x / m_offsetPageWidth + 0.5));
}

void JRPagedScrollView::setContentOffsetX(qreal x, bool animated)
{
    if (animated) {
        animateTo(x, false);
        return;
    }
    m_animation->stop();
    setOffset(x);
    scrolled();
}

void JRPagedScrollView::animateTo(qreal x, bool decelerating)
{
    {
        // A finished animation sits at its end: new values would be reported as a
        // jump there before the slide starts.
        const QSignalBlocker quiet(m_animation);
        m_animation->stop();
        m_animation->setDuration(g_slideMs > 0 ? g_slideMs : kPageAnimationMs);
        m_animation->setStartValue(m_offsetX);
        m_animation->setEndValue(x);
    }
    m_decelerating = decelerating;
    holdPageFocus();
    m_animation->start();
}

void JRPagedScrollView::holdPageFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_content->isAncestorOf(focus))
        return;
    m_holdsPageFocus = true;
    m_focusBefore = focus;
    m_focusPage = currentPage();
    setFocus(Qt::OtherFocusReason);
}

void JRPagedScrollView::returnPageFocus()
{
    if (!m_holdsPageFocus)
        return;
    m_holdsPageFocus = false;
    QPointer<QWidget> before = m_focusBefore;
    m_focusBefore = nullptr;
    if (!hasFocus())
        return; // the user has put it elsewhere meanwhile
    // Back where it was when the turn came to nothing; on the new page otherwise (a
    // pooled page's controls may show another question by then).
    if (before && currentPage() == m_focusPage && before->isVisible()
        && QRect(before->mapTo(this, QPoint(0, 0)), before->size()).intersects(rect())) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *target = focusTargetOnShownPage(); target && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
}

void JRPagedScrollView::beginRelayout() { m_offscreen->setPaused(true); }

void JRPagedScrollView::endRelayout() { m_offscreen->setPaused(false); }

void JRPagedScrollView::setUserInteractionEnabled(bool enabled)
{
    // The router keeps presses, double clicks and the wheel from a locked pager's
    // pages. No cover widget: showing one would paint every page under it again at
    // each answer.
    m_interaction = enabled;
}

bool JRPagedScrollView::canMove(int direction) const
{
    const qreal target = m_offsetX + direction * pageWidth();
    return direction > 0 ? target <= m_contentWidth - pageWidth() + 0.5 : target >= -0.5;
}

void JRPagedScrollView::finishSlide()
{
    // Run to its end: the page settles and hears it as if the slide had run its course.
    if (isAnimating())
        m_animation->setCurrentTime(m_animation->totalDuration());
}

bool JRPagedScrollView::flickPage(int direction)
{
    // A turn asked for during a slide goes one page on from where the slide ends: keys
    // pressed faster than a slide runs each move one page.
    finishSlide();
    if (!canMove(direction))
        return false;
    scrollViewWillBeginDragging();
    const qreal target = (currentPage() + direction) * pageWidth();
    animateTo(target, true);
    return true;
}

void JRPagedScrollView::wheelStep(int direction)
{
    flickPage(direction);
}

void JRPagedScrollView::beginDrag()
{
    m_animation->stop();
    m_decelerating = false;
    m_dragging = true;
    m_dragStartOffset = m_offsetX;
    holdPageFocus();
    scrollViewWillBeginDragging();
}

void JRPagedScrollView::dragTo(qreal dx)
{
    qreal x = m_dragStartOffset - dx;
    const qreal maxX = qMax<qreal>(0, m_contentWidth - pageWidth());
    if (x < 0)
        x = x / 3; // resists past the edges
    else if (x > maxX)
        x = maxX + (x - maxX) / 3;
    setOffset(x);
    scrolled();
}

void JRPagedScrollView::endDrag(qreal dx, qreal velocity)
{
    m_dragging = false;
    const qreal w = pageWidth();
    int page = int(std::floor(m_dragStartOffset / w + 0.5));
    if (dx < -w * 0.2 || velocity < -0.5)
        ++page;
    else if (dx > w * 0.2 || velocity > 0.5)
        --page;
    const int last = qMax(0, pageCount() - 1);
    page = qBound(0, page, last);
    animateTo(page * w, true);
}

void JRPagedScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->resize(m_content->width(), height());
}

void JRPagedScrollView::keyPressEvent(QKeyEvent *event)
{
    int direction = 0;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_PageDown)
        direction = 1;
    else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_PageUp)
        direction = -1;
    if (direction == 0 || event->modifiers() & Qt::AltModifier) {
        QWidget::keyPressEvent(event); // Alt+Left goes back
        return;
    }
    if (!m_interaction) {
        event->accept();
        return;
    }
    finishSlide();
    if (JRPagedScrollView *inner = nestedPagerOnShownPage(); inner && inner->isUserInteractionEnabled()
        && inner->flickPage(direction)) {
        event->accept();
        return;
    }
    // A pager at its end leaves the key to the pager around it (the last sub-question
    // of a case turns the paper's page).
    if (flickPage(direction))
        event->accept();
    else
        event->ignore();
}
