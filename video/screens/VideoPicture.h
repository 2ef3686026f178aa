#pragma once

#include <QImage>
#include <QVideoSink>
#include <QWidget>
#include <QtPlugin>

// The picture of a player, as the screens see it. The one that shows frames
// (VideoPictureView, on Qt Multimedia and libyuv) lives in a module loaded with
// the first player; the screens ask for it with create() and hand its sink to the
// engine.
class VideoPicture : public QWidget {
    Q_OBJECT
public:
    // The media module's picture, child of parent; without the module, a black one
    // that never shows a frame.
    static VideoPicture *create(QWidget *parent = nullptr);

    // Where the engine sends its frames (nullptr: nowhere).
    virtual QVideoSink *videoSink() const = 0;
    // Frames that arrived so far (the benchmark waits for the first).
    virtual int framesShown() const = 0;
    // The newest frame as pixels.
    virtual QImage currentImage() = 0;
    // Where the picture lies in the view.
    virtual QRect pictureRect() const = 0;
    // Drops the frame shown: black until the next one arrives.
    virtual void clear() = 0;

Q_SIGNALS:
    void firstFrame();

protected:
    using QWidget::QWidget;
};

// The module of the picture.
class JRMediaViewModule {
public:
    virtual ~JRMediaViewModule() = default;
    // A new picture, child of parent.
    virtual VideoPicture *createPicture(QWidget *parent) = 0;
};

#define JRMediaViewModule_iid "org.jrapp.JRMediaViewModule/1.0"
Q_DECLARE_INTERFACE(JRMediaViewModule, JRMediaViewModule_iid)
