#pragma once

#include <QImage>
#include <QWidget>

#include <QVideoSink>
class QVideoFrame;

// The picture of a player, painted like any widget so that the controls laid over
// it show (a video widget of its own window would cover them under X11). Black
// bands fill what the picture, kept in proportion, leaves.
class VideoPictureView : public QWidget {
    Q_OBJECT
public:
    explicit VideoPictureView(QWidget *parent = nullptr);

    QVideoSink *videoSink() const { return m_sink; }
    // Frames painted so far (the benchmark waits for the first).
    int framesShown() const { return m_frames; }
    QImage currentImage() const { return m_image; }

Q_SIGNALS:
    void firstFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void frameArrived(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QImage m_image;
    int m_frames = 0;
};
