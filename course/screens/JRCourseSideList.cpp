/*
 * Builds a drawer list: a dark panel with a title label over a list view whose rows come from
 * setRows as names plus a mark flag in SelectedRole. The delegate paints each row in one of two
 * styles from that flag alone, so the look never depends on the view's selection. Clicks and
 * keyboard or screen-reader activations each end in one call of onRowChosen with the row number.
 * The title is placed by hand, outside the layout, and is placed again on every resize.
 */
#include "course/screens/JRCourseSideList.h"

#include "platform/widgets/ImageNamed.h"
#include "ui/core/JRColor.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

JRCourseSideList::JRCourseSideList(const QString &title, int style, int rowHeight, QWidget *parent,
                                   const QString &background)
    : jr::ViewController(parent), m_titleText(title), m_background(background), m_style(style), m_rowHeight(rowHeight)
{
    // Open as a drawer it has the keys: a screen reader names it by its title.
    setAccessibleName(title);
}

void JRCourseSideList::viewDidLoad()
{
    jr::ViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The night blue comes from the palette with auto-fill on; paintEvent draws the picture over
    // it only when one is given and found.
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("021223")));
    setPalette(pal);

    auto *box = new QVBoxLayout(this);
    // The 60-point top margin keeps the list below the title band.
    box->setContentsMargins(0, 60, 0, 0);
    box->setSpacing(0);
    // A line break first: the words sit on the band's second line.
    m_title = new QLabel(QLatin1Char('\n') + m_titleText, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(20);
    m_title->setFont(f);
    m_title->setAccessibleName(m_titleText);
    // Placed by hand because the label is not in the layout; the width may not be final yet, so
    // resizeEvent repeats this.
    m_title->setGeometry(-30, 0, width() + 60, 60);

    m_table = new QListView(this);
    m_table->setModel(&m_model);
    // The delegate is parented to the table, so it is deleted with it.
    m_table->setItemDelegate(new JRCourseSideListDelegate(m_style, m_rowHeight, m_table));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Safe for this list because the delegate gives every row the same fixed height.
    m_table->setUniformItemSizes(true);
    m_table->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A transparent viewport lets the drawer's own fill or picture show through the rows.
    m_table->viewport()->setAutoFillBackground(false);
    m_table->setAccessibleName(m_titleText);
    box->addWidget(m_table, 1);
    // An invalid index or an unset onRowChosen makes a choice do nothing.
    auto choose = [this](const QModelIndex &index) {
        if (index.isValid() && onRowChosen)
            onRowChosen(index.row());
    };
    connect(m_table, &QListView::clicked, this, [this, choose](const QModelIndex &index) {
        // A style that activates on a single click sends activated() right after: not twice.
        m_justClicked = true;
        // The flag drops back on the next event-loop turn, so only an activated() sent during this
        // same click is ignored.
        QTimer::singleShot(0, this, [this] { m_justClicked = false; });
        choose(index);
    });
    // The list was made after the title and overlaps its widened rectangle; raising keeps the
    // title on top.
    m_title->raise();
    connect(m_table, &QListView::activated, this, [this, choose](const QModelIndex &index) {
        // Enter or a screen reader's press choose the row as a click does (a double
        // click's second press is no new choice).
        if (!m_justClicked && !(QApplication::mouseButtons() & Qt::LeftButton))
            choose(index);
    });
}

void JRCourseSideList::resizeEvent(QResizeEvent *event)
{
    jr::ViewController::resizeEvent(event);
    // 30 to the left and as wide as the drawer and the 60 points the drawer leaves of
    // the screen: the title's centre is the drawer's own.
    if (m_title) {
        m_title->setGeometry(-30, 0, width() + 60, 60);
        m_title->raise();
    }
}

void JRCourseSideList::paintEvent(QPaintEvent *event)
{
    // Scaled once for the size: the rows over it scroll, and it is painted again under them.
    const QPixmap ground = m_background.isEmpty() ? QPixmap() : jr::pixmapNamed(m_background, size(), devicePixelRatioF());
    if (ground.isNull()) {
        jr::ViewController::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, ground);
}

void JRCourseSideList::viewWillAppear(bool animated)
{
    jr::ViewController::viewWillAppear(animated);
    // onWillAppear is optional; unset, appearing does nothing extra.
    if (onWillAppear)
        onWillAppear();
}

void JRCourseSideList::setRows(const QStringList &names, int selected)
{
    // clear() deletes the old items. A selected index outside the names marks nothing:
    // setRows({"A","B","C"}, 1) marks only B, while -1 or 3 marks none.
    m_model.clear();
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QStandardItem(names.at(i));
        item->setData(i == selected, SelectedRole);
        item->setData(names.at(i), Qt::AccessibleTextRole);
        // The mark is painted: a screen reader hears it.
        if (i == selected)
            item->setData(QString::fromUtf8("已选中"), Qt::AccessibleDescriptionRole);
        item->setToolTip(names.at(i));
        item->setEditable(false);
        m_model.appendRow(item);
    }
}

QString JRCourseSideList::rowText(int row) const
{
    // A row out of range gives an invalid index, so this returns empty text and isRowMarked
    // returns false.
    return m_model.index(row, 0).data().toString();
}

bool JRCourseSideList::isRowMarked(int row) const
{
    return m_model.index(row, 0).data(SelectedRole).toBool();
}

JRCourseSideListDelegate::JRCourseSideListDelegate(int style, int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), m_style(style), m_rowHeight(rowHeight)
{
}

QSize JRCourseSideListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Width follows the view and height is fixed per list, which setUniformItemSizes relies on.
    return QSize(option.rect.width(), m_rowHeight);
}

void JRCourseSideListDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Touching a row never changes its look; only the mark does.
    const QRect r = option.rect;
    const QString text = index.data().toString();
    const bool marked = index.data(JRCourseSideList::SelectedRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (m_style == 0) {
        QFont f = option.font;
        f.setPixelSize(marked ? 20 : 18);
        f.setBold(marked);
        p->setFont(f);
        p->setPen(colorWithHexString(marked ? QStringLiteral("#ffffff") : QStringLiteral("#b4b4b4")));
        // Text starts 40 in and is at most 180 wide, and 70 less than the row: a 300-wide row
        // gives min(180, 230) = 180.
        const QRect textRect(r.left() + 40, r.top(), qMin(180, r.width() - 70), r.height());
        // Eliding at twice the width less 10 lets the name fill about two wrapped lines: 180 gives
        // 350 pixels.
        const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, textRect.width() * 2 - 10);
        QRect used;
        // used receives the rectangle the text really took, so the arrow follows the end of the
        // last line.
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown, &used);
        const QPixmap arrow = jr::pixmapNamed(marked ? QString::fromUtf8("指向_ina") : QString::fromUtf8("指向"));
        // A missing picture still yields a size for placing, but nothing is drawn.
        const QSize as = arrow.isNull() ? QSize(8, 12) : arrow.size();
        const QPoint c(used.right() + 10 + as.width() / 2, r.center().y());
        if (!arrow.isNull())
            p->drawPixmap(QRect(QPoint(c.x() - as.width() / 2, c.y() - as.height() / 2), as), arrow);
        QColor line(Qt::gray);
        line.setAlphaF(0.5);
        // A half-transparent 1-pixel rule along the row's bottom, from 40 in to the right edge.
        p->fillRect(QRect(r.left() + 40, r.bottom(), r.width() - 40, 1), line);
    } else {
        QFont f = option.font;
        f.setPixelSize(16);
        p->setFont(f);
        p->setPen(Qt::white);
        // Text takes 80% of the row less 40: a 250-wide row gives 200 - 40 = 160.
        const int maxW = int(r.width() * 0.8) - 40;
        const QRect textRect(r.left() + 30, r.top() + 5, maxW, r.height() - 10);
        QRect used = QFontMetrics(f).boundingRect(textRect, Qt::TextWordWrap, text);
        // The text block is centred vertically, its height capped at the text area's: in a 60-high
        // row, a 20-high block starts 20 down.
        used.moveTop(r.top() + (r.height() - qMin(used.height(), textRect.height())) / 2);
        // The mark sits 10 in, level with the first line of text.
        p->drawText(QRect(r.left() + 10, used.top(), 20, 20), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8("⊙"));
        p->drawText(QRect(textRect.left(), used.top(), maxW, qMin(used.height(), textRect.height())),
                    Qt::TextWordWrap, text);
    }
    // Both styles draw a dotted outline for keyboard focus, as the row look itself never shows the
    // current row.
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DotLine));
        p->drawRect(r.adjusted(2, 2, -3, -3));
    }
    p->restore();
}
