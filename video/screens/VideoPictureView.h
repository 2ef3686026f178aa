#pragma once

#include "video/screens/VideoPicture.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>


// The picture of a player, painted like any widget so that the controls laid over
// it show (a video widget of its own window would cover them under X11). Black
// bands fill what the picture, kept in proportion, leaves.
//
// A frame is only kept when it arrives; it is turned into pixels when painted, on
// the processor, and scaled in one pass, into buffers reused while the size stays. The framework's own conversion first
// sets up a GPU context, which stalls the main thread long enough for the stream
// to fail, and costs more per frame.
class VideoPictureView : public VideoPicture {
    Q_OBJECT
public:
    explicit VideoPictureView(QWidget *parent = nullptr);

    QVideoSink *videoSink() const override { return m_sink; }
    int framesShown() const override { return m_frames; }
    QImage currentImage() override;
    QRect pictureRect() const override;
    void clear() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void frameArrived(const QVideoFrame &frame);
    bool convert();
    const QImage &scaled(const QSize &size);

    QVideoSink *m_sink;
    QVideoFrame m_frame;
    QImage m_image;
    QImage m_scaled;
    int m_scaledFrom = -1;  // the frame m_scaled shows
    bool m_converted = true;
    int m_frames = 0;
};
