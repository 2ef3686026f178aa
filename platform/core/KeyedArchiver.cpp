#include "platform/core/KeyedArchiver.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <zlib.h>

namespace jr {
namespace {
constexpr quint32 kMagic = 0x4A524B41; // "JRKA"
constexpr quint32 kVersion = 1;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}
}

bool KeyedArchiver::archiveRootObject(const QVariant &root, const QString &path)
{
    if (path.isEmpty())
        return false;
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << root;
        if (out.status() != QDataStream::Ok)
            return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(kStreamVersion);
    out << kMagic << kVersion << crcOf(payload) << payload;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QVariant KeyedArchiver::unarchiveObjectWithFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 checksum = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return {};
    QByteArray payload;
    in >> checksum >> payload;
    if (in.status() != QDataStream::Ok || !in.atEnd() || crcOf(payload) != checksum)
        return {};
    QDataStream body(payload);
    body.setVersion(kStreamVersion);
    QVariant root;
    body >> root;
    if (body.status() != QDataStream::Ok || !body.atEnd())
        return {};
    return root;
}

} // namespace jr
