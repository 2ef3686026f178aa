#pragma once

#include <QString>
#include <QVariant>

class QDataStream;

namespace jr {

// Archives a QVariant tree (maps, lists, strings, numbers, byte arrays ...) to
// a file with a magic number and format version in front. Writing is atomic:
// a crash mid-write leaves the previous archive intact.
class KeyedArchiver {
public:
    static bool archiveRootObject(const QVariant &root, const QString &path);
    // An invalid QVariant when the file is missing, foreign, of another version or
    // damaged; a file that is there but cannot be read is set aside as
    // "<path>.unreadable", so the next start does not trip over it again.
    static QVariant unarchiveObjectWithFile(const QString &path);

    // Reads one value as `stream << QVariant` wrote it, for other stores of
    // archived values (database blobs). Only the kinds archives hold are read:
    // maps, hashes and lists of them, strings and string lists, numbers, booleans,
    // byte arrays, dates and times, and the empty value, nested at most 64 deep.
    // Anything else (Qt's own types, whose readers recurse without a bound) is
    // refused: false, with the stream's status set to ReadCorruptData.
    static bool readValue(QDataStream &in, QVariant *out);
};

} // namespace jr
