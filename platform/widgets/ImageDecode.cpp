#include "platform/widgets/ImageDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace jr {

QByteArray imageFormatOf(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
        return "ico";
    return {};
}

namespace {

QImage readWith(QIODevice *device, const QByteArray &format)
{
    QImageReader reader(device, format);
    // The named handler only: no plugin is asked first.
    reader.setAutoDetectImageFormat(format.isEmpty());
    return reader.read();
}

} // namespace

QImage decodeImage(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readWith(&buffer, imageFormatOf(data.left(16)));
}

QImage readImageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray format = imageFormatOf(file.peek(16));
    return readWith(&file, format);
}

} // namespace jr
