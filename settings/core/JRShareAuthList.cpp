#include "settings/core/JRShareAuthList.h"

#include "settings/core/PropertyList.h"

#include <QDir>

QString JRShareAuthList::cacheFilePath()
{
    return QStringLiteral("%1/authListCache.plist").arg(QDir::tempPath());
}

bool JRShareAuthList::write(const QList<QVariantMap> &entries, const QString &file)
{
    QVariantList list;
    for (const QVariantMap &entry : entries) {
        QVariantMap out{{QStringLiteral("type"), qint64(entry.value(QStringLiteral("type")).toLongLong())}};
        if (entry.contains(QStringLiteral("username")))
            out.insert(QStringLiteral("username"), entry.value(QStringLiteral("username")).toString());
        list.append(out);
    }
    return jr::plist::writeFile(file, list);
}

QList<QVariantMap> JRShareAuthList::build(const QList<int> &connected, const std::function<bool(int)> &supportsOneKey,
                                          const QString &file)
{
    QList<QVariantMap> fresh;
    for (int type : connected) {
        if (supportsOneKey(type) || isAlwaysListed(type))
            fresh.append(QVariantMap{{QStringLiteral("type"), type}});
    }
    const QVariant cached = jr::plist::readFile(file);
    if (cached.typeId() != QMetaType::QVariantList) {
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
                f = entry;
                f.insert(QStringLiteral("type"), int(type));
                break;
            }
        }
    }
    return fresh;
}
