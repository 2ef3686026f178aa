#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace jr {

inline const QString kUserChangeNotification = QStringLiteral("UserChange");
inline const QString kReachabilityChangedNotification = QStringLiteral("kReachabilityChangedNotification");

struct Notification {
    QString name;
    QObject *object = nullptr;
    QVariantMap userInfo;
};

// Process-wide broadcast of named notifications. Observers are keyed by an owner
// QObject and disappear with it. Delivery is synchronous on the main thread;
// a post from another thread is queued to the main thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    void addObserver(QObject *owner, const QString &name, Handler fn);
    // An empty name removes every observation of the owner.
    void removeObserver(QObject *owner, const QString &name = {});
    void postNotification(const QString &name, QObject *sender = nullptr, const QVariantMap &userInfo = {});

private:
    NotificationCenter() = default;
    void deliver(const Notification &note);
    void forgetOwner(QObject *owner);

    struct Entry {
        quint64 id;
        QObject *owner;
        QPointer<QObject> guard;
        QString name;
        Handler fn;
    };
    QMutex m_mutex;
    QList<Entry> m_entries;
    QHash<QObject *, QMetaObject::Connection> m_ownerWatch;
    quint64 m_nextId = 1;
};

} // namespace jr
