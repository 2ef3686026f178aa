#pragma once

#include <QObject>
#include <QUrl>

namespace jr::video {

// What the movie player needs of a media engine. The real one is Qt Multimedia;
// tests script their own to drive every state change.
class MediaBackend : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    enum class Status { NoMedia, Loading, Loaded, Buffering, Stalled, Buffered, EndOfMedia, Invalid };

    using QObject::QObject;

    virtual void setSource(const QUrl &url) = 0;
    virtual QUrl source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual Status status() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual void setPositionMs(qint64 ms) = 0;
    virtual qint64 durationMs() const = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    // The QVideoWidget or QVideoSink that shows the picture.
    virtual void setVideoOutput(QObject *output) = 0;

Q_SIGNALS:
    void stateChanged(jr::video::MediaBackend::State state);
    void statusChanged(jr::video::MediaBackend::Status status);
    void durationChanged(qint64 ms);
    void errorOccurred(const QString &text);
};

// The engine of the app: Qt Multimedia, made by the media module the first time a
// player needs one (video/core/MediaModule.h). Without the module, an engine that
// reports every source as invalid.
MediaBackend *createMediaBackend(QObject *parent = nullptr);

} // namespace jr::video
