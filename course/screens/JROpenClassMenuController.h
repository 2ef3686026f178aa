#pragma once

#include "course/core/JROpenClassManger.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/widgets/JRFittedTexts.h"

#include <QAbstractListModel>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QCache>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>

namespace jr {
class RefreshableListView;
}

class JRListFailure;

// The rows of a category: its classes, read from the category item on every reset.
class JROpenClassListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setCourseItem(const JROpenClassCourseItemPtr &item);
    // Follows the category item: rows added at the end are inserted, anything else resets.
    void reload();
    JROpenClassCourseInfoItemPtr itemAtRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void take(const QList<JROpenClassCourseInfoItemPtr> &rows);

    JROpenClassCourseItemPtr m_item;
    // The rows are the item's own; of them the model keeps how many it shows and the
    // ends, to tell a page added at the end from anything else. A copy of the rows made
    // the item copy all of them at every page it took.
    int m_count = 0;
    JROpenClassCourseInfoItemPtr m_first, m_last;
};

// Paints one class card: picture, date and length with their icons, the name in two
// lines, and the members badge. Pictures come through the image loader, only for
// painted rows, and stay scaled in a small cache.
class JROpenClassCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 104;
    explicit JROpenClassCell(QAbstractItemView *view);

    struct Layout {
        QRectF card, avatar, timeIcon, time, divider, hoursIcon, hours, content, vip;
    };
    // Frames in a row whose card is `cardWidth` wide (303 on a phone's width). A card
    // narrower than that (a list that gives room to its scroll bar) takes the difference
    // from its picture, which shows its middle: the date and the length keep their room.
    static Layout layoutForWidth(qreal cardWidth);
    // The width of the card in a row `rowWidth` wide: 8.5 of room each side.
    static qreal cardWidthForRow(qreal rowWidth) { return qMax<qreal>(kNarrowestCard, rowWidth - 17); }
    static constexpr qreal kNarrowestCard = 240;
    static QString hoursText(const QString &hours) { return QString::fromUtf8("%1 分钟").arg(hours); }
    // Where the picture is drawn in a row at `row`, in whole pixels round it.
    static QRect pictureFrame(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    int pictureRequests() const { return m_requests; }
    // Asks for the row's picture unless it is kept or on its way (the list hands over
    // the rows about to show).
    void prepare(const QModelIndex &index) const;

private:
    // How a text is made to fit its frame: elided on one line, or the name's two lines
    // ending in "…".
    enum class Fit { OneLine, TwoLines };
    struct Pictures {
        qreal cardWidth = -1, dpr = 0;
        QPixmap back, placeholder, timeIcon, hoursIcon, vip;
    };

    // ahead: for a row about to show, its download waiting behind those of rows shown.
    QPixmap picture(const QUrl &url, const QSize &size, qreal dpr, bool ahead = false) const;
    // Draws `text` fitted to `frame` (see jr::FittedTexts), with the painter's font.
    void drawFitted(QPainter *p, const QRectF &frame, int flags, const QString &text, Fit fit) const;
    // The card's named pictures at its width and density, kept until either changes.
    const Pictures &namedPictures(qreal cardWidth, qreal dpr) const;
    QPointer<QAbstractItemView> m_view;
    mutable QCache<QUrl, QPixmap> m_pictures;
    mutable QSet<QUrl> m_pending;
    // Pictures on their way that a row was painted without: only such a row needs
    // painting again when its picture comes (most come before their rows show).
    mutable QSet<QUrl> m_shownWithout;
    mutable int m_requests = 0;
    mutable jr::FittedTexts m_texts;
    mutable Pictures m_named;
};

// The classes of one category, ten a page: a pull loads page 1 again, the end of
// the list the next page, up to the last page the server counted. A category shown
// again goes on after the pages it holds. A failed load says why and is tried again
// when the network comes back. A members-only class asks a logged-out user to log in.
class JROpenClassMenuController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr quint32 kPageSize = 10;
    static inline const QString kListFailedText = QString::fromUtf8("获取公开课列表失败！");
    static inline const QString kNoNetworkText = QString::fromUtf8("网络不可用，请检查网络连接后再试");

    explicit JROpenClassMenuController(QWidget *parent = nullptr);
    ~JROpenClassMenuController() override;

    void setCourseItem(const JROpenClassCourseItemPtr &item);
    JROpenClassCourseItemPtr courseItem() const { return m_courseItem; }
    void setOpenClassManger(JROpenClassManger *manager) { m_openClassManger = manager; }
    JROpenClassManger *openClassManger() const { return m_openClassManger; }
    // The page the next continuation asks for: the category's own.
    quint32 currentPage() const;

    // Loads page 1 unless the category already holds classes.
    void triggerPullToRefresh();
    void refreshData();
    void infiniteScrolling();
    // A tap on row r.
    void didSelectRow(int row);

    jr::RefreshableListView *openClassList() const { return m_openClassList; }
    JROpenClassListModel *listModel() const { return m_model; }
    JROpenClassCell *cell() const { return m_cell; }
    // The reason and retry hint over the empty list after a failed load, or nullptr.
    QLabel *failureView() const;

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(bool refresh);
    bool hasMorePages() const;
    void showFailure(const QString &reason);
    void networkChanged(bool reachable);
    void paintListGround(const QRegion &region);
    // The screen's ground at its size, and the same mirrored.
    const QPixmap &groundPicture();

    JROpenClassCourseItemPtr m_courseItem;
    QPointer<JROpenClassManger> m_openClassManger;
    jr::RefreshableListView *m_openClassList = nullptr;
    JROpenClassListModel *m_model = nullptr;
    JROpenClassCell *m_cell = nullptr;
    JRListFailure *m_failure = nullptr; // the list's
    bool m_loading = false;
    bool m_retryWhenOnline = false;
    bool m_checkingNetwork = false;
    QPixmap m_ground, m_mirroredGround;
    QSize m_groundSize;
    qreal m_groundDpr = 0;
};
