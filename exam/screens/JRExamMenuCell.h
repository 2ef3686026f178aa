#pragma once

#include "exam/core/JRExamCellItem.h"

#include <QAbstractListModel>
#include <QFont>
#include <QList>
#include <QStyledItemDelegate>
#include <QTextDocument>

// The rows of the exam tab: one row model per listed paper.
class JRExamListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setItems(const QList<JRExamCellItemPtr> &items);
    void replaceItem(int row, const JRExamCellItemPtr &item);
    JRExamCellItemPtr itemAtRow(int row) const;
    const QList<JRExamCellItemPtr> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The date a row shows: "未知" without one.
    static QString dateText(const JRExamCellItem &item);

private:
    QList<JRExamCellItemPtr> m_items;
};

// Paints a paper row, 86 high: the round state badge, the paper name (two lines at
// most, elided), the caption "出卷日期：" with the issue date, and the question count.
class JRExamMenuCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 86;
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Layout {
        QRectF scoreLabel, contentLabel, answerDataTitle, answerDate, totalImage, totalImageLable;
    };
    static Layout layoutForWidth(qreal width);
    // The badge text: italic 21 white, the state words bold 12, "分" bold 11.
    static std::unique_ptr<QTextDocument> attributedText(const QString &socre);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
