#pragma once

#include <QString>
#include <QVariant>

namespace jr {

// Archives a QVariant tree (maps, lists, strings, numbers, byte arrays ...) to
// a file with a magic number and format version in front. Writing is atomic:
// a crash mid-write leaves the previous archive intact.
class KeyedArchiver {
public:
    static bool archiveRootObject(const QVariant &root, const QString &path);
    // An invalid QVariant when the file is missing, foreign, of another version or damaged.
    static QVariant unarchiveObjectWithFile(const QString &path);
};

} // namespace jr
