#include "news/screens/JRAspectImageView.h"

#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"

#include <QPainter>
#include <QPixmapCache>

JRAspectImageView::JRAspectImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void JRAspectImageView::setPlaceholder(const QImage &image)
{
    m_placeholder = image;
    m_makePlaceholder = nullptr;
    update();
}

void JRAspectImageView::setPlaceholder(std::function<QImage()> make)
{
    m_placeholder = QImage();
    m_makePlaceholder = std::move(make);
    update();
}

void JRAspectImageView::setImageUrl(const QUrl &url)
{
    m_url = url;
    m_image = QImage();
    m_asked = QSize();
    update();
    askForPicture();
}

// The picture is decoded no larger than the view shows it, so it is asked for once the
// view is given its size (a carousel shows its pages before it places them), or shown
// without one; a view grown past what it asked for asks again.
void JRAspectImageView::askForPicture()
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (!m_url.isValid() || m_url.isEmpty() || pixels.isEmpty() || !testAttribute(Qt::WA_Resized))
        return;
    if (m_asked.isValid() && pixels.width() <= m_asked.width() && pixels.height() <= m_asked.height())
        return;
    m_asked = pixels;
    jr::ImageLoader::shared()->loadImage(m_url, this, [this](const QImage &image, const QUrl &loaded) {
        if (loaded != m_url || image.isNull())
            return;
        m_image = image;
        update();
    }, pixels);
}

void JRAspectImageView::resizeEvent(QResizeEvent *)
{
    askForPicture();
}

void JRAspectImageView::showEvent(QShowEvent *)
{
    // After what placed it in the same turn.
    QMetaObject::invokeMethod(this, [this] {
        if (isVisible())
            setAttribute(Qt::WA_Resized);
        askForPicture();
    }, Qt::QueuedConnection);
}

namespace {

// The part of the image, sharing its pixels rather than copying them (a copy of a
// large picture faults in fresh pages only to be scaled down and dropped).
QImage region(const QImage &image, const QRect &cut)
{
    const QRect part = cut & image.rect();
    if (part == image.rect() || image.depth() < 8)
        return part == image.rect() ? image : image.copy(part);
    const uchar *first = image.constBits() + qsizetype(part.y()) * image.bytesPerLine()
                         + qsizetype(part.x()) * (image.depth() / 8);
    QImage view(first, part.width(), part.height(), image.bytesPerLine(), image.format());
    if (image.format() == QImage::Format_Indexed8)
        view.setColorTable(image.colorTable());
    return view;
}

} // namespace

QPixmap JRAspectImageView::scaled(const QImage &image)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const QString key = QStringLiteral("jr-aspect-%1-%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
    if (key == m_scaledKey)
        return m_scaled;
    QPixmap out;
    if (QPixmapCache::find(key, &out)) {
        out.setDevicePixelRatio(dpr);
        m_scaled = out;
        m_scaledKey = key;
        return out;
    }
    // Cut to the view's shape in the middle, then scaled to its pixels.
    const QSizeF src = image.size();
    const qreal scale = qMax(pixels.width() / src.width(), pixels.height() / src.height());
    const QSizeF crop = QSizeF(pixels) / scale;
    const QRect cut(qRound((src.width() - crop.width()) / 2), qRound((src.height() - crop.height()) / 2),
                    qRound(crop.width()), qRound(crop.height()));
    out = QPixmap::fromImage(jr::smoothlyScaled(region(image, cut), pixels));
    out.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, out);
    m_scaled = out;
    m_scaledKey = key;
    return out;
}

void JRAspectImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_image.isNull() && m_makePlaceholder) {
        m_placeholder = m_makePlaceholder();
        m_makePlaceholder = nullptr;
    }
    const QImage &image = m_image.isNull() ? m_placeholder : m_image;
    if (image.isNull() || width() <= 0 || height() <= 0) {
        p.fillRect(rect(), QColor(0xdd, 0xdd, 0xdd));
        return;
    }
    if (image.hasAlphaChannel())
        p.fillRect(rect(), QColor(0xdd, 0xdd, 0xdd));
    // A carousel is high enough for Qt to hand a draw of it whole to its pooled threads.
    jr::drawPixmapInBands(p, QPointF(0, 0), scaled(image));
}
