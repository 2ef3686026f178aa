/*
 * Keeps the binding screen's platform list in a private property-list cache. build derives the
 * entries from the connected platforms and overlays what the cache remembers per type, and write
 * saves entries back. build never saves a merged list; only a missing or unreadable cache is
 * rewritten.
 */
#include "settings/core/JRShareAuthList.h"

#include "settings/core/PropertyList.h"

#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString JRShareAuthList::cacheFilePath()
{
    // Not the shared temporary folder: any local user could plant the file there.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(dir).filePath(QStringLiteral("authListCache.plist"));
}

bool JRShareAuthList::write(const QList<QVariantMap> &entries, const QString &file)
{
    QVariantList list;
    for (const QVariantMap &entry : entries) {
        // Only "type" (as a 64-bit integer, 0 when not numeric) and an existing "username" are
        // stored; any other key is dropped.
        QVariantMap out{{QStringLiteral("type"), qint64(entry.value(QStringLiteral("type")).toLongLong())}};
        if (entry.contains(QStringLiteral("username")))
            out.insert(QStringLiteral("username"), entry.value(QStringLiteral("username")).toString());
        list.append(out);
    }
    jr::PrivateFiles::makeDir(QFileInfo(file).absolutePath());
    if (!jr::plist::writeFile(file, list))
        return false;
    jr::PrivateFiles::restrict(file);
    return true;
}

QList<QVariantMap> JRShareAuthList::build(const QList<int> &connected, const std::function<bool(int)> &listed,
                                          const QString &file)
{
    QList<QVariantMap> fresh;
    // The order follows connected, and a type listed twice there yields two entries.
    for (int type : connected) {
        if (listed(type) || isAlwaysListed(type))
            fresh.append(QVariantMap{{QStringLiteral("type"), type}});
    }
    const QVariant cached = jr::plist::readFile(file);
    if (cached.typeId() != QMetaType::QVariantList) {
        if (QFileInfo::exists(file))
            jr::PrivateFiles::setAside(file);
        // The write's result is ignored: the fresh list is returned even when the cache could not
        // be saved.
        write(fresh, file);
        return fresh;
    }
    // Each cached entry replaces the first fresh one of its type; a later twin wins.
    for (const QVariant &v : cached.toList()) {
        const QVariantMap entry = v.toMap();
        bool ok = false;
        const qint64 type = entry.value(QStringLiteral("type")).toLongLong(&ok);
        if (!ok)
            continue;
        for (QVariantMap &f : fresh) {
            if (f.value(QStringLiteral("type")).toLongLong() == type) {
                // The whole cached map replaces the fresh one, so its username comes along: fresh
                // [{type:6}] and cached [{type:6, username:"a"}] give [{type:6, username:"a"}].
                // Cached types absent from fresh are dropped.
                f = entry;
                f.insert(QStringLiteral("type"), int(type));
                break;
            }
        }
    }
    return fresh;
}
