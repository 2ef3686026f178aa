/*
 * Holds one process-wide set of sharing registrations behind a mutex and tells which incoming URLs
 * belong to them. handleOpenUrl tries the WeChat app id as a scheme first, then the Tencent Weibo
 * redirect. Setters overwrite, and reset clears.
 */
#include "platform/core/ShareKit.h"

#include <QUrlQuery>

namespace jr {

ShareKit &ShareKit::shared()
{
    static ShareKit instance;
    return instance;
}

void ShareKit::registerApp(const QString &appKey)
{
    QMutexLocker lock(&m_mutex);
    m_appKey = appKey;
}

void ShareKit::connectTencentWeibo(const QString &appKey, const QString &appSecret, const QString &redirectUrl)
{
    QMutexLocker lock(&m_mutex);
    m_weiboKey = appKey;
    m_weiboSecret = appSecret;
    // Parsed strictly: a malformed redirect stays invalid and never matches in handleOpenUrl.
    m_weiboRedirect = QUrl(redirectUrl, QUrl::StrictMode);
}

void ShareKit::connectWeChat(const QString &appId)
{
    QMutexLocker lock(&m_mutex);
    m_wechatAppId = appId;
}

bool ShareKit::handleOpenUrl(const QUrl &url, const QString &sourceApp, ShareKitWeChatDelegate *wechatDelegate)
{
    Q_UNUSED(sourceApp)
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    // URL schemes are case-insensitive; QUrl already lower-cases them.
    if (!m_wechatAppId.isEmpty() && url.scheme() == m_wechatAppId.toLower()) {
        // Released before the delegate runs, so it can call back into the kit without blocking on
        // m_mutex. A matching URL counts as handled with or without a delegate.
        lock.unlock();
        if (wechatDelegate) {
            QVariantMap items;
            for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                items.insert(key, value);
            // Host "req" goes to onReq; any other host, an empty one included, goes to onResp.
            if (url.host() == QLatin1String("req"))
                wechatDelegate->onReq(items);
            else
                wechatDelegate->onResp(items);
        }
        return true;
    }
    if (!m_weiboKey.isEmpty() && m_weiboRedirect.isValid() && !m_weiboRedirect.isEmpty()) {
        // Both sides drop query, fragment, user info and a trailing slash, so a redirect coming
        // back with a query and an added slash still matches.
        const QUrl::FormattingOptions bare = QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash
                                             | QUrl::RemoveUserInfo;
        if (url.adjusted(bare) == m_weiboRedirect.adjusted(bare))
            return true;
    }
    return false;
}

bool ShareKit::isRegistered() const
{
    QMutexLocker lock(&m_mutex);
    return !m_appKey.isEmpty();
}

bool ShareKit::hasTencentWeibo() const
{
    QMutexLocker lock(&m_mutex);
    return !m_weiboKey.isEmpty();
}

bool ShareKit::hasWeChat() const
{
    QMutexLocker lock(&m_mutex);
    return !m_wechatAppId.isEmpty();
}

void ShareKit::reset()
{
    QMutexLocker lock(&m_mutex);
    m_appKey.clear();
    m_weiboKey.clear();
    m_weiboSecret.clear();
    m_weiboRedirect.clear();
    m_wechatAppId.clear();
}

} // namespace jr
