/*
 * Lays a tab row across the top and a paging pane of full-width pages below it, and keeps the two
 * in step. reloadData pulls titles, an indicator style and pages from the data source, then sizes
 * the pane to one page width per title. While the pane scrolls, observeContentOffset slides and
 * stretches the indicator between the two nearest tabs. When the pane settles, the nearest page is
 * selected and reported once. A tapped title pauses that tracking while the pane animates to its
 * page, and drags at either end go to the delegate.
 */
#include "ui/views/JRSlideSwitchView.h"

#include "ui/views/JRIndicatorView.h"
#include "ui/views/JRScrollPane.h"

#include <cmath>

JRSlideSwitchView::JRSlideSwitchView(QWidget *parent) : QWidget(parent)
{
    setup();
}

JRSlideSwitchView::JRSlideSwitchView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setup();
}

JRSlideSwitchView::~JRSlideSwitchView()
{
    // Disconnects the pane's didScroll from this switch before the base destructor deletes the
    // pane along with the other children.
    stopObservingContentOffset();
}

void JRSlideSwitchView::setup()
{
    m_menuHeight = kDefaultMenuHeight;
    const qreal mh = menuHeight();

    m_scrollMenu = new JRScrollMenu(QRect(0, 0, width(), int(mh)), this);
    m_scrollMenu->setDelegate(this);
    m_scrollMenu->setAutoFillBackground(true);
    QPalette pal = m_scrollMenu->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.902f, 0.902f, 0.902f));
    m_scrollMenu->setPalette(pal);

    auto *root = new JRScrollPane(this);
    root->setObjectName(QStringLiteral("rootScrollView"));
    // QRect::bottom() is y + height - 1, so +1 is the first row below the tab row: 46 for a
    // 46-high row.
    const int top = scrollMenu()->geometry().bottom() + 1;
    root->setGeometry(0, top, width(), height() - top);
    root->setAlwaysBounceVertical(false);
    root->setAlwaysBounceHorizontal(true);
    root->setBounces(false);
    root->setPagingEnabled(true);
    // The swipe ends where the pages come to rest, also right where a drag was let go:
    // else the indicator stays where the drag last put it and the page is never reported.
    connect(root, &JRScrollPane::settled, this, &JRSlideSwitchView::scrollViewDidEndDecelerating);
    connect(root, &JRScrollPane::panned, this, &JRSlideSwitchView::scrollHandlePan);
    m_rootScrollView = root;

    setShouldObserving(true);
}

void JRSlideSwitchView::setMenuHeight(qreal height)
{
    m_menuHeight = height;
    scrollMenu()->setGeometry(0, 0, width(), int(height));
    layoutPages();
}

QList<QWidget *> JRSlideSwitchView::pages() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &p : m_pages) {
        if (p)
            out.append(p);
    }
    return out;
}

void JRSlideSwitchView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scrollMenu()->setGeometry(0, 0, width(), int(menuHeight()));
    layoutPages();
}

// Pages stretch with the row; the current page stays in view across a resize.
void JRSlideSwitchView::layoutPages()
{
    JRScrollPane *root = rootScrollView();
    if (!root)
        return;
    const int oldWidth = root->width();
    // A page on its way in counts as the page shown.
    const int page = oldWidth > 0 ? int(std::lround(root->destinationOffset().x() / oldWidth)) : 0;
    const int top = scrollMenu()->geometry().bottom() + 1;
    root->setGeometry(0, top, width(), height() - top);
    const int w = root->width();
    const int h = root->height();
    const QList<QWidget *> live = pages();
    for (int i = 0; i < live.size(); ++i)
        live.at(i)->setGeometry(i * w, 0, w, h);
    if (!m_menus.isEmpty()) {
        root->setContentSize(QSizeF(qreal(m_menus.size()) * w, h));
        const bool observing = m_shouldObserving;
        m_shouldObserving = false; // a resize is not a swipe
        root->setContentOffset(QPointF(qBound(0, page, int(m_menus.size()) - 1) * w, 0));
        m_shouldObserving = observing;
    }
}

void JRSlideSwitchView::reloadData()
{
    // Unset, so the next settle reports its page even when that page is 0.
    m_selectIndex = -1;
    if (!m_dataSource)
        return;
    m_menus = m_dataSource->slideSwitchViewMenuData(this);
    if (m_menus.isEmpty())
        return;
    // A hidden switch gets its resize event only when shown: place the parts now.
    scrollMenu()->setGeometry(0, 0, width(), int(menuHeight()));
    layoutPages();

    switch (m_dataSource->slideSwitchViewIndicatorViewType(this)) {
    case 0:
        scrollMenu()->setIndicatorView(JRNormalIndicatorView::initIndicatorView());
        break;
    case 1:
        scrollMenu()->setIndicatorView(JRUpTriangleIndicatorView::initIndicatorView());
        break;
    case 2:
        scrollMenu()->setIndicatorView(JRSmallLineIndicatorView::initIndicatorView());
        break;
    default:
        scrollMenu()->setIndicatorView(nullptr);
        break;
    }

    JRScrollPane *root = rootScrollView();
    const int w = root->width();
    const int h = root->height();
    root->setContentSize(QSizeF(qreal(m_menus.size()) * w, h));

    // Replace the pages: ones the data source no longer returns go, none is added twice.
    const QList<QWidget *> fresh = m_dataSource->slideSwitchViewRootScrollView(this);
    // A page the data source returns again is kept and placed below; only pages left out are
    // deleted.
    for (QWidget *old : pages()) {
        if (!fresh.contains(old)) {
            old->hide();
            old->deleteLater();
        }
    }
    m_pages.clear();
    for (int i = 0; i < fresh.size(); ++i) {
        QWidget *page = fresh.at(i);
        // Null and repeated entries are skipped without leaving gaps, since x uses the count
        // placed so far: [A, null, A, B] puts A at 0 and B at one width.
        if (!page || m_pages.contains(page))
            continue;
        page->setParent(root->contentView());
        page->setGeometry(int(m_pages.size()) * w, 0, w, h);
        page->show();
        m_pages.append(page);
    }

    startObservingContentOffsetForScrollView(root);
    scrollMenu()->setMenus(m_menus);
}

void JRSlideSwitchView::startObservingContentOffsetForScrollView(JRScrollPane *scrollView)
{
    if (m_observation)
        return; // one observation, however often the switch reloads
    m_observation = connect(scrollView, &JRScrollPane::didScroll, this, &JRSlideSwitchView::observeContentOffset);
}

void JRSlideSwitchView::stopObservingContentOffset()
{
    if (!m_rootScrollView)
        return;
    disconnect(m_observation);
    m_observation = {};
    // layoutPages, observeContentOffset, scrollViewDidEndDecelerating, menuSelectedIndex and
    // scrollHandlePan then return early, since rootScrollView() is null.
    m_rootScrollView = nullptr;
}

void JRSlideSwitchView::observeContentOffset()
{
    // Off while a title tap animates the pane and while layoutPages moves it, so the indicator
    // here follows only swipes.
    if (!shouldObserving())
        return;
    JRScrollPane *root = rootScrollView();
    JRIndicatorView *indicator = scrollMenu()->indicatorView();
    const int n = int(m_menus.size());
    const qreal W = root ? root->width() : 0;
    if (n == 0 || W <= 0)
        return;
    const qreal x = root->contentOffset().x();

    // floor((x - W/2)/W) + 1 rounds x/W to the nearest page, with halves going up, then clamps it
    // to the titles.
    long p = long(std::floor((x - W / 2) / W)) + 1;
    if (p < 0)
        p = 0;
    if (p > n - 1)
        p = n - 1;
    if (x == p * W)
        return;
    // q is the neighbour x has moved toward, f how far x is from p toward q (at most 0.5). W 300
    // and x 420 give p 1, q 2, f 0.4; at x 450 p becomes 2, q 1, f 0.5, so both sides meet at the
    // midpoint of the two tab rects.
    const long q = x > p * W ? p + 1 : p - 1;
    // Past the first or last page, as in a bounce, there is no neighbour to blend toward.
    if (q < 0 || q > n - 1)
        return;
    const qreal f = std::abs(x - p * W) / W;
    const QRectF a = scrollMenu()->rectForSelectedItemAtIndex(int(p));
    const QRectF b = scrollMenu()->rectForSelectedItemAtIndex(int(q));
    if (!indicator || a.isNull() || b.isNull())
        return;
    QRectF frame = indicator->frame();
    frame.setX(a.x() + (b.x() - a.x()) * f);
    frame.setWidth(a.width() + (b.width() - a.width()) * f);
    indicator->setFrame(frame);
}

void JRSlideSwitchView::scrollViewDidEndDecelerating()
{
    JRScrollPane *root = rootScrollView();
    const int n = int(m_menus.size());
    const qreal W = root ? root->width() : 0;
    if (n == 0 || W <= 0)
        return;
    const int p = qBound(0, int(std::floor((root->contentOffset().x() - W / 2) / W)) + 1, n - 1);
    scrollMenu()->setSelectedIndex(p, true, false);
    // Reported only on a change: settling back on the selected page says nothing.
    if (p != m_selectIndex) {
        m_selectIndex = p;
        if (m_delegate)
            m_delegate->slideSwitchViewSelectedIndex(this, p);
    }
}

void JRSlideSwitchView::scrollMenuDidSelected(JRScrollMenu *, int menuIndex)
{
    // Stops the swipe tracking so the animated scroll does not drive the indicator;
    // menuSelectedIndex turns it back on.
    setShouldObserving(false);
    menuSelectedIndex(menuIndex);
}

void JRSlideSwitchView::menuSelectedIndex(int index)
{
    JRScrollPane *root = rootScrollView();
    if (!root || index < 0 || index >= m_menus.size()) {
        setShouldObserving(true);
        return;
    }
    // The QPointer lets the callback, which runs when the 300 ms animation ends, detect a switch
    // destroyed meanwhile.
    QPointer<JRSlideSwitchView> self(this);
    const QRectF target(index * root->width(), 0, root->width(), root->height());
    QPointF offset = root->contentOffset();
    // The smallest move that shows the page, as scrolling a rectangle into view does.
    if (target.right() > offset.x() + root->width())
        offset.setX(target.right() - root->width());
    // With W 300 and offset 0, page 2 spans 600 to 900 and the offset moves to 600; from offset
    // 900, page 1 moves it to 300.
    if (target.left() < offset.x())
        offset.setX(target.left());
    // The finished flag is ignored: observation is restored, then a new page is reported as
    // selected and the page already selected as reselected.
    root->animateContentOffset(offset, 300, [self, index](bool) {
        if (!self)
            return;
        self->setShouldObserving(true);
        if (index != self->m_selectIndex) {
            self->m_selectIndex = index;
            if (self->m_delegate)
                self->m_delegate->slideSwitchViewSelectedIndex(self, index);
        } else if (self->m_delegate) {
            self->m_delegate->slideSwitchViewReselectedIndex(self, index);
        }
    });
}

void JRSlideSwitchView::setSelectedIndex(int index, bool animated, bool calledDelegate)
{
    if (index < 0 || index >= m_menus.size())
        return;
    // The switch's delegate hears every valid call whatever calledDelegate says; the flag goes
    // only to the tab row, and the pane is not scrolled here.
    m_selectIndex = index;
    scrollMenu()->setSelectedIndex(index, animated, calledDelegate);
    if (m_delegate)
        m_delegate->slideSwitchViewSelectedIndex(this, m_selectIndex);
}

void JRSlideSwitchView::scrollHandlePan(Qt::GestureState state, QPointF translation)
{
    JRScrollPane *root = rootScrollView();
    if (!root)
        return;
    const qreal x = root->contentOffset().x();
    const qreal contentWidth = root->contentSize().width();
    // Offsets at or past an end are pinned there, and the drag's state and translation go to the
    // delegate; for three pages 300 wide the right limit is 600.
    if (x <= 0) {
        root->rebaseContentOffset(QPointF(0, 0));
        if (m_delegate)
            m_delegate->slideSwitchViewPanLeftEdge(this, state, translation);
    } else if (x >= contentWidth - root->width()) {
        root->rebaseContentOffset(QPointF(contentWidth - root->width(), 0));
        if (m_delegate)
            m_delegate->slideSwitchViewPanRightEdge(this, state, translation);
    }
}
