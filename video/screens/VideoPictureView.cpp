#include "video/screens/VideoPictureView.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

VideoPictureView::VideoPictureView(QWidget *parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("视频画面"));
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoPictureView::frameArrived);
}

void VideoPictureView::frameArrived(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    m_image = frame.toImage();
    if (++m_frames == 1)
        Q_EMIT firstFrame();
    update();
}

void VideoPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}
