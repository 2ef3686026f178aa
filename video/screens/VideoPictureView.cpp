/*
 * Shows a sink's frames as an ordinary painted widget. frameArrived only stores and counts the
 * newest frame and asks for a repaint; paintEvent then calls convert, which maps the frame and
 * turns it into an RGB32 image with libyuv, and scaled, which resizes that image to the rectangle
 * from pictureRect. m_converted links the two steps: it is set false for each new frame and true
 * after a conversion attempt, so later paints and currentImage reuse m_image. m_scaledFrom,
 * compared with m_frames, tells whether m_scaled already holds the current frame.
 */
#include "video/screens/VideoPictureView.h"

#include <QPainter>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>

VideoPictureView::VideoPictureView(QWidget *parent) : VideoPicture(parent), m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("视频画面"));
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPictureView::frameArrived);
}

void VideoPictureView::frameArrived(const QVideoFrame &frame)
{
    // An invalid frame leaves the last picture on show and is not counted.
    if (!frame.isValid())
        return;
    m_frame = frame;
    m_converted = false;
    // The count is never reset, clear included, so firstFrame is emitted once per view.
    if (++m_frames == 1)
        Q_EMIT firstFrame();
    update();
}

bool VideoPictureView::convert()
{
    // For the same frame, the image from the last attempt is reused; the result says whether there
    // is any picture to draw.
    if (m_converted)
        return !m_image.isNull();
    m_converted = true;
    QVideoFrame frame = m_frame;
    const QSize size = frame.size();
    // m_converted is already true, so an unmappable frame is not retried and the previous pixels
    // stay on show.
    if (size.isEmpty() || !frame.map(QVideoFrame::ReadOnly))
        return !m_image.isNull();
    // The buffer is reused while the frame size stays the same.
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGB32);
    uint8_t *out = m_image.bits();
    const int outStride = int(m_image.bytesPerLine());
    const int w = size.width(), h = size.height();
    // Stays -1 for the formats not listed, which sends them to the framework's toImage below.
    int failed = -1;
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        failed = libyuv::I420ToARGB(frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bytesPerLine(1),
                                    frame.bits(2), frame.bytesPerLine(2), out, outStride, w, h);
        break;
    case QVideoFrameFormat::Format_YV12:
        // YV12 stores V before U, so planes 2 and 1 are passed in I420's U, V order.
        failed = libyuv::I420ToARGB(frame.bits(0), frame.bytesPerLine(0), frame.bits(2), frame.bytesPerLine(2),
                                    frame.bits(1), frame.bytesPerLine(1), out, outStride, w, h);
        break;
    case QVideoFrameFormat::Format_NV12:
        failed = libyuv::NV12ToARGB(frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bytesPerLine(1), out,
                                    outStride, w, h);
        break;
    case QVideoFrameFormat::Format_NV21:
        failed = libyuv::NV21ToARGB(frame.bits(0), frame.bytesPerLine(0), frame.bits(1), frame.bytesPerLine(1), out,
                                    outStride, w, h);
        break;
    case QVideoFrameFormat::Format_YUYV:
        failed = libyuv::YUY2ToARGB(frame.bits(0), frame.bytesPerLine(0), out, outStride, w, h);
        break;
    case QVideoFrameFormat::Format_UYVY:
        failed = libyuv::UYVYToARGB(frame.bits(0), frame.bytesPerLine(0), out, outStride, w, h);
        break;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
        // Already in the buffer's byte order.
        for (int y = 0; y < h; ++y)
            memcpy(m_image.scanLine(y), frame.bits(0) + y * frame.bytesPerLine(0), size_t(w) * 4);
        failed = 0;
        break;
    default:
        break;
    }
    frame.unmap();
    if (failed != 0)
        m_image = m_frame.toImage();  // a layout the decoders here never give
    return !m_image.isNull();
}

QImage VideoPictureView::currentImage()
{
    convert();
    return m_image;
}

void VideoPictureView::clear()
{
    m_frame = QVideoFrame();
    m_image = QImage();
    m_scaled = QImage();
    // -1 never equals a frame count, so the next scaled call always does a new pass.
    m_scaledFrom = -1;
    // Marked as converted so that convert does not map the empty frame; a null m_image paints
    // black.
    m_converted = true;
    update();
}

QRect VideoPictureView::pictureRect() const
{
    const QSize source = m_frame.isValid() ? m_frame.size() : m_image.size();
    if (source.isEmpty())
        return {};
    // Example: a 1920x1080 frame in an 800x600 view fits to 800x450, placed at (0, 75).
    const QSize fitted = source.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void VideoPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!convert()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    const QRect target = pictureRect();
    // Only the bands beside the picture need black.
    const QRegion bands = QRegion(rect()) - target;
    for (const QRect &r : bands)
        p.fillRect(r, Qt::black);
    p.drawImage(target.topLeft(), scaled(target.size()));
}

const QImage &VideoPictureView::scaled(const QSize &size)
{
    // Targets of the image's own size, empty targets, and images from toImage in other formats are
    // drawn unscaled.
    if (size == m_image.size() || size.isEmpty() || m_image.format() != QImage::Format_RGB32)
        return m_image;
    // The pass is redone only when a new frame has arrived or the target size has changed.
    if (m_scaledFrom != m_frames || m_scaled.size() != size) {
        // One bilinear pass into a buffer kept while the size stays.
        if (m_scaled.size() != size)
            m_scaled = QImage(size, QImage::Format_RGB32);
        libyuv::ARGBScale(m_image.constBits(), int(m_image.bytesPerLine()), m_image.width(), m_image.height(),
                          m_scaled.bits(), int(m_scaled.bytesPerLine()), size.width(), size.height(),
                          libyuv::kFilterBilinear);
        m_scaledFrom = m_frames;
    }
    return m_scaled;
}
