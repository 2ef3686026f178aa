#include "video/core/QtMediaBackend.h"

#include "video/core/StreamSeek.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace jr::video {

namespace {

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

} // namespace

QtMediaBackend::QtMediaBackend(QObject *parent) : MediaBackend(parent)
{
    enableStreamSeeking();
    // Without a sound device an audio output fails the whole stream, and probing for
    // one blocks the main thread; the picture plays silent instead.
    if (!QMediaDevices::audioOutputs().isEmpty())
        m_audio = new QAudioOutput(this);
    makePlayer();
}

void QtMediaBackend::makePlayer()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->setVideoOutput(nullptr);
        m_player->setAudioOutput(nullptr);
        m_player->deleteLater();
    }
    m_player = new QMediaPlayer(this);
    if (m_audio)
        m_player->setAudioOutput(m_audio);
    if (m_videoOutput)
        m_player->setVideoOutput(m_videoOutput);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        if (!m_recovering)
            Q_EMIT stateChanged(toState(s));
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (m_recovering) {
            // The failed stream's own end and the reopening's steps are not news.
            if (s != QMediaPlayer::BufferedMedia)
                return;
            m_recovering = false;
            Q_EMIT stateChanged(toState(m_player->playbackState()));
        }
        Q_EMIT statusChanged(toStatus(s));
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64) {
        // Playing on after a reopening: the next failure counts from zero again.
        if (!m_recovering && m_player->playbackState() == QMediaPlayer::PlayingState)
            m_recoveries = 0;
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) { Q_EMIT durationChanged(ms); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e, const QString &text) {
        if (e != QMediaPlayer::NoError)
            streamFailed(text);
    });
}

void QtMediaBackend::streamFailed(const QString &text)
{
    const QUrl source = m_player->source();
    const bool wasLoaded = m_player->duration() > 0;
    if (source.isEmpty() || !wasLoaded || m_recoveries >= 3) {
        m_recovering = false;
        m_failed = !source.isEmpty();
        m_failedAtMs = m_player->position();
        Q_EMIT errorOccurred(text);
        // A failed player can still call itself playing, and the reopenings' own
        // changes were kept quiet: it has stopped, and says so.
        if (m_player->playbackState() != QMediaPlayer::StoppedState)
            m_player->stop();
        Q_EMIT stateChanged(State::Stopped);
        return;
    }
    ++m_recoveries;
    const qint64 at = m_player->position();
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_recovering = true;
    m_player->setSource(QUrl());
    m_player->setSource(source);
    if (at > 0)
        m_player->setPosition(at);
    if (playing)
        m_player->play();
    else
        m_player->pause();
}

void QtMediaBackend::setSource(const QUrl &url)
{
    m_recovering = false;
    m_recoveries = 0;
    m_failed = false;
    m_player->setSource(url);
}
QUrl QtMediaBackend::source() const { return m_player->source(); }

void QtMediaBackend::play()
{
    if (m_failed) {
        // A player whose stream failed for good keeps failing it, whatever it is
        // given: a new one tries the server again, from where the stream stood.
        m_failed = false;
        m_recoveries = 0;
        const QUrl source = m_player->source();
        makePlayer();
        m_player->setSource(source);
        if (m_failedAtMs > 0)
            m_player->setPosition(m_failedAtMs);
        m_player->play();
        return;
    }
    // At the end a new start plays the lesson again from its beginning.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void QtMediaBackend::pause() { m_player->pause(); }

void QtMediaBackend::stop()
{
    m_recovering = false;
    m_player->stop();
}
MediaBackend::State QtMediaBackend::state() const { return toState(m_player->playbackState()); }
MediaBackend::Status QtMediaBackend::status() const { return toStatus(m_player->mediaStatus()); }
qint64 QtMediaBackend::positionMs() const { return m_player->position(); }
void QtMediaBackend::setPositionMs(qint64 ms)
{
    // A failed stream opens again where the user last put it.
    if (m_failed)
        m_failedAtMs = ms;
    m_player->setPosition(ms);
}
qint64 QtMediaBackend::durationMs() const { return m_player->duration(); }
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
