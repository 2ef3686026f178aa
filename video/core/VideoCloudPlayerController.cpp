#include "video/core/VideoCloudPlayerController.h"

#include <QtMath>

#include <utility>

namespace jr::video {

AppVolume &AppVolume::shared()
{
    static AppVolume volume;
    return volume;
}

void AppVolume::setVolume(float volume)
{
    volume = qBound(0.0f, volume, 1.0f);
    if (qFuzzyCompare(volume + 1.0f, m_volume + 1.0f))
        return;
    m_volume = volume;
    Q_EMIT volumeChanged(volume);
}

namespace {
constexpr qint64 kEndLeadMs = 300;

VideoCloudPlayerController::BackendFactory &defaultBackendFactory()
{
    static VideoCloudPlayerController::BackendFactory factory;
    return factory;
}
} // namespace

void VideoCloudPlayerController::setDefaultBackendFactoryForTesting(BackendFactory factory)
{
    defaultBackendFactory() = std::move(factory);
}

VideoCloudPlayerController::VideoCloudPlayerController(VideoCloudAccount account, MediaBackend *backend, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_backend(backend                   ? backend
                : defaultBackendFactory() ? defaultBackendFactory()()
                                          : createMediaBackend())
    , m_playInfo(new VideoPlayInfoService(account, this))
{
    m_backend->setParent(this);
    m_backend->setVolume(AppVolume::shared().volume());
    connect(&AppVolume::shared(), &AppVolume::volumeChanged, m_backend, &MediaBackend::setVolume);
    connect(m_backend, &MediaBackend::statusChanged, this, &VideoCloudPlayerController::onStatus);
    connect(m_backend, &MediaBackend::stateChanged, this, &VideoCloudPlayerController::onState);
    connect(m_backend, &MediaBackend::durationChanged, this, [this](qint64 ms) {
        if (ms > 0 && !m_durationAnnounced) {
            m_durationAnnounced = true;
            Q_EMIT durationAvailable();
        }
    });
    connect(m_backend, &MediaBackend::errorOccurred, this, [this](const QString &) {
        m_wantsPlay = false;
        m_heldAtEnd = false;
        // A failed stream is loaded no more: opened again, all it says is news.
        m_loadState = LoadUnknown;
        Q_EMIT playbackDidFinish(PlaybackError);
    });
    m_playInfo->setPlayInfoCallback([this](const QVariantMap &info) {
        // The cloud keeps the address it chose, so that prepare-to-play plays it.
        m_playUrl = VideoPlayInfoService::chosenPlayUrl(info);
        if (m_playInfoCallback)
            m_playInfoCallback(info);
    });
}

VideoCloudPlayerController::~VideoCloudPlayerController()
{
    m_playInfo->cancel();
}

void VideoCloudPlayerController::setVideoId(const QString &videoId) { m_playInfo->setVideoId(videoId); }
void VideoCloudPlayerController::setFailureCallback(VideoPlayInfoService::FailureCallback cb) { m_playInfo->setFailureCallback(std::move(cb)); }
void VideoCloudPlayerController::setPlayInfoCallback(VideoPlayInfoService::PlayInfoCallback cb) { m_playInfoCallback = std::move(cb); }

void VideoCloudPlayerController::startRequestPlayInfo()
{
    m_playUrl.clear();
    m_playInfo->start();
}

void VideoCloudPlayerController::cancelRequestPlayInfo() { m_playInfo->cancel(); }

void VideoCloudPlayerController::forgetPlayInfo()
{
    m_playInfo->cancel();
    m_playUrl.clear();
}

void VideoCloudPlayerController::setContentURL(const QUrl &url)
{
    m_contentUrl = url;
    m_heldAtEnd = false;
    if (url.isEmpty()) {
        m_wantsPlay = false;
        m_backend->stop();
        m_backend->setSource(QUrl());
    }
}

QUrl VideoCloudPlayerController::urlToPlay() const
{
    return m_contentUrl.isEmpty() ? m_playUrl : m_contentUrl;
}

void VideoCloudPlayerController::prepareToPlay()
{
    const QUrl url = urlToPlay();
    if (url.isEmpty() || url == m_backend->source())
        return;
    m_durationAnnounced = false;
    m_loadState = LoadUnknown;
    m_pendingSeekMs = -1;
    m_heldAtEnd = false;
    m_backend->setSource(url);
}

void VideoCloudPlayerController::play()
{
    prepareToPlay();
    if (m_backend->source().isEmpty())
        return;
    // Again from the beginning, as the engine itself does after its end.
    if (std::exchange(m_heldAtEnd, false))
        m_backend->setPositionMs(0);
    m_wantsPlay = true;
    m_backend->play();
}

void VideoCloudPlayerController::pause()
{
    m_wantsPlay = false;
    m_backend->pause();
}

void VideoCloudPlayerController::stop()
{
    m_wantsPlay = false;
    m_heldAtEnd = false;
    m_backend->stop();
}

int VideoCloudPlayerController::playbackState() const
{
    switch (m_backend->state()) {
    case MediaBackend::State::Playing: return Playing;
    case MediaBackend::State::Paused: return Paused;
    default: return Stopped;
    }
}

double VideoCloudPlayerController::currentPlaybackTime() const
{
    if (m_pendingSeekMs >= 0)
        return m_pendingSeekMs / 1000.0;
    if (m_heldAtEnd)
        return duration();
    return m_backend->positionMs() / 1000.0;
}

void VideoCloudPlayerController::setCurrentPlaybackTime(double seconds)
{
    qint64 ms = qMax<qint64>(0, qint64(seconds * 1000.0));
    const qint64 total = m_backend->durationMs();
    if (total > 0)
        ms = qMin(ms, total);
    const bool veryEnd = total > 0 && ms >= total;
    const auto status = m_backend->status();
    // A clip at its end is already there.
    if (veryEnd && (status == MediaBackend::Status::EndOfMedia || m_heldAtEnd))
        return;
    m_heldAtEnd = false;
    // Landing on the very end ends the clip over the frame it left: a moving clip
    // lands on its last moments instead and plays them out, so the end is what shows.
    // A stopped one goes no further than them either: the engine refuses a seek to
    // its very end (GStreamer: 'start <= stop') and is left standing where it was.
    if (total > kEndLeadMs && ms > total - kEndLeadMs && (veryEnd || m_backend->state() != MediaBackend::State::Stopped))
        ms = total - kEndLeadMs;
    if (status == MediaBackend::Status::NoMedia || status == MediaBackend::Status::Loading)
        m_pendingSeekMs = ms;
    m_backend->setPositionMs(ms);
    // A stopped engine (at the end) moves without drawing: held paused, it shows the
    // frame it landed on. A seek to the very end is a player going away.
    if (m_backend->state() == MediaBackend::State::Stopped && !m_wantsPlay && m_pendingSeekMs < 0
        && status != MediaBackend::Status::NoMedia && status != MediaBackend::Status::Invalid && !veryEnd)
        m_backend->pause();
}

void VideoCloudPlayerController::showEnd()
{
    const qint64 total = m_backend->durationMs();
    const auto status = m_backend->status();
    if (total <= 0 || m_heldAtEnd || m_wantsPlay || m_backend->state() == MediaBackend::State::Playing
        || status == MediaBackend::Status::EndOfMedia || status == MediaBackend::Status::NoMedia
        || status == MediaBackend::Status::Loading || status == MediaBackend::Status::Invalid)
        return;
    m_backend->setPositionMs(qMax<qint64>(0, total - kEndLeadMs));
    // A stopped engine moves without drawing: held paused, it shows the frame it holds.
    if (m_backend->state() == MediaBackend::State::Stopped)
        m_backend->pause();
    m_heldAtEnd = true;
    Q_EMIT playbackDidFinish(PlaybackEnded);
}

double VideoCloudPlayerController::duration() const
{
    return qMax<qint64>(0, m_backend->durationMs()) / 1000.0;
}

void VideoCloudPlayerController::onStatus(MediaBackend::Status status)
{
    int load = m_loadState;
    switch (status) {
    case MediaBackend::Status::Loaded:
    case MediaBackend::Status::Buffering:
        load = Playable;
        break;
    case MediaBackend::Status::Buffered:
        load = Playable | PlaythroughOK;
        break;
    case MediaBackend::Status::Stalled:
        load = Stalled;
        break;
    case MediaBackend::Status::Loading:
    case MediaBackend::Status::NoMedia:
        load = LoadUnknown;
        break;
    case MediaBackend::Status::EndOfMedia:
        m_wantsPlay = false;
        Q_EMIT playbackDidFinish(PlaybackEnded);
        return;
    case MediaBackend::Status::Invalid:
        m_wantsPlay = false;
        Q_EMIT playbackDidFinish(PlaybackError);
        return;
    }
    if ((status == MediaBackend::Status::Loaded || status == MediaBackend::Status::Buffered) && m_pendingSeekMs >= 0) {
        const qint64 ms = m_pendingSeekMs;
        m_pendingSeekMs = -1;
        m_backend->setPositionMs(ms);
    }
    // Out of a stall the stream is playable again before it is anything more: said so,
    // the status over the picture leaves.
    if (load == (Playable | PlaythroughOK) && (m_loadState & Stalled)) {
        m_loadState = Playable;
        Q_EMIT loadStateDidChange();
    }
    if (load != m_loadState) {
        m_loadState = load;
        Q_EMIT loadStateDidChange();
    }
}

void VideoCloudPlayerController::onState(MediaBackend::State)
{
    const int now = playbackState();
    if (now == m_lastState)
        return;
    m_lastState = now;
    Q_EMIT playbackStateDidChange();
    // Playing, yet still waiting for its bytes: that is told again after the state.
    if (now == Playing && (m_loadState & Stalled))
        Q_EMIT loadStateDidChange();
}

} // namespace jr::video
