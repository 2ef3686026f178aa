#pragma once

// Built into the media module only: the program sees MediaBackend alone.
#include "video/core/MediaBackend.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QPointer>

#include <functional>

class QAudioOutput;
class QNetworkAccessManager;
class QTimer;

namespace jr {
struct HttpRequest;
class HttpReply;
} // namespace jr

namespace jr::video {

class StreamRelay;

// What the backend drives of a QMediaPlayer, named as there: the backend's own
// recovery can be tried on an engine that behaves as the real one only sometimes does.
class PlayerEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QUrl source() const = 0;
    virtual void setSource(const QUrl &url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;
    virtual QMediaPlayer::PlaybackState playbackState() const = 0;
    virtual QMediaPlayer::MediaStatus mediaStatus() const = 0;
    virtual bool isSeekable() const = 0;
    virtual void setVideoOutput(QObject *output) = 0;
    virtual void setAudioOutput(QAudioOutput *output) = 0;

Q_SIGNALS:
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void seekableChanged(bool seekable);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void errorOccurred(QMediaPlayer::Error error, const QString &text);
};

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
// once. An end well before the length is the end only when the bytes say so: the
// file, on the disk or as its server declares it, is shorter than its own header
// says, and some of it has played (an end at once is the engine's, bytes or not).
// Otherwise it opens the file again there, from where it was last seen. Either
// recovery is tried a few times in one stretch of the clip: failures that keep
// coming before the stream plays well past where they began, or early ends at one
// place (a server that closed early), are told as an error.
//
// A stream meant to play whose time stands still waits for bytes, whatever the engine
// calls it: after a moment it is told as stalled, until the time moves again. One
// that stays so for the stall limit (a server that stopped sending) is opened again,
// as a failure of the recovery above.
class QtMediaBackend : public MediaBackend {
    Q_OBJECT
    // Read by name outside the module (which alone knows this class).
    Q_PROPERTY(bool hasAudioOutput READ hasAudioOutput CONSTANT)
    Q_PROPERTY(int stallLimitMs READ stallLimitMs WRITE setStallLimitMs)
public:
    // A new engine, child of the given object; none given: a QMediaPlayer.
    using EngineFactory = std::function<PlayerEngine *(QObject *parent)>;
    explicit QtMediaBackend(QObject *parent = nullptr, EngineFactory makeEngine = {});
    ~QtMediaBackend() override;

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

    bool hasAudioOutput() const { return m_audio != nullptr; }
    // How long a stream meant to play may bring nothing before it is opened again.
    int stallLimitMs() const { return m_stallLimitMs; }
    void setStallLimitMs(int ms) { m_stallLimitMs = qMax(1, ms); }
    // Where a request for the stream's own bytes goes: the proxy given for its address
    // (empty: straight), as the stream itself does. Unset: straight.
    void setProxyFor(std::function<QUrl(const QUrl &address)> proxyFor) { m_proxyFor = std::move(proxyFor); }
    // The app's own client, sending a GET from another thread: a stream through a
    // proxy is played through it (StreamRelay.h). Unset: the engine's source goes
    // to the proxy itself.
    void setStreamOpener(std::function<jr::HttpReply *(const jr::HttpRequest &)> open) { m_open = std::move(open); }

private:
    // A new player in place of the current one, given the same outputs.
    void makePlayer();
    // The address the engine is given for `url`: the relay's, for a stream through a proxy.
    QUrl played(const QUrl &url);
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
    // The reopened stream is released, loaded, and plays or pauses with its data at
    // hand: the recovery is over, whichever of the engine's news says so last.
    void endRecoveringOnceBack();
    void watchProgress();
    void standingStill();
    bool isHeld() const { return m_hold != Hold::None; }

    // Recoveries of one kind tried in one stretch of the clip: a failure well past
    // where the run began starts a new count.
    struct StretchTries {
        int count = 0;
        qint64 fromMs = 0;
        // Counts a failure at `ms`: false when the tries of its stretch are used up.
        bool another(qint64 ms);
    };

    EngineFactory m_makeEngine;
    PlayerEngine *m_player = nullptr;
    QPointer<QObject> m_videoOutput;
    QAudioOutput *m_audio = nullptr;
    float m_volume = 1.0f;
    // Opening the same source again after the framework dropped a playing stream.
    bool m_recovering = false;
    StretchTries m_recoveries;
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
    // A seek the engine has not landed yet: until it tells a place nearer the new
    // one than the old, what it tells is where it stood before (-1: none).
    qint64 m_seekFromMs = -1;
    qint64 m_seekToMs = -1;
    QElapsedTimer m_sinceSeek;
    // Asked again (`again`), the seek keeps the count of its tries.
    void seekEngine(qint64 ms, bool again = false);
    bool isBeforeSeek(qint64 ms) const;
    // The engine refused the seek and plays on from where it stood.
    bool isSeekRefused(qint64 ms) const;
    int m_seekTries = 0;
    StretchTries m_falseEnds;
    bool isFalseEnd() const;
    void reopen(const QUrl &source, qint64 atMs, bool playing);
    // The recovery is over without the stream: the error is told, and a play opens
    // it anew at `atMs`.
    void giveUp(const QString &text, qint64 atMs);
    // Asks the source's bytes whether an early end at `atMs` is the file's own.
    void judgeEarlyEnd(qint64 atMs);
    void judged(bool fileStopsThere, qint64 atMs);
    void setWantsPlay(bool wants);
    void checkWaiting();
    void timeMoved(qint64 ms);

    // Play or a reopening that plays was asked, and no pause, stop or end since.
    bool m_wantsPlay = false;
    QTimer *m_waitCheck = nullptr;
    QElapsedTimer m_sinceMoved;
    qint64 m_movedAtMs = -1;
    // Told as stalled until the time moves.
    bool m_waiting = false;
    // At the clip's own end, not moved since.
    bool m_endedWhole = false;
    int m_stallLimitMs = 8000;
    // Each asking of the bytes, and whatever makes an answer on its way stale.
    quint64 m_judgements = 0;
    bool m_judging = false;
    QNetworkAccessManager *m_net = nullptr;
    std::function<QUrl(const QUrl &)> m_proxyFor;
    std::function<jr::HttpReply *(const jr::HttpRequest &)> m_open;
    StreamRelay *m_relay = nullptr;
    // The source as it was given (the engine may have the relay's address).
    QUrl m_source;
};

} // namespace jr::video
