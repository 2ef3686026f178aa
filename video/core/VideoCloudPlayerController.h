#pragma once

#include "video/core/MediaBackend.h"
#include "video/core/VideoCloudAccount.h"
#include "video/core/VideoPlayInfoService.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace jr::video {

// The sound level every player of the app plays at, 0 to 1 (the desktop's stand-in
// for the device's volume); players follow it and announce its changes.
class AppVolume : public QObject {
    Q_OBJECT
public:
    static AppVolume &shared();
    float volume() const { return m_volume; }
    void setVolume(float volume);
Q_SIGNALS:
    void volumeChanged(float volume);

private:
    float m_volume = 0.8f;
};

// The movie player of the video cloud: a movie player bound to a video-cloud account
// that can ask the cloud for the play information of a video id and then plays the
// address the cloud chose, or plays a content URL (a local file) directly.
//
// The states and notifications follow the movie-player convention the screens read:
//   playbackState  0 stopped, 1 playing, 2 paused, 3 interrupted, 4/5 seeking
//   loadState      bits: 1 playable, 2 playthrough OK, 4 stalled (0 unknown)
//   finish reason  0 ended, 1 error, 2 user exited
class VideoCloudPlayerController : public QObject {
    Q_OBJECT
public:
    enum PlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3, SeekingForward = 4, SeekingBackward = 5 };
    enum LoadState { LoadUnknown = 0, Playable = 1, PlaythroughOK = 2, Stalled = 4 };
    enum FinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

    // The backend is taken over; null makes the default one (Qt Multimedia).
    explicit VideoCloudPlayerController(VideoCloudAccount account, MediaBackend *backend = nullptr,
                                        QObject *parent = nullptr);
    ~VideoCloudPlayerController() override;

    // Tests run every player on a scripted media engine; null restores Qt Multimedia.
    using BackendFactory = std::function<MediaBackend *()>;
    static void setDefaultBackendFactoryForTesting(BackendFactory factory);

    const VideoCloudAccount &account() const { return m_account; }

    // --- Play information of the cloud ---------------------------------------
    void setVideoId(const QString &videoId);
    QString videoId() const { return m_playInfo->videoId(); }
    void setTimeoutSeconds(double seconds) { m_playInfo->setTimeoutSeconds(seconds); }
    void setFailureCallback(VideoPlayInfoService::FailureCallback cb);
    void setPlayInfoCallback(VideoPlayInfoService::PlayInfoCallback cb);
    void startRequestPlayInfo();
    void cancelRequestPlayInfo();
    // Cancels the request and forgets what the last answer chose: nothing streams
    // until the cloud is asked again.
    void forgetPlayInfo();
    bool isRequestingPlayInfo() const { return m_playInfo->isRunning(); }
    // What the cloud's last answer chose to play.
    QUrl playUrl() const { return m_playUrl; }

    // --- Movie player ---------------------------------------------------------
    void setContentURL(const QUrl &url);
    QUrl contentURL() const { return m_contentUrl; }
    void prepareToPlay();
    void play();
    void pause();
    void stop();
    int playbackState() const;
    int loadState() const { return m_loadState; }
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // Brings a clip that is not playing to its end as playing it out would: the end is
    // told (playbackDidFinish, ended) and the time stands at the duration, while the
    // engine holds its last moments (it is never asked for its very end). A play from
    // there starts again from the beginning. A playing clip is left to play them out.
    void showEnd();
    bool isHeldAtEnd() const { return m_heldAtEnd; }
    double duration() const;

    MediaBackend *backend() const { return m_backend; }
    void setVideoOutput(QObject *output) { m_backend->setVideoOutput(output); }

Q_SIGNALS:
    void durationAvailable();
    void loadStateDidChange();
    void playbackDidFinish(int reason);
    void playbackStateDidChange();

private:
    void onStatus(MediaBackend::Status status);
    void onState(MediaBackend::State state);
    QUrl urlToPlay() const;

    VideoCloudAccount m_account;
    MediaBackend *m_backend;
    VideoPlayInfoService *m_playInfo;
    VideoPlayInfoService::PlayInfoCallback m_playInfoCallback;
    QUrl m_contentUrl;
    QUrl m_playUrl;
    int m_loadState = LoadUnknown;
    int m_lastState = Stopped;
    bool m_durationAnnounced = false;
    bool m_wantsPlay = false;
    // Where a seek asked before the media was loaded should land.
    qint64 m_pendingSeekMs = -1;
    // Shown at its end by showEnd(), the engine short of it.
    bool m_heldAtEnd = false;
};

} // namespace jr::video
