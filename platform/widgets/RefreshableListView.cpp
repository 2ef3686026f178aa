#include "platform/widgets/RefreshableListView.h"

#include <QKeySequence>

#include "platform/widgets/FlatScrollBar.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace jr {

// The spinner-and-text strip above (pull to refresh) or below (more rows) the list.
class RefreshIndicator : public QWidget {
public:
    explicit RefreshIndicator(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // It paints its whole strip (see paintEvent): the list and the screen under it
        // are not painted again at every turn of the spinner.
        if (qobject_cast<QAbstractScrollArea *>(parent))
            setAttribute(Qt::WA_OpaquePaintEvent);
        m_spin = new QTimer(this);
        m_spin->setInterval(16);
        connect(m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 8) % 360;
            update();
        });
        hide();
    }
    // A widget of the app's kit in place of the drawn arc: it takes a "progress"
    // property and startAnimating() / stopAnimating() slots.
    void setIndicator(QWidget *indicator)
    {
        m_indicator = indicator;
        if (indicator) {
            indicator->setParent(this);
            indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
            indicator->show();
        }
        placeIndicator();
        update();
    }
    // Where the drawn arc would be, beside the text.
    void placeIndicator()
    {
        // Measured when seen: hidden, the text's font is not even looked up.
        if (!m_indicator || !isVisible())
            return;
        const int textW = QFontMetrics(font()).horizontalAdvance(m_text);
        const int spinner = 18;
        const int x0 = (width() - (spinner + 8 + textW)) / 2;
        m_indicator->setGeometry(x0 - 3, (height() - spinner) / 2 - 3, spinner + 6, spinner + 6);
    }
    QWidget *indicator() const { return m_indicator; }
    void setIndicatorProgress(qreal p)
    {
        if (m_indicator)
            m_indicator->setProperty("progress", qBound<qreal>(0.0, p, 1.0));
    }
    void setSpinning(bool spinning)
    {
        if (m_indicator && spinning != m_spinning) {
            if (spinning)
                m_indicator->setProperty("progress", 1.0);
            QMetaObject::invokeMethod(m_indicator, spinning ? "startAnimating" : "stopAnimating");
        }
        if (spinning && !m_indicator)
            m_spin->start();
        else
            m_spin->stop();
        m_spinning = spinning;
        update();
    }
    void setText(const QString &text)
    {
        m_text = text;
        placeIndicator();
        update();
    }
    void setProgress(qreal p) // 0..1 while pulling: how far the arc is drawn
    {
        m_progress = qBound<qreal>(0.0, p, 1.0);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeIndicator(); }
    void showEvent(QShowEvent *) override { placeIndicator(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (auto *view = qobject_cast<QAbstractScrollArea *>(parentWidget()))
            p.fillRect(rect(), view->viewport()->palette().color(view->viewport()->backgroundRole()));
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink(0x88, 0x88, 0x88);
        const QFontMetrics fm(font());
        const int textW = fm.horizontalAdvance(m_text);
        const int spinner = 18;
        const int total = spinner + 8 + textW;
        const int x0 = (width() - total) / 2;
        const QRectF arcRect(x0, (height() - spinner) / 2.0, spinner, spinner);
        p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
        if (m_indicator)
            ; // placed by placeIndicator()
        else if (m_spinning)
            p.drawArc(arcRect, -m_angle * 16, 270 * 16);
        else
            p.drawArc(arcRect, 90 * 16, -int(360 * 16 * m_progress));
        p.setPen(ink);
        p.drawText(QRect(x0 + spinner + 8, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QTimer *m_spin = nullptr;
    QString m_text;
    qreal m_progress = 0;
    int m_angle = 0;
    bool m_spinning = false;
    QPointer<QWidget> m_indicator;
};

static std::function<QWidget *()> &pullIndicatorFactory()
{
    static std::function<QWidget *()> factory;
    return factory;
}

RefreshableListView::RefreshableListView(QWidget *parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    paintScrollBarFlat(verticalScrollBar());
    verticalScrollBar()->setSingleStep(24);
    // The bar's strip covers what lies under it: the slider moving at each notch
    // repaints the bar alone, not the list's frame and the screen behind it too.
    if (QWidget *strip = verticalScrollBar()->parentWidget())
        strip->setAutoFillBackground(true);
    viewport()->setAttribute(Qt::WA_Hover);

    m_titles[Stopped] = QStringLiteral("下拉刷新");
    m_titles[Triggered] = QStringLiteral("释放立即刷新");
    m_titles[Loading] = QStringLiteral("正在刷新...");

    m_header = new RefreshIndicator(this);
    m_header->setText(m_titles[Stopped]);
    if (const auto &make = pullIndicatorFactory())
        m_header->setIndicator(make());
    m_footer = new RefreshIndicator(this);
    m_footer->setText(QStringLiteral("正在加载..."));

    m_wheelIdle = new QTimer(this);
    m_wheelIdle->setSingleShot(true);
    m_wheelIdle->setInterval(180);
    connect(m_wheelIdle, &QTimer::timeout, this, [this] { releasePull(); });

    m_pullAnimation = new QVariantAnimation(this);
    m_pullAnimation->setDuration(220);
    m_pullAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_pullAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pull = v.toReal();
        updateMargins();
    });
}

RefreshableListView::~RefreshableListView() = default;

void RefreshableListView::addPullToRefreshWithActionHandler(std::function<void()> handler)
{
    m_pullHandler = std::move(handler);
    m_showsPull = true;
}

void RefreshableListView::addInfiniteScrollingWithActionHandler(std::function<void()> handler)
{
    m_infiniteHandler = std::move(handler);
    m_showsInfinite = true;
}

void RefreshableListView::setShowsPullToRefresh(bool shows)
{
    m_showsPull = shows && m_pullHandler;
    if (!m_showsPull && m_pullState != Stopped) {
        setPullState(Stopped);
        m_pullAnimation->stop();
        m_pull = 0;
        updateMargins();
    }
}

void RefreshableListView::setShowsInfiniteScrolling(bool shows)
{
    m_showsInfinite = shows && m_infiniteHandler;
    if (!m_showsInfinite && m_infiniteState != Stopped)
        setInfiniteState(Stopped);
    scheduleFill();
}

void RefreshableListView::setPullToRefreshTitle(const QString &title, State state)
{
    m_titles[state] = title;
    m_header->setText(m_titles[m_pullState]);
}

void RefreshableListView::setPullState(State state)
{
    if (state == m_pullState)
        return;
    const bool ended = m_pullState == Loading;
    m_pullState = state;
    if (state == Loading) {
        m_fill = Fill::AfterPull;
        m_rowsAtLoad = model() ? model()->rowCount(rootIndex()) : 0;
        m_changedSinceLoad = false;
        m_fillLoad = false;
    } else if (ended) {
        scheduleFill();
    }
    m_header->setText(m_titles[state]);
    m_header->setSpinning(state == Loading);
    Q_EMIT pullToRefreshStateChanged(state);
}

void RefreshableListView::setInfiniteState(State state)
{
    if (state == m_infiniteState)
        return;
    const bool ended = m_infiniteState == Loading;
    m_infiniteState = state;
    if (state == Loading) {
        m_fill = Fill::AfterMore;
        m_rowsAtLoad = model() ? model()->rowCount(rootIndex()) : 0;
        m_changedSinceLoad = false;
        m_fillLoad = m_fillStarting;
    } else if (ended) {
        scheduleFill();
    }
    m_footer->setSpinning(state == Loading);
    updateMargins();
    Q_EMIT infiniteScrollingStateChanged(state);
}

void RefreshableListView::setPull(qreal distance)
{
    m_pullAnimation->stop();
    m_pull = qMax<qreal>(0.0, distance);
    if (m_pullState != Loading) {
        setPullState(m_pull >= kPullThreshold ? Triggered : Stopped);
        m_header->setProgress(m_pull / kPullThreshold);
        // The kit's indicator fills from 15 points of pull to 65.
        m_header->setIndicatorProgress((qMin<qreal>(m_pull, 65.0) - 15.0) / 50.0);
    }
    updateMargins();
}

void RefreshableListView::releasePull()
{
    m_mousePulling = false;
    if (m_pullState == Loading)
        return;
    m_pullAnimation->stop();
    m_pullAnimation->setStartValue(m_pull);
    if (m_pullState == Triggered) {
        setPullState(Loading);
        m_pullAnimation->setEndValue(qreal(kHeaderHeight));
        m_pullAnimation->start();
        // A pull asks for the pictures that failed as well as for the rows.
        ImageLoader::shared()->forgetFailures();
        if (m_pullHandler)
            m_pullHandler();
    } else {
        m_pullAnimation->setEndValue(0.0);
        m_pullAnimation->start();
    }
}

void RefreshableListView::triggerPullToRefresh()
{
    if (!m_showsPull || m_pullState == Loading)
        return;
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    m_header->setProgress(1.0);
    setPullState(Triggered);
    releasePull();
}

void RefreshableListView::setPullIndicatorFactory(std::function<QWidget *()> factory)
{
    pullIndicatorFactory() = std::move(factory);
}

QWidget *RefreshableListView::pullIndicator() const
{
    return m_header->indicator();
}

void RefreshableListView::triggerInfiniteScrolling()
{
    if (!m_showsInfinite || m_infiniteState == Loading)
        return;
    setInfiniteState(Loading);
    if (m_infiniteHandler)
        m_infiniteHandler();
}

void RefreshableListView::stopAnimating()
{
    if (m_pullState == Loading) {
        setPullState(Stopped);
        m_pullAnimation->stop();
        m_pullAnimation->setStartValue(m_pull);
        m_pullAnimation->setEndValue(0.0);
        m_pullAnimation->start();
    }
    setInfiniteState(Stopped);
}

void RefreshableListView::fillWindowWithRowsShown()
{
    if (m_fill == Fill::Held)
        m_fill = Fill::Open;
    scheduleFill();
}

void RefreshableListView::scheduleFill()
{
    // Once per turn of the event loop, after the rows and the window have settled.
    if (m_fillPending || !m_showsInfinite || m_fill == Fill::Held)
        return;
    m_fillPending = true;
    QMetaObject::invokeMethod(this, &RefreshableListView::fillWindow, Qt::QueuedConnection);
}

void RefreshableListView::fillWindow()
{
    m_fillPending = false;
    if (!m_showsInfinite || m_infiniteState != Stopped || m_pullState != Stopped || !model() || !isVisible())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return;
    // A load that brought nothing new ends the filling: the list has ended, or the load
    // failed and its owner says so; rows coming some other way start it again.
    switch (m_fill) {
    case Fill::Held:
        return;
    case Fill::AfterPull:
        if (!m_changedSinceLoad)
            return;
        break;
    case Fill::AfterMore:
        if (rows <= m_rowsAtLoad)
            return;
        break;
    case Fill::Open:
        break;
    }
    executeDelayedItemsLayout();
    const QScrollBar *bar = verticalScrollBar();
    if (bar->value() < bar->maximum())
        return; // the rows reach past the window's bottom
    m_fillStarting = true;
    triggerInfiniteScrolling();
    m_fillStarting = false;
}

void RefreshableListView::setReadableWidth(int width)
{
    m_readableWidth = qMax(0, width);
    updateMargins();
}

void RefreshableListView::keepEndClearOf(int y, QObject *cover)
{
    if (!cover || !model())
        return;
    // A cover in place of another keeps what that one had cleared.
    if (m_endCover && m_endCover != cover && m_endClearance > 0)
        watchEndCover(cover);
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return;
    executeDelayedItemsLayout();
    // Only the end's last row: rows in the middle go on under it as the reader scrolls.
    // A load's footer still up goes: rows scrolled past where the end was without it
    // come down as it does.
    const int footer = m_infiniteState == Loading ? kFooterHeight : 0;
    const QScrollBar *bar = verticalScrollBar();
    const int comesDown = bar->value() - (bar->maximum() - footer);
    if (comesDown < 0)
        return;
    const QRect last = visualRect(model()->index(rows - 1, modelColumn(), rootIndex()));
    if (!last.isValid() || last.bottom() + comesDown < y)
        return;
    m_endClearance += qMax(0, viewport()->height() + footer - y);
    if (m_endCover != cover)
        watchEndCover(cover);
    updateMargins();
    updateGeometries();
    // Moved for the cover, not by the reader: no load of more rows (whose answer, the
    // end again, would be another cover).
    m_movingItself = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_movingItself = false;
}

void RefreshableListView::watchEndCover(QObject *cover)
{
    if (m_endCover)
        disconnect(m_endCover, &QObject::destroyed, this, nullptr);
    m_endCover = cover;
    connect(cover, &QObject::destroyed, this, [this] {
        m_endClearance = 0;
        updateMargins();
    });
}

void RefreshableListView::updateMargins()
{
    if (!m_header)
        return; // still being built
    const int top = qRound(m_pull);
    const int bottom = (m_infiniteState == Loading ? kFooterHeight : 0) + m_endClearance;
    // The column is centred in the list; the scroll bar stays at the list's edge.
    int left = 0, right = 0;
    const int available = width() - 2 * frameWidth();
    const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
    if (m_readableWidth > 0 && viewMode() == ListMode && available - bar > m_readableWidth) {
        left = qMin((available - m_readableWidth) / 2, available - bar - m_readableWidth);
        right = available - bar - m_readableWidth - left;
    }
    const QMargins current = viewportMargins();
    if (current != QMargins(left, top, right, bottom)) {
        // The bottom alone moving (the footer coming or going) leaves every row where it
        // was: only the strip uncovered is painted, where the whole list was painted
        // twice for every page.
        const bool bottomOnly = current.left() == left && current.top() == top && current.right() == right;
        const bool anchored = bottomOnly && !viewport()->testAttribute(Qt::WA_StaticContents);
        if (anchored)
            viewport()->setAttribute(Qt::WA_StaticContents);
        setViewportMargins(left, top, right, bottom);
        if (anchored)
            viewport()->setAttribute(Qt::WA_StaticContents, false);
    }
    layoutIndicators();
}

void RefreshableListView::layoutIndicators()
{
    const int fw = frameWidth();
    const QMargins m = viewportMargins();
    const int x = fw + m.left();
    const int w = qMax(0, width() - 2 * fw - m.left() - m.right()
                              - (verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->width() : 0));
    const int top = qRound(m_pull);
    // The header hangs from the top of the list and is revealed as the content moves down.
    m_header->setGeometry(x, fw + top - kHeaderHeight, w, kHeaderHeight);
    m_header->setVisible(top > 0);
    if (top > 0)
        m_header->raise();
    const bool footer = m_infiniteState == Loading;
    m_footer->setGeometry(x, height() - fw - kFooterHeight, w, kFooterHeight);
    m_footer->setVisible(footer);
    if (footer)
        m_footer->raise();
}

void RefreshableListView::updateGeometries()
{
    // The appended rows are in the contents' height: the view shows or hides its scroll
    // bar by the range it sets here, and a range set after that disagreed with it.
    QListView::updateGeometries();
    // The scroll bar may have come or gone: the column keeps its width.
    updateMargins();
    // The view has just placed and shown every row widget.
    placeRowWidgets(true);
    lendRowWidgets();
    // The rows or the window changed: they may end inside it now.
    scheduleFill();
}

void RefreshableListView::reset()
{
    m_changedSinceLoad = true;
    scheduleFill();
    forgetAppendedRows();
    releaseRowWidgets();
    QListView::reset();
}


void RefreshableListView::setRootIndex(const QModelIndex &index)
{
    forgetAppendedRows();
    QListView::setRootIndex(index);
}

bool RefreshableListView::placesAppendedRows() const
{
    // One column of rows scrolled by pixels: each row lies right below the one before it.
    return viewMode() == ListMode && flow() == TopToBottom && !isWrapping()
        && !gridSize().isValid() && layoutMode() == SinglePass && verticalScrollMode() == ScrollPerPixel;
}

int RefreshableListView::appendedRows() const
{
    return m_laidOutRows > 0 && model() ? int(m_appendedTops.size()) : 0;
}

void RefreshableListView::forgetAppendedRows()
{
    m_laidOutRows = -1;
    m_appendedTops.clear();
    m_appendedHeights.clear();
}

QRect RefreshableListView::appendedRect(const QRect &last, int appended) const
{
    return QRect(last.left(), last.top() + m_appendedTops.at(appended), last.width(), m_appendedHeights.at(appended));
}

int RefreshableListView::appendedRowAt(const QRect &last, int y) const
{
    // The last appended row whose top is not below y, if y is on it.
    const auto after = std::upper_bound(m_appendedTops.cbegin(), m_appendedTops.cend(), y - last.top());
    if (after == m_appendedTops.cbegin())
        return -1;
    const int appended = int(after - m_appendedTops.cbegin()) - 1;
    return appendedRect(last, appended).bottom() >= y ? appended : -1;
}

QRect RefreshableListView::lastLaidOutRect() const
{
    if (appendedRows() == 0)
        return {};
    const QRect last = QListView::visualRect(model()->index(m_laidOutRows - 1, modelColumn(), rootIndex()));
    // Asking the view may run a layout still pending, which places the appended rows too.
    return appendedRows() > 0 ? last : QRect();
}

int RefreshableListView::appendRows(const QRect &laid, int start, int end)
{
    // Measured as the view's layout measures them: all as high as the first row when
    // the rows are of one height, else each by its delegate for the rows' width.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = viewport()->rect().adjusted(spacing(), spacing(), -spacing(), -spacing());
    int top = m_appendedTops.isEmpty() ? rowStep(laid.height()) : m_appendedTops.last() + rowStep(m_appendedHeights.last());
    const int first = top;
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        const int height = uniformItemSizes() ? laid.height() : itemDelegateForIndex(index)->sizeHint(option, index).height();
        m_appendedTops.append(top);
        m_appendedHeights.append(height);
        top += rowStep(height);
    }
    return top - first;
}

void RefreshableListView::layOutAppendedRows()
{
    if (appendedRows() > 0)
        doItemsLayout();
}

void RefreshableListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    m_changedSinceLoad = true;
    scheduleFill();
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (parent == rootIndex() && end == rows - 1 && m_laidOutRows > 0 && m_laidOutRows <= start
        && placesAppendedRows()) {
        // The last row the view placed (a layout still pending runs now, and places them too).
        const QRect laid = QListView::visualRect(model()->index(m_laidOutRows - 1, modelColumn(), rootIndex()));
        if (m_laidOutRows == rows) {
            QAbstractItemView::rowsInserted(parent, start, end);
            return;
        }
        if (laid.isValid() && m_laidOutRows > 0 && m_laidOutRows + appendedRows() == start) {
            // The rows above stay where they are, and so do their lent widgets.
            QAbstractItemView::rowsInserted(parent, start, end);
            resizeContents(contentsSize().width(), contentsSize().height() + appendRows(laid, start, end));
            updateGeometries();
            viewport()->update(visualRect(model()->index(start, modelColumn(), rootIndex()))
                                   .united(visualRect(model()->index(end, modelColumn(), rootIndex()))));
            return;
        }
    }
    forgetAppendedRows();
    // Rows lent by position: the rows below moved.
    releaseRowWidgets();
    QListView::rowsInserted(parent, start, end);
}

void RefreshableListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    const bool keepsHeights = !roles.isEmpty() && !m_heightKeepingRoles.isEmpty()
        && std::all_of(roles.cbegin(), roles.cend(), [this](int role) { return m_heightKeepingRoles.contains(role); });
    if (keepsHeights && placesAppendedRows())
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        QListView::dataChanged(topLeft, bottomRight, roles);
}

void RefreshableListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    m_changedSinceLoad = true;
    scheduleFill();
    forgetAppendedRows();
    releaseRowWidgets();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

QRect RefreshableListView::visualRect(const QModelIndex &index) const
{
    if (appendedRows() > 0 && index.isValid() && index.model() == model() && index.parent() == rootIndex()
        && index.column() == modelColumn() && index.row() >= m_laidOutRows) {
        if (const QRect lastRect = lastLaidOutRect(); lastRect.isValid() && index.row() - m_laidOutRows < appendedRows())
            return appendedRect(lastRect, index.row() - m_laidOutRows);
    }
    return QListView::visualRect(index);
}

QModelIndex RefreshableListView::indexAt(const QPoint &point) const
{
    const QModelIndex index = QListView::indexAt(point);
    if (index.isValid())
        return index;
    const QRect lastRect = lastLaidOutRect();
    if (!lastRect.isValid())
        return index;
    const int appended = appendedRowAt(lastRect, point.y());
    if (appended < 0)
        return index;
    const QModelIndex candidate = model()->index(m_laidOutRows + appended, modelColumn(), rootIndex());
    return appendedRect(lastRect, appended).contains(point) ? candidate : index;
}

QModelIndex RefreshableListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The keys go by the view's own layout, appended rows included.
    layOutAppendedRows();
    // No row stood on yet (the keys came before the rows did): the view would go to the
    // first row for any key, End too.
    if (action == MoveEnd && !currentIndex().isValid() && model()) {
        for (int row = model()->rowCount(rootIndex()) - 1; row >= 0; --row) {
            const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
            if (!isRowHidden(row) && (index.flags() & Qt::ItemIsEnabled))
                return index;
        }
    }
    return QListView::moveCursor(action, modifiers);
}

void RefreshableListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    layOutAppendedRows();
    QListView::setSelection(rect, command);
}

void RefreshableListView::paintAppendedRows(const QRect &area)
{
    const QRect lastRect = lastLaidOutRect();
    if (!lastRect.isValid())
        return;
    // From the first appended row reaching down into the area.
    const int y = area.top() - lastRect.top();
    int appended = int(std::upper_bound(m_appendedTops.cbegin(), m_appendedTops.cend(), y) - m_appendedTops.cbegin()) - 1;
    if (appended < 0)
        appended = 0;
    else if (m_appendedTops.at(appended) + m_appendedHeights.at(appended) <= y)
        ++appended; // the area starts in the spacing below it
    const int rows = m_laidOutRows + appendedRows();
    int row = m_laidOutRows + appended;
    // Each row as the view paints its own.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const int maxWidth = qMax(viewport()->width(), contentsSize().width()) - 2 * spacing();
    QPainter painter(viewport());
    for (; row < rows; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = appendedRect(lastRect, row - m_laidOutRows);
        if (option.rect.top() > area.bottom())
            break;
        option.rect.setWidth(qMin(maxWidth, option.rect.width()));
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool rowEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            if (!rowEnabled)
                option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == QModelIndex(m_hovered));
        if (alternatingRowColors()) {
            option.features.setFlag(QStyleOptionViewItem::Alternate, row & 1);
            const QStyle::State withSelection = option.state;
            option.state &= ~QStyle::State_Selected;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            option.state = withSelection;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void RefreshableListView::setPlacesRowWidgetsInViewOnly(bool on)
{
    m_rowWidgetsInViewOnly = on;
    if (!on) {
        m_shownRowWidgets.clear();
        updateGeometries();
        return;
    }
    placeRowWidgets(true);
    followFocus();
}

void RefreshableListView::followFocus()
{
    if (m_followsFocus)
        return;
    m_followsFocus = true;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A press focuses what is under the pointer: moving it would turn the click into a miss.
        if (!now || QGuiApplication::mouseButtons() != Qt::NoButton || !model())
            return;
        for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it) {
            if (it.value() == now || it.value()->isAncestorOf(now)) {
                scrollTo(model()->index(it.key(), modelColumn(), rootIndex()), EnsureVisible);
                return;
            }
        }
        if (!m_rowWidgetsInViewOnly)
            return;
        QWidget *row = now;
        while (row && row->parentWidget() != viewport())
            row = row->parentWidget();
        if (!row)
            return;
        for (int r = 0, n = model()->rowCount(rootIndex()); r < n; ++r) {
            const QModelIndex index = model()->index(r, modelColumn(), rootIndex());
            if (indexWidget(index) == row) {
                scrollTo(index, EnsureVisible);
                return;
            }
        }
    });
}

void RefreshableListView::setRowWidgets(RowWidgets rowWidgets)
{
    releaseRowWidgets();
    for (const QList<QWidget *> &idle : std::as_const(m_idle))
        qDeleteAll(idle);
    m_idle.clear();
    m_kindOf.clear();
    m_lender = std::move(rowWidgets);
    followFocus();
    lendRowWidgets();
}

QWidget *RefreshableListView::rowWidget(const QModelIndex &index) const
{
    if (QWidget *w = indexWidget(index))
        return w;
    return isRowLent(index) ? m_lent.value(index.row()) : nullptr;
}

bool RefreshableListView::isRowLent(const QModelIndex &index) const
{
    return index.isValid() && index.parent() == rootIndex() && index.column() == modelColumn()
        && m_lent.contains(index.row());
}

QList<QPair<int, QWidget *>> RefreshableListView::lentRowWidgets() const
{
    QList<QPair<int, QWidget *>> out;
    out.reserve(m_lent.size());
    for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it)
        out << qMakePair(it.key(), it.value());
    return out;
}

void RefreshableListView::releaseRowWidgets()
{
    for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it) {
        it.value()->hide();
        m_idle[m_kindOf.value(it.value())].append(it.value());
    }
    m_lent.clear();
}

int RefreshableListView::firstRowReachingIntoView(int rows) const
{
    return firstRowReaching(rows, 0);
}

int RefreshableListView::firstRowReaching(int rows, int y) const
{
    // The row under the point, by the layout's own lookup: asked on every scroll, a
    // search over thousands of rows cost more than the rows it found. The search is
    // for a point on no row (between rows, above or below them all).
    const QModelIndex at = indexAt(QPoint(viewport()->width() / 2, y));
    if (at.isValid() && at.model() == model() && at.parent() == rootIndex() && at.row() < rows)
        return at.row();
    // Rows lie top to bottom: the first whose bottom is not above y.
    int lo = 0, hi = rows;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (visualRect(model()->index(mid, modelColumn(), rootIndex())).bottom() < y)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void RefreshableListView::setRowPreparer(std::function<void(const QModelIndex &)> prepare)
{
    m_preparer = std::move(prepare);
    m_preparedFirst = 0;
    m_preparedLast = -1;
    prepareRowsNearView();
}

void RefreshableListView::prepareRowsNearView()
{
    if (!m_preparer || !model() || !isVisible())
        return;
    const int rows = model()->rowCount(rootIndex());
    const int height = viewport()->height();
    if (rows == 0 || height <= 0 || !visualRect(model()->index(0, modelColumn(), rootIndex())).isValid())
        return;
    const auto top = [this](int r) { return visualRect(model()->index(r, modelColumn(), rootIndex())).top(); };
    // The last row that begins above y.
    const auto lastAbove = [&](int y) {
        const int r = firstRowReaching(rows, y);
        return r < rows && top(r) < y ? r : r - 1;
    };
    const int first = firstRowReaching(rows, -height);
    const int shownFirst = firstRowReaching(rows, 0);
    const int shownLast = qMax(shownFirst - 1, lastAbove(height));
    const int last = qMax(shownLast, lastAbove(2 * height));
    // A notch moves the range by a row or two: only those are new. The rows in view
    // first (after a jump), then outwards, the nearest first.
    const auto prepare = [this](int r) {
        if (r < m_preparedFirst || r > m_preparedLast)
            m_preparer(model()->index(r, modelColumn(), rootIndex()));
    };
    for (int r = shownFirst; r <= shownLast; ++r)
        prepare(r);
    for (int r = shownLast + 1; r <= last; ++r)
        prepare(r);
    for (int r = shownFirst - 1; r >= first; --r)
        prepare(r);
    m_preparedFirst = first;
    m_preparedLast = last;
}

void RefreshableListView::updateRowsInView(QAbstractItemView *view,
                                           const std::function<bool(const QModelIndex &)> &picks,
                                           const std::function<QRect(const QRect &row)> &part)
{
    auto *list = qobject_cast<RefreshableListView *>(view);
    if (!list || !list->model()) {
        if (view)
            view->viewport()->update();
        return;
    }
    const int rows = list->model()->rowCount(list->rootIndex());
    const int bottom = list->viewport()->height();
    for (int r = list->firstRowReachingIntoView(rows); r < rows; ++r) {
        const QModelIndex index = list->model()->index(r, list->modelColumn(), list->rootIndex());
        const QRect rect = list->visualRect(index);
        if (!rect.isValid() || rect.top() >= bottom)
            break;
        if (picks(index))
            list->viewport()->update(part ? part(rect) & rect : rect);
    }
}

void RefreshableListView::lendRowWidgets()
{
    if (!m_lender.kind || !m_lender.make || !m_lender.show || !model() || m_lending)
        return;
    const int rows = model()->rowCount(rootIndex());
    auto rowIndex = [this](int r) { return model()->index(r, modelColumn(), rootIndex()); };
    // Not laid out yet: the layout lends them.
    if (rows > 0 && !visualRect(rowIndex(0)).isValid())
        return;
    m_lending = true;
    // The rows reaching into view, and two beyond at either end: the next stop of the
    // keys is always there, past a row that takes no keys.
    const int lo = firstRowReachingIntoView(rows);
    int last = lo - 1;
    const int bottom = viewport()->height();
    while (last + 1 < rows && visualRect(rowIndex(last + 1)).top() < bottom)
        ++last;
    const int first = qMax(0, lo - 2);
    last = qMin(rows - 1, last + 2);

    QWidget *focus = QApplication::focusWidget();
    QWidget *grabber = QWidget::mouseGrabber();
    auto held = [focus, grabber](QWidget *w) {
        return (focus && (w == focus || w->isAncestorOf(focus))) || (grabber && (w == grabber || w->isAncestorOf(grabber)));
    };
    // A widget leaving its row is hidden only if no row coming in takes it: hiding and
    // showing it again costs more than the rest of its move.
    QList<QWidget *> released;
    for (auto it = m_lent.begin(); it != m_lent.end();) {
        if ((it.key() >= first && it.key() <= last) || held(it.value())) {
            ++it;
            continue;
        }
        released << it.value();
        m_idle[m_kindOf.value(it.value())].append(it.value());
        it = m_lent.erase(it);
    }
    for (int r = first; r <= last; ++r) {
        if (m_lent.contains(r))
            continue;
        const QModelIndex index = rowIndex(r);
        const int kind = m_lender.kind(index);
        if (kind < 0)
            continue;
        QList<QWidget *> &idle = m_idle[kind];
        QWidget *w = idle.isEmpty() ? nullptr : idle.takeLast();
        if (!w) {
            w = m_lender.make(kind);
            if (!w)
                continue;
            w->setParent(viewport());
            m_kindOf.insert(w, kind);
        }
        w->setGeometry(visualRect(index));
        m_lender.show(w, index);
        m_lent.insert(r, w);
        placeInTabOrder(r, w);
        if (w->isHidden())
            w->show();
    }
    for (QWidget *w : std::as_const(released)) {
        if (m_idle.value(m_kindOf.value(w)).contains(w))
            w->hide();
    }
    for (auto it = m_lent.cbegin(); it != m_lent.cend(); ++it) {
        const QRect at = visualRect(rowIndex(it.key()));
        if (it.value()->geometry() != at)
            it.value()->setGeometry(at);
    }
    m_lending = false;
}

void RefreshableListView::placeInTabOrder(int row, QWidget *widget)
{
    auto stopsOf = [](QWidget *w) {
        QList<QWidget *> stops;
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
        for (QWidget *c : w->findChildren<QWidget *>())
            if (c->focusPolicy() & Qt::TabFocus)
                stops << c;
        return stops;
    };
    const QList<QWidget *> stops = stopsOf(widget);
    if (stops.isEmpty())
        return;
    // After the last stop of the nearest row above that has one, else after the last
    // stop before the list.
    QWidget *previous = nullptr;
    for (auto it = std::as_const(m_lent).lowerBound(row); it != m_lent.cbegin() && !previous;) {
        --it;
        if (it.key() < row && it.value() != widget) {
            const QList<QWidget *> above = stopsOf(it.value());
            if (!above.isEmpty())
                previous = above.last();
        }
    }
    if (!previous) {
        for (QWidget *w = previousInFocusChain(); w && w != this; w = w->previousInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus && !isAncestorOf(w)) {
                previous = w;
                break;
            }
        }
    }
    if (!previous)
        return;
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void RefreshableListView::placeRowWidgets(bool parkTheRest)
{
    if (!m_rowWidgetsInViewOnly || !model())
        return;
    const int rows = model()->rowCount(rootIndex());
    auto rowIndex = [this](int r) { return model()->index(r, modelColumn(), rootIndex()); };
    const int lo = firstRowReachingIntoView(rows);
    QList<QPointer<QWidget>> shown;
    QSet<QWidget *> inView;
    const int bottom = viewport()->height();
    for (int r = lo; r < rows; ++r) {
        const QModelIndex index = rowIndex(r);
        const QRect at = visualRect(index);
        if (at.top() >= bottom)
            break;
        if (QWidget *w = indexWidget(index)) {
            if (w->geometry() != at)
                w->setGeometry(at);
            shown << w;
            inView.insert(w);
            m_rowWidgets.insert(w);
        }
    }
    // A row out of view waits just above the rows, where nothing of it is painted; it
    // stays shown, so the keys still reach its controls (and bring it into view).
    auto park = [&inView](QWidget *w) {
        if (w && !inView.contains(w) && w->y() != -w->height())
            w->move(w->x(), -w->height());
    };
    if (parkTheRest) {
        m_rowWidgets.clear();
        for (int r = 0; r < rows; ++r) {
            QWidget *w = indexWidget(rowIndex(r));
            m_rowWidgets.insert(w);
            park(w);
        }
    } else {
        for (const QPointer<QWidget> &w : std::as_const(m_shownRowWidgets))
            park(w);
    }
    m_shownRowWidgets = shown;
}

void RefreshableListView::doItemsLayout()
{
    // A layout made by the owner for the new width (its own row sizes) is not made again.
    m_laidOutWidth = viewport()->width();
    // Rows appended since are laid out with the rest.
    forgetAppendedRows();
    QListView::doItemsLayout();
    m_laidOutRows = model() ? model()->rowCount(rootIndex()) : -1;
    lendRowWidgets();
    // Other rows may lie near the view now.
    m_preparedFirst = 0;
    m_preparedLast = -1;
    prepareRowsNearView();
}

void RefreshableListView::resizeEvent(QResizeEvent *event)
{
    // One column of rows top to bottom lies the same at any height: a new height alone
    // (the footer showing or going, a taller window) moves the range, not the rows. A
    // view that lays out again as it resizes would otherwise measure every row for it.
    if (viewMode() == ListMode && flow() == TopToBottom && !isWrapping()
        && event->size().width() == event->oldSize().width())
        QAbstractItemView::resizeEvent(event);
    else
        QListView::resizeEvent(event);
    updateMargins();
    // A taller window may show the end of the rows.
    scheduleFill();
}

void RefreshableListView::scrollContentsBy(int dx, int dy)
{
    if (m_rowWidgetsInViewOnly && verticalScrollMode() == ScrollPerPixel) {
        // What the view does for rows scrolled by pixels, but for the move of every child:
        // the rows in view are placed, and the other children shown (a message over the
        // rows, a pressed card's lift) move with them.
        for (QObject *o : viewport()->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && !w->isWindow() && !w->isHidden() && !m_rowWidgets.contains(w))
                w->move(w->pos() + QPoint(dx, dy));
        }
        placeRowWidgets(false);
        viewport()->update();
    } else {
        QListView::scrollContentsBy(dx, dy);
        lendRowWidgets();
    }
    if (dy != 0)
        prepareRowsNearView();
    if (dy < 0)
        checkBottom();
}

void RefreshableListView::verticalScrollbarValueChanged(int value)
{
    if (m_lender.kind) {
        // Rows shown by widgets: the view's hover would repaint the widgets of the rows
        // passing under the pointer for a shade they cover. What the view does besides.
        if (model() && value == verticalScrollBar()->maximum() && model()->canFetchMore(rootIndex()))
            model()->fetchMore(rootIndex());
        return;
    }
    QListView::verticalScrollbarValueChanged(value);
    // The rows moved under a pointer that stood still (the wheel, the keys): the shade
    // goes to the row now under it, as the view's own hover does, in the same repaint.
    if (!m_hovered.isValid() && !viewport()->underMouse())
        return;
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    const QModelIndex now = viewport()->underMouse() && viewport()->rect().contains(at) ? indexAt(at) : QModelIndex();
    if (now == QModelIndex(m_hovered))
        return;
    if (m_hovered.isValid())
        viewport()->update(visualRect(m_hovered));
    m_hovered = now;
    if (m_hovered.isValid())
        viewport()->update(visualRect(m_hovered));
}

void RefreshableListView::checkBottom()
{
    QScrollBar *bar = verticalScrollBar();
    if (m_showsInfinite && !m_movingItself && m_infiniteState == Stopped && m_pullState != Loading && bar->maximum() > 0
        && bar->value() >= bar->maximum())
        triggerInfiniteScrolling();
}

void RefreshableListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The first rows shown: those below them are asked for now, not at the first notch.
    if (m_preparer && m_preparedFirst > m_preparedLast)
        prepareRowsNearView();
    if (appendedRows() > 0)
        paintAppendedRows(event->rect());
    if (!m_hovered.isValid() || !isEnabled() || !(m_hovered.flags() & Qt::ItemIsEnabled))
        return;
    QPainter p(viewport());
    // In bands: a shade as high as a row would wake Qt's pooled threads at every notch.
    fillRectInBands(p, visualRect(m_hovered), QColor(0, 0, 0, 14));
}

void RefreshableListView::setRowMenu(RowMenuFiller filler)
{
    m_rowMenu = std::move(filler);
}

QMenu *RefreshableListView::rowMenu() const
{
    return m_openMenu && m_openMenu->isVisible() ? m_openMenu.data() : nullptr;
}

void RefreshableListView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keys, the menu is the current row's, shown at that row.
    const bool keys = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex row = keys ? currentIndex() : indexAt(event->pos()); // over the rows: viewport coordinates
    if (!m_rowMenu || !row.isValid() || !(row.flags() & Qt::ItemIsEnabled)) {
        event->ignore();
        return;
    }
    if (m_openMenu)
        m_openMenu->close();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_rowMenu(menu, row);
    if (menu->isEmpty()) {
        delete menu;
        event->ignore();
        return;
    }
    m_openMenu = menu;
    if (!keys)
        setCurrentIndex(row);
    const QRect at = visualRect(row);
    const QPoint where = keys ? viewport()->mapToGlobal(QPoint(at.left() + 24, at.center().y())) : event->globalPos();
    menu->popup(where);
    event->accept();
}

bool RefreshableListView::event(QEvent *event)
{
    // A new size may lay the rows out anew (wrapped text is lower when wider) and moves
    // the end: the reader keeps the row at the top, or the end in sight.
    if (event->type() == QEvent::Resize && model() && isVisible() && verticalScrollBar()->maximum() > 0) {
        const QScrollBar *bar = verticalScrollBar();
        const bool atEnd = bar->value() >= bar->maximum();
        const QPersistentModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
        const int offset = top.isValid() ? visualRect(top).top() : 0;
        const bool handled = QListView::event(event);
        executeDelayedItemsLayout();
        m_movingItself = true;
        if (atEnd)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else if (top.isValid())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(top).top() - offset);
        m_movingItself = false;
        return handled;
    }
    // The sides of a wide list are the list's own: the wheel there moves the rows
    // (a scroll area passes such events on to its parent otherwise).
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return event->isAccepted();
    }
    // A list shown again (another tab, a window restored) fills what it shows.
    if (event->type() == QEvent::Show)
        scheduleFill();
    // The keys going on past the last row ask for more as the wheel does: rows that do not
    // fill the list give the keys no scroll that would reach the bottom.
    if (event->type() == QEvent::KeyPress) {
        auto *press = static_cast<QKeyEvent *>(event);
        // What the wheel's pull past the top does, for the keys: F5 (or Ctrl+R).
        if (m_showsPull
            && (press->matches(QKeySequence::Refresh) || press->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_R))) {
            triggerPullToRefresh();
            event->accept();
            return true;
        }
        const int key = press->key();
        const bool handled = QListView::event(event);
        if ((key == Qt::Key_Down || key == Qt::Key_End || key == Qt::Key_PageDown) && model() && m_showsInfinite
            && m_infiniteState == Stopped && m_pullState != Loading) {
            const int rows = model()->rowCount(rootIndex());
            QScrollBar *bar = verticalScrollBar();
            if (rows > 0 && currentIndex().row() == rows - 1 && bar->value() >= bar->maximum())
                triggerInfiniteScrolling();
        }
        return handled;
    }
    // The sides show what the rows stand on. Painted here rather than by taking the
    // viewport's background role: children without a role of their own (a header
    // placed over the rows) would take it too, and their text colour with it.
    if (event->type() == QEvent::Paint && viewport()->autoFillBackground()) {
        const QRect rows = viewport()->geometry();
        if (rows.left() > frameWidth() || rows.right() < width() - frameWidth() - 1) {
            QPainter p(this);
            const QBrush ground = viewport()->palette().brush(viewport()->backgroundRole());
            const QRect inside = rect().adjusted(frameWidth(), frameWidth(), -frameWidth(), -frameWidth());
            p.fillRect(QRect(inside.left(), inside.top(), rows.left() - inside.left(), inside.height()), ground);
            p.fillRect(QRect(rows.right() + 1, inside.top(), inside.right() - rows.right(), inside.height()), ground);
        }
    }
    return QListView::event(event);
}

// Over the rows and over the sides of a wide list alike.
void RefreshableListView::wheelEvent(QWheelEvent *we)
{
    QScrollBar *bar = verticalScrollBar();
    qreal dy = we->pixelDelta().y();
    if (dy == 0)
        dy = we->angleDelta().y() / 120.0 * 40.0;
    const bool atTop = bar->value() <= bar->minimum();
    // A header still sliding back after a load is not the user's pull: a wheel down
    // then means the list, and may ask for more rows.
    const bool userPull = m_pull > 0 && m_pullAnimation->state() != QAbstractAnimation::Running;
    if (m_showsPull && m_pullState != Loading && atTop && (dy > 0 || userPull)) {
        // Past the top the wheel pulls the header down, with some resistance.
        setPull(qMin<qreal>(m_pull + dy * 0.5, kPullThreshold * 2.0));
        m_wheelIdle->start();
        we->accept();
        return;
    }
    if (dy < 0 && bar->value() >= bar->maximum() && m_showsInfinite && m_infiniteState == Stopped
        && m_pullState != Loading) {
        triggerInfiniteScrolling();
    }
    QListView::wheelEvent(we);
}

bool RefreshableListView::viewportEvent(QEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        // Rows shown by widgets take the pointer themselves (see verticalScrollbarValueChanged).
        if (m_lender.kind)
            return QAbstractScrollArea::viewportEvent(event);
        const QModelIndex now = event->type() == QEvent::HoverLeave
            ? QModelIndex()
            : indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        if (now != QModelIndex(m_hovered)) {
            if (m_hovered.isValid())
                viewport()->update(visualRect(m_hovered));
            m_hovered = now;
            if (m_hovered.isValid())
                viewport()->update(visualRect(m_hovered));
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            m_dragging = true;
            m_mousePulling = false;
            m_pressPos = me->position().toPoint();
            m_pressValue = bar->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_dragging && (me->buttons() & Qt::LeftButton) && m_showsPull && m_pullState != Loading
            && m_pressValue <= bar->minimum()) {
            const qreal dy = me->position().y() - m_pressPos.y();
            if (m_mousePulling || dy > 8) {
                m_mousePulling = true;
                setPull(qMin<qreal>(qMax<qreal>(0.0, dy) * 0.5, kPullThreshold * 2.0));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_dragging = false;
        if (m_mousePulling) {
            releasePull();
            return true;
        }
        break;
    }
    case QEvent::Resize:
        // Rows of their own heights (wrapped text) are as high as the width needs; the
        // view lays them out again only when its height changes. A new width, one
        // given while hidden included (it arrives as the list shows), lays them out
        // before they are painted; a scroll bar coming or going changes it once more.
        if (!uniformItemSizes() && !m_layingOut) {
            m_layingOut = true;
            for (int pass = 0; pass < 3 && viewport()->width() != m_laidOutWidth; ++pass)
                doItemsLayout();
            m_layingOut = false;
        }
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

} // namespace jr
