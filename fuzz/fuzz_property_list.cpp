// Feeds arbitrary bytes to the property-list reader of the settings. Whatever the
// file holds, reading never crashes, and what it accepts is written so that it
// reads back the same.
#include "settings/core/PropertyList.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QVariant root = jr::plist::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!root.isValid())
        return 0;
    const QByteArray written = jr::plist::serialize(root);
    const QVariant reread = jr::plist::parse(written);
    if (!reread.isValid())
        abort(); // a list we wrote must read
    if (jr::plist::serialize(reread) != written)
        abort(); // and read as it was written
    return 0;
}
