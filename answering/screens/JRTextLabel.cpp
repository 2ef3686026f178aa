#include "answering/screens/JRTextLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

void JRTextLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_prepared = false;
    QLabel::changeEvent(event);
}

void JRTextLabel::paintEvent(QPaintEvent *event)
{
    if (textFormat() != Qt::PlainText) {
        QLabel::paintEvent(event);
        return;
    }
    const int m = margin();
    const QRect box = contentsRect().adjusted(m, m, -m, -m);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const bool wrap = wordWrap();
    const int width = wrap ? box.width() : -1;
    if (!m_prepared || m_text != text() || m_font != font() || m_width != width || m_alignment != align || m_wrap != wrap) {
        m_text = text();
        m_font = font();
        m_width = width;
        m_alignment = align;
        m_wrap = wrap;
        QTextOption option(align & Qt::AlignHorizontal_Mask);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        m_layout.setTextFormat(Qt::PlainText);
        m_layout.setTextOption(option);
        m_layout.setText(m_text);
        m_layout.setTextWidth(width);
        m_layout.prepare(QTransform(), m_font);
        m_prepared = true;
    }
    const QSizeF size = m_layout.size();
    qreal x = box.left();
    if (!wrap) {
        if (align & Qt::AlignRight)
            x = box.right() + 1 - size.width();
        else if (align & Qt::AlignHCenter)
            x = box.left() + (box.width() - size.width()) / 2;
    }
    qreal y = box.top();
    if (align & Qt::AlignBottom)
        y = box.bottom() + 1 - size.height();
    else if (align & Qt::AlignVCenter)
        y = box.top() + (box.height() - size.height()) / 2;
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawStaticText(QPointF(x, y), m_layout);
}
