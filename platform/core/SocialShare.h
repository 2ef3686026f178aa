#pragma once

#include <QHash>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace jr {

// One post as the share sheet hands it to a platform.
struct SharePost {
    QString text;
    QString defaultText;
    QString title;
    QString url;
    QString description;
    QString imageUrl; // a picture fetched by the platform, or empty
    QByteArray imagePng; // a picture of the app's own (PNG bytes), used when imageUrl is null
    int mediaType = 2;
};

// The account a platform reported after an authorisation.
struct ShareUser {
    QString uid;
    QString nickname;
};

// How an authorisation may go: automatically and with a callback, in the given view style.
struct ShareAuthOptions {
    bool autoAuth = true;
    bool allowCallback = true;
    int viewStyle = 2;
    const void *viewDelegate = nullptr;
    const void *authManagerViewDelegate = nullptr;
};

// Our sharing layer over the social platforms. The desktop has no platform apps,
// so a platform is a web service at serviceUrl()/sns/<slug>/ that grants a token
// for the app key ("authorize") and records what is posted with it ("post"); the
// stand-in server plays it. An account stays bound (its id and nickname, never its
// token) across runs; a missing token is asked for again before a post.
//
// Main thread only.
class SocialShare : public QObject {
    Q_OBJECT
public:
    // Platform type numbers.
    static constexpr int TencentWeibo = 2;
    static constexpr int Mail = 18;
    static constexpr int WeChatSession = 22;
    static constexpr int WeChatTimeline = 23;

    using AuthResult = std::function<void(bool ok, const jr::ShareUser &user, const QString &error)>;
    using PostResult = std::function<void(bool ok, const QString &message)>;

    static SocialShare &shared();

    // The service the platforms are reached at (the web-service host by default).
    void setServiceUrl(const QUrl &url) { m_serviceUrl = url; }
    QUrl serviceUrl() const { return m_serviceUrl; }

    // Adds a platform to the connected list (kept in the order of connection).
    void connectPlatform(int type, const QString &appKey);
    void disconnectAll();
    QList<int> connectedPlatforms() const { return m_connected; }
    bool isConnected(int type) const { return m_connected.contains(type); }

    static QString platformName(int type); // Chinese display name
    static QString platformSlug(int type); // path segment of the service
    // Whether the platform can be posted to without its own composing screen.
    static bool supportsOneKeyShare(int type);

    bool hasAuthorized(int type) const;
    std::optional<ShareUser> authorizedUser(int type) const;
    // Forgets the platform's account (token and binding).
    void cancelAuth(int type);
    // Authorises when needed, then answers the platform's user. A success also
    // announces userInfoUpdated().
    void getUserInfo(int type, const ShareAuthOptions &options, AuthResult done);
    // Posts through the platform, authorising first when there is no token.
    void post(int type, const SharePost &post, const ShareAuthOptions &options, PostResult done);

    // Where the bindings are kept (the app data folder).
    QString bindingsFile() const;
    // Drops every binding in memory and reads the file again (tests, restarts).
    void reload();
    // How many receivers listen for userInfoUpdated (diagnostics).
    int userInfoListenerCount() const;

Q_SIGNALS:
    void userInfoUpdated(int type, const jr::ShareUser &user);

private:
    SocialShare();
    void save() const;
    void authorize(int type, AuthResult done);

    QUrl m_serviceUrl;
    QList<int> m_connected;
    QHash<int, QString> m_appKeys;
    QHash<int, ShareUser> m_bound;
    QHash<int, QString> m_tokens; // memory only
    bool m_loaded = false;
};

} // namespace jr
