#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariantMap>

namespace jr {

// Receives the answers of the push kit's channel operations ("bind", "unbind").
struct PushKitDelegate {
    virtual ~PushKitDelegate() = default;
    virtual void onMethod(const QString &method, const QVariantMap &response) = 0;
};

// The push channel: device registration, channel binding and the hand-over of
// received notifications. Its running statistics (notifications seen, binds,
// unbinds) are kept gzip-compressed in "push-stats.gz" under the per-user data folder.
class PushKit {
public:
    static PushKit &shared();

    // The launch options are kept as they come; the kit reads nothing from them.
    void setupWithOptions(const QVariantMap &launchOptions);
    // Not owned; the caller outlives the kit's use of it or resets it to nullptr.
    void setDelegate(PushKitDelegate *delegate);
    void registerDeviceToken(const QByteArray &token);
    // Answer the delegate with "bind"/"unbind" and a response map
    // ("error_code" 0 on success, "channel_id" when bound).
    void bindChannel();
    void unbindChannel();
    void handleNotification(const QVariantMap &payload);

    QByteArray deviceToken() const;
    QString channelId() const;
    bool isBound() const;
    // Counters: "received", "bind", "unbind", and "type/<Type>" per payload type.
    QVariantMap statistics() const;
    static QString statisticsFile();

    // gzip helpers (zlib), shared with the tests.
    static QByteArray gzip(const QByteArray &data);
    static QByteArray gunzip(const QByteArray &data, bool *ok = nullptr);

private:
    PushKit();
    void bump(const QString &counter);
    void reply(const QString &method, const QVariantMap &response);
    void loadStatistics();
    void saveStatistics();

    mutable QMutex m_mutex;
    PushKitDelegate *m_delegate = nullptr;
    QVariantMap m_options;
    QByteArray m_token;
    QString m_channelId;
    bool m_bound = false;
    QVariantMap m_stats;
    bool m_statsLoaded = false;
};

} // namespace jr
