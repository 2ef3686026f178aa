#pragma once

#include "video/core/VideoCloudAccount.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "platform/core/NetworkAccess.h"

class QTimer;

namespace jr::video {

// The play information of one video from the video cloud: "status" (0 success),
// "statusinfo", "qualities" (each with "quality" and "playurl") and "defaultquality".
// One request at a time; the callbacks come on the main thread; a cancelled or
// replaced request calls nothing back. A reply past the web services' size cap, or
// unreadable, or with a field of the wrong type, is a failure.
class VideoPlayInfoService : public QObject {
    Q_OBJECT
public:
    using FailureCallback = std::function<void(const QString &reason)>;
    using PlayInfoCallback = std::function<void(const QVariantMap &info)>;

    explicit VideoPlayInfoService(VideoCloudAccount account, QObject *parent = nullptr);
    ~VideoPlayInfoService() override;

    void setVideoId(const QString &videoId) { m_videoId = videoId; }
    QString videoId() const { return m_videoId; }
    void setTimeoutSeconds(double seconds) { m_timeoutSeconds = seconds; }
    double timeoutSeconds() const { return m_timeoutSeconds; }
    void setFailureCallback(FailureCallback cb) { m_failure = std::move(cb); }
    void setPlayInfoCallback(PlayInfoCallback cb) { m_playInfo = std::move(cb); }

    void start();
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

    // The cloud's address: the configured one, else the web services'.
    static QUrl cloudBaseUrl();
    // A cloud offers a handful of qualities; a longer list is not play information.
    static constexpr int kMaxQualities = 64;
    // The reply body as a dictionary; nullopt when it is not a JSON object or a field
    // the players read has another type than the cloud gives it.
    static std::optional<QVariantMap> parse(const QByteArray &body);
    // The play address the cloud would play: the default quality's, else the first's.
    static QUrl chosenPlayUrl(const QVariantMap &info);

private:
    void finished(jr::HttpReply *reply);
    void fail(const QString &reason);

    VideoCloudAccount m_account;
    QString m_videoId;
    double m_timeoutSeconds = 10.0;
    FailureCallback m_failure;
    PlayInfoCallback m_playInfo;
    QPointer<jr::HttpReply> m_reply;
    QTimer *m_timer = nullptr;
};

} // namespace jr::video
