#pragma once

#include <QString>
#include <QVariant>

// The XML property-list files of the settings: dictionaries, arrays, strings,
// integers, reals and booleans. Integers read back as qint64, dictionaries as
// QVariantMap (keys sorted) and arrays as QVariantList.
namespace jr::plist {

// Nothing (an invalid QVariant) for a missing, unreadable or malformed file.
QVariant readFile(const QString &path);
QVariant parse(const QByteArray &xml);
QByteArray serialize(const QVariant &root);
// Written whole, atomically; false when the file could not be written.
bool writeFile(const QString &path, const QVariant &root);

} // namespace jr::plist
