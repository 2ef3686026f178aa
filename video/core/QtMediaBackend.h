#pragma once

// Built into the media module only: the program sees MediaBackend alone.
#include "video/core/MediaBackend.h"

#include <QMediaPlayer>
#include <QPointer>

class QAudioOutput;
class QTimer;

namespace jr::video {

// Qt Multimedia: a QMediaPlayer, with a QAudioOutput only when the machine has a
// sound device (the picture plays on without one). A stream over HTTP plays and
// seeks on the stream itself: a seek asks the server for the bytes from there on.
//
// The framework's video output gives up on a stream when the main thread is busy
// for a few hundred milliseconds while a frame waits (a screen being built, a
// window being mapped): the stream ends in an error over a frozen frame. Such a
// stream is opened again where it stood and goes on as it was, a few times in a row
// at most; an error that comes back at once is reported. A stream the engine calls
// playing, with nothing left to wait for, that stands still is opened again so too;
// on a starved machine the engine can lose a local file's start so, or end it at
// once: an end well before the length, from where it was last seen, opens it again
// there (a file that really stops short ends there after a few tries).
class QtMediaBackend : public MediaBackend {
    Q_OBJECT
    // Read by name outside the module (which alone knows this class).
    Q_PROPERTY(bool hasAudioOutput READ hasAudioOutput CONSTANT)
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
    bool hasAudioOutput() const { return m_audio != nullptr; }

private:
    // A new player in place of the current one, given the same outputs.
    void makePlayer();
    void streamFailed(const QString &text);
    // The same source in the current player, going to a place once loaded, then
    // playing or held paused.
    void openAgain(const QUrl &source, qint64 atMs, bool playing);
    // Loaded: the place and the play or pause that waited for it.
    void release();
    // The source can seek now (or never will): what waited for it goes on.
    void seekable();
    // Nothing loaded, nothing waiting.
    void forget();
    void endRecovering(QMediaPlayer::MediaStatus status);
    void watchProgress();
    void standingStill();
    bool isHeld() const { return m_hold != Hold::None; }

    QMediaPlayer *m_player = nullptr;
    QPointer<QObject> m_videoOutput;
    QAudioOutput *m_audio = nullptr;
    float m_volume = 1.0f;
    // Opening the same source again after the framework dropped a playing stream.
    bool m_recovering = false;
    int m_recoveries = 0;
    // The stream failed for good: the next play opens it anew, from where it was.
    bool m_failed = false;
    qint64 m_failedAtMs = 0;
    // The current source has loaded and can seek: before that a seek is dropped.
    bool m_loaded = false;
    bool m_loading = false;
    QTimer *m_seekableWait = nullptr;
    // Where the source goes once loaded (-1: nowhere special).
    qint64 m_resumeAtMs = -1;
    // A reopened source waiting to be loaded before it plays or shows its frame.
    enum class Hold { None, Play, Pause };
    Hold m_hold = Hold::None;
    qint64 m_knownDurationMs = 0;
    // Runs while it plays with its data at hand; each move of the position starts it again.
    QTimer *m_progressWatch = nullptr;
    qint64 m_watchedAtMs = -1;
    // The last position the engine told, or a seek asked since.
    qint64 m_lastSeenMs = 0;
    int m_falseEnds = 0;
    bool isFalseEnd() const;
    void reopen(const QUrl &source, qint64 atMs, bool playing);
};

} // namespace jr::video
