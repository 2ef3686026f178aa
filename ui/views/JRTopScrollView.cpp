#include "ui/views/JRTopScrollView.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/PageControl.h"
#include "ui/views/JRElidedLabel.h"
#include "ui/views/JRScrollPane.h"

#include <QtMath>
#include <QLabel>
#include <QTimer>

JRTopScrollView::JRTopScrollView(const QRect &frame, JRTopScrollViewDataSource *dataSource,
                                 JRTopScrollViewDelegate *delegate, QWidget *parent)
    : QWidget(parent), m_dataSource(dataSource), m_delegate(delegate)
{
    setGeometry(frame);
    initialization();
}

JRTopScrollView::JRTopScrollView(QWidget *parent) : QWidget(parent)
{
    initialization();
}

JRTopScrollView::~JRTopScrollView()
{
    removeTimer();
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
    m_footerView->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_desLabel = new JRElidedLabel(m_footerView);
    m_desLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette lpal = m_desLabel->palette();
    lpal.setColor(QPalette::WindowText, Qt::white);
    m_desLabel->setPalette(lpal);
    QFont font = m_desLabel->font();
    font.setPixelSize(16);
    m_desLabel->setFont(font);

    m_pageControl = new jr::PageControl(m_footerView);
    m_pageControl->setPageIndicatorTintColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    m_pageControl->setCurrentPageIndicatorTintColor(Qt::white);
    m_pageControl->setDotSpacing(5);
    m_pageControl->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_scrollView = new JRScrollView(this);
    m_scrollView->setGeometry(rect());
    if (m_dataSource) {
        m_scrollView->setDataSource(this);
        m_scrollView->setDelegate(this);
    }
    m_footerView->raise();
    layoutParts();
    setAccessibleName(QStringLiteral("轮播图"));
    jr::a11y::setPressHandler(this, [this] { openCurrentPage(); });

    if (m_dataSource) {
        addTimer();
        autoScroll();
    }
}

void JRTopScrollView::setDataSource(JRTopScrollViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_scrollView->setDataSource(dataSource ? this : nullptr);
    m_scrollView->setDelegate(dataSource ? this : nullptr);
    reloadData();
}

void JRTopScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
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
    m_desLabel->setGeometry(kCaptionInset, 0, qMax(0, w - 2 * kCaptionInset - dotsWidth), kFooterHeight);
    m_pageControl->setGeometry(m_desLabel->geometry().right() + 1 + kCaptionInset, 0, dotsWidth, kFooterHeight);
    m_scrollView->setGeometry(0, 0, w, h);
}

void JRTopScrollView::addTimer()
{
    m_timerWanted = true;
    startTimerIfPossible();
}

void JRTopScrollView::startTimerIfPossible()
{
    if (m_timer || !m_timerWanted || m_scrollView->numberOfControllers() == 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(kAutoScrollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &JRTopScrollView::autoScroll);
    m_timer->start();
}

void JRTopScrollView::removeTimer()
{
    m_timerWanted = false;
    stopTimer();
}

void JRTopScrollView::stopTimer()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

bool JRTopScrollView::isTimerRunning() const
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
    if (m_scrollView->numberOfControllers() == 0) {
        m_desLabel->clear();
        m_pageControl->setNumberOfPages(0);
        // Nothing to advance; the owner's wish is kept for when pages come.
        stopTimer();
        return;
    }
    startTimerIfPossible();
}

int JRTopScrollView::numberOfViewControllerInJRScrollView(JRScrollView *)
{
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
    if (page && page->accessibleName().isEmpty())
        page->setAccessibleName(m_dataSource->topScrollViewDescriptionForIndex(this, index));
    return page;
}

void JRTopScrollView::scrollViewDidScrollToPage(JRScrollView *, int page)
{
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
    if (state == JRScrollView::LongPressEnded || state == JRScrollView::LongPressCancelled)
        addTimer();
    else
        removeTimer();
}

void JRTopScrollView::scrollViewWillBeginDragging(JRScrollView *)
{
    removeTimer();
}

void JRTopScrollView::scrollViewDidEndDragging(JRScrollView *, bool)
{
    addTimer();
}
