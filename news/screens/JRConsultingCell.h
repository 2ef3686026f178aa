#pragma once

#include "news/core/ConsultingItem.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVector>

#include "platform/widgets/RefreshableListView.h"
#include "ui/widgets/JRFittedTexts.h"

// The rows of the news list, over the article records of a manager. With a header
// height, row 0 is a blank header row of that height (the list puts the carousel on
// it); article rows follow. A row holds its record only: titles and summaries are
// decoded when a row is shown and kept for the rows shown last, so a list of any
// length costs its records and little more.
class JRConsultingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ItemRole = Qt::UserRole + 1, TitleRole, DetailRole, ImageUrlRole, IsHeaderRole, IsLastRole };

    explicit JRConsultingListModel(QObject *parent = nullptr);

    void setHeaderHeight(int height);
    int headerHeight() const { return m_headerHeight; }
    int headerRows() const { return m_headerHeight > 0 ? 1 : 0; }

    // Shows these records. A list that starts with the rows shown and goes on after
    // them (a page appended) inserts the new rows, the scroll position staying;
    // anything else resets the rows.
    void setItems(const QList<ConsultingItemPtr> &items);
    int articleCount() const { return int(m_rows.size()); }
    ConsultingItemPtr itemAtRow(int row) const;
    // The list row of an article index, and back (-1 for the header).
    int rowOfArticle(int articleIndex) const { return articleIndex + headerRows(); }
    int articleOfRow(int row) const { return row - headerRows(); }
    // Decodes the record anew and repaints its row; false when it is not shown.
    bool refreshItem(const ConsultingItemPtr &item);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Decoded {
        QString title;
        QString detail;
        QUrl image;
    };
    const Decoded &decoded(int article) const;
    QVector<ConsultingItemPtr> m_rows;
    // By article index; emptied whenever the rows are replaced.
    mutable QCache<int, Decoded> m_decoded;
    int m_headerHeight = 0;
};

// Paints one news row: thumbnail on the left; title, a two-line summary, the read
// count and the date beside it; a thin line under every row but the last. Rows are
// 82 high. Thumbnails come lazily through jr::ImageLoader, only for painted rows,
// and are kept scaled for a few screens of rows; the pictures they are made of are
// not kept in memory.
class JRConsultingCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 82;

    explicit JRConsultingCell(QAbstractItemView *view);

    // Frames in a row of width W (the row's own coordinates).
    struct Layout {
        QRectF imageBack, image, title, detail, hitIcon, hitLabel, date, line;
    };
    static Layout layoutForWidth(qreal width);
    static QFont titleFont();
    static QFont smallFont();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Asks for the row's thumbnail unless it is kept or on its way (the list hands over
    // the rows about to show).
    void prepare(const QModelIndex &index) const;

    // How many thumbnails were asked for so far (a URL again only once its failure is let go).
    int thumbnailRequests() const { return m_requests; }

private:
    // ahead: for a row about to show, its download waiting behind those of rows shown.
    QPixmap thumbnail(const QUrl &url, const QSize &size, bool ahead = false) const;

    QPointer<QAbstractItemView> m_view;
    QPixmap m_placeholder;
    QPixmap m_hitIcon;
    mutable QCache<QUrl, QPixmap> m_thumbs;
    mutable QSet<QUrl> m_pending;
    // Pictures on their way that a row was painted without: only such a row needs
    // painting again when its picture comes (most come before their rows show).
    mutable QSet<QUrl> m_shownWithout;
    mutable int m_requests = 0;
    // Titles, summaries, read counts and dates laid out, for as many rows as the model
    // keeps decoded.
    mutable jr::FittedTexts m_texts;
};

// The news list: a refreshable list whose header row carries a widget (the carousel)
// that scrolls with the rows.
class JRConsultingListView : public jr::RefreshableListView {
    Q_OBJECT
public:
    explicit JRConsultingListView(QWidget *parent = nullptr);

    // The widget shown on the model's header row (the model must have one).
    void setHeaderWidget(QWidget *header);
    QWidget *headerWidget() const { return m_header; }

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeHeader();
    QPointer<QWidget> m_header;
};
