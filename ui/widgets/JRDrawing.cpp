#include "ui/widgets/JRDrawing.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace jr {

QFont appFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("MicrosoftYaHei"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QPixmap roundImage(const QImage &image, qreal side, qreal dpr, qreal ringWidth, const QColor &ringColor,
                   const QColor &emptyFill)
{
    const int px = int(side * dpr);
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, px, px));
    p.setClipPath(clip);
    if (!image.isNull()) {
        const QImage scaled = image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPointF((px - scaled.width()) / 2.0, (px - scaled.height()) / 2.0), scaled);
    } else if (emptyFill.alpha() > 0) {
        p.fillRect(0, 0, px, px, emptyFill);
    }
    if (ringWidth > 0) {
        const qreal w = ringWidth * dpr;
        p.setClipping(false);
        p.setPen(QPen(ringColor, w));
        p.drawEllipse(QRectF(w / 2, w / 2, px - w, px - w));
    }
    p.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace jr
