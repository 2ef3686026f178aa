/*
 * A scroll area that shows a long list of fixed-height rows while holding widgets only for the
 * rows near the view, plus the row that has the keyboard focus. The owner supplies the row count
 * and a factory through the `numberOfRows`, `cellForRow` and `didSelectRow` callbacks;
 * `layoutRows` works out the window of rows on each scroll, resize or reload, hands rows that
 * leave it to a small pool of hidden spares, and asks the factory to fill new rows, offering a
 * spare to reuse. Two maps, row to widget and widget to row, must stay in step, and Tab order is
 * re-sorted to row order whenever the set of widgets changes. Keys and Tab that reach past the
 * made rows scroll to the target row and build it through `showRow`.
 */
#include "download/screens/JRDownloadListView.h"

#include "platform/widgets/FocusChain.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// Rows made beyond each edge of the screen, so a wheel step finds its rows made.
constexpr int kRowsAround = 4;
// Widgets kept hidden for the rows that come next; more go.
constexpr int kSpareRows = 8;

// Whether Tab could land on the widget: it takes tab focus, is enabled and is visible within its
// window.
bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window());
}
} // namespace

// The content is not resized by the scroll area; `layoutRows` sizes it to the header plus every
// row, so the scroll range covers rows that have no widget.
JRDownloadListView::JRDownloadListView(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The rows are the stops; the list scrolls to the one that has the focus.
    setFocusPolicy(Qt::NoFocus);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(false); });
}

JRDownloadListView::~JRDownloadListView()
{
    // The rows go while the maps their ends clear are still there.
    delete m_content;
}

QLabel *JRDownloadListView::newEmptyNotice(QWidget *parent)
{
    auto *notice = new QLabel(QString::fromUtf8("暂无下载的视频"), parent);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color:#8c8c8c;background:transparent;"));
    return notice;
}

// A null header leaves no gap, so the rows start at the top of the content.
void JRDownloadListView::setHeaderView(QWidget *header, int height)
{
    delete m_header;
    m_header = header;
    m_headerHeight = header ? height : 0;
    if (header) {
        header->setParent(m_content);
        header->show();
    }
    layoutRows(false);
}

// With no callback, or a negative count, the list is empty; the refill asks the factory again even
// for rows that already have widgets.
void JRDownloadListView::reloadData()
{
    m_count = numberOfRows ? qMax(0, numberOfRows()) : 0;
    layoutRows(true);
}

// Scrolls only as far as needed to bring the whole row into view; e.g. header 40, rowHeight 60,
// row 5 has top 340, and with a 200-high view at 0 the bar moves to 200.
QWidget *JRDownloadListView::showRow(int row)
{
    if (row < 0 || row >= m_count)
        return nullptr;
    QScrollBar *bar = verticalScrollBar();
    const int top = m_headerHeight + row * rowHeight;
    const int height = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + rowHeight > bar->value() + height)
        bar->setValue(top + rowHeight - height);
    // The bar may not move (a list not laid out yet): the row is made all the same.
    if (!m_shown.contains(row))
        layoutRows(false);
    if (QWidget *w = m_shown.value(row))
        return w;
    QWidget *reusable = m_spare.isEmpty() ? nullptr : m_spare.takeLast();
    QWidget *made = cellForRow ? cellForRow(row, reusable) : nullptr;
    // The factory declined: the offered spare goes back to the pool.
    if (!made) {
        if (reusable)
            m_spare.append(reusable);
        return nullptr;
    }
    // The factory made a new widget instead of reusing the offered one, so the offered one is
    // dropped.
    if (reusable && made != reusable)
        reusable->deleteLater();
    placeRow(row, made);
    orderTabStops();
    return made;
}

void JRDownloadListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutRows(false);
}

// Climbs from the focus widget to its ancestor that is a direct child of the content, then looks
// up that row; -1 when the focus is outside the rows.
int JRDownloadListView::rowWithFocus() const
{
    const QWidget *focus = window() ? window()->focusWidget() : nullptr;
    while (focus && focus->parentWidget() != m_content)
        focus = focus->parentWidget();
    return focus ? indexOfRow(focus) : -1;
}

// Widgets are reused for other rows, so a click looks up the row at click time, and a destroyed
// widget is cleared from both maps and the spares so none keeps a dangling pointer.
void JRDownloadListView::placeRow(int row, QWidget *widget)
{
    if (widget->parentWidget() != m_content) {
        widget->setParent(m_content);
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                const int index = indexOfRow(button);
                if (index >= 0 && didSelectRow)
                    didSelectRow(index);
            });
        }
        connect(widget, &QObject::destroyed, this, [this, widget] {
            const int at = m_indexOf.take(widget);
            if (m_shown.value(at) == widget)
                m_shown.remove(at);
            m_spare.removeAll(widget);
        });
    }
    // A different widget already at this row is replaced and deleted later.
    if (QWidget *before = m_shown.value(row); before && before != widget) {
        m_indexOf.remove(before);
        before->deleteLater();
    }
    m_shown.insert(row, widget);
    m_indexOf.insert(widget, row);
    widget->setGeometry(0, m_headerHeight + row * rowHeight, viewport()->width(), rowHeight);
    widget->show();
}

// Keeps at most `kSpareRows` hidden widgets for reuse; the rest are deleted later.
void JRDownloadListView::putAside(int row)
{
    QWidget *widget = m_shown.take(row);
    if (!widget)
        return;
    m_indexOf.remove(widget);
    widget->hide();
    if (m_spare.size() < kSpareRows)
        m_spare.append(widget);
    else
        widget->deleteLater();
}

void JRDownloadListView::orderTabStops()
{
    QList<int> rows = m_shown.keys();
    std::sort(rows.begin(), rows.end());
    QList<QWidget *> widgets;
    widgets.reserve(rows.size());
    for (int row : rows)
        widgets << m_shown.value(row);
    // Tab goes down the rows where the list stands, not after a panel's buttons.
    jr::placeInTabOrder(this, widgets);
}

// The row window: e.g. header 40, rowHeight 60, scroll 300, view 200 gives first max(0, 260/60 −
// 4) = 0 and last (460/60) + 4 = 11, capped at the last row.
void JRDownloadListView::layoutRows(bool refill)
{
    const int w = viewport()->width();
    if (m_header)
        m_header->setGeometry(0, 0, w, m_headerHeight);
    m_content->resize(w, m_headerHeight + m_count * rowHeight);
    const int top = verticalScrollBar()->value();
    // At least one row high, so a view not yet laid out still makes a row.
    const int height = qMax(viewport()->height(), rowHeight);
    const int first = qMax(0, (top - m_headerHeight) / rowHeight - kRowsAround);
    const int last = qMin(m_count - 1, (top + height - m_headerHeight) / rowHeight + kRowsAround);
    const int focusRow = rowWithFocus();
    // The focus row is kept off-screen so scrolling by wheel or bar does not drop the keyboard
    // focus.
    const auto kept = [&](int row) { return row < m_count && ((row >= first && row <= last) || row == focusRow); };
    bool changed = false;
    const QList<int> made = m_shown.keys();
    for (int row : made) {
        if (!kept(row)) {
            putAside(row);
            changed = true;
        }
    }
    // Without a refill a made row is only moved to the current width; with one, its own widget is
    // the one offered back to the factory.
    const auto fill = [&](int row) {
        QWidget *have = m_shown.value(row);
        if (have && !refill) {
            have->setGeometry(0, m_headerHeight + row * rowHeight, w, rowHeight);
            return;
        }
        QWidget *reusable = have ? have : (m_spare.isEmpty() ? nullptr : m_spare.takeLast());
        QWidget *filled = cellForRow ? cellForRow(row, reusable) : nullptr;
        if (!filled) {
            if (have)
                putAside(row);
            else if (reusable)
                m_spare.append(reusable);
            changed = true;
            return;
        }
        if (reusable && !have && filled != reusable)
            reusable->deleteLater();
        // Tab order is redone only when widgets came, went or were swapped.
        changed = changed || filled != have;
        placeRow(row, filled);
    };
    for (int row = first; row <= last; ++row)
        fill(row);
    if (focusRow >= 0 && focusRow < m_count && (focusRow < first || focusRow > last))
        fill(focusRow);
    if (changed)
        orderTabStops();
}

void JRDownloadListView::keyPressEvent(QKeyEvent *event)
{
    // From a row, the page and end keys take the keys along with the view.
    const int at = rowWithFocus();
    if (at >= 0 && m_count > 0) {
        // A page is the number of whole rows in the view, at least 1: a 200-high view with 60-high
        // rows moves by 3.
        const int page = qMax(1, viewport()->height() / rowHeight);
        int to = -1;
        switch (event->key()) {
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = m_count - 1;
            break;
        case Qt::Key_PageUp:
            to = qMax(0, at - page);
            break;
        case Qt::Key_PageDown:
            to = qMin(m_count - 1, at + page);
            break;
        default:
            break;
        }
        if (to >= 0) {
            if (QWidget *row = showRow(to))
                row->setFocus(Qt::OtherFocusReason);
            // The key is taken even if the target row could not be made, so the scroll area does
            // not also scroll.
            event->accept();
            return;
        }
    }
    QScrollArea::keyPressEvent(event);
}

bool JRDownloadListView::focusNextPrevChild(bool next)
{
    // The next row may have no widget yet: it is made and takes the keys, where the
    // chain would have left the list at the last row made.
    QWidget *focus = window() ? window()->focusWidget() : nullptr;
    const int at = rowWithFocus();
    if (focus && at >= 0) {
        // Walks the chain past widgets that cannot take Tab, stopping if it comes back round to
        // the focus.
        QWidget *stop = focus;
        do
            stop = next ? stop->nextInFocusChain() : stop->previousInFocusChain();
        while (stop != focus && !isTabStop(stop));
        QWidget *landsIn = stop;
        while (landsIn && landsIn->parentWidget() != m_content)
            landsIn = landsIn->parentWidget();
        const int lands = landsIn ? indexOfRow(landsIn) : -1;
        const int to = at + (next ? 1 : -1);
        // The list steps in only when the chain would miss the adjacent row: not when it already
        // lands there, nor on another stop inside the same row.
        if (to >= 0 && to < m_count && lands != to && !(lands == at && stop != focus)) {
            if (QWidget *row = showRow(to)) {
                row->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QScrollArea::focusNextPrevChild(next);
}
