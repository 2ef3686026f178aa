#include "platform/core/KeyedArchiver.h"

#include "platform/core/PrivateFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <zlib.h>

namespace jr {
namespace {
constexpr quint32 kMagic = 0x4A524B41; // "JRKA"
constexpr quint32 kVersion = 1;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

// Far past any real archive; a file claiming more is not read.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// Lists and maps nest a few levels in real archives; QDataStream's own reader
// recurses without end and a crafted file overflows the stack.
constexpr int kMaxDepth = 64;

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// Reads one QVariant as QDataStream writes it, walking lists and maps itself so
// depth and element counts stay bounded.
bool readVariant(QDataStream &in, int depth, QVariant *out)
{
    if (depth > kMaxDepth)
        return false;
    quint32 typeId = 0;
    qint8 isNull = 0;
    in >> typeId >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    const qint64 left = in.device()->bytesAvailable();
    switch (typeId) {
    case QMetaType::UnknownType:
        *out = QVariant();
        return true;
    case QMetaType::QVariantList: {
        quint32 count = 0;
        in >> count;
        // Every element takes at least five bytes.
        if (in.status() != QDataStream::Ok || qint64(count) * 5 > left)
            return false;
        QVariantList list;
        list.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i) {
            QVariant item;
            if (!readVariant(in, depth + 1, &item))
                return false;
            list.append(item);
        }
        *out = list;
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        quint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok || qint64(count) * 9 > left)
            return false;
        QVariantMap map;
        QVariantHash hash;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            in >> key;
            QVariant value;
            if (in.status() != QDataStream::Ok || !readVariant(in, depth + 1, &value))
                return false;
            if (typeId == QMetaType::QVariantMap)
                map.insert(key, value);
            else
                hash.insert(key, value);
        }
        *out = typeId == QMetaType::QVariantMap ? QVariant(map) : QVariant(hash);
        return true;
    }
    case QMetaType::QStringList: {
        quint32 count = 0;
        in >> count;
        // Every string takes at least its four-byte length.
        if (in.status() != QDataStream::Ok || qint64(count) * 4 > left)
            return false;
        QStringList list;
        list.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i) {
            QString item;
            in >> item;
            if (in.status() != QDataStream::Ok)
                return false;
            list.append(item);
        }
        *out = list;
        return true;
    }
    // Flat values whose readers take a bounded number of bytes.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        break;
    default:
        // Everything else goes through Qt's own readers, and some of them (a text
        // format's properties, a variant in a variant) nest without a bound.
        return false;
    }
    const QMetaType type{int(typeId)};
    QVariant value(type);
    if (!type.load(in, value.data()) || in.status() != QDataStream::Ok)
        return false;
    *out = value;
    return true;
}

QVariant setAside(const QString &path)
{
    PrivateFiles::setAside(path);
    return {};
}
}

bool KeyedArchiver::readValue(QDataStream &in, QVariant *out)
{
    if (!out || !in.device())
        return false;
    QVariant value;
    if (!readVariant(in, 0, &value)) {
        if (in.status() == QDataStream::Ok)
            in.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    *out = value;
    return true;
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
    QByteArray whole;
    {
        QDataStream out(&whole, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << kMagic << kVersion << crcOf(payload) << payload;
        if (out.status() != QDataStream::Ok)
            return false;
    }
    PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    return PrivateFiles::writeRegular(path, whole);
}

QVariant KeyedArchiver::unarchiveObjectWithFile(const QString &path)
{
    QByteArray bytes;
    if (!PrivateFiles::readOrSetAside(path, kMaxFileBytes, &bytes))
        return {};
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 checksum = 0;
    in >> magic >> version;
    QByteArray payload;
    in >> checksum >> payload;
    const bool whole = in.status() == QDataStream::Ok && in.atEnd();
    if (!whole || magic != kMagic || version != kVersion || crcOf(payload) != checksum)
        return setAside(path);
    QDataStream body(payload);
    body.setVersion(kStreamVersion);
    QVariant root;
    if (!readValue(body, &root) || body.status() != QDataStream::Ok || !body.atEnd())
        return setAside(path);
    return root;
}

} // namespace jr
