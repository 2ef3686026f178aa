/*
 * Pages endlessly through three child views in a paging pane, holding the pages before, at and
 * after the active index. scrollViewDidScroll turns the pane's offset into a ratio of slot width.
 * Past half a slot, setOffsetRadio steps the index and shifts the ratio by one. reloadData then
 * refills the slots around the new index, and placeSlots recentres the offset so the picture stays
 * put. An event filter on the pane tells taps from long presses with a one-shot timer, and a drag
 * of the pane ends either.
 */
#include "ui/views/JRScrollView.h"

#include "ui/views/JRScrollPane.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>

JRScrollView::JRScrollView(QWidget *parent) : QWidget(parent)
{
    initControl();
    m_longPressTimer = new QTimer(this);
    m_longPressTimer->setSingleShot(true);
    // The timeout is the only way a long press begins; a release, a long move or a drag that comes
    // first stops the timer.
    m_longPressTimer->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_longPressTimer, &QTimer::timeout, this, [this] { setLongPressState(LongPressBegan); });
}

void JRScrollView::initControl()
{
    m_scrollView = new JRScrollPane(this);
    m_scrollView->setObjectName(QStringLiteral("pagerScrollView"));
    m_scrollView->setGeometry(rect());
    m_scrollView->setContentSize(QSizeF(kSlotCount * width(), height()));
    m_scrollView->setPagingEnabled(true);
    // The slots take no touches: presses land on the pager itself (taps, long presses).
    m_scrollView->contentView()->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scrollView->installEventFilter(this);
    connect(m_scrollView, &JRScrollPane::didScroll, this, &JRScrollView::scrollViewDidScroll);
    connect(m_scrollView, &JRScrollPane::willBeginDragging, this, [this] {
        // A drag takes over the touch: a pending long press is dropped quietly, while one already
        // begun is reported cancelled.
        if (m_longPressTimer->isActive())
            m_longPressTimer->stop();
        else if (m_longPressState != 0)
            setLongPressState(LongPressCancelled);
        if (m_delegate)
            m_delegate->scrollViewWillBeginDragging(this);
    });
    connect(m_scrollView, &JRScrollPane::didEndDragging, this, [this](bool decelerate) {
        if (m_delegate)
            m_delegate->scrollViewDidEndDragging(this, decelerate);
    });
}

void JRScrollView::setDataSource(JRScrollViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void JRScrollView::setDelegate(JRScrollViewDelegate *delegate)
{
    m_delegate = delegate;
    reloadData();
}

int JRScrollView::numberOfControllers() const
{
    return m_dataSource ? qMax(0, m_dataSource->numberOfViewControllerInJRScrollView(const_cast<JRScrollView *>(this))) : 0;
}

int JRScrollView::validIndexValue(int index) const
{
    if (m_count <= 0)
        return 0;
    // % keeps the sign of the left side, so the count is added back before the second %: with 5
    // pages, -1 gives 4 and 6 gives 1.
    return ((index % m_count) + m_count) % m_count;
}

QList<QWidget *> JRScrollView::contents() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : m_contents)
        out.append(w.data());
    return out;
}

void JRScrollView::reloadData()
{
    // The pager owns the slot views, so each reload deletes the old ones; QPointer skips any that
    // are already gone.
    for (const QPointer<QWidget> &w : std::as_const(m_contents)) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    m_contents.clear();
    m_slotPages.clear();

    syncPaneGeometry();
    m_count = numberOfControllers();
    if (m_count == 0) {
        m_activeIndex = 0;
        return;
    }
    // The count may have shrunk since the index was set.
    m_activeIndex = validIndexValue(m_activeIndex);
    // With 4 pages and active 0 the slots hold pages 3, 0, 1; with one page all three hold page 0,
    // each a separate view asked of the data source.
    for (int k = 0; k < kSlotCount; ++k) {
        const int page = validIndexValue(m_activeIndex - 1 + k);
        QWidget *view = m_dataSource->scrollViewContentViewAtIndex(this, page);
        // A null view is still recorded so that slot k keeps position k; its column simply stays
        // empty.
        m_contents.append(view);
        m_slotPages.append(page);
        if (!view)
            continue;
        view->setParent(m_scrollView->contentView());
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->show();
    }
    placeSlots();
    if (m_delegate)
        m_delegate->scrollViewDidScrollToPage(this, m_activeIndex);
}

void JRScrollView::placeSlots()
{
    const int w = m_scrollView->width();
    const int h = m_scrollView->height();
    for (int k = 0; k < m_contents.size(); ++k) {
        if (m_contents.at(k))
            m_contents.at(k)->setGeometry(k * w, 0, w, h);
    }
    // Middle slot shifted by the ratio: width 300 and ratio -0.4 give offset 180.
    m_scrollView->rebaseContentOffset(QPointF(w + w * m_offsetRadio, 0));
}

void JRScrollView::setActiveIndex(int index)
{
    if (index == m_activeIndex)
        return;
    m_activeIndex = index;
    reloadData();
}

void JRScrollView::setOffsetRadio(qreal radio)
{
    if (radio == m_offsetRadio)
        return;
    m_offsetRadio = radio;
    if (m_count == 0)
        return;
    int next = m_activeIndex;
    // Width 300 and offset 480 give ratio 0.6, stored as -0.4 with the index one higher; after the
    // refill the offset is 180, showing the same pixels one slot further left.
    if (radio > 0.5) {
        m_offsetRadio = radio - 1;
        next = validIndexValue(m_activeIndex + 1);
    } else if (radio < -0.5) {
        m_offsetRadio = radio + 1;
        next = validIndexValue(m_activeIndex - 1);
    } else {
        return;
    }
    if (next != m_activeIndex)
        setActiveIndex(next);
    else
        placeSlots(); // a single page: same slots, but the row still steps back a page
}

void JRScrollView::scrollViewDidScroll()
{
    const qreal w = m_scrollView->width();
    if (w <= 0)
        return;
    // 0 means the active page centred, +1 the next slot fully shown.
    setOffsetRadio(m_scrollView->contentOffset().x() / w - 1.0);
}

void JRScrollView::autoScroll()
{
    if (m_count == 0 || m_scrollView->isDragging())
        return;
    syncPaneGeometry();
    // Animates to the third slot; crossing ratio 0.5 on the way advances the index and recentres,
    // so each call moves one page.
    m_scrollView->setContentOffset(QPointF(2.0 * m_scrollView->width(), 0), true);
}

void JRScrollView::tapSelf()
{
    if (m_count > 0 && m_delegate)
        m_delegate->scrollViewDidSelectAtIndex(this, m_activeIndex);
}

void JRScrollView::setLongPressState(int state)
{
    // Ended and cancelled clear the state, so later moves and drags report nothing; the delegate
    // still gets the state passed in.
    m_longPressState = (state == LongPressEnded || state == LongPressCancelled) ? 0 : state;
    if (m_delegate)
        m_delegate->triggerLongPressInJRScrollView(this, state);
}

// A resize of a hidden pager reaches resizeEvent only when it is shown; anything
// that fills or moves the slots syncs first.
void JRScrollView::syncPaneGeometry()
{
    if (m_scrollView->geometry() == rect())
        return;
    m_scrollView->setGeometry(rect());
    m_scrollView->setContentSize(QSizeF(kSlotCount * width(), height()));
}

void JRScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncPaneGeometry();
    placeSlots();
}

bool JRScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scrollView)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            m_pressPos = me->position();
            m_longPressState = 0;
            m_longPressTimer->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Only movement beyond 50 in x plus y distance counts; smaller jitter neither stops a
        // pending long press nor reports a change.
        if ((me->position() - m_pressPos).manhattanLength() > kAllowableMovement) {
            if (m_longPressTimer->isActive())
                m_longPressTimer->stop(); // moved too far: no long press
            else if (m_longPressState != 0)
                setLongPressState(LongPressChanged);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // Read before stop(): a release while the timer was still running, landing inside the
        // pane, is a tap.
        const bool wasPending = m_longPressTimer->isActive();
        m_longPressTimer->stop();
        if (m_longPressState != 0)
            setLongPressState(LongPressEnded);
        else if (wasPending && m_scrollView->rect().contains(me->position().toPoint()))
            tapSelf();
        break;
    }
    default:
        break;
    }
    // Passed on rather than consumed, so the pane still handles its own presses and drags.
    return QWidget::eventFilter(watched, event);
}
