/*
 * Turns a picture name into a pixmap: a bundled image found by pixmapNamed is returned as it is,
 * and otherwise the picture is drawn in code at the asked size. The drawing picks a shape by exact
 * name or by prefix, with every coordinate a fraction of the width and height, so any size scales
 * the same shape. Names ending in "_ina" draw their white foreground in grey. Any name no branch
 * knows gets an outlined square, so a lookup never comes back empty.
 */
#include "video/screens/VideoIcons.h"

#include "platform/widgets/ImageNamed.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace jr::video {

namespace {

QPixmap draw(const QString &name, const QSize &size)
{
    // Drawn at the screen's pixel ratio, falling back to 1 without an application: 40 x 33 at
    // ratio 2 is 80 x 66 pixels, painted in 40 x 33 logical units.
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    const qreal w = r.width(), h = r.height();
    const bool dim = name.endsWith(QLatin1String("_ina"));
    QColor fg = dim ? QColor(200, 200, 200) : Qt::white;
    const QColor blue(29, 73, 160);
    p.setPen(Qt::NoPen);
    p.setBrush(fg);
    // A prefix match, so every Play and Pause variant shares one shape.
    if (name.startsWith(QLatin1String("Play"))) {
        QPainterPath path;
        path.moveTo(w * 0.3, h * 0.2);
        path.lineTo(w * 0.8, h * 0.5);
        path.lineTo(w * 0.3, h * 0.8);
        path.closeSubpath();
        p.drawPath(path);
    } else if (name.startsWith(QLatin1String("Pause"))) {
        p.drawRect(QRectF(w * 0.28, h * 0.2, w * 0.15, h * 0.6));
        p.drawRect(QRectF(w * 0.57, h * 0.2, w * 0.15, h * 0.6));
    } else if (name == QLatin1String("Expand_a") || name == QLatin1String("Narrowa")) {
        p.setPen(QPen(fg, 2));
        p.setBrush(Qt::NoBrush);
        const bool out = name == QLatin1String("Expand_a");
        // Expand_a draws two corner brackets with their corners at the box's corners (0.2 and
        // 0.8); Narrowa swaps a and b so the corners sit inward at 0.4 and 0.6.
        const qreal a = out ? 0.2 : 0.4, b = out ? 0.4 : 0.2;
        p.drawLine(QPointF(w * a, h * b), QPointF(w * a, h * a));
        p.drawLine(QPointF(w * a, h * a), QPointF(w * b, h * a));
        p.drawLine(QPointF(w * (1 - a), h * (1 - b)), QPointF(w * (1 - a), h * (1 - a)));
        p.drawLine(QPointF(w * (1 - a), h * (1 - a)), QPointF(w * (1 - b), h * (1 - a)));
    } else if (name == QLatin1String("forward") || name == QLatin1String("retreat")) {
        const bool fwd = name == QLatin1String("forward");
        // Two triangles 0.35 of the width each, starting at 0.15 and 0.5; forward points them
        // right, retreat mirrors each one in place.
        for (int i = 0; i < 2; ++i) {
            QPainterPath path;
            const qreal x0 = w * (0.15 + 0.35 * i);
            path.moveTo(fwd ? x0 : x0 + w * 0.35, h * 0.15);
            path.lineTo(fwd ? x0 + w * 0.35 : x0, h * 0.5);
            path.lineTo(fwd ? x0 : x0 + w * 0.35, h * 0.85);
            path.closeSubpath();
            p.drawPath(path);
        }
    } else if (name.startsWith(QLatin1String("sound"))) {
        // A disc whose colour follows the exact name, with the green used for any other "sound"
        // name, under a white triangle.
        const QColor c = name == QLatin1String("sound_ina") ? QColor(QStringLiteral("#2d63ac"))
                         : name == QLatin1String("sound") ? QColor(170, 170, 170) : QColor(90, 160, 90);
        p.setBrush(c);
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
        p.setBrush(Qt::white);
        QPainterPath path;
        path.moveTo(w * 0.4, h * 0.3);
        path.lineTo(w * 0.72, h * 0.5);
        path.lineTo(w * 0.4, h * 0.7);
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == QLatin1String("player-slider-handle")) {
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
    } else {
        // Tool-bar and box pictures: outlined shapes in the bars' blue.
        QColor c = name.startsWith(QLatin1String("comment_")) ? Qt::white : blue;
        // write_a takes grey over the blue chosen above.
        if (name == QLatin1String("write_a"))
            c = QColor(0x81, 0x81, 0x81);
        p.setPen(QPen(c, 1.8));
        p.setBrush(Qt::NoBrush);
        // A chevron for every name counted as a back button.
        if (name == QStringLiteral("返回") || name == QLatin1String("return") || name.startsWith(QLatin1String("back"))) {
            p.drawLine(QPointF(w * 0.65, h * 0.2), QPointF(w * 0.35, h * 0.5));
            p.drawLine(QPointF(w * 0.35, h * 0.5), QPointF(w * 0.65, h * 0.8));
        } else if (name == QStringLiteral("评论")) {
            p.drawRoundedRect(QRectF(w * 0.15, h * 0.2, w * 0.7, h * 0.45), 3, 3);
            p.drawLine(QPointF(w * 0.35, h * 0.65), QPointF(w * 0.3, h * 0.85));
        } else if (name == QLatin1String("download")) {
            p.drawLine(QPointF(w * 0.5, h * 0.15), QPointF(w * 0.5, h * 0.65));
            p.drawLine(QPointF(w * 0.3, h * 0.45), QPointF(w * 0.5, h * 0.65));
            p.drawLine(QPointF(w * 0.7, h * 0.45), QPointF(w * 0.5, h * 0.65));
            p.drawLine(QPointF(w * 0.2, h * 0.85), QPointF(w * 0.8, h * 0.85));
        } else if (name.contains(QStringLiteral("分享"))) {
            p.drawEllipse(QPointF(w * 0.25, h * 0.5), w * 0.12, h * 0.12);
            p.drawEllipse(QPointF(w * 0.75, h * 0.22), w * 0.12, h * 0.12);
            p.drawEllipse(QPointF(w * 0.75, h * 0.78), w * 0.12, h * 0.12);
            p.drawLine(QPointF(w * 0.35, h * 0.45), QPointF(w * 0.65, h * 0.27));
            p.drawLine(QPointF(w * 0.35, h * 0.55), QPointF(w * 0.65, h * 0.73));
        } else if (name == QLatin1String("write_a")) {
            p.drawLine(QPointF(w * 0.2, h * 0.8), QPointF(w * 0.8, h * 0.2));
            p.drawLine(QPointF(w * 0.2, h * 0.8), QPointF(w * 0.35, h * 0.8));
        } else if (name == QLatin1String("comment_no_a")) {
            p.drawLine(QPointF(w * 0.25, h * 0.25), QPointF(w * 0.75, h * 0.75));
            p.drawLine(QPointF(w * 0.75, h * 0.25), QPointF(w * 0.25, h * 0.75));
        } else if (name == QLatin1String("comment_ok_a")) {
            p.drawLine(QPointF(w * 0.2, h * 0.5), QPointF(w * 0.42, h * 0.75));
            p.drawLine(QPointF(w * 0.42, h * 0.75), QPointF(w * 0.8, h * 0.25));
        } else if (name == QLatin1String("title-icon")) {
            // Filled instead of outlined: the brush is set and the pen removed for this one shape.
            p.setBrush(QColor(QStringLiteral("#2d63ac")));
            p.setPen(Qt::NoPen);
            p.drawRect(QRectF(w * 0.3, h * 0.15, w * 0.4, h * 0.7));
        } else {
            // Any name not matched above gets a square outline inset 3 px.
            p.drawRect(r.adjusted(3, 3, -3, -3));
        }
    }
    return pm;
}

} // namespace

QPixmap videoPixmap(const QString &name, const QSize &size)
{
    // A bundled image takes precedence, and the requested size is not applied to it.
    const QPixmap resource = pixmapNamed(name);
    if (!resource.isNull())
        return resource;
    return draw(name, size);
}

} // namespace jr::video
