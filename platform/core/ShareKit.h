#pragma once

#include <QMutex>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace jr {

// Receives what WeChat hands the app through its URLs: a request of its own
// (host "req") or the response to one of ours; the query's items come along.
class ShareKitWeChatDelegate {
public:
    virtual ~ShareKitWeChatDelegate() = default;
    virtual void onReq(const QVariantMap &request) = 0;
    virtual void onResp(const QVariantMap &response) = 0;
};

// Registration of the app with the sharing platforms, and recognition of the
// URLs those platforms send back. Secrets are held in memory only and never logged.
class ShareKit {
public:
    static ShareKit &shared();

    void registerApp(const QString &appKey);
    void connectTencentWeibo(const QString &appKey, const QString &appSecret, const QString &redirectUrl);
    void connectWeChat(const QString &appId);

    // YES only for URLs meant for us: scheme equal to the WeChat app id, or the
    // Tencent Weibo redirect address (same scheme, host, port and path).
    // A WeChat URL also goes to wechatDelegate, when one is given.
    bool handleOpenUrl(const QUrl &url, const QString &sourceApp = {}, ShareKitWeChatDelegate *wechatDelegate = nullptr);

    bool isRegistered() const;
    bool hasTencentWeibo() const;
    bool hasWeChat() const;

    // Forget every registration (tests).
    void reset();

private:
    ShareKit() = default;

    mutable QMutex m_mutex;
    QString m_appKey;
    QString m_weiboKey;
    QString m_weiboSecret;
    QUrl m_weiboRedirect;
    QString m_wechatAppId;
};

} // namespace jr
