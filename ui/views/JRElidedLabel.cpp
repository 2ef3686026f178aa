/*
 * Paints the label's text cut to its width with a trailing ellipsis and keeps the full text as the
 * tool tip while it is cut. refresh() is the one place the cut text is worked out. Paint, resize
 * and shownText call it, and it returns early unless the text, the width or the font flag has
 * changed.
 */
#include "ui/views/JRElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

JRElidedLabel::JRElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

int JRElidedLabel::availableWidth() const
{
    return qMax(0, contentsRect().width() - 2 * margin());
}

void JRElidedLabel::refresh()
{
    // QLabel::setText is not virtual: a changed text shows up here first.
    const QString &current = text();
    const int width = availableWidth();
    // m_width starts at -1 and m_fontChanged starts true, so the first call always computes.
    if (!m_fontChanged && width == m_width && current == m_source)
        return;
    m_source = current;
    m_width = width;
    m_fontChanged = false;
    m_shown = fontMetrics().elidedText(current, Qt::ElideRight, width);
    // The tool tip is cleared once the text fits again.
    const QString tip = m_shown != m_source ? m_source : QString();
    if (toolTip() != tip)
        setToolTip(tip);
}

QString JRElidedLabel::shownText() const
{
    const_cast<JRElidedLabel *>(this)->refresh();
    return m_shown;
}

QSize JRElidedLabel::minimumSizeHint() const
{
    // Any width will do: the text shortens to fit.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height());
}

void JRElidedLabel::paintEvent(QPaintEvent *)
{
    refresh();
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), m_shown,
                          foregroundRole());
}

void JRElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void JRElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // This only sets the flag; the new font metrics are used at the next refresh.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_fontChanged = true;
}
