#include "video/core/QtMediaBackend.h"

#include "video/core/StreamRelay.h"
#include "video/core/StreamSeek.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <utility>

namespace jr::video {

namespace {

// How long a playing stream with its data at hand may stand still.
constexpr int kStandingStillMs = 3000;
// An end this far before the length, from the last position seen, is not the end.
constexpr qint64 kFalseEndMs = 2000;
// Tries of one recovery in one stretch of the clip; a failure this far past where
// they began is in another stretch.
constexpr int kMostTries = 3;
constexpr qint64 kStretchMs = 5000;
// A stream meant to play whose time stands still this long is told to be waiting.
constexpr qint64 kWaitingShownMs = 1000;
constexpr int kWaitCheckMs = 250;
// What is read of a file to learn the length its header declares.
constexpr qint64 kHeadBytes = 256;
// A seek whose engine tells where it stood before it: one this short leaves the two
// places too close to tell apart, and after this long its word counts again whatever
// it says (the engine landed it unseen, or lost it).
constexpr qint64 kSeekAsideMs = 1000;
constexpr qint64 kSeekLandsMs = 2000;
// A seek the engine refused: it plays on from where it stood, this far, and the seek
// is asked again, at most this many times in all.
constexpr qint64 kSeekRefusedMs = 400;
constexpr int kMostSeekTries = 3;

// Where a Matroska (WebM) file ends by its own header: the EBML header, then the
// Segment and its declared size. -1 when the bytes do not say (another container, a
// Segment of unknown size, too few bytes).
qint64 declaredFileEnd(const QByteArray &b)
{
    auto number = [&b](qint64 at, qint64 *value, int *width) {
        if (at >= b.size())
            return false;
        const auto first = quint8(b[at]);
        int n = 1;
        while (n <= 8 && !(first & (0x80 >> (n - 1))))
            ++n;
        if (n > 8 || at + n > b.size())
            return false;
        quint64 v = first & (0xFFu >> n);
        bool unknown = v == (0xFFu >> n);
        for (int i = 1; i < n; ++i) {
            const auto c = quint8(b[at + i]);
            v = (v << 8) | c;
            unknown = unknown && c == 0xFF;
        }
        if (unknown)
            return false;
        *value = qint64(v);
        *width = n;
        return true;
    };
    if (!b.startsWith(QByteArrayView("\x1A\x45\xDF\xA3", 4)))
        return -1;
    qint64 size = 0;
    int width = 0;
    if (!number(4, &size, &width))
        return -1;
    const qint64 segment = 4 + width + size;
    if (segment + 4 > b.size() || b.mid(segment, 4) != QByteArrayView("\x18\x53\x80\x67", 4))
        return -1;
    if (!number(segment + 4, &size, &width))
        return -1;
    return segment + 4 + width + size;
}

MediaBackend::State toState(QMediaPlayer::PlaybackState s)
{
    switch (s) {
    case QMediaPlayer::PlayingState: return MediaBackend::State::Playing;
    case QMediaPlayer::PausedState: return MediaBackend::State::Paused;
    default: return MediaBackend::State::Stopped;
    }
}

MediaBackend::Status toStatus(QMediaPlayer::MediaStatus s)
{
    switch (s) {
    case QMediaPlayer::LoadingMedia: return MediaBackend::Status::Loading;
    case QMediaPlayer::LoadedMedia: return MediaBackend::Status::Loaded;
    case QMediaPlayer::BufferingMedia: return MediaBackend::Status::Buffering;
    case QMediaPlayer::StalledMedia: return MediaBackend::Status::Stalled;
    case QMediaPlayer::BufferedMedia: return MediaBackend::Status::Buffered;
    case QMediaPlayer::EndOfMedia: return MediaBackend::Status::EndOfMedia;
    case QMediaPlayer::InvalidMedia: return MediaBackend::Status::Invalid;
    default: return MediaBackend::Status::NoMedia;
    }
}

class QMediaPlayerEngine final : public PlayerEngine {
public:
    explicit QMediaPlayerEngine(QObject *parent) : PlayerEngine(parent), m_player(new QMediaPlayer(this))
    {
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &PlayerEngine::playbackStateChanged);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlayerEngine::mediaStatusChanged);
        connect(m_player, &QMediaPlayer::seekableChanged, this, &PlayerEngine::seekableChanged);
        connect(m_player, &QMediaPlayer::positionChanged, this, &PlayerEngine::positionChanged);
        connect(m_player, &QMediaPlayer::durationChanged, this, &PlayerEngine::durationChanged);
        connect(m_player, &QMediaPlayer::errorOccurred, this, &PlayerEngine::errorOccurred);
    }

    QUrl source() const override { return m_player->source(); }
    void setSource(const QUrl &url) override { m_player->setSource(url); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    qint64 position() const override { return m_player->position(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 duration() const override { return m_player->duration(); }
    QMediaPlayer::PlaybackState playbackState() const override { return m_player->playbackState(); }
    QMediaPlayer::MediaStatus mediaStatus() const override { return m_player->mediaStatus(); }
    bool isSeekable() const override { return m_player->isSeekable(); }
    void setVideoOutput(QObject *output) override { m_player->setVideoOutput(output); }
    void setAudioOutput(QAudioOutput *output) override { m_player->setAudioOutput(output); }

private:
    QMediaPlayer *m_player;
};

} // namespace

bool QtMediaBackend::StretchTries::another(qint64 ms)
{
    // Played well past where the tries began: the stream went on, this is another place.
    if (count > 0 && ms >= fromMs + kStretchMs)
        count = 0;
    if (count == 0)
        fromMs = ms;
    if (count >= kMostTries)
        return false;
    ++count;
    return true;
}

QtMediaBackend::QtMediaBackend(QObject *parent, EngineFactory makeEngine)
    : MediaBackend(parent), m_makeEngine(std::move(makeEngine))
{
    enableStreamSeeking();
    // Without a sound device an audio output fails the whole stream, and probing for
    // one blocks the main thread; the picture plays silent instead.
    if (!QMediaDevices::audioOutputs().isEmpty())
        m_audio = new QAudioOutput(this);
    m_seekableWait = new QTimer(this);
    m_seekableWait->setSingleShot(true);
    m_seekableWait->setInterval(5000);
    connect(m_seekableWait, &QTimer::timeout, this, &QtMediaBackend::seekable);
    m_progressWatch = new QTimer(this);
    m_progressWatch->setSingleShot(true);
    m_progressWatch->setInterval(kStandingStillMs);
    connect(m_progressWatch, &QTimer::timeout, this, &QtMediaBackend::standingStill);
    m_waitCheck = new QTimer(this);
    m_waitCheck->setInterval(kWaitCheckMs);
    connect(m_waitCheck, &QTimer::timeout, this, &QtMediaBackend::checkWaiting);
    m_sinceMoved.start();
    makePlayer();
}

QtMediaBackend::~QtMediaBackend()
{
    // The player goes before the relay it may be reading from: it never sees it leave.
    m_player->disconnect(this);
    delete m_player;
    m_player = nullptr;
}

void QtMediaBackend::makePlayer()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->setVideoOutput(nullptr);
        m_player->setAudioOutput(nullptr);
        m_player->deleteLater();
    }
    forget();
    m_player = m_makeEngine ? m_makeEngine(this) : new QMediaPlayerEngine(this);
    if (m_audio)
        m_player->setAudioOutput(m_audio);
    if (m_videoOutput)
        m_player->setVideoOutput(m_videoOutput);
    connect(m_player, &PlayerEngine::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        watchProgress();
        if (!m_recovering)
            Q_EMIT stateChanged(toState(s));
        else
            endRecoveringOnceBack();
    });
    connect(m_player, &PlayerEngine::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        // Buffering news can come before the stream is loaded, and the old stream's
        // "loaded" as it is let go: only the new one's loaded counts.
        if (s == QMediaPlayer::LoadingMedia)
            m_loading = true;
        watchProgress();
        if (s == QMediaPlayer::EndOfMedia && isFalseEnd()) {
            // The file's bytes say whether it stops there; if not, it is opened again
            // where it was seen, playing, a few times at that place.
            judgeEarlyEnd(m_lastSeenMs);
            return;
        }
        if (s == QMediaPlayer::EndOfMedia) {
            setWantsPlay(false);
            m_waiting = false;
            m_endedWhole = !m_recovering;
        }
        const bool loadedNow = s == QMediaPlayer::LoadedMedia && m_loading;
        if (m_recovering) {
            // The failed stream's own end and the reopening's steps are not news.
            endRecoveringOnceBack();
        } else if (!m_failed && (!m_waiting || s == QMediaPlayer::InvalidMedia)) {
            // While it waits, the engine's own news is not told: only time moving ends
            // it. A failed stream's is its letting go, told by the error already.
            Q_EMIT statusChanged(toStatus(s));
        }
        if (loadedNow) {
            m_loading = false;
            // A seek lands only once the engine calls the stream seekable, which
            // comes just after; one that never says so goes on without the seek.
            if (m_player->isSeekable())
                seekable();
            else
                m_seekableWait->start();
        }
    });
    connect(m_player, &PlayerEngine::seekableChanged, this, [this](bool can) {
        if (can && m_seekableWait->isActive())
            seekable();
    });
    connect(m_player, &PlayerEngine::positionChanged, this, [this](qint64 ms) {
        if (isSeekRefused(m_player->position())) {
            seekEngine(m_seekToMs, true);
            return;
        }
        // Told while its seek has not landed (the place asked, as it is asked, or where
        // it stood before): not where it is.
        if (!isBeforeSeek(m_player->position())) {
            m_seekToMs = -1;
            if (m_player->mediaStatus() != QMediaPlayer::EndOfMedia)
                m_lastSeenMs = ms;
        }
        timeMoved(ms);
        watchProgress();
    });
    connect(m_player, &PlayerEngine::durationChanged, this, [this](qint64 ms) {
        if (ms > 0)
            m_knownDurationMs = ms;
        Q_EMIT durationChanged(ms);
    });
    connect(m_player, &PlayerEngine::errorOccurred, this, [this](QMediaPlayer::Error e, const QString &text) {
        if (e != QMediaPlayer::NoError)
            streamFailed(text);
    });
}

void QtMediaBackend::endRecovering(QMediaPlayer::MediaStatus s)
{
    m_recovering = false;
    Q_EMIT stateChanged(toState(m_player->playbackState()));
    // Reopened but not moving yet: still waiting.
    if (!m_waiting)
        Q_EMIT statusChanged(toStatus(s));
}

void QtMediaBackend::endRecoveringOnceBack()
{
    // Starting a loaded stream, the engine tells "buffered" before "playing"; from a
    // stream still loading, after it.
    if (m_recovering && m_loaded && !isHeld() && m_player->mediaStatus() == QMediaPlayer::BufferedMedia
        && m_player->playbackState() != QMediaPlayer::StoppedState)
        endRecovering(QMediaPlayer::BufferedMedia);
}

void QtMediaBackend::seekEngine(qint64 ms, bool again)
{
    m_endedWhole = false;
    m_seekTries = again ? m_seekTries + 1 : 1;
    m_seekFromMs = m_player->position();
    m_seekToMs = qAbs(ms - m_seekFromMs) > kSeekAsideMs ? ms : -1;
    m_sinceSeek.start();
    m_lastSeenMs = ms;
    m_player->setPosition(ms);
}

bool QtMediaBackend::isBeforeSeek(qint64 ms) const
{
    return m_seekToMs >= 0 && m_sinceSeek.elapsed() < kSeekLandsMs
        && qAbs(ms - m_seekFromMs) < qAbs(ms - m_seekToMs);
}

bool QtMediaBackend::isSeekRefused(qint64 ms) const
{
    // GStreamer refuses a seek its pipeline cannot place yet ('start <= stop': asked
    // as a clip starts, before it knows its length): the clip goes on playing from
    // where it stood. A seek on its way shows nothing of that: the time stands, or
    // tells the place asked.
    return m_seekTries < kMostSeekTries && isBeforeSeek(ms) && ms - m_seekFromMs >= kSeekRefusedMs
        && m_player->playbackState() == QMediaPlayer::PlayingState && !m_recovering && !isHeld();
}

void QtMediaBackend::setWantsPlay(bool wants)
{
    if (wants && !m_wantsPlay)
        m_sinceMoved.restart();
    m_wantsPlay = wants;
    if (wants)
        m_waitCheck->start();
    else
        m_waitCheck->stop();
}

void QtMediaBackend::checkWaiting()
{
    // Before its first load a stream is the engine's to fail; a finished or judged one waits for nothing.
    if (!m_wantsPlay || m_failed || m_judging || m_knownDurationMs <= 0
        || m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return;
    const qint64 still = m_sinceMoved.elapsed();
    if (!m_waiting && still >= kWaitingShownMs) {
        m_waiting = true;
        Q_EMIT statusChanged(Status::Stalled);
    }
    if (still >= m_stallLimitMs)
        streamFailed(QStringLiteral("the stream brings nothing"));
}

void QtMediaBackend::timeMoved(qint64 ms)
{
    // A reopening's seek is not the stream moving, nor is anything but playing.
    if (m_recovering || isHeld() || m_player->playbackState() != QMediaPlayer::PlayingState || ms == m_movedAtMs)
        return;
    m_movedAtMs = ms;
    m_sinceMoved.restart();
    if (m_waiting) {
        m_waiting = false;
        Q_EMIT statusChanged(toStatus(m_player->mediaStatus()));
    }
}

void QtMediaBackend::judgeEarlyEnd(qint64 atMs)
{
    m_judging = true;
    const quint64 asked = ++m_judgements;
    const QUrl source = m_player->source();
    auto answer = [this, asked, atMs](qint64 length, const QByteArray &head) {
        if (asked != m_judgements)
            return;
        const qint64 declared = declaredFileEnd(head);
        judged(length >= 0 && declared > length, atMs);
    };
    if (source.isLocalFile()) {
        QFile file(source.toLocalFile());
        if (file.open(QIODevice::ReadOnly))
            answer(file.size(), file.read(kHeadBytes));
        else
            answer(-1, {});
        return;
    }
    if (source.scheme() != QLatin1String("http") && source.scheme() != QLatin1String("https")) {
        answer(-1, {});
        return;
    }
    // The length the server declares and the file's own head, in one request let go
    // once they are in.
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    // The same road as the stream's: the process's own choice goes straight.
    const QUrl proxy = m_proxyFor ? m_proxyFor(source) : QUrl();
    m_net->setProxy(proxy.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                                    : QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), quint16(proxy.port(8080)),
                                                    proxy.userName(), proxy.password()));
    QNetworkRequest request(source);
    request.setRawHeader("Range", "bytes=0-");
    request.setTransferTimeout(10000);
    QNetworkReply *reply = m_net->get(request);
    auto head = std::make_shared<QByteArray>();
    auto over = std::make_shared<bool>(false);
    auto finish = [reply, head, over, answer] {
        if (std::exchange(*over, true))
            return;
        qint64 length = -1;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 206) {
            const QByteArray range = reply->rawHeader("Content-Range");
            bool ok = false;
            const qint64 total = range.mid(range.lastIndexOf('/') + 1).trimmed().toLongLong(&ok);
            if (range.contains('/') && ok)
                length = total;
        } else if (status == 200) {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid())
                length = declared.toLongLong();
        }
        reply->abort();
        reply->deleteLater();
        answer(length, *head);
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, head, finish] {
        *head += reply->read(kHeadBytes - head->size());
        if (head->size() >= kHeadBytes)
            finish();
    });
    connect(reply, &QNetworkReply::finished, this, finish);
}

void QtMediaBackend::judged(bool fileStopsThere, qint64 atMs)
{
    m_judging = false;
    // Nothing of it played yet: a cut file's bytes stop further on, and the engine
    // lost the start.
    if (!fileStopsThere || atMs <= 0) {
        // The file goes on past here: the engine lost its place, or the bytes did not
        // come. Tried again there a few times, then a failure.
        if (m_falseEnds.another(atMs)) {
            reopen(m_player->source(), atMs, true);
            return;
        }
        forget();
        giveUp(QStringLiteral("the stream ends before its length"), atMs);
        return;
    }
    m_recovering = false;
    setWantsPlay(false);
    m_waiting = false;
    Q_EMIT stateChanged(toState(m_player->playbackState()));
    Q_EMIT statusChanged(Status::EndOfMedia);
}

void QtMediaBackend::giveUp(const QString &text, qint64 atMs)
{
    const QUrl source = m_player->source();
    m_recovering = false;
    m_judging = false;
    m_failed = !source.isEmpty();
    m_failedAtMs = atMs;
    setWantsPlay(false);
    // The error tells it now.
    m_waiting = false;
    Q_EMIT errorOccurred(text);
    // A failed player can still call itself playing, and the reopenings' own
    // changes were kept quiet: it has stopped, and says so.
    if (m_player->playbackState() != QMediaPlayer::StoppedState)
        m_player->stop();
    Q_EMIT stateChanged(State::Stopped);
}

void QtMediaBackend::watchProgress()
{
    const QMediaPlayer::MediaStatus s = m_player->mediaStatus();
    const bool waitingForData = s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::BufferingMedia
        || s == QMediaPlayer::StalledMedia;
    if (m_player->playbackState() != QMediaPlayer::PlayingState || waitingForData || isHeld() || m_failed) {
        m_progressWatch->stop();
        return;
    }
    m_watchedAtMs = m_player->position();
    m_progressWatch->start();
}

bool QtMediaBackend::isFalseEnd() const
{
    return m_knownDurationMs > 0 && m_lastSeenMs < m_knownDurationMs - kFalseEndMs;
}

void QtMediaBackend::standingStill()
{
    // A late timer after a busy main thread: the engine's own position says whether it moved.
    if (m_player->position() != m_watchedAtMs) {
        watchProgress();
        return;
    }
    if (m_player->playbackState() != QMediaPlayer::PlayingState || isHeld())
        return;
    streamFailed(QStringLiteral("the stream stands still while playing"));
}

void QtMediaBackend::seekable()
{
    m_seekableWait->stop();
    m_loaded = true;
    const Hold hold = m_hold;
    release();
    // A reopening held paused has nothing more to wait for.
    if (m_recovering && hold == Hold::Pause)
        endRecovering(m_player->mediaStatus());
}

void QtMediaBackend::forget()
{
    m_loaded = m_loading = false;
    m_endedWhole = false;
    m_seekableWait->stop();
    m_resumeAtMs = -1;
    m_hold = Hold::None;
    m_seekToMs = -1;
}

void QtMediaBackend::openAgain(const QUrl &source, qint64 atMs, bool playing)
{
    forget();
    m_player->setSource(source);
    if (atMs > 0) {
        // A seek before the stream has loaded is lost: it waits, and so does playing,
        // so that nothing plays from the start meanwhile.
        m_resumeAtMs = atMs;
        m_hold = playing ? Hold::Play : Hold::Pause;
    } else if (playing) {
        m_player->play();
    } else {
        m_player->pause();
    }
}

void QtMediaBackend::release()
{
    // Held until it plays or pauses: the seek's own news is not the reopening's end.
    const Hold hold = m_hold;
    if (m_resumeAtMs >= 0) {
        const qint64 at = m_resumeAtMs;
        m_resumeAtMs = -1;
        seekEngine(at);
    }
    m_hold = Hold::None;
    if (hold == Hold::Play)
        m_player->play();
    else if (hold == Hold::Pause)
        m_player->pause();
}

void QtMediaBackend::streamFailed(const QString &text)
{
    // A failed stream tells of its failure in several errors, one after another.
    if (m_failed)
        return;
    const QUrl source = m_player->source();
    const bool wasLoaded = m_player->duration() > 0;
    // A reopening that failed before it loaded still stands where it was to go.
    const qint64 at = m_resumeAtMs >= 0 ? m_resumeAtMs : m_player->position();
    const bool playing = isHeld() ? m_hold == Hold::Play : m_player->playbackState() == QMediaPlayer::PlayingState;
    forget();
    // An error that keeps coming back, however little the stream moves in between, is told.
    if (source.isEmpty() || !wasLoaded || !m_recoveries.another(at)) {
        giveUp(text, at);
        return;
    }
    reopen(source, at, playing);
}

void QtMediaBackend::reopen(const QUrl &source, qint64 atMs, bool playing)
{
    // Each opening has its own while to bring the stream.
    m_sinceMoved.restart();
    forget();
    m_recovering = true;
    m_player->setSource(QUrl());
    openAgain(source, atMs, playing);
}

void QtMediaBackend::setSource(const QUrl &url)
{
    m_recovering = false;
    m_recoveries = {};
    m_failed = false;
    m_knownDurationMs = 0;
    m_lastSeenMs = 0;
    m_falseEnds = {};
    setWantsPlay(false);
    m_waiting = false;
    m_judging = false;
    ++m_judgements;
    forget();
    m_source = url;
    m_player->setSource(played(url));
}
QUrl QtMediaBackend::source() const { return m_source; }

QUrl QtMediaBackend::played(const QUrl &url)
{
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!web || !m_open || !m_proxyFor || m_proxyFor(url).isEmpty())
        return url;
    if (!m_relay)
        m_relay = new StreamRelay(m_open, this);
    const QUrl relayed = m_relay->serve(url);
    return relayed.isEmpty() ? url : relayed;
}

void QtMediaBackend::play()
{
    m_judging = false;
    ++m_judgements;
    setWantsPlay(true);
    if (m_failed) {
        // A player whose stream failed for good keeps failing it, whatever it is
        // given: a new one tries the server again, from where the stream stood.
        m_failed = false;
        m_recoveries = {};
        const QUrl source = m_player->source();
        makePlayer();
        openAgain(source, m_failedAtMs, true);
        // Waiting for its bytes from the first moment.
        m_waiting = true;
        Q_EMIT statusChanged(Status::Stalled);
        return;
    }
    if (isHeld()) {
        m_hold = Hold::Play;
        return;
    }
    // At the end a new start plays the lesson again from its beginning.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        seekEngine(0);
    m_player->play();
}

void QtMediaBackend::pause()
{
    // A failed stream is not asked again before play.
    if (m_failed)
        return;
    setWantsPlay(false);
    // Paused, it waits for nothing: its state tells the rest.
    if (std::exchange(m_waiting, false))
        Q_EMIT statusChanged(toStatus(m_player->mediaStatus()));
    if (isHeld()) {
        m_hold = Hold::Pause;
        return;
    }
    m_player->pause();
}

void QtMediaBackend::stop()
{
    setWantsPlay(false);
    if (std::exchange(m_waiting, false))
        Q_EMIT statusChanged(toStatus(m_player->mediaStatus()));
    m_judging = false;
    ++m_judgements;
    m_recovering = false;
    m_resumeAtMs = -1;
    m_hold = Hold::None;
    m_seekToMs = -1;
    m_failedAtMs = 0;
    m_player->stop();
}
MediaBackend::State QtMediaBackend::state() const { return toState(m_player->playbackState()); }
MediaBackend::Status QtMediaBackend::status() const
{
    return m_waiting ? Status::Stalled : toStatus(m_player->mediaStatus());
}

qint64 QtMediaBackend::positionMs() const
{
    if (m_failed)
        return m_failedAtMs;
    // Ended at its own end, it stands at its length: the engine's last word of the time
    // can fall short of it on a busy machine.
    if (m_endedWhole && m_player->mediaStatus() == QMediaPlayer::EndOfMedia && durationMs() > 0)
        return durationMs();
    if (m_resumeAtMs >= 0)
        return m_resumeAtMs;
    // The engine tells where it stood until its seek lands: the place asked stands.
    const qint64 at = m_player->position();
    return isBeforeSeek(at) ? m_seekToMs : at;
}

void QtMediaBackend::setPositionMs(qint64 ms)
{
    // A failed stream opens again where the user last put it.
    if (m_failed) {
        m_failedAtMs = ms;
        return;
    }
    m_lastSeenMs = ms;
    // Asked of a stream not loaded yet, the engine drops it: it goes there once loaded.
    if (!m_loaded && !m_player->source().isEmpty()) {
        m_resumeAtMs = ms;
        return;
    }
    seekEngine(ms);
}

qint64 QtMediaBackend::durationMs() const
{
    // The same stream, failed or being opened again, is as long as it was.
    const qint64 ms = m_player->duration();
    return ms <= 0 && (m_failed || m_recovering || isHeld()) ? m_knownDurationMs : ms;
}

float QtMediaBackend::volume() const { return m_volume; }

void QtMediaBackend::setVolume(float volume)
{
    m_volume = qBound(0.0f, volume, 1.0f);
    if (m_audio)
        m_audio->setVolume(m_volume);
}

void QtMediaBackend::setVideoOutput(QObject *output)
{
    m_videoOutput = output;
    m_player->setVideoOutput(output);
}

} // namespace jr::video
