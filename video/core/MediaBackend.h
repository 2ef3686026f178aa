#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

class QMediaPlayer;
class QAudioOutput;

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

// Qt Multimedia: QMediaPlayer with a QAudioOutput.
//
// A stream over HTTP plays at once and is also fetched into a cache file beside it:
// the GStreamer demuxers refuse Qt's seeks on a stream (they carry an end time), so
// the first seek moves playback to the cached file, where every seek lands.
class QtMediaBackend : public MediaBackend {
    Q_OBJECT
public:
    explicit QtMediaBackend(QObject *parent = nullptr);

    void setSource(const QUrl &url) override;
    QUrl source() const override;
    void play() override;
    void pause() override;
    void stop() override;
    State state() const override;
    Status status() const override;
    qint64 positionMs() const override;
    void setPositionMs(qint64 ms) override;
    qint64 durationMs() const override;
    float volume() const override;
    void setVolume(float volume) override;
    void setVideoOutput(QObject *output) override;

    QMediaPlayer *mediaPlayer() const { return m_player; }
    // The cached copy of the stream, once complete (tests).
    QString cacheFile() const;

private:
    void startCaching(const QUrl &url);
    void dropCache();
    void switchToCache();
    void landSeek(int attempt);

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QUrl m_source;
    QPointer<QNetworkReply> m_download;
    std::unique_ptr<QTemporaryFile> m_cache;
    bool m_cached = false;
    bool m_usingCache = false;
    bool m_switching = false;
    bool m_playAfterSwitch = false;
    qint64 m_pendingSeekMs = -1;
};

} // namespace jr::video
