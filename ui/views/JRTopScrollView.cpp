/*
 * Builds the carousel from a JRScrollView pager with a footer strip laid over its bottom edge, and
 * acts as that pager's data source and delegate: it passes page counts, page views and selections
 * on to its own data source and delegate, and it keeps the caption and dots up to date. The
 * advance timer has two layers of state. m_timerWanted records whether the owner asked for
 * advancing, and m_timer exists only when that wish meets at least one page. The timer's active
 * flag then follows isOnScreen(). Every change in size, position, visibility or window state ends
 * in updateTicking(), which starts or stops the clock without deleting it; this includes events
 * filtered from the top-level widget and its native window.
 */
#include "ui/views/JRTopScrollView.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/PageControl.h"
#include "ui/views/JRElidedLabel.h"
#include "ui/views/JRScrollPane.h"
#include "ui/widgets/JRDrawing.h"

#include <QtMath>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

JRTopScrollView::JRTopScrollView(const QRect &frame, JRTopScrollViewDataSource *dataSource,
                                 JRTopScrollViewDelegate *delegate, QWidget *parent)
    : QWidget(parent), m_dataSource(dataSource), m_delegate(delegate)
{
    // The geometry is set before initialization, so layoutParts and the pager's first geometry use
    // the given frame rather than an empty rect.
    setGeometry(frame);
    initialization();
}

JRTopScrollView::JRTopScrollView(QWidget *parent) : QWidget(parent)
{
    // The pager gets no data source or delegate until setDataSource is called, and nothing
    // advances until the owner calls addTimer.
    initialization();
}

JRTopScrollView::~JRTopScrollView()
{
    // removeTimer clears the wish and drops the timer. The filters are removed so that neither
    // watched object calls back into a destroyed carousel; the QPointers skip objects that are
    // already gone.
    removeTimer();
    if (m_watchedTop)
        m_watchedTop->removeEventFilter(this);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

void JRTopScrollView::initialization()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    setPalette(pal);

    m_footerView = new QWidget(this);
    m_footerView->setObjectName(QStringLiteral("footerView"));
    m_footerView->setAutoFillBackground(true);
    QPalette fpal = m_footerView->palette();
    fpal.setColor(QPalette::Window, QColor(0, 0, 0, 128));
    m_footerView->setPalette(fpal);
    // The footer lies over the pager, so it must let mouse events through, or taps and drags on
    // the bottom kFooterHeight points would never reach the pages.
    m_footerView->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_desLabel = new JRElidedLabel(m_footerView);
    m_desLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette lpal = m_desLabel->palette();
    lpal.setColor(QPalette::WindowText, Qt::white);
    m_desLabel->setPalette(lpal);
    m_desLabel->setFont(jr::appFont(16));

    m_pageControl = new jr::PageControl(m_footerView);
    m_pageControl->setPageIndicatorTintColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    m_pageControl->setCurrentPageIndicatorTintColor(Qt::white);
    m_pageControl->setDotSpacing(5);
    m_pageControl->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_scrollView = new JRScrollView(this);
    m_scrollView->setGeometry(rect());
    // Wiring the pager only when a data source exists keeps an empty carousel from being asked for
    // pages.
    if (m_dataSource) {
        m_scrollView->setDataSource(this);
        m_scrollView->setDelegate(this);
    }
    // The pager was created after the footer and so sits above it; raise() puts the footer back on
    // top.
    m_footerView->raise();
    layoutParts();
    setAccessibleName(QStringLiteral("轮播图"));
    // The accessibility press does the same as a tap on the carousel.
    jr::a11y::setPressHandler(this, [this] { openCurrentPage(); });

    // When made with a data source, the carousel asks for the timer itself and advances one page
    // straight away. startTimerIfPossible still makes no timer while the pager reports zero pages.
    if (m_dataSource) {
        addTimer();
        autoScroll();
    }
}

void JRTopScrollView::setDataSource(JRTopScrollViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    // Clearing the data source also unhooks the pager from this object. reloadData then empties
    // the caption and dots and drops any timer, because no pages remain.
    m_scrollView->setDataSource(dataSource ? this : nullptr);
    m_scrollView->setDelegate(dataSource ? this : nullptr);
    reloadData();
}

void JRTopScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
    // A resize can bring the carousel into its parents' visible area or take it out, so ticking is
    // checked again.
    updateTicking();
}

// A list that holds the carousel as its header moves it with every scroll.
void JRTopScrollView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateTicking();
}

void JRTopScrollView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The top-level widget can change between shows, for example after reparenting, so the filters
    // are re-aimed on every show before visibility is tested.
    watchWindow();
    updateTicking();
}

void JRTopScrollView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTicking();
}

void JRTopScrollView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateTicking();
}

// Minimising or unmapping the window reaches neither the carousel nor its parents.
void JRTopScrollView::watchWindow()
{
    QWidget *top = window();
    if (top != m_watchedTop) {
        if (m_watchedTop)
            m_watchedTop->removeEventFilter(this);
        m_watchedTop = top;
        // top equals this when the carousel is its own window; its events then already arrive
        // through the overrides, so no filter is put on itself.
        if (top != this)
            top->installEventFilter(this);
    }
    // The native window may not exist before the first show and may be replaced later; comparing
    // it with the stored pointer re-targets the filter in both cases.
    QWindow *handle = top->windowHandle();
    if (handle != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool JRTopScrollView::eventFilter(QObject *watched, QEvent *event)
{
    // Only expose, window-state, show and hide events of the two watched objects matter. Every
    // event is still passed to the base filter, which lets it through.
    if (watched == m_watchedWindow || watched == m_watchedTop) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            updateTicking();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool JRTopScrollView::isOnScreen() const
{
    // The checks run from cheapest to costliest: own visibility, a minimised top-level widget, an
    // unexposed native window, and then clipping by the parents.
    if (!isVisible())
        return false;
    const QWidget *top = window();
    if (top->isMinimized())
        return false;
    if (const QWindow *handle = top->windowHandle(); handle && !handle->isExposed())
        return false;
    // Clipped away by the parents (a list scrolled past it) counts as off screen.
    QRect r = rect();
    // With a mask set, only the part inside the mask's bounds counts as visible.
    if (!mask().isEmpty())
        r &= mask().boundingRect();
    // The loop walks up to the window, moving the rectangle into each parent's coordinates and
    // cutting it to that parent's rect. Example: a 320x150 carousel at y = -160 in a 320x480 list
    // viewport becomes (0,-160,320,150), which does not meet (0,0,320,480), so it is off screen.
    for (const QWidget *w = this; !r.isEmpty() && !w->isWindow() && w->parentWidget(); w = w->parentWidget())
        r = r.translated(w->pos()) & w->parentWidget()->rect();
    return !r.isEmpty();
}

void JRTopScrollView::layoutParts()
{
    const int w = width();
    const int h = height();
    // The dots keep their 50 points (room for four at spacing 5) unless more pages
    // need more; the caption gives way, so no dot is ever cut off at the right edge.
    const int dotsWidth = qMax(kPageControlWidth,
                               qCeil(m_pageControl->dotsWidth(m_pageControl->numberOfPages())) + 4);
    m_footerView->setGeometry(0, h - kFooterHeight, w, kFooterHeight);
    // Example at width 320 with dotsWidth 50: the caption runs from x 10 with width 320-20-50 =
    // 250, so its right edge is 259, and the dots start at 259+1+10 = 270 and end exactly at 320.
    m_desLabel->setGeometry(kCaptionInset, 0, qMax(0, w - 2 * kCaptionInset - dotsWidth), kFooterHeight);
    m_pageControl->setGeometry(m_desLabel->geometry().right() + 1 + kCaptionInset, 0, dotsWidth, kFooterHeight);
    // The pager fills the whole widget; the footer covers its bottom strip.
    m_scrollView->setGeometry(0, 0, w, h);
}

void JRTopScrollView::addTimer()
{
    m_timerWanted = true;
    startTimerIfPossible();
}

void JRTopScrollView::startTimerIfPossible()
{
    // Nothing is done if a timer already exists, if the owner has not asked for one, or if there
    // is no page to advance. The new timer is not started here: updateTicking starts it only when
    // the carousel can be seen.
    if (m_timer || !m_timerWanted || m_scrollView->numberOfControllers() == 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(kAutoScrollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &JRTopScrollView::autoScroll);
    updateTicking();
}

void JRTopScrollView::updateTicking()
{
    // Without a timer there is nothing to pause or resume, so visibility changes are ignored.
    if (!m_timer)
        return;
    const bool seen = isOnScreen();
    // Back in sight, the page on show gets its full 3 s.
    if (seen && !m_timer->isActive())
        m_timer->start();
    else if (!seen && m_timer->isActive())
        m_timer->stop();
}

void JRTopScrollView::removeTimer()
{
    // Clearing the wish first keeps a later reload from bringing the timer back.
    m_timerWanted = false;
    stopTimer();
}

void JRTopScrollView::stopTimer()
{
    if (m_timer) {
        m_timer->stop();
        // deleteLater leaves destruction to the event loop. The pointer is cleared at once, so
        // isTimerRunning turns false right away and startTimerIfPossible can make a fresh timer.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

bool JRTopScrollView::isTimerRunning() const
{
    // This tests whether the timer exists, not whether it is active: a timer paused while the
    // carousel is off screen still counts as running.
    return m_timer != nullptr;
}

bool JRTopScrollView::isTimerTicking() const
{
    return m_timer && m_timer->isActive();
}

void JRTopScrollView::autoScroll()
{
    m_scrollView->autoScroll();
}

void JRTopScrollView::reloadData()
{
    layoutParts();
    m_scrollView->reloadData();
    // An empty reload clears the caption and dots that were left over from earlier pages.
    if (m_scrollView->numberOfControllers() == 0) {
        m_desLabel->clear();
        m_pageControl->setNumberOfPages(0);
        // Nothing to advance; the owner's wish is kept for when pages come.
        stopTimer();
        return;
    }
    // With pages present, a wish left standing by stopTimer or by an earlier empty reload takes
    // effect now.
    startTimerIfPossible();
}

int JRTopScrollView::numberOfViewControllerInJRScrollView(JRScrollView *)
{
    // A negative count from the data source is clamped to 0, and without a data source the pager
    // sees no pages. A change in count lays the footer out again, because the width of the dots
    // depends on the number of pages.
    const int count = m_dataSource ? qMax(0, m_dataSource->numberOfViewControllerInJRTopScrollView(this)) : 0;
    if (count != m_pageControl->numberOfPages()) {
        m_pageControl->setNumberOfPages(count);
        layoutParts();
    }
    return count;
}

QWidget *JRTopScrollView::scrollViewContentViewAtIndex(JRScrollView *, int index)
{
    QWidget *page = m_dataSource ? m_dataSource->topScrollViewContentViewAtIndex(this, index) : nullptr;
    // A page that has no accessible name of its own takes its caption as that name.
    if (page && page->accessibleName().isEmpty())
        page->setAccessibleName(m_dataSource->topScrollViewDescriptionForIndex(this, index));
    return page;
}

void JRTopScrollView::scrollViewDidScrollToPage(JRScrollView *, int page)
{
    // The delegate hears of the page before the caption and dots change.
    if (m_delegate)
        m_delegate->topScrollViewDidScrollToPage(this, page);
    if (m_dataSource)
        m_desLabel->setText(m_dataSource->topScrollViewDescriptionForIndex(this, page));
    m_pageControl->setCurrentPage(page);
    // Read as the caption of the page on show, with where it stands among the pages.
    setAccessibleName(m_desLabel->text().isEmpty() ? QStringLiteral("轮播图") : m_desLabel->text());
    setAccessibleDescription(m_pageControl->accessibleName());
}

void JRTopScrollView::openCurrentPage()
{
    // With no pages there is no current page to report, so a tap or accessibility press does
    // nothing.
    if (m_pageControl->numberOfPages() > 0)
        scrollViewDidSelectAtIndex(m_scrollView, m_pageControl->currentPage());
}

void JRTopScrollView::scrollViewDidSelectAtIndex(JRScrollView *, int index)
{
    if (m_delegate)
        m_delegate->topScrollViewDidSelectAtIndex(this, index);
}

void JRTopScrollView::triggerLongPressInJRScrollView(JRScrollView *, int state)
{
    // A long press pauses advancing for as long as it lasts. Any other state drops the wish, and
    // the end or a cancel raises it again; this makes a new timer that waits a full interval.
    if (state == JRScrollView::LongPressEnded || state == JRScrollView::LongPressCancelled)
        addTimer();
    else
        removeTimer();
}

void JRTopScrollView::scrollViewWillBeginDragging(JRScrollView *)
{
    // Dragging by hand drops the timer, so no automatic advance moves the page under the finger.
    removeTimer();
}

void JRTopScrollView::scrollViewDidEndDragging(JRScrollView *, bool)
{
    // Ending a drag asks for the timer again, whether or not the drag is still decelerating.
    addTimer();
}
