/*
 * Turns a picture name and a size in points into a pixmap. newsPixmap first looks in a
 * process-wide cache keyed by name and size. On a miss it renders at a device pixel ratio of at
 * least 2, drawing the resource image of that name when one exists and a vector drawing from
 * drawIcon when it does not. newsIcon bundles two such pixmaps as the Normal and Active modes of
 * one QIcon.
 */
#include "news/screens/NewsIcons.h"

#include "platform/widgets/ImageNamed.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace jr::news {

namespace {

const QColor kBlue(0x2e, 0x62, 0xb1);
const QColor kGrey(0x81, 0x81, 0x81);

void drawIcon(QPainter &p, const QString &name, const QRectF &r)
{
    // Names ending in "ina", such as "A-ina" or "comment_ok_ina", are the pressed looks and get a
    // darker ink. A name that matches no branch leaves the pixmap transparent.
    const bool pressed = name.endsWith(QLatin1String("ina"));
    const QColor ink = pressed ? kBlue.darker(140) : kBlue;
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    // Maps fractions of the box to points: in a 20 by 20 box at the origin, at(0.5, 0.25) is (10,
    // 5).
    auto at = [&](qreal fx, qreal fy) { return QPointF(r.left() + fx * w, r.top() + fy * h); };

    if (name == QLatin1String("pingluncount_a")) {
        // An eye: the read count.
        p.setPen(QPen(QColor(0xae, 0xae, 0xae), qMax<qreal>(1.0, h / 7)));
        QPainterPath eye;
        eye.moveTo(at(0.02, 0.5));
        // Control points outside the box pull each curve towards the edge. A quadratic's middle
        // lies at a quarter of each end plus half the control, so the top reaches 0.125 of the
        // height and the bottom 0.875.
        eye.quadTo(at(0.5, -0.25), at(0.98, 0.5));
        eye.quadTo(at(0.5, 1.25), at(0.02, 0.5));
        p.drawPath(eye);
        p.setBrush(QColor(0xae, 0xae, 0xae));
        p.drawEllipse(at(0.5, 0.5), h * 0.2, h * 0.2);
    } else if (name == QLatin1String("write_a")) {
        // A pen.
        p.setPen(QPen(kGrey, w / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath pen;
        pen.moveTo(at(0.2, 0.85));
        pen.lineTo(at(0.28, 0.62));
        pen.lineTo(at(0.75, 0.1));
        pen.lineTo(at(0.92, 0.26));
        pen.lineTo(at(0.45, 0.78));
        pen.closeSubpath();
        p.drawPath(pen);
        p.drawLine(at(0.1, 0.97), at(0.9, 0.97));
    } else if (name == QLatin1String("return")) {
        p.setPen(QPen(kBlue, w / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{at(0.58, 0.3), at(0.4, 0.5), at(0.58, 0.7)});
    } else if (name == QString::fromUtf8("评论_a")) {
        // A speech bubble: the comment list.
        p.setPen(QPen(kBlue, w / 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.22, 0.27), at(0.78, 0.64)), w * 0.06, w * 0.06);
        p.drawPath(bubble);
        p.drawPolyline(QPolygonF{at(0.36, 0.64), at(0.33, 0.76), at(0.47, 0.64)});
        p.setBrush(kBlue);
        // The three dots sit on the bubble's middle line; 0.455 is halfway between its top at 0.27
        // and its bottom at 0.64.
        for (qreal fx : {0.36, 0.5, 0.64})
            p.drawEllipse(at(fx, 0.455), w * 0.018, w * 0.018);
    } else if (name == QString::fromUtf8("分享@2x_a")) {
        p.setPen(QPen(kBlue, w / 12));
        p.setBrush(kBlue);
        const QPointF a = at(0.78, 0.2), b = at(0.22, 0.5), c = at(0.78, 0.8);
        p.drawLine(a, b);
        p.drawLine(b, c);
        for (const QPointF &pt : {a, b, c})
            p.drawEllipse(pt, w * 0.14, w * 0.14);
    } else if (name == QLatin1String("Font@2x_a")) {
        QFont f = p.font();
        f.setPixelSize(int(h * 0.95));
        f.setBold(true);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("A"));
        f.setPixelSize(int(h * 0.5));
        p.setFont(f);
        // The plus is centred in a box running from 0.62 to 1.2 of the width, so its centre is at
        // 0.91, beside the top right of the A.
        p.drawText(QRectF(at(0.62, 0.0), at(1.2, 0.6)), Qt::AlignCenter, QStringLiteral("+"));
    } else if (name.startsWith(QLatin1String("A-")) || name.startsWith(QLatin1String("A+"))) {
        QFont f = p.font();
        const bool bigger = name.startsWith(QLatin1String("A+"));
        f.setPixelSize(int(h * (bigger ? 0.62 : 0.48)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(pressed ? kBlue : QColor(0x33, 0x33, 0x33));
        p.drawText(r, Qt::AlignCenter, bigger ? QStringLiteral("A+") : QStringLiteral("A-"));
    } else if (name.startsWith(QLatin1String("comment_no"))) {
        p.setPen(QPen(pressed ? kBlue.darker(140) : kGrey, w / 16, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.32, 0.32), at(0.68, 0.68));
        p.drawLine(at(0.68, 0.32), at(0.32, 0.68));
    } else if (name.startsWith(QLatin1String("comment_ok"))) {
        // A paper plane: send.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPainterPath plane;
        plane.moveTo(at(0.18, 0.48));
        plane.lineTo(at(0.84, 0.2));
        plane.lineTo(at(0.62, 0.82));
        plane.lineTo(at(0.48, 0.6));
        plane.closeSubpath();
        p.drawPath(plane);
        // The fold is painted white over the plane rather than cut out of it.
        p.setBrush(Qt::white);
        QPainterPath fold;
        fold.moveTo(at(0.48, 0.6));
        fold.lineTo(at(0.84, 0.2));
        fold.lineTo(at(0.44, 0.52));
        fold.closeSubpath();
        p.drawPath(fold);
    }
}

} // namespace

QPixmap newsPixmap(const QString &name, const QSize &size)
{
    // The ratio is at least 2 even on a plain screen, so a 24 by 24 request gives a 48 by 48
    // pixmap; without an application it is 2.
    const qreal dpr = qMax<qreal>(2.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
    // The cache lives for the whole process and nothing removes entries. Pixmaps are implicitly
    // shared, so a hit returns a cheap copy.
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QPixmap pix(size * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    const QImage resource = jr::imageNamed(name);
    QPainter p(&pix);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!resource.isNull())
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), resource);
    else
        drawIcon(p, name, QRectF(QPointF(0, 0), QSizeF(size)));
    // Painting ends before caching, so the stored pixmap holds the finished drawing.
    p.end();
    cache.insert(key, pix);
    return pix;
}

QIcon newsIcon(const QString &normal, const QString &highlighted, const QSize &size)
{
    QIcon icon;
    icon.addPixmap(newsPixmap(normal, size), QIcon::Normal);
    if (!highlighted.isEmpty())
        icon.addPixmap(newsPixmap(highlighted, size), QIcon::Active);
    return icon;
}

} // namespace jr::news
