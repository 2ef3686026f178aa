/*
 * Builds a list row that is itself a button. Its text label, right-aligned detail label, accessory
 * and separator are children placed by relayout on each resize and on each detail or accessory
 * change. paintEvent adds only the pressed shade and the focus frame.
 */
#include "settings/screens/JRMoreCell.h"

#include "platform/widgets/ImageNamed.h"
#include "ui/widgets/JRDrawing.h"

#include <QLabel>
#include <QPainter>

JRMoreCell::JRMoreCell(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(50);
    m_content = new QLabel(text, this);
    // The labels let mouse events through, so the click lands on the button itself.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = jr::appFont(16);
    m_content->setFont(font);
    m_content->setStyleSheet(QStringLiteral("color: #555555; background: transparent;"));
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_detail = new QLabel(this);
    m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_detail->setStyleSheet(QStringLiteral("color: #8e8e93; background: transparent; font-size: 14px;"));
    m_detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_separator = new QWidget(this);
    m_separator->setAutoFillBackground(true);
    QPalette pal = m_separator->palette();
    pal.setColor(QPalette::Window, QColor(209, 209, 209));
    m_separator->setPalette(pal);
    auto *arrow = new QLabel(this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setPixmap(jr::pixmapNamed(QStringLiteral("accessory_a")));
    arrow->setScaledContents(true);
    arrow->setFixedSize(8, 14);
    m_accessory = arrow;
    setText(text);
    setAccessibleName(text.trimmed());
}

void JRMoreCell::setAccessoryView(QWidget *view)
{
    // The old accessory is deleted later unless the same view is passed again; passing it again
    // only lays the row out anew.
    if (m_accessory && m_accessory != view)
        m_accessory->deleteLater();
    m_accessory = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    relayout();
}

void JRMoreCell::setNohasLine(bool on)
{
    m_nohasLine = on;
    if (on)
        m_separator->hide();
}

void JRMoreCell::setDetailText(const QString &text)
{
    m_detail->setText(text);
    setAccessibleDescription(text);
    relayout();
}

void JRMoreCell::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayout();
}

void JRMoreCell::relayout()
{
    // For a 260 by 50 row: text at 15, 160 wide; an 8 by 14 arrow at 237,18; the detail from 130
    // to 229. qMax keeps widths at 0 on narrow rows.
    const int w = width(), h = height();
    m_content->setGeometry(15, 0, qMax(0, w - 100), h);
    m_separator->setGeometry(25, h - 1, qMax(0, w - 100), 1);
    int right = w - 15;
    if (m_accessory) {
        const QSize s = m_accessory->size();
        m_accessory->move(right - s.width(), (h - s.height()) / 2);
        right -= s.width() + 8;
    }
    m_detail->setGeometry(w / 2, 0, qMax(0, right - w / 2), h);
}

void JRMoreCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // No background is painted; a press only darkens the row slightly, and focus draws a dotted
    // frame inside its bounds.
    if (isDown())
        p.fillRect(rect(), QColor(0, 0, 0, 20));
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
