/*
 * Builds the article header from plain labels: a bold wrapping title, a grey date line and a read
 * count with a small icon. The title takes the top two thirds of the widget; the bottom third is
 * split into the date (two thirds of the width) and a box holding the count (one third). Texts are
 * pulled from the data source only when it is set, and every resize or new text places the parts
 * again. A two-pixel grey-to-white strip is painted along the bottom edge.
 */
#include "news/screens/JRConsultingDetailTopView.h"

#include "news/screens/NewsIcons.h"
#include "ui/widgets/JRDrawing.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Labels only show text: no selection or links, left-aligned and vertically centred.
QLabel *makeLabel(QWidget *parent, int px, QColor colour)
{
    auto *label = new QLabel(parent);
    label->setFont(jr::appFont(px));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

// Parts are placed once here, before any text, so the icon starts with a zero text width.
JRConsultingDetailTopView::JRConsultingDetailTopView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    m_title = makeLabel(this, 20, QColor(0x22, 0x22, 0x22));
    m_title->setObjectName(QStringLiteral("labelTitle"));
    m_title->setWordWrap(true);
    QFont tf = m_title->font();
    tf.setBold(true);
    m_title->setFont(tf);
    m_left = makeLabel(this, 13, QColor(0x99, 0x99, 0x99));
    m_left->setObjectName(QStringLiteral("leftDesLabel"));
    m_countBox = new QWidget(this);
    m_right = makeLabel(m_countBox, 13, QColor(0x99, 0x99, 0x99));
    m_right->setObjectName(QStringLiteral("rightDesLabel"));
    m_right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_icon = new QLabel(m_countBox);
    m_icon->setPixmap(jr::news::newsPixmap(QStringLiteral("pingluncount_a"), QSize(13, 8)));
    layoutParts();
}

// A null source is stored but leaves the old texts in place.
void JRConsultingDetailTopView::setDataSource(JRConsultingDetailTopViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    if (!dataSource)
        return;
    m_title->setText(dataSource->titleOfJRConsultingDetailTopView(this));
    m_left->setText(dataSource->leftDesOfJRConsultingDetailTopView(this));
    m_right->setText(dataSource->rightDesOfJRConsultingDetailTopView(this));
    // The count's width changed, so the icon must move with it.
    layoutParts();
}

void JRConsultingDetailTopView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Example: W=320, H=80 gives title 300x53, date 200 wide at x=10, and a count box 100 wide at
// x=210.
void JRConsultingDetailTopView::layoutParts()
{
    const qreal W = width(), H = height();
    m_title->setGeometry(QRectF(10, 0, W - 20, 2 * H / 3).toRect());
    const QRectF line(10, 2 * H / 3, (W - 20) * 2 / 3, H / 3 - 10);
    m_left->setGeometry(line.toRect());
    const QRectF box(line.right(), line.y(), (W - 20) / 3, line.height());
    m_countBox->setGeometry(box.toRect());
    // The eye sits just before the count, however wide the number is.
    const int textWidth = m_right->fontMetrics().horizontalAdvance(m_right->text());
    m_right->setGeometry(0, 0, m_countBox->width(), m_countBox->height());
    // The count is right-aligned, so its text starts at width - textWidth; the 13-pixel icon ends
    // 4 pixels before it (20-pixel count: icon at 63..76, text from 80).
    m_icon->setGeometry(m_countBox->width() - textWidth - 17, (m_countBox->height() - 8) / 2, 13, 8);
}

// The strip runs top to bottom from grey to white, inset 10 pixels on each side.
void JRConsultingDetailTopView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF line(10, height() - 2, width() - 20, 2);
    QLinearGradient g(line.topLeft(), line.bottomLeft());
    g.setColorAt(0, QColor(0xca, 0xca, 0xca));
    g.setColorAt(1, Qt::white);
    p.fillRect(line, g);
}
