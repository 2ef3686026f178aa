/*
 * Paints a centred row of dots, one per page, with the current page in its own colour, and turns a
 * click beside the current dot into a one-page step. Setters clamp the count and index and
 * repaint; those that change the width also call updateGeometry so layouts read the new sizeHint.
 */
#include "platform/widgets/PageControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace jr {

namespace {
constexpr qreal kDot = 7.0;
} // namespace

PageControl::PageControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = qMax(0, pages);
    // Keeps the current page inside the new count: with 3 pages and current 5 it becomes 2; with 0
    // pages it becomes 0.
    m_current = qBound(0, m_current, qMax(0, m_pages - 1));
    updateName();
    updateGeometry();
    update();
}

void PageControl::updateName()
{
    // The dots are painted; a screen reader hears where the pager is.
    setAccessibleName(m_pages > 0 ? QStringLiteral("第%1页，共%2页").arg(m_current + 1).arg(m_pages) : QString());
}

void PageControl::setCurrentPage(int page)
{
    const int bounded = qBound(0, page, qMax(0, m_pages - 1));
    if (bounded == m_current)
        return;
    m_current = bounded;
    updateName();
    update();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSingle = hides;
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor &color)
{
    m_tint = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor &color)
{
    m_currentTint = color;
    update();
}

void PageControl::setDotSpacing(qreal spacing)
{
    m_spacing = qMax<qreal>(0, spacing);
    updateGeometry();
    update();
}

qreal PageControl::dotsWidth(int pages) const
{
    const int n = qMax(0, pages);
    return n * kDot + qMax(0, n - 1) * m_spacing;
}

QSize PageControl::sizeForNumberOfPages(int pages) const
{
    // 16 points of margin around the dots and a fixed height of 37: 3 pages at spacing 9 give
    // 3*7+2*9 = 39, so 55 by 37.
    return QSize(qCeil(dotsWidth(pages)) + 16, 37);
}

QSize PageControl::sizeHint() const
{
    return sizeForNumberOfPages(m_pages);
}

void PageControl::paintEvent(QPaintEvent *)
{
    if (m_pages == 0 || (m_hidesForSingle && m_pages == 1))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal total = m_pages * kDot + (m_pages - 1) * m_spacing;
    qreal x = (width() - total) / 2.0;
    const qreal y = (height() - kDot) / 2.0;
    for (int i = 0; i < m_pages; ++i) {
        p.setBrush(i == m_current ? m_currentTint : m_tint);
        p.drawEllipse(QRectF(x, y, kDot, kDot));
        x += kDot + m_spacing;
    }
}

void PageControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pages < 2 || !rect().contains(event->position().toPoint()))
        return;
    const qreal total = m_pages * kDot + (m_pages - 1) * m_spacing;
    // Centre of the current dot: with 3 pages in a 55-wide control the dots span 39 from x = 8, so
    // page 1's centre is 8+16+3.5 = 27.5; a click left of it goes to page 0, right of it to page
    // 2.
    const qreal currentX = (width() - total) / 2.0 + m_current * (kDot + m_spacing) + kDot / 2.0;
    const int next = event->position().x() < currentX ? m_current - 1 : m_current + 1;
    // A click beyond the first or last dot does nothing. valueChanged comes only from here, never
    // from the setters.
    if (next < 0 || next >= m_pages)
        return;
    m_current = next;
    update();
    Q_EMIT valueChanged(m_current);
}

} // namespace jr
