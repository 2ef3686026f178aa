/*
 * Selection markers for a scroll menu. Each subclass paints its own shape in the app's blue and
 * reports the height the menu should give it. `setFrame()` keeps the unrounded frame and moves the
 * widget. The triangle marker first narrows that frame to the title of the button set on it.
 */
#include "ui/views/JRIndicatorView.h"

#include "ui/core/JRColor.h"
#include "ui/views/JRMenu.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

JRIndicatorView::JRIndicatorView(const QRectF &frame, QWidget *parent) : QWidget(parent)
{
    // Qualified, and run during construction, so the base setter is used here; a subclass's
    // narrowing applies only to later calls.
    JRIndicatorView::setFrame(frame);
}

JRIndicatorView *JRIndicatorView::initIndicatorView()
{
    return new JRIndicatorView(QRectF(0, 0, 50, 3));
}

void JRIndicatorView::setFrame(const QRectF &frame)
{
    m_frame = frame;
    // The widget takes the rounded rectangle; `m_frame` keeps the fractional one.
    setGeometry(frame.toRect());
}

JRNormalIndicatorView::JRNormalIndicatorView(const QRectF &frame, QWidget *parent) : JRIndicatorView(frame, parent) {}

JRNormalIndicatorView *JRNormalIndicatorView::initIndicatorView()
{
    return new JRNormalIndicatorView(QRectF(0, 0, 50, 3));
}

void JRNormalIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colorWithHexString(QStringLiteral("2d63ac")));
}

JRSmallLineIndicatorView::JRSmallLineIndicatorView(const QRectF &frame, QWidget *parent)
    : JRIndicatorView(frame, parent)
{
}

JRSmallLineIndicatorView *JRSmallLineIndicatorView::initIndicatorView()
{
    return new JRSmallLineIndicatorView(QRectF(0, 0, 50, 1));
}

void JRSmallLineIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colorWithHexString(QStringLiteral("2d63ac")));
}

JRUpTriangleIndicatorView::JRUpTriangleIndicatorView(const QRectF &frame, QWidget *parent)
    : JRIndicatorView(frame, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

JRUpTriangleIndicatorView *JRUpTriangleIndicatorView::initIndicatorView()
{
    return new JRUpTriangleIndicatorView(QRectF(0, 0, 50, 20));
}

void JRUpTriangleIndicatorView::setArrowSize(qreal size)
{
    m_arrowSize = size;
    update();
}

void JRUpTriangleIndicatorView::setFrame(const QRectF &frame)
{
    QRectF f = frame;
    // Without a button, the frame is used as given.
    if (m_button) {
        const qreal b = m_button->width();
        const QFontMetricsF fm(m_button->font());
        // The title is measured wrapped at the button's width, and `qMin` keeps `t` ≤ `b`, so `d`
        // is never negative.
        const qreal t = qMin(b, fm.boundingRect(QRectF(0, 0, b, 10000), Qt::TextWordWrap, m_button->text()).width());
        // Example: b = 100 and t = 40 give d = 15, so the marker starts 15 to the right and is 70
        // wide.
        const qreal d = (b - t) / 4;
        f.setX(frame.x() + d);
        f.setWidth(b - 2 * d);
    }
    JRIndicatorView::setFrame(f);
    update();
}

void JRUpTriangleIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal a = m_arrowSize;
    const qreal m = r.center().x();
    // `r` is converted from `rect()`, so `bottom()` is the full height and `y - 1` is the widget's
    // bottom edge.
    const qreal y = r.bottom() + 1; // bottom edge of the drawn rectangle

    QPainterPath line;
    line.moveTo(r.left(), y - 1);
    line.lineTo(m - a, y - 1);
    line.lineTo(m, y - a);
    line.lineTo(m + a, y - 1);
    line.lineTo(r.right() + 1, y - 1);
    QPen pen(colorWithHexString(QStringLiteral("2d63ac")), 2.0);
    // Square caps carry the stroke half its width past each end, out to the widget's sides.
    pen.setCapStyle(Qt::SquareCap);
    p.strokePath(line, pen);

    QPainterPath notch;
    notch.moveTo(m - a, y);
    notch.lineTo(m, y - a);
    notch.lineTo(m + a, y);
    notch.closeSubpath();
    // Filled after the stroke, so it paints over the part of the line that lies inside the
    // triangle.
    p.fillPath(notch, colorWithHexString(QStringLiteral("f0f0f0")));
}
