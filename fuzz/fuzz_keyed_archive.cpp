// Feeds arbitrary bytes to the archive reader's value stream, the part of an
// archive file that is parsed. Whatever lies on disk, reading never crashes or
// runs away, and whatever it accepts it can write and read again.
#include "platform/core/KeyedArchiver.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QDataStream in(bytes);
    // The version the archives are written with.
    in.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    if (!jr::KeyedArchiver::readValue(in, &value))
        return 0;
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << value;
    }
    QDataStream back(again);
    back.setVersion(QDataStream::Qt_6_4);
    QVariant reread;
    if (!jr::KeyedArchiver::readValue(back, &reread))
        abort(); // what was read once must read again once written
    return 0;
}
