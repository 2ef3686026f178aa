#include "platform/widgets/ImageDecode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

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

// PNG straight through libpng (the library Qt's own reader uses): Qt's reader first
// lists and inspects every image-format plugin installed, at its first use in a
// process, which cost a launch ten times the pictures themselves. 8-bit pictures
// only; a null image leaves the file to Qt's reader.
// The colour space Qt's reader attaches from a PNG's gAMA and cHRM chunks (the
// same numbers, so that images compare equal); false for an sRGB or ICC chunk, which
// Qt's reader is left to read.
bool pngColorSpace(const QByteArray &bytes, QColorSpace *space)
{
    auto word = [&bytes](qsizetype at) {
        const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
        return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    };
    float fileGamma = 0;
    QList<double> chrm;
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const quint32 length = word(at);
        const QByteArray type = bytes.mid(at + 4, 4);
        if (type == "IDAT" || length > quint32(bytes.size() - at - 8))
            break;
        if (type == "sRGB" || type == "iCCP")
            return false;
        if (type == "gAMA" && length == 4)
            fileGamma = float(word(at + 8) / 100000.0);
        if (type == "cHRM" && length == 32) {
            for (int i = 0; i < 8; ++i)
                chrm << word(at + 8 + 4 * i) / 100000.0;
        }
        at += 12 + qsizetype(length);
    }
    if (fileGamma > 0.0f) {
        if (chrm.size() == 8)
            *space = QColorSpace(QPointF(chrm[0], chrm[1]), QPointF(chrm[2], chrm[3]), QPointF(chrm[4], chrm[5]),
                                 QPointF(chrm[6], chrm[7]), QColorSpace::TransferFunction::Gamma, 1.0f / fileGamma);
        if (!space->isValid())
            *space = QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.0f / fileGamma);
    }
    return true;
}

QImage readPng(const QByteArray &bytes)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    QColorSpace space;
    if (!pngColorSpace(bytes, &space))
        return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
        return {};
    // Qt's reader's bound on a picture's memory (256 MB).
    const qint64 pixels = qint64(png.width) * qint64(png.height);
    if ((png.format & PNG_FORMAT_FLAG_LINEAR) || pixels <= 0 || pixels > (qint64(256) << 20) / 4) {
        png_image_free(&png);
        return {};
    }
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    png.format = PNG_FORMAT_BGRA; // on little-endian, Qt's 0xAARRGGBB words
    QImage image(int(png.width), int(png.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, image.bits(), int(image.bytesPerLine()), nullptr))
        return {};
    if (space.isValid())
        image.setColorSpace(space);
    return image;
#else
    Q_UNUSED(bytes);
    return {};
#endif
}

// JPEG straight through libjpeg, for the same reason. Grey and colour pictures; a
// null image leaves others (CMYK) to Qt's reader.
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegFailed(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

QImage readJpeg(const QByteArray &bytes)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegQuiet;
    QImage image; // made before the last jump point, so its state is known after a jump
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    const bool plain = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr
                       || info.jpeg_color_space == JCS_RGB;
    const qint64 pixels = qint64(info.image_width) * qint64(info.image_height);
    if (!plain || pixels <= 0 || pixels > (qint64(256) << 20) / 4) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    info.out_color_space = JCS_EXT_BGRX; // on little-endian, Qt's 0xffRRGGBB words
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (image.isNull() || setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
#else
    Q_UNUSED(bytes);
    return {};
#endif
}

// The reader of its format, without libpng or libjpeg where they can read it.
QImage readDirect(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "png")
        return readPng(bytes);
    if (format == "jpeg")
        return readJpeg(bytes);
    return {};
}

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
    const QImage direct = readDirect(data, imageFormatOf(data.left(16)));
    if (!direct.isNull())
        return direct;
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
    if (format == "png" || format == "jpeg") {
        // The app's own pictures are small.
        QImage image = readDirect(file.readAll(), format);
        if (!image.isNull()) {
            // As Qt's reader does: "name@2x.png" is drawn at half its pixel size.
            const QString base = QFileInfo(path).baseName();
            if (base.size() >= 3 && base.at(base.size() - 3) == u'@' && base.at(base.size() - 2) >= u'2'
                && base.at(base.size() - 2) <= u'9' && base.at(base.size() - 1) == u'x'
                && qEnvironmentVariableIsEmpty("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING"))
                image.setDevicePixelRatio(base.at(base.size() - 2).unicode() - u'0');
            return image;
        }
        file.seek(0);
    }
    return readWith(&file, format);
}

} // namespace jr
