#include "news/screens/JRAspectImageView.h"

#include "platform/widgets/ImageLoader.h"

#include <QPainter>

JRAspectImageView::JRAspectImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void JRAspectImageView::setPlaceholder(const QImage &image)
{
    m_placeholder = image;
    update();
}

void JRAspectImageView::setImageUrl(const QUrl &url)
{
    m_url = url;
    m_image = QImage();
    update();
    if (!url.isValid() || url.isEmpty())
        return;
    jr::ImageLoader::shared()->loadImage(url, this, [this](const QImage &image, const QUrl &loaded) {
        if (loaded != m_url || image.isNull())
            return;
        m_image = image;
        update();
    });
}

void JRAspectImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xdd, 0xdd, 0xdd));
    const QImage &image = m_image.isNull() ? m_placeholder : m_image;
    if (image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = size();
    QSizeF src = image.deviceIndependentSize();
    const qreal scale = qMax(box.width() / src.width(), box.height() / src.height());
    const QSizeF shown = src * scale;
    const QRectF target(QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown);
    p.drawImage(target, image);
}
