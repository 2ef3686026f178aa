/*
 * Keeps a process-wide list of named observer entries, each tied to an owner QObject, and calls
 * the handlers whose name matches a posted notification. addObserver watches each owner's
 * destroyed signal once, so forgetOwner drops that owner's entries. Posts from a thread other than
 * the application's are queued onto it. Every list access holds m_mutex.
 */
#include "platform/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

namespace jr {

NotificationCenter &NotificationCenter::defaultCenter()
{
    // A function-local static is built once, on first call, even under concurrent callers.
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject *owner, const QString &name, Handler fn)
{
    if (!owner || name.isEmpty() || !fn)
        return;
    QMutexLocker lock(&m_mutex);
    // The id lets deliver tell this entry from a later one with the same owner and name.
    m_entries.append(Entry{m_nextId++, owner, QPointer<QObject>(owner), name, std::move(fn)});
    if (!m_ownerWatch.contains(owner)) {
        // Direct connection: the entry is gone before the owner's memory is.
        m_ownerWatch.insert(owner, QObject::connect(owner, &QObject::destroyed, [this, owner] {
            forgetOwner(owner);
        }));
    }
}

void NotificationCenter::removeObserver(QObject *owner, const QString &name)
{
    if (!owner)
        return;
    if (name.isEmpty()) {
        forgetOwner(owner);
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_entries.removeIf([&](const Entry &e) { return e.owner == owner && e.name == name; });
    const bool stillObserving = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                            [&](const Entry &e) { return e.owner == owner; });
    // The destroyed watch stays while any entry of this owner remains.
    if (!stillObserving)
        QObject::disconnect(m_ownerWatch.take(owner));
}

void NotificationCenter::forgetOwner(QObject *owner)
{
    QMutexLocker lock(&m_mutex);
    m_entries.removeIf([&](const Entry &e) { return e.owner == owner; });
    QObject::disconnect(m_ownerWatch.take(owner));
}

void NotificationCenter::postNotification(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        deliver(Notification{name, sender, userInfo});
        return;
    }
    // A sender destroyed before the queued call runs arrives as null, not dangling.
    QPointer<QObject> guardedSender(sender);
    QMetaObject::invokeMethod(app, [this, name, guardedSender, userInfo] {
        deliver(Notification{name, guardedSender.data(), userInfo});
    }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const Notification &note)
{
    struct Pending {
        quint64 id;
        QPointer<QObject> guard;
        Handler fn;
    };
    QList<Pending> pending;
    {
        // Handlers are copied out so they run unlocked: one that adds or removes observers would
        // otherwise block on this non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        for (const Entry &e : std::as_const(m_entries)) {
            if (e.name == note.name)
                pending.append(Pending{e.id, e.guard, e.fn});
        }
    }
    for (const Pending &p : std::as_const(pending)) {
        // An earlier observer may have removed this one, or destroyed its owner.
        bool live = false;
        {
            QMutexLocker lock(&m_mutex);
            // The lookup is by id, so an entry removed and re-added with the same name is not
            // called.
            live = std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry &e) { return e.id == p.id; });
        }
        if (live && p.guard)
            p.fn(note);
    }
}

} // namespace jr
