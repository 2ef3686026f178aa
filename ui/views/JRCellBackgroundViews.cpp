/*
 * Paints three kinds of row background with QPainter from each view's fields. Each paintEvent
 * hands the widget's rect to paint(), which an item delegate may also call with any bounds. The
 * helpers in the anonymous namespace compute the row rectangle, the rounded-left card outline, the
 * shaded card fill and the dashed separator. Style 0 makes a full row overhang its bounds by a
 * point on each side and move half a point up. Nothing is kept between paints.
 */
#include "ui/views/JRCellBackgroundViews.h"

#include "ui/core/JRColor.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Selected rows in all three views use this fill; the table view ignores fillColor while selected.
const QColor kSelectedFill = QColor(0xed, 0xed, 0xed);
// Parsed once, not on every paint of every row.
const QColor kRowFill = colorWithHexString(QStringLiteral("ffffff"));
// The solid separator and outline colour of JRCellBackgroudView.
const QColor kRowLine = colorWithHexString(QStringLiteral("eeeeee"));

QColor lightGrey(qreal alpha = 1.0)
{
    // A neutral grey at two thirds of full intensity; the card outline uses it at 30% opacity and
    // the dashed line fully opaque.
    QColor c = QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
    c.setAlphaF(float(alpha));
    return c;
}

// The row rectangle and its vertical shift: style 0 overhangs one point left and
// right so neighbouring rows meet without a seam.
QRectF cellRect(const QRectF &b, int style, qreal *shiftY)
{
    *shiftY = 0;
    // With bounds (0, 0, 320, 44), style 0 gives (-1, 0, 322, 44.5) and shiftY -0.5, so after the
    // shift the fill covers y -0.5 to 44. Any other style gives (1, 0, 318, 44), a point short on
    // each side, with no shift.
    if (style == 0) {
        *shiftY = -0.5;
        return QRectF(b.x() - 1, b.y(), b.width() + 2, b.height() + 0.5);
    }
    return QRectF(b.x() + 1, b.y(), b.width() - 2, b.height());
}

// Left corners rounded as far as the height allows (a half circle), right corners square.
QPainterPath roundedLeftPath(const QRectF &r)
{
    // The radius is half the shorter side, capped at 100: a 300 by 34 card gets 17, so its left
    // end is a half circle.
    const qreal rad = qMin<qreal>(100, qMin(r.width(), r.height()) / 2);
    QPainterPath path;
    // The path runs left from the top-right corner, round the top-left and bottom-left arcs, then
    // to the bottom right; closeSubpath draws the square right edge.
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + rad, r.top());
    path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 90, 90);
    path.lineTo(r.left(), r.bottom() - rad);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 180, 90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

void paintShape(QPainter &p, const QPainterPath &path, const QColor &fill)
{
    // save and restore keep the antialiasing hint from reaching later drawing done with the same
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, fill);
    p.strokePath(path, QPen(lightGrey(0.3), 1.0));
    p.restore();
}

void paintDashed(QPainter &p, QPointF from, QPointF to)
{
    p.save();
    QPen pen(lightGrey(), 1.0);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setDashPattern({2.0, 2.0}); // in pen widths: 2 points drawn, 2 left out
    p.setPen(pen);
    p.drawLine(from, to);
    p.restore();
}

void setupStyled(QWidget *w)
{
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

} // namespace

// --- JRTableViewCellBackgroudView ---

JRTableViewCellBackgroudView::JRTableViewCellBackgroudView(QWidget *parent) : QWidget(parent) {}

JRTableViewCellBackgroudView::JRTableViewCellBackgroudView(int style_, int cellPosition, bool selected_, QWidget *parent)
    : QWidget(parent), style(style_), type(cellPosition), selected(selected_)
{
    setupStyled(this);
}

QMargins JRTableViewCellBackgroudView::insets() const
{
    // These match the card rect paint() draws: 10 points in from each side and 5 from top and
    // bottom.
    return (type == Card || type == RoundedLeftCard) ? QMargins(10, 5, 10, 5) : QMargins();
}

QColor JRTableViewCellBackgroudView::effectiveFillColor() const
{
    // An invalid fillColor falls back to white.
    return selected ? kSelectedFill : (fillColor.isValid() ? fillColor : QColor(Qt::white));
}

void JRTableViewCellBackgroudView::paint(QPainter &p, const QRectF &bounds) const
{
    qreal shiftY = 0;
    const QRectF c = cellRect(bounds, style, &shiftY);
    const QColor fill = effectiveFillColor();
    const qreal h = bounds.height();

    if (type == Card || type == RoundedLeftCard) {
        const QRectF card(bounds.x() + 10, bounds.y() + 5, bounds.width() - 20, bounds.height() - 10);
        QPainterPath path;
        if (type == Card)
            path.addRoundedRect(card, 2, 2);
        else
            path = roundedLeftPath(card);
        paintShape(p, path, fill);
    } else {
        // A full row gets two hairlines 0.5 high starting at x 15 and always 300 wide, whatever
        // the row's width: a #dddddd one 2 points above the bottom and a white one at the very
        // bottom.
        p.fillRect(c.translated(0, shiftY), fill);
        p.fillRect(QRectF(15, h - 0.5, 300, 0.5), Qt::white);
        p.fillRect(QRectF(15, h - 2, 300, 0.5), QColor(0xdd, 0xdd, 0xdd));
    }
    if (hasLine) {
        // lineBottom lifts the dashed line above a base 6 points up from the bottom, and lineWidth
        // is the end x, not a length. With h 44, lineBottom 0 and lineX 20, the line runs from
        // (20, 38) to (300, 38).
        const qreal y = h - 6 - lineBottom;
        paintDashed(p, QPointF(lineX, y), QPointF(lineWidth, y));
    }
}

void JRTableViewCellBackgroudView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect());
}

// --- JRCellBackgroudView ---

JRCellBackgroudView::JRCellBackgroudView(QWidget *parent) : QWidget(parent) {}

JRCellBackgroudView::JRCellBackgroudView(int style_, int cellPosition, bool selected_, QWidget *parent)
    : QWidget(parent), style(style_), type(cellPosition), selected(selected_)
{
    setupStyled(this);
}

void JRCellBackgroudView::paint(QPainter &p, const QRectF &bounds) const
{
    // Unlike the table view, this view has no field that changes the unselected fill.
    const QColor fill = selected ? kSelectedFill : kRowFill;
    qreal shiftY = 0;
    const QRectF row = cellRect(bounds, style, &shiftY).translated(0, shiftY);
    const QColor &line = kRowLine;
    const qreal h = bounds.height();

    p.save();
    p.fillRect(row, fill);
    if (hasLine) {
        p.setPen(QPen(line, 0.5));
        // The separator spans the width less 15 points on each side, on the last half point of the
        // height.
        p.drawLine(QPointF(15, h - 0.5), QPointF(bounds.width() - 15, h - 0.5));
    }
    // The outline is drawn on every paint, in the separator colour when there is a line and in
    // black otherwise, at 40% opacity.
    QColor outline = hasLine ? line : QColor(Qt::black);
    outline.setAlphaF(0.4f);
    // HardLight blends the outline with the fill beneath it; restore() ends the mode so later
    // drawing composes normally.
    p.setCompositionMode(QPainter::CompositionMode_HardLight);
    p.setPen(QPen(outline, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(row);
    p.restore();
}

void JRCellBackgroudView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect());
}

// --- JROpenClassCellBackgroudView ---

JROpenClassCellBackgroudView::JROpenClassCellBackgroudView(QWidget *parent) : QWidget(parent) {}

JROpenClassCellBackgroudView::JROpenClassCellBackgroudView(int style_, int cellPosition, bool selected_,
                                                           QWidget *parent)
    : QWidget(parent), style(style_), type(cellPosition), selected(selected_)
{
    setupStyled(this);
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void JROpenClassCellBackgroudView::paint(QPainter &p, const QRectF &bounds) const
{
    const QColor fill = selected ? kSelectedFill : kRowFill;
    // The card starts 6 points down and reaches the bottom, with no bottom inset.
    const QRectF card(10, 6, bounds.width() - 20, bounds.height() - 6);
    const qreal shiftY = style == 0 ? -0.5 : 0;
    paintShape(p, roundedLeftPath(card.translated(0, shiftY)), fill);
    // The dashed line's y is measured from the view's top, not the card's: a view 100 high gives a
    // card 94 high and a line at y 70, running from x 90 to 300.
    paintDashed(p, QPointF(90, card.height() - 24), QPointF(300, card.height() - 24));
}

void JROpenClassCellBackgroudView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect());
}
