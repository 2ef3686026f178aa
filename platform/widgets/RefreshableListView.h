#pragma once

#include <QHash>
#include <QListView>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <functional>

class QElapsedTimer;
class QMenu;
class QTimer;
class QVariantAnimation;

namespace jr {

class RefreshIndicator;

// A virtualised list (uniform row heights, per-pixel scrolling) with a
// pull-to-refresh header and an infinite-scrolling footer. On a wide window the
// rows keep a readable width (kReadableWidth) in a column centred in the list,
// the sides showing the list's background; setReadableWidth(0) lets them stretch.
// Pulling down past the top by kPullThreshold (wheel or mouse drag) and letting go
// runs the refresh handler (and has the pictures that failed asked for again);
// reaching the bottom runs the infinite-scrolling handler.
// Each stays Loading until stopAnimating().
// A list whose rows end inside its window (a tall window, or one made taller) asks
// for more by itself, page after page, until its rows reach past the window's
// bottom; it rests once a load of more rows brings none (the list ended, or the
// load failed) or a pull brings no change, until rows come some other way.
class RefreshableListView : public QListView {
    Q_OBJECT
public:
    enum State { Stopped = 0, Triggered = 1, Loading = 2 };
    Q_ENUM(State)
    static constexpr int kPullThreshold = 60;
    static constexpr int kHeaderHeight = 60;
    static constexpr int kFooterHeight = 50;
    // As wide as an article's body: a row's picture and text stay together.
    static constexpr int kReadableWidth = 680;

    explicit RefreshableListView(QWidget *parent = nullptr);
    ~RefreshableListView() override;

    void addPullToRefreshWithActionHandler(std::function<void()> handler);
    void addInfiniteScrollingWithActionHandler(std::function<void()> handler);
    void setShowsPullToRefresh(bool shows);
    void setShowsInfiniteScrolling(bool shows);
    bool showsPullToRefresh() const { return m_showsPull; }
    bool showsInfiniteScrolling() const { return m_showsInfinite; }

    // Runs the refresh as if the user had pulled (header shown, handler called).
    void triggerPullToRefresh();
    void triggerInfiniteScrolling();
    // Ends both the refresh and the infinite-scrolling load.
    void stopAnimating();
    // Whether the last load of more rows was asked for by the list itself, to fill its
    // window, rather than by the reader reaching the end.
    bool lastLoadFillsWindow() const { return m_fillLoad; }
    // Rows given without a load of the list's own (held from before) fill the window
    // too: by default only the rows of a pull or of a load of more do.
    void fillWindowWithRowsShown();

    // Something laid over the list from `y` (the viewport's coordinates) down, as long as
    // `cover` lives: a list at its end whose last row reaches there moves its rows up
    // clear of it, and back down once it goes.
    void keepEndClearOf(int y, QObject *cover);

    State pullToRefreshState() const { return m_pullState; }
    State infiniteScrollingState() const { return m_infiniteState; }
    // Header texts by state ("下拉刷新", "释放立即刷新", "正在刷新...").
    void setPullToRefreshTitle(const QString &title, State state);
    // The app's kit puts its own pull indicator into every list made afterwards: a
    // widget with a "progress" property (0..1) and startAnimating() / stopAnimating().
    static void setPullIndicatorFactory(std::function<QWidget *()> factory);
    QWidget *pullIndicator() const;
    // The widest the rows get (0: as wide as the list). Icon-mode lists ignore it.
    void setReadableWidth(int width);
    // Lays the rows out; the width it was made for is kept, so that a resize to the
    // same width does not make it again.
    void doItemsLayout() override;
    // Rows appended at the end of a list of one column are placed here, each below the
    // one before, rather than by the view laying out every row again: a page costs what
    // it holds, not what the list holds. The view lays them out with the
    // rest at its next layout (a key move, a click, rows removed, a reset).
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void setRootIndex(const QModelIndex &index) override;
    int readableWidth() const { return m_readableWidth; }

    // What a row offers in its context menu (right click, the Menu key, Shift+F10):
    // the filler adds the row's actions; a menu left empty is not shown.
    using RowMenuFiller = std::function<void(QMenu *menu, const QModelIndex &row)>;
    void setRowMenu(RowMenuFiller filler);
    // The row menu now open, else nullptr.
    QMenu *rowMenu() const;

    // The row under the mouse, shaded so the pointer shows what a click opens.
    QModelIndex hoveredIndex() const { return m_hovered; }

    // Row widgets (setIndexWidget) placed on their rows only while these are in view, and
    // a scroll moving only those: QWidget::scroll moves every child of the rows, seen or
    // not, so a list of many rows of widgets would pay on every frame for all of them.
    // A widget taking the focus out of view brings its row into view.
    void setPlacesRowWidgetsInViewOnly(bool on);

    // Rows shown by widgets that exist only for the rows in view and some beyond (so the
    // keys always find the next one): the widget of a row that leaves is hidden and
    // shows the next row of its kind to come in, whatever the list's length. The widget
    // holding the keys, or the mouse, stays with its row. `kind` tells which widget a
    // row needs (-1: none), `make` builds one of a kind, `show` gives it its row; the
    // rows' sizes are the model's. Tab follows the rows' order.
    struct RowWidgets {
        std::function<int(const QModelIndex &)> kind;
        std::function<QWidget *(int kind)> make;
        std::function<void(QWidget *, const QModelIndex &)> show;
    };
    void setRowWidgets(RowWidgets rowWidgets);
    // The widget showing `index` now: its index widget or the one lent to it, else nullptr.
    QWidget *rowWidget(const QModelIndex &index) const;
    // Whether `index` is shown by a lent widget.
    bool isRowLent(const QModelIndex &index) const;

    // Rows a scroll brings within a screen's height of the view, above or below, are
    // handed to `prepare` once each time they come near: their pictures are asked for
    // before they show, so a picture that comes in time paints with its row and repaints
    // nothing.
    void setRowPreparer(std::function<void(const QModelIndex &)> prepare);

    // Repaints the rows in view that `picks` chooses, each its own rect (or the part of
    // it `part` gives from it): a picture arriving for one row repaints that row, or just
    // the picture, and a scroll stays a blit. Another kind of view is repainted whole.
    static void updateRowsInView(QAbstractItemView *view, const std::function<bool(const QModelIndex &)> &picks,
                                 const std::function<QRect(const QRect &row)> &part = {});
    // The rows shown by lent widgets now, with their widgets, in the rows' order.
    QList<QPair<int, QWidget *>> lentRowWidgets() const;

Q_SIGNALS:
    void pullToRefreshStateChanged(int state);
    void infiniteScrollingStateChanged(int state);


protected Q_SLOTS:
    void verticalScrollbarValueChanged(int value) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;

public:
    // Roles whose change leaves a row's height as it is (rows of their own heights):
    // a change naming only these repaints the rows, where the view measured every row
    // of the list again.
    void setHeightKeepingRoles(const QList<int> &roles) { m_heightKeepingRoles = roles; }

public Q_SLOTS:
    void reset() override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setPull(qreal distance);
    void setPullState(State state);
    void setInfiniteState(State state);
    void releasePull();
    void updateMargins();
    void layoutIndicators();
    void checkBottom();
    // Asks for more rows, later, when the rows end inside the window (see above).
    void scheduleFill();
    void fillWindow();
    void watchEndCover(QObject *cover);
    void placeRowWidgets(bool parkTheRest);
    void followFocus();
    void lendRowWidgets();
    int firstRowReachingIntoView(int rows) const;
    // The first of `rows` whose bottom is at or below y, in the viewport's coordinates.
    int firstRowReaching(int rows, int y) const;
    void prepareRowsNearView();
    void releaseRowWidgets();
    void placeInTabOrder(int row, QWidget *widget);
    bool placesAppendedRows() const;
    int appendedRows() const;
    // The view puts its spacing above and below each row.
    int rowStep(int height) const { return height + 2 * spacing(); }
    void forgetAppendedRows();
    // Places rows start..end below those appended before; gives the height they add.
    int appendRows(const QRect &laid, int start, int end);
    QRect appendedRect(const QRect &last, int appended) const;
    // The appended row (counted from the first) at y, else -1.
    int appendedRowAt(const QRect &last, int y) const;
    // Where the last row the view laid out lies, appended rows being placed below it;
    // invalid while no row is appended.
    QRect lastLaidOutRect() const;
    void paintAppendedRows(const QRect &area);
    void layOutAppendedRows();

    std::function<void()> m_pullHandler;
    std::function<void()> m_infiniteHandler;
    bool m_showsPull = false;
    bool m_showsInfinite = false;
    State m_pullState = Stopped;
    State m_infiniteState = Stopped;
    qreal m_pull = 0;          // visible header height while pulling / loading
    bool m_dragging = false;
    bool m_mousePulling = false;
    QPoint m_pressPos;
    int m_pressValue = 0;
    QTimer *m_wheelIdle = nullptr;
    QVariantAnimation *m_pullAnimation = nullptr;
    RefreshIndicator *m_header = nullptr;
    RefreshIndicator *m_footer = nullptr;
    QString m_titles[3];
    QPersistentModelIndex m_hovered;
    int m_readableWidth = kReadableWidth;
    QList<int> m_heightKeepingRoles;
    int m_laidOutWidth = -1;  // rows of their own heights were laid out at this width
    bool m_layingOut = false;
    int m_laidOutRows = -1;   // rows the view laid out; those after them were appended since
    QList<int> m_appendedTops;    // each appended row's top, from the last laid-out row's top
    QList<int> m_appendedHeights;
    RowMenuFiller m_rowMenu;
    QPointer<QMenu> m_openMenu;
    bool m_rowWidgetsInViewOnly = false;
    bool m_followsFocus = false;
    QList<QPointer<QWidget>> m_shownRowWidgets;
    QSet<const QObject *> m_rowWidgets; // every row widget, as of the last layout
    RowWidgets m_lender;
    QMap<int, QWidget *> m_lent;               // row -> the widget showing it
    QHash<int, QList<QWidget *>> m_idle;       // kind -> widgets showing no row
    QHash<const QWidget *, int> m_kindOf;
    bool m_lending = false;
    // What the rows shown came from, for filling the window: rows held from before (no
    // load of the list's own yet), a pull, a load of more, or rows the owner lets fill.
    enum class Fill { Held, AfterPull, AfterMore, Open };
    Fill m_fill = Fill::Held;
    int m_rowsAtLoad = 0;          // rows when the last load began
    bool m_changedSinceLoad = false;
    bool m_fillPending = false;
    bool m_fillStarting = false;
    bool m_fillLoad = false;
    int m_endClearance = 0; // kept free below the rows while a cover lies over their end
    QPointer<QObject> m_endCover;
    bool m_movingItself = false; // a move of the list's own (a cover, a resize), not the reader's
    std::function<void(const QModelIndex &)> m_preparer;
    int m_preparedFirst = 0; // the rows handed to the preparer last, as they lay then
    int m_preparedLast = -1;
};

} // namespace jr
