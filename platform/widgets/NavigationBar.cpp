/*
 * Lays out and paints a fixed-height bar for the top screen. It borrows the left, right and title
 * widgets of a NavigationItem, parenting them to itself while shown, and hands them back
 * parentless when they are replaced or the bar is destroyed. setItem listens to the item's changed
 * signal, so each change runs rebuild. rebuild swaps the borrowed widgets, shows the bar's own
 * back button only where no left item stands, orders Tab left to right and lays the parts out.
 * Unless a title view is set, the title is painted centred between the side items, over a
 * background image or a tint.
 */
#include "platform/widgets/NavigationBar.h"

#include "platform/widgets/NavigationItem.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace jr {

namespace {

// Gap between the bar's edge and a side item; the painted title keeps this clearance where no side
// item stands.
constexpr int kSideMargin = 8;

// The bar's own back button, used when the top screen sets no left item.
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setText(QStringLiteral("返回"));
    }
    QColor color = QColor(0x22, 0x22, 0x22);

    QSize sizeHint() const override
    {
        // 18 pixels up to where the text starts after the chevron, plus 8 after it. The full bar
        // height makes the whole upright strip tappable.
        return {fontMetrics().horizontalAdvance(text()) + 26, NavigationBar::kHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = color;
        if (isDown())
            c.setAlphaF(0.4);
        QPen pen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const qreal cy = height() / 2.0;
        QPainterPath chevron;
        // The chevron's tip sits at x=5 on the middle line, and its arms reach 7 pixels up and
        // down to x=12.
        chevron.moveTo(12, cy - 7);
        chevron.lineTo(5, cy);
        chevron.lineTo(12, cy + 7);
        p.drawPath(chevron);
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

QSize itemSize(QWidget *w)
{
    // A size set explicitly (WA_Resized) wins over sizeHint. An invalid one becomes 44x44. The
    // height is clipped to kHeight, so an item never overhangs the bar.
    QSize s = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
    if (!s.isValid())
        s = QSize(44, 44);
    return s.boundedTo(QSize(QWIDGETSIZE_MAX, NavigationBar::kHeight));
}

// `part` and what inside it takes the focus by Tab, in their present order.
QList<QWidget *> tabStopsOf(QWidget *part)
{
    QList<QWidget *> stops;
    QWidget *w = part;
    // Goes once round the focus chain from part, stopping on returning to it or on a null link.
    do {
        if ((w == part || part->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
        w = w->nextInFocusChain();
    } while (w && w != part);
    return stops;
}

} // namespace

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
{
    m_titleFont = font();
    m_titleFont.setPixelSize(18);
    m_titleFont.setBold(true);
    setFixedHeight(kHeight);
    // The background may be translucent, so Qt must not assume the bar covers what lies beneath
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto *back = new BackButton(this);
    // Hidden until rebuild decides whether the item needs it.
    back->hide();
    m_backButton = back;
    connect(m_backButton, &QAbstractButton::clicked, this, &NavigationBar::backButtonClicked);
}

NavigationBar::~NavigationBar()
{
    // Borrowed views go back to being parentless so the item can still delete them.
    for (QPointer<QWidget> *w : {&m_shownLeft, &m_shownRight, &m_shownTitleView}) {
        // Only a widget still parented to this bar is released; one moved elsewhere meanwhile is
        // left as it is.
        if (*w && (*w)->parentWidget() == this) {
            (*w)->hide();
            (*w)->setParent(nullptr);
        }
    }
}

void NavigationBar::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    update();
}

void NavigationBar::setTitleTextAttributes(const QColor &color, const QFont &font,
                                           const QColor &shadowColor, QPointF shadowOffset)
{
    m_titleColor = color;
    m_titleFont = font;
    m_shadowColor = shadowColor;
    m_shadowOffset = shadowOffset;
    // The chevron and text take the title colour. The cast holds because the constructor always
    // makes m_backButton a BackButton.
    static_cast<BackButton *>(m_backButton)->color = color;
    update();
}

void NavigationBar::setBackgroundImage(const QImage &image)
{
    m_backgroundImage = image;
    update();
}

void NavigationBar::setBarTintColor(const QColor &color)
{
    m_barTint = color;
    update();
}

void NavigationBar::setItem(NavigationItem *item, bool showsBackButton)
{
    // Setting the same item again keeps its single connection and only updates showsBackButton and
    // rebuilds.
    if (m_item != item) {
        if (m_item)
            disconnect(m_item, nullptr, this, nullptr);
        m_item = item;
        if (item)
            connect(item, &NavigationItem::changed, this, &NavigationBar::rebuild);
    }
    m_showsBackButton = showsBackButton;
    rebuild();
}

QWidget *NavigationBar::leftControl() const
{
    if (m_shownLeft && !m_shownLeft->isHidden())
        return m_shownLeft;
    return m_backButton->isHidden() ? nullptr : m_backButton;
}

QSize NavigationBar::sizeHint() const
{
    return {375, kHeight};
}

void NavigationBar::rebuild()
{
    // The outgoing widget, if still this bar's child, is hidden and unparented so its item owns it
    // again. The same widget passed again is kept and reshown.
    auto release = [this](QPointer<QWidget> &shown, QWidget *next) {
        if (shown && shown != next && shown->parentWidget() == this) {
            shown->hide();
            shown->setParent(nullptr);
        }
        shown = next;
        if (next) {
            if (next->parentWidget() != this)
                next->setParent(this);
            next->show();
        }
    };
    release(m_shownLeft, m_item ? m_item->leftBarButtonItem() : nullptr);
    release(m_shownRight, m_item ? m_item->rightBarButtonItem() : nullptr);
    release(m_shownTitleView, m_item ? m_item->titleView() : nullptr);
    // The bar's own back button needs all three: no left item, the caller's request, and an item
    // that does not hide it.
    m_backButton->setVisible(!m_shownLeft && m_showsBackButton && !(m_item && m_item->hidesBackButton()));
    orderTabStops();
    // The title is painted; a screen reader reads the bar by it.
    const QString title = m_item ? m_item->title() : QString();
    if (accessibleName() != title)
        setAccessibleName(title);
    relayout();
    update();
}

void NavigationBar::orderTabStops()
{
    // Tab reads the buttons as the eye does, left to right, whichever was made or
    // swapped in last (a view joins its window's order at the end when parented): the
    // ones to the right of the leftmost follow it, where it stands.
    QList<QWidget *> order;
    if (!m_backButton->isHidden())
        order << m_backButton;
    for (QWidget *part : {m_shownLeft.data(), m_shownTitleView.data(), m_shownRight.data()}) {
        if (part)
            order << tabStopsOf(part);
    }
    // Pairwise links put the stops in list order: back, A, B gives back→A, then A→B.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void NavigationBar::relayout()
{
    const int h = height();
    if (m_shownLeft) {
        const QSize s = itemSize(m_shownLeft);
        // Centred upright: for a bar 44 high and an item 30 high, y = (44 - 30) / 2 = 7.
        m_shownLeft->setGeometry(kSideMargin, (h - s.height()) / 2, s.width(), s.height());
    }
    if (m_backButton->isVisible()) {
        const QSize s = m_backButton->sizeHint();
        m_backButton->setGeometry(0, 0, s.width(), h);
    }
    if (m_shownRight) {
        const QSize s = itemSize(m_shownRight);
        m_shownRight->setGeometry(width() - kSideMargin - s.width(), (h - s.height()) / 2, s.width(), s.height());
    }
    if (m_shownTitleView) {
        QSize s = itemSize(m_shownTitleView);
        // At most the bar's width less 80 on each side, so a 375-wide bar allows 215. The result
        // is centred.
        s.setWidth(qMin(s.width(), width() - 2 * 80));
        m_shownTitleView->setGeometry((width() - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
    }
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NavigationBar::paintBackground(QPainter &painter)
{
    // An image replaces both the tint and the bottom hairline, stretched over the whole bar.
    if (!m_backgroundImage.isNull()) {
        painter.drawImage(rect(), m_backgroundImage);
        return;
    }
    QColor fill = m_barTint;
    if (m_translucent)
        fill.setAlphaF(0.92);
    painter.fillRect(rect(), fill);
    // A half-pixel dark hairline along the bottom edge.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0, 0, 0, 60));
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Saving and restoring keeps the background's painter state away from the title drawing.
    painter.save();
    paintBackground(painter);
    painter.restore();
    // A title view replaces the painted title; an empty title paints nothing.
    if (m_shownTitleView || !m_item || m_item->title().isEmpty())
        return;

    // The title is centred on the bar, kept clear of the side items.
    int leftEdge = kSideMargin;
    if (m_shownLeft)
        leftEdge = m_shownLeft->geometry().right() + 6;
    else if (m_backButton->isVisible())
        leftEdge = m_backButton->geometry().right() + 6;
    int rightEdge = width() - kSideMargin;
    if (m_shownRight)
        rightEdge = m_shownRight->geometry().left() - 6;
    // The larger clearance is used on both sides, keeping the box centred. For a width of 375, a
    // back button ending at 60 and no right item: left 66, right clearance 8, so inset 66 and box
    // width 243.
    const int inset = qMax(leftEdge, width() - rightEdge);
    const QRect box(inset, 0, qMax(0, width() - 2 * inset), height());
    painter.setFont(m_titleFont);
    const QString text = QFontMetrics(m_titleFont).elidedText(m_item->title(), Qt::ElideRight, box.width());
    // The shadow goes first, under the title, its offset rounded to whole pixels; an invalid or
    // fully transparent shadow colour draws nothing.
    if (m_shadowColor.isValid() && m_shadowColor.alpha() > 0) {
        painter.setPen(m_shadowColor);
        painter.drawText(box.translated(m_shadowOffset.toPoint()), Qt::AlignCenter, text);
    }
    painter.setPen(m_titleColor);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace jr
