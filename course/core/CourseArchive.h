#pragma once

#include <QString>
#include <QVariantMap>

#include <span>

namespace jr::course {

// One text field of a record and its key in the archive. A record lists its
// fields once; saving and restoring both read that list, so they cannot drift apart.
template <class Item>
struct ArchivedText {
    const char *key;
    QString Item::*member;
};

template <class Item>
QVariantMap archiveTexts(const Item &item, std::span<const ArchivedText<Item>> fields)
{
    QVariantMap archive;
    for (const ArchivedText<Item> &f : fields)
        archive.insert(QLatin1String(f.key), item.*f.member);
    return archive;
}

template <class Item>
void restoreTexts(Item &item, const QVariantMap &archive, std::span<const ArchivedText<Item>> fields)
{
    for (const ArchivedText<Item> &f : fields)
        item.*f.member = archive.value(QLatin1String(f.key)).toString();
}

// A value of an archive as text.
inline QString archivedText(const QVariantMap &archive, const char *key)
{
    return archive.value(QLatin1String(key)).toString();
}

} // namespace jr::course
