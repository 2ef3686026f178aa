/*
 * Fetches one video's play information from the cloud and checks its shape. start() cancels any
 * earlier request, sends a GET with the account's user ID and the video ID, and arms a single-shot
 * timer. Whichever comes first settles the request: the reply's finished signal or the timer.
 * cancel() aborts the reply and disconnects it, so it never calls back. A finished current reply
 * is parsed and passed to the play-info callback, or reported through the failure callback;
 * chosenPlayUrl() then picks the address from the parsed map.
 */
#include "video/core/VideoPlayInfoService.h"

#include "net/AFWebServiceClient.h"
#include "platform/core/AppConfig.h"
#include "platform/core/NetworkAccess.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>

namespace jr::video {

VideoPlayInfoService::VideoPlayInfoService(VideoCloudAccount account, QObject *parent)
    : QObject(parent), m_account(std::move(account)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // Going through fail() cancels first, so a reply that finishes after the time-out calls
    // nothing back.
    connect(m_timer, &QTimer::timeout, this, [this] { fail(QStringLiteral("timeout")); });
}

VideoPlayInfoService::~VideoPlayInfoService()
{
    // Disconnects the reply's finished signal before this object goes, since that handler captures
    // this.
    cancel();
}

QUrl VideoPlayInfoService::cloudBaseUrl()
{
    // A non-empty configured address wins; an empty or missing entry falls back to the web
    // services' base URL.
    const QString configured = AppConfig::string(QStringLiteral("videocloud/baseUrl"));
    if (!configured.isEmpty())
        return QUrl(configured);
    return AFWebServiceClient::sharedClient()->baseUrl();
}

void VideoPlayInfoService::start()
{
    cancel();
    QUrl url(cloudBaseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/videocloud/playinfo"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("userid"), m_account.userId);
    query.addQueryItem(QStringLiteral("videoid"), m_videoId);
    url.setQuery(query);
    HttpRequest request(url);
    // Bounded like the web services' replies: a runaway reply is cut as it streams
    // and fails with "ReplyTooLarge".
    request.maxReplyBytes = AFWebServiceClient::sharedClient()->maxReplyBytes();
    HttpReply *reply = NetworkAccess::get(request);
    m_reply = reply;
    // The timer starts after the send: the default 10.0 seconds gives int(10.0 * 1000) = 10000 ms.
    connect(reply, &HttpReply::finished, this, [this, reply] { finished(reply); });
    // The time-out holds for the whole request, however steadily bytes trickle in.
    m_timer->start(int(m_timeoutSeconds * 1000));
}

void VideoPlayInfoService::cancel()
{
    m_timer->stop();
    // m_reply is a QPointer, so a reply already deleted reads as null here and is skipped.
    if (HttpReply *reply = m_reply.data()) {
        m_reply = nullptr;
        // Disconnected before abort(), so a finished signal raised by aborting never reaches
        // finished().
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void VideoPlayInfoService::fail(const QString &reason)
{
    cancel();
    if (m_failure)
        m_failure(reason);
}

void VideoPlayInfoService::finished(HttpReply *reply)
{
    // A reply that is no longer the current request is ignored.
    if (reply != m_reply)
        return;
    m_timer->stop();
    // Cleared before the callbacks run, so a callback may call start() again.
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != HttpReply::NoError) {
        if (m_failure)
            m_failure(reply->errorString());
        return;
    }
    const auto info = parse(reply->readAll());
    if (!info) {
        if (m_failure)
            m_failure(QStringLiteral("unreadable play information"));
        return;
    }
    if (m_playInfo)
        m_playInfo(*info);
}

std::optional<QVariantMap> VideoPlayInfoService::parse(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    // Only the shapes the players read are taken; anything else is unreadable.
    const QJsonValue status = object.value(QStringLiteral("status"));
    // An absent or null status passes; a string such as "0" makes the whole reply unreadable.
    if (!status.isUndefined() && !status.isNull() && !status.isDouble())
        return std::nullopt;
    const QJsonValue statusInfo = object.value(QStringLiteral("statusinfo"));
    if (!statusInfo.isUndefined() && !statusInfo.isNull() && !statusInfo.isString() && !statusInfo.isDouble())
        return std::nullopt;
    const QJsonValue defaultQuality = object.value(QStringLiteral("defaultquality"));
    // Any scalar default quality passes, because chosenPlayUrl() compares qualities as text.
    if (defaultQuality.isArray() || defaultQuality.isObject())
        return std::nullopt;
    const QJsonValue qualities = object.value(QStringLiteral("qualities"));
    if (!qualities.isUndefined() && !qualities.isNull()) {
        // A list of 65 or more qualities is rejected outright.
        if (!qualities.isArray() || qualities.toArray().size() > kMaxQualities)
            return std::nullopt;
        for (const QJsonValue &q : qualities.toArray()) {
            if (!q.isObject())
                return std::nullopt;
            const QJsonValue url = q.toObject().value(QStringLiteral("playurl"));
            // A missing playurl passes, but a null or a number does not.
            if (!url.isUndefined() && !url.isString())
                return std::nullopt;
        }
    }
    return object.toVariantMap();
}

QUrl VideoPlayInfoService::chosenPlayUrl(const QVariantMap &info)
{
    const QVariantList qualities = info.value(QStringLiteral("qualities")).toList();
    const QVariant wanted = info.value(QStringLiteral("defaultquality"));
    QVariantMap chosen;
    for (const QVariant &q : qualities) {
        const QVariantMap entry = q.toMap();
        // With defaultquality "hd", the first entry whose quality reads "hd" is chosen.
        if (wanted.isValid() && entry.value(QStringLiteral("quality")).toString() == wanted.toString()) {
            chosen = entry;
            break;
        }
    }
    // With no match, the first entry is used; with no qualities, the result is an empty URL.
    if (chosen.isEmpty() && !qualities.isEmpty())
        chosen = qualities.first().toMap();
    return QUrl(chosen.value(QStringLiteral("playurl")).toString());
}

} // namespace jr::video
