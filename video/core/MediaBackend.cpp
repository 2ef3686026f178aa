#include "video/core/MediaBackend.h"

#include "platform/core/NetworkAccess.h"

#include <QAudioOutput>
#include <QDir>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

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

QtMediaBackend::QtMediaBackend(QObject *parent)
    : MediaBackend(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        if (!m_switching) {
            Q_EMIT stateChanged(toState(s));
            return;
        }
        // The cached copy is paused on its first frame: now the seek lands.
        if (s == QMediaPlayer::PausedState) {
            // The pipeline takes a seek only once it has settled in pause; until the
            // position shows the target the seek is asked again.
            landSeek(0);
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (m_switching) {
            if (s == QMediaPlayer::LoadedMedia && m_player->source().isLocalFile()) {
                m_player->pause();
            } else if (s == QMediaPlayer::InvalidMedia) {
                m_switching = false;
                Q_EMIT statusChanged(toStatus(s));
            }
            return;
        }
        Q_EMIT statusChanged(toStatus(s));
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (!m_switching)
            Q_EMIT durationChanged(ms);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error e, const QString &text) {
                if (e != QMediaPlayer::NoError)
                    Q_EMIT errorOccurred(text);
            });
}

void QtMediaBackend::dropCache()
{
    if (QNetworkReply *reply = m_download.data()) {
        m_download = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_cache.reset();
    m_cached = false;
    m_usingCache = false;
    m_switching = false;
    m_pendingSeekMs = -1;
}

void QtMediaBackend::startCaching(const QUrl &url)
{
    m_cache = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("jrvideo-XXXXXX.cache")));
    if (!m_cache->open()) {
        m_cache.reset();
        return;
    }
    QNetworkReply *reply = jr::NetworkAccess::shared()->get(QNetworkRequest(url));
    m_download = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_cache)
            m_cache->write(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != m_download)
            return;
        m_download = nullptr;
        if (!m_cache || reply->error() != QNetworkReply::NoError) {
            m_cache.reset();
            return;
        }
        m_cache->write(reply->readAll());
        m_cache->flush();
        m_cached = true;
        if (m_pendingSeekMs >= 0 && !m_usingCache)
            switchToCache();
    });
}

void QtMediaBackend::switchToCache()
{
    m_usingCache = true;
    m_switching = true;
    m_player->setSource(QUrl::fromLocalFile(m_cache->fileName()));
}

void QtMediaBackend::landSeek(int attempt)
{
    const qint64 ms = m_pendingSeekMs;
    if (ms >= 0 && qAbs(m_player->position() - ms) > 250 && attempt < 40) {
        m_player->setPosition(ms);
        QPointer<QtMediaBackend> self(this);
        QTimer::singleShot(50, this, [self, attempt] {
            if (self && self->m_switching)
                self->landSeek(attempt + 1);
        });
        return;
    }
    m_switching = false;
    m_pendingSeekMs = -1;
    if (m_playAfterSwitch)
        m_player->play();
    else
        Q_EMIT stateChanged(State::Paused);
}

QString QtMediaBackend::cacheFile() const { return m_cached && m_cache ? m_cache->fileName() : QString(); }

void QtMediaBackend::setSource(const QUrl &url)
{
    dropCache();
    m_source = url;
    m_player->setSource(url);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        startCaching(url);
}

QUrl QtMediaBackend::source() const { return m_source; }

void QtMediaBackend::play()
{
    if (m_switching) {
        m_playAfterSwitch = true;
        Q_EMIT stateChanged(State::Playing);
        return;
    }
    m_player->play();
}

void QtMediaBackend::pause()
{
    if (m_switching) {
        m_playAfterSwitch = false;
        Q_EMIT stateChanged(State::Paused);
        return;
    }
    m_player->pause();
}

void QtMediaBackend::stop()
{
    m_switching = false;
    m_pendingSeekMs = -1;
    m_player->stop();
}

MediaBackend::State QtMediaBackend::state() const
{
    if (m_switching)
        return m_playAfterSwitch ? State::Playing : State::Paused;
    return toState(m_player->playbackState());
}

MediaBackend::Status QtMediaBackend::status() const
{
    return m_switching ? Status::Buffered : toStatus(m_player->mediaStatus());
}

qint64 QtMediaBackend::positionMs() const
{
    return m_pendingSeekMs >= 0 ? m_pendingSeekMs : m_player->position();
}

void QtMediaBackend::setPositionMs(qint64 ms)
{
    if (m_cache && !m_usingCache) {
        // A stream: the seek lands on the cached copy, now or once it is complete.
        m_playAfterSwitch = m_player->playbackState() == QMediaPlayer::PlayingState;
        m_pendingSeekMs = ms;
        if (m_cached)
            switchToCache();
        return;
    }
    if (m_switching) {
        m_pendingSeekMs = ms;
        return;
    }
    m_player->setPosition(ms);
}

qint64 QtMediaBackend::durationMs() const { return m_player->duration(); }
float QtMediaBackend::volume() const { return m_audio->volume(); }
void QtMediaBackend::setVolume(float volume) { m_audio->setVolume(qBound(0.0f, volume, 1.0f)); }
void QtMediaBackend::setVideoOutput(QObject *output) { m_player->setVideoOutput(output); }

} // namespace jr::video
