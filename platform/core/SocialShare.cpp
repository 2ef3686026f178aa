/*
 * Binds accounts on a few social platforms through a web service and posts to them.
 * connectPlatform registers a platform and its app key. authorize sends that key to the service,
 * keeps the returned access token in memory, and writes the account's uid and nickname to a JSON
 * file. post sends content with the token, and authorises first when asked to. The bindings file
 * is read lazily on the first hasAuthorized call and rewritten whole on every change. Tokens are
 * never saved, so after a restart a bound account must authorise again before it can post.
 */
#include "platform/core/SocialShare.h"

#include "platform/core/NetworkAccess.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <QUrlQuery>

namespace jr {

namespace {
// Ids and nicknames of a few accounts.
constexpr qint64 kMaxBindingsBytes = 256 * 1024;

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    // Each value is percent-encoded before QUrlQuery sees it, so a '+', which QUrlQuery leaves as
    // it is and a form decoder reads as a space, reaches the service escaped.
    QUrlQuery q;
    for (const auto &[k, v] : fields)
        q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q.toString(QUrl::FullyEncoded).toLatin1();
}

// One POST to the platform service; done(status, json) on the main thread.
void postForm(const QUrl &url, const QByteArray &body, std::function<void(int, const QJsonObject &)> done)
{
    HttpRequest request(url);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.transferTimeoutMs = 15000;
    HttpReply *reply = NetworkAccess::post(request, body);
    // The reply is the context object, so the lambda goes away with it; deleteLater lets the reads
    // below finish first.
    QObject::connect(reply, &HttpReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->statusCode();
        const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
        // The status given to done is the HTTP code on success. On an error it is the code if one
        // came back (a 404 stays 404), or -1 when there was no response. A body that is not a JSON
        // object gives an empty object.
        done(reply->error() == HttpReply::NoError ? status : (status ? status : -1), json);
    });
}

} // namespace

SocialShare &SocialShare::shared()
{
    // Created on first use and never deleted.
    static SocialShare *instance = new SocialShare;
    return *instance;
}

SocialShare::SocialShare() = default;

void SocialShare::connectPlatform(int type, const QString &appKey)
{
    // A platform is listed once; connecting it again only replaces its app key.
    if (!m_connected.contains(type))
        m_connected.append(type);
    m_appKeys.insert(type, appKey);
}

void SocialShare::disconnectAll()
{
    // Tokens and saved bindings stay. Only authorize checks m_connected, so a platform that
    // already has a token can still post.
    m_connected.clear();
    m_appKeys.clear();
}

QString SocialShare::platformName(int type)
{
    switch (type) {
    case TencentWeibo: return QString::fromUtf8("腾讯微博");
    case Mail: return QString::fromUtf8("邮件");
    case WeChatSession: return QString::fromUtf8("微信好友");
    case WeChatTimeline: return QString::fromUtf8("微信朋友圈");
    default: return QString::fromUtf8("平台%1").arg(type);
    }
}

QString SocialShare::platformSlug(int type)
{
    switch (type) {
    case TencentWeibo: return QStringLiteral("tencentweibo");
    case Mail: return QStringLiteral("mail");
    case WeChatSession: return QStringLiteral("wechat");
    case WeChatTimeline: return QStringLiteral("wechatmoments");
    // Unlisted types get "p" plus the number, so type 7 gives "p7", which becomes the path segment
    // in the service URLs.
    default: return QStringLiteral("p%1").arg(type);
    }
}

bool SocialShare::supportsOneKeyShare(int type)
{
    // The WeChat platforms need their own composing screen; e-mail goes through the mail program.
    return type == TencentWeibo;
}

QString SocialShare::bindingsFile() const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("sns-bindings.json"));
}

void SocialShare::reload()
{
    // m_loaded is set before the read, so a missing or unreadable file still counts as loaded and
    // is not read again on every query.
    m_bound.clear();
    m_tokens.clear();
    m_loaded = true;
    QByteArray text;
    if (!PrivateFiles::readOrSetAside(bindingsFile(), kMaxBindingsBytes, &text))
        return;
    const QJsonArray list = QJsonDocument::fromJson(text).array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        const int type = o.value(QStringLiteral("type")).toInt(-1);
        // An entry with no numeric type reads as -1 and is skipped; a missing uid or nickname
        // becomes an empty string.
        if (type < 0)
            continue;
        m_bound.insert(type, ShareUser{o.value(QStringLiteral("uid")).toString(),
                                       o.value(QStringLiteral("nickname")).toString()});
    }
}

void SocialShare::save() const
{
    QJsonArray list;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        list.append(QJsonObject{{"type", it.key()}, {"uid", it->uid}, {"nickname", it->nickname}});
    // The folder is created before the write, in case the app data folder does not exist yet on
    // the first save.
    PrivateFiles::makeDir(QFileInfo(bindingsFile()).absolutePath());
    PrivateFiles::writeRegular(bindingsFile(), QJsonDocument(list).toJson(QJsonDocument::Compact));
}

bool SocialShare::hasAuthorized(int type) const
{
    // The first query loads the file; the const_cast lets const getters fill the cache.
    if (!m_loaded)
        const_cast<SocialShare *>(this)->reload();
    return m_bound.contains(type);
}

std::optional<ShareUser> SocialShare::authorizedUser(int type) const
{
    if (!hasAuthorized(type))
        return std::nullopt;
    return m_bound.value(type);
}

void SocialShare::cancelAuth(int type)
{
    // Called to force the load. Removing from a map that was never loaded would change nothing,
    // and a later lazy load would bring the binding back from the file.
    hasAuthorized(type);
    m_tokens.remove(type);
    if (m_bound.remove(type))
        save();
}

void SocialShare::authorize(int type, AuthResult done)
{
    // Only platforms registered through connectPlatform can authorise; this error reaches done
    // synchronously.
    if (!m_connected.contains(type)) {
        done(false, {}, QString::fromUtf8("未连接该平台"));
        return;
    }
    QUrl url = m_serviceUrl;
    // The slug is appended to the service URL's path: a path of /api with type Mail gives
    // /api/sns/mail/authorize.
    url.setPath(url.path() + QStringLiteral("/sns/%1/authorize").arg(platformSlug(type)));
    const QByteArray body = formBody({{QStringLiteral("app_key"), m_appKeys.value(type)}});
    // The QPointer lets the reply tell whether this object still exists; if it does not, the
    // result is reported as a failure.
    QPointer<SocialShare> self(this);
    postForm(url, body, [self, type, done = std::move(done)](int status, const QJsonObject &json) {
        const QString token = json.value(QStringLiteral("access_token")).toString();
        if (!self || status != 200 || token.isEmpty()) {
            done(false, {}, json.value(QStringLiteral("error")).toString(QString::fromUtf8("授权失败")));
            return;
        }
        const ShareUser user{json.value(QStringLiteral("uid")).toString(), json.value(QStringLiteral("nickname")).toString()};
        // Loads the file before inserting, so save() below writes the new binding alongside the
        // stored ones rather than alone.
        self->hasAuthorized(type);
        self->m_tokens.insert(type, token);
        self->m_bound.insert(type, user);
        self->save();
        done(true, user, QString());
    });
}

void SocialShare::getUserInfo(int type, const ShareAuthOptions &options, AuthResult done)
{
    Q_UNUSED(options)
    QPointer<SocialShare> self(this);
    authorize(type, [self, type, done = std::move(done)](bool ok, const ShareUser &user, const QString &error) {
        // done runs before the signal, and the signal is emitted only on success.
        done(ok, user, error);
        if (ok && self)
            Q_EMIT self->userInfoUpdated(type, user);
    });
}

void SocialShare::post(int type, const SharePost &post, const ShareAuthOptions &options, PostResult done)
{
    // The token decides, not the saved binding: an account bound in an earlier run has no token
    // until it authorises again.
    if (!m_tokens.contains(type)) {
        if (!options.autoAuth) {
            done(false, QString::fromUtf8("尚未授权"));
            return;
        }
        QPointer<SocialShare> self(this);
        authorize(type, [self, type, post, options, done](bool ok, const ShareUser &user, const QString &error) {
            if (!ok || !self) {
                done(false, error);
                return;
            }
            Q_EMIT self->userInfoUpdated(type, user);
            // Calls itself again; the token is now stored, so the second call goes straight to
            // posting.
            self->post(type, post, options, done);
        });
        return;
    }
    QString image = post.imageUrl;
    // The PNG is sent as a data URL only when imageUrl is null. An empty but non-null imageUrl
    // sends an empty image field.
    if (image.isNull() && !post.imagePng.isEmpty())
        image = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(post.imagePng.toBase64());
    QUrl url = m_serviceUrl;
    url.setPath(url.path() + QStringLiteral("/sns/%1/post").arg(platformSlug(type)));
    const QByteArray body = formBody({{QStringLiteral("access_token"), m_tokens.value(type)},
                                      {QStringLiteral("title"), post.title},
                                      {QStringLiteral("text"), post.text},
                                      {QStringLiteral("url"), post.url},
                                      {QStringLiteral("image"), image},
                                      {QStringLiteral("media_type"), QString::number(post.mediaType)}});
    QPointer<SocialShare> self(this);
    postForm(url, body, [self, type, done](int status, const QJsonObject &json) {
        if (status == 401 && self)
            self->m_tokens.remove(type); // a stale token: the next post authorises afresh
        if (status == 200)
            done(true, QString::fromUtf8("分享成功"));
        else
            done(false, json.value(QStringLiteral("error")).toString(QString::fromUtf8("分享失败")));
    });
}

int SocialShare::userInfoListenerCount() const
{
    // Counts the slots connected to userInfoUpdated through the string-based signature, which must
    // match the declared signal's argument types.
    return receivers(SIGNAL(userInfoUpdated(int, jr::ShareUser)));
}

} // namespace jr
