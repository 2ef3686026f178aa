#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The list of the binding screen: one entry {"type", "username"} per platform
// that is connected and that `listed` accepts (or is one of the types always
// listed), merged with the nicknames kept in authListCache.plist.
class JRShareAuthList {
public:
    // Listed even without one-step posting.
    static bool isAlwaysListed(int type) { return type == 15 || type == 14 || type == 6; }
    // "authListCache.plist" in the user's own cache folder.
    static QString cacheFilePath();

    // Fresh entries for the connected platforms, merged with the file; a missing or
    // unreadable file is written with the fresh entries (an unreadable one is kept
    // aside as "<file>.unreadable").
    static QList<QVariantMap> build(const QList<int> &connected, const std::function<bool(int)> &listed,
                                    const QString &file = cacheFilePath());
    // Writes the whole list, atomically.
    static bool write(const QList<QVariantMap> &entries, const QString &file = cacheFilePath());
};
