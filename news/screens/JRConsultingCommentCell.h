#pragma once

#include "news/core/ConsultingCommentItem.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QWidget>
#include <QtMath>

class JRCommentManger;

// One comment: the author's round avatar, name and date on one line, the text
// wrapped under them, a thin line below. Used as a widget where a few comments are
// shown and, through JRConsultingCommentDelegate, to paint the rows of long lists.
// W is the width the comment is laid out in (the list's, standing for the screen's).
class JRConsultingCommentCell : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kAvatarSize = 49;

    explicit JRConsultingCommentCell(QWidget *parent = nullptr);

    ConsultingCommentItemPtr item() const { return m_item; }
    // Shows the comment; the avatar loads through the image cache, the placeholder until then.
    void setItem(const ConsultingCommentItemPtr &item);

    // The row height of a comment laid out in width W: the text's height (at most
    // 400) + 43, and at least 67 (the avatar's row).
    static qreal heightOfConsultingComment(const ConsultingCommentItem *item, qreal width);
    static qreal heightOfConsultingComment(const ConsultingCommentItemPtr &item, qreal width)
    {
        return heightOfConsultingComment(item.get(), width);
    }

    struct Layout {
        QRectF avatar, name, date, text, line;
    };
    static Layout layoutFor(const ConsultingCommentItem *item, qreal width);
    static QFont nameFont();
    static QFont textFont();
    // Decoded texts of a comment.
    static QString nameText(const ConsultingCommentItem *item);
    static QString remarkText(const ConsultingCommentItem *item);
    // The remark as painted in a row of width W: whole when it fits its box, else up
    // to the last line that fits, ended with "…".
    static QString shownRemark(const ConsultingCommentItem *item, qreal width);
    // Paints a comment into the rectangle (the row) with that avatar picture.
    static void paint(QPainter &painter, const QRectF &row, const ConsultingCommentItem *item, const QPixmap &avatar);
    // A picture made round, with its white border, at the avatar's size.
    static QPixmap roundAvatar(const QImage &image, qreal dpr = 2.0);
    // The pixels roundAvatar draws a picture at: no more is decoded.
    static QSize avatarPixels(qreal dpr = 2.0) { return QSize(qCeil(kAvatarSize * dpr), qCeil(kAvatarSize * dpr)); }

    QSize sizeHint() const override;
    bool hasLoadedAvatar() const { return m_loaded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ConsultingCommentItemPtr m_item;
    QPixmap m_avatar;
    bool m_loaded = false;
};

// The loaded comments of a comment manager as list rows.
class JRCommentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit JRCommentListModel(JRCommentManger *manager, QObject *parent = nullptr);
    // Takes the manager's list afresh (rows added at the end are inserted).
    void reloadData();
    ConsultingCommentItemPtr itemAtRow(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QPointer<JRCommentManger> m_manager;
    QList<ConsultingCommentItemPtr> m_items;
};

// Paints comment rows of a JRCommentListModel with JRConsultingCommentCell's look and
// height rule; avatars load lazily for painted rows only.
class JRConsultingCommentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit JRConsultingCommentDelegate(QAbstractItemView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap avatar(const QUrl &url) const;
    QPointer<QAbstractItemView> m_view;
    QPixmap m_placeholder;
    mutable QCache<QUrl, QPixmap> m_avatars;
    mutable QSet<QUrl> m_pending;
};
