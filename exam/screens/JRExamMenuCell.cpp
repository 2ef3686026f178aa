/*
 * Keeps the exam tab's paper rows and paints them. The model holds the shared row items and gives
 * each one to the delegate as a bare pointer through ItemRole. The delegate places every part of a
 * row in fixed rects from layoutForWidth, then draws the coloured badge with the rich text from
 * attributedText, the paper name on at most two lines, the date caption and the question count. A
 * full list replaces the rows with a model reset. replaceItem changes one row and signals only
 * that row, so only it repaints.
 */
#include "exam/screens/JRExamMenuCell.h"

#include "platform/widgets/ImageNamed.h"
#include "ui/core/JRColor.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextLayout>

void JRExamListModel::setItems(const QList<JRExamCellItemPtr> &items)
{
    // The reset tells every attached view to drop its indexes and selection, because all the rows
    // may have changed at once.
    beginResetModel();
    m_items = items;
    endResetModel();
}

void JRExamListModel::replaceItem(int row, const JRExamCellItemPtr &item)
{
    // A row out of range is ignored without a signal, so a late update for a row that no longer
    // exists changes nothing.
    if (row < 0 || row >= m_items.size())
        return;
    m_items[row] = item;
    Q_EMIT dataChanged(index(row), index(row));
}

JRExamCellItemPtr JRExamListModel::itemAtRow(int row) const
{
    // An out-of-range or invalid row gives null, and data() and paint() then return or draw
    // nothing.
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

int JRExamListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QString JRExamListModel::dateText(const JRExamCellItem &item)
{
    return item.PaperCrateDate.isEmpty() ? QStringLiteral("未知") : item.PaperCrateDate;
}

QVariant JRExamListModel::data(const QModelIndex &index, int role) const
{
    const JRExamCellItemPtr item = itemAtRow(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item->PaperName;
    case Qt::AccessibleDescriptionRole:
    case Qt::ToolTipRole:
        // Arguments fill %1 to %3 in order. For example, socre "80", no date and TotalCount "12"
        // give "80，出卷日期：未知，共 12 题".
        return QStringLiteral("%1，出卷日期：%2，共 %3 题").arg(item->socre, dateText(*item), item->TotalCount);
    case ItemRole:
        // The pointer does not own the item. It stays usable only while a shared owner such as
        // m_items keeps the item alive, and paint() casts it back.
        return QVariant::fromValue(static_cast<void *>(item.get()));
    default:
        return {};
    }
}

JRExamMenuCell::Layout JRExamMenuCell::layoutForWidth(qreal w)
{
    // Worked for width 375: badge x 16–68, y 15–67; name x 78, y 5, 275 wide, ending 22 short of
    // the right edge; caption x 78, y 53; date x 143; icon x 243, centred in the 22-high line at y
    // 57.4; count x 265.4.
    Layout l;
    l.scoreLabel = QRectF(16, 15, 52, 52);
    l.contentLabel = QRectF(l.scoreLabel.right() + 10, l.scoreLabel.top() - 10, w - 100, 42);
    l.answerDataTitle = QRectF(l.contentLabel.left(), l.contentLabel.top() + 48, 60, 22);
    l.answerDate = QRectF(l.answerDataTitle.right() + 5, l.answerDataTitle.top(), 80, 22);
    l.totalImage = QRectF(l.answerDate.right() + 20, l.answerDate.top() + (22 - 13.2) / 2, 17.4, 13.2);
    l.totalImageLable = QRectF(l.totalImage.right() + 5, l.answerDate.top(), 30, 22);
    return l;
}

std::unique_ptr<QTextDocument> JRExamMenuCell::attributedText(const QString &socre)
{
    // Every character first gets italic white 21. restyle then overwrites only the first
    // occurrence of each word, because indexOf stops at the first match. A word that is absent is
    // skipped.
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    QTextCursor c(doc.get());
    QTextCharFormat base;
    QFont italic;
    italic.setPixelSize(21);
    italic.setItalic(true);
    base.setFont(italic);
    base.setForeground(Qt::white);
    c.insertText(socre, base);
    auto restyle = [&](const QString &word, int size) {
        const int at = socre.indexOf(word);
        if (at < 0)
            return;
        QTextCursor w(doc.get());
        w.setPosition(at);
        w.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        QFont bold;
        bold.setPixelSize(size);
        bold.setBold(true);
        f.setFont(bold);
        f.setForeground(Qt::white);
        w.setCharFormat(f);
    };
    // For "80分", "分" sits at index 2, so only that one character turns bold 11.
    restyle(QStringLiteral("分"), 11);
    for (const QString &word : {JRExamCellItem::kNotAnswered, JRExamCellItem::kAnswered, JRExamCellItem::kAnswering})
        restyle(word, 12);
    QTextOption centred(Qt::AlignCenter);
    // Centring only takes effect once the caller sets a text width. paint() sets it to the badge
    // width of 52.
    doc->setDefaultTextOption(centred);
    return doc;
}

namespace {
QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}

// Up to `lines` lines wrapped anywhere, the last one elided with "…".
void drawWrapped(QPainter *p, const QRectF &r, const QString &text, const QFont &font, int lines)
{
    // The lines are laid out at the rect width. Each line is drawn with its baseline at y plus the
    // ascent, and y then advances by one line spacing.
    QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    qreal y = r.top();
    int shown = 0;
    p->setFont(font);
    while (shown < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(r.width());
        ++shown;
        // A line counts as last only when the line budget is used up and text still follows it.
        // Only then does the rest of the text get elided from that line's start, so the "…" marks
        // the cut.
        const bool last = shown == lines && line.textStart() + line.textLength() < text.size();
        if (last) {
            const QString rest = fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, r.width());
            p->drawText(QPointF(r.left(), y + fm.ascent()), rest);
        } else {
            p->drawText(QPointF(r.left(), y + fm.ascent()), text.mid(line.textStart(), line.textLength()));
        }
        y += fm.lineSpacing();
    }
    layout.endLayout();
}
} // namespace

void JRExamMenuCell::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row without an item, such as an out-of-range index, paints nothing.
    auto *item = static_cast<JRExamCellItem *>(index.data(JRExamListModel::ItemRole).value<void *>());
    if (!item)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Moving to the row's origin makes every layout rect relative to the row.
    p->translate(option.rect.topLeft());
    const Layout l = layoutForWidth(option.rect.width());
    if (option.state & QStyle::State_HasFocus)
        p->fillRect(QRectF(0, 0, option.rect.width(), option.rect.height()), QColor(0, 0, 0, 18));

    QPainterPath badge;
    badge.addEllipse(l.scoreLabel);
    // An item without a valid colour gets the not-answered colour.
    p->fillPath(badge, item->color.isValid() ? item->color : JRExamCellItem::notAnsweredColor());
    auto doc = attributedText(item->socre);
    doc->setTextWidth(l.scoreLabel.width());
    const qreal h = doc->size().height();
    p->save();
    // This centres the text vertically in the badge. For example, a document 28 high starts (52 −
    // 28) / 2 = 12 below the badge top.
    p->translate(l.scoreLabel.left(), l.scoreLabel.top() + (l.scoreLabel.height() - h) / 2);
    doc->drawContents(p);
    p->restore();

    p->setPen(colorWithHexString(QStringLiteral("1f1f1f")));
    drawWrapped(p, l.contentLabel, item->PaperName, yaHei(15), 2);
    p->setFont(yaHei(13));
    p->drawText(l.answerDataTitle, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("出卷日期："));
    p->setPen(colorWithHexString(QStringLiteral("444444")));
    const QFontMetricsF fm(yaHei(13));
    p->drawText(l.answerDate, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(JRExamListModel::dateText(*item), Qt::ElideRight, l.answerDate.width()));
    const QPixmap icon = jr::pixmapNamed(QStringLiteral("userName_a"));
    // A missing icon leaves its place blank, and the count is still drawn.
    if (!icon.isNull())
        p->drawPixmap(l.totalImage.toRect(), icon);
    p->setPen(Qt::gray);
    p->drawText(l.totalImageLable, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(item->TotalCount, Qt::ElideRight, l.totalImageLable.width()));
    p->restore();
}

QSize JRExamMenuCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row is 86 high, whatever its name's length, so the two-line name has to fit.
    return QSize(option.rect.width(), kRowHeight);
}
