#include "platform/widgets/ImageDecode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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

int shrinkFactor(const QSize &source, const DecodeBounds &bounds)
{
    if (source.isEmpty())
        return 1;
    int factor = 1;
    if (!bounds.cover.isEmpty())
        factor = qMax(1, qMin(source.width() / bounds.cover.width(), source.height() / bounds.cover.height()));
    if (!bounds.limit.isEmpty()) {
        const auto over = [](int side, int most) { return (side + most - 1) / most; };
        factor = qMax(factor, qMax(over(source.width(), bounds.limit.width()), over(source.height(), bounds.limit.height())));
    }
    return factor;
}

namespace {

// Qt's reader's bound on a picture's memory (256 MB), on what a picture may declare:
// more would cost seconds of inflating even read shrinking.
constexpr qint64 kMaxSourcePixels = (qint64(256) << 20) / 4;
// What a reader that cannot shrink as it reads (interlaced PNG, GIF, WebP ...) may hold
// whole before it is scaled down.
constexpr qint64 kMaxWholePixels = qint64(4096) * 4096;

bool declaresTooMuch(const QSize &size)
{
    return qint64(size.width()) * size.height() > kMaxSourcePixels;
}

// Rows of 0xAARRGGBB words (not premultiplied) averaged, `factor` by `factor`, into a
// picture that many times smaller: only one band's sums are held.
class RowShrinker {
public:
    RowShrinker(const QSize &source, int factor, bool alpha)
        : m_source(source), m_factor(factor), m_alpha(alpha),
          m_image((source.width() + factor - 1) / factor, (source.height() + factor - 1) / factor,
                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32),
          m_sums(size_t(qMax(0, m_image.width())) * 4, 0)
    {
    }
    bool isNull() const { return m_image.isNull(); }
    void add(const quint32 *row)
    {
        quint64 *sum = m_sums.data();
        for (int x = 0, left = m_factor; x < m_source.width(); ++x) {
            const quint32 p = row[x];
            const quint32 a = m_alpha ? qAlpha(p) : 255;
            sum[0] += a;
            sum[1] += quint64(qRed(p)) * a;
            sum[2] += quint64(qGreen(p)) * a;
            sum[3] += quint64(qBlue(p)) * a;
            if (--left == 0) {
                left = m_factor;
                sum += 4;
            }
        }
        ++m_rows;
        if (++m_band == m_factor || m_rows == m_source.height())
            flush();
    }
    QImage take() { return std::move(m_image); }

private:
    void flush()
    {
        auto *out = reinterpret_cast<QRgb *>(m_image.scanLine((m_rows - 1) / m_factor));
        quint64 *sum = m_sums.data();
        for (int x = 0; x < m_image.width(); ++x, sum += 4) {
            const quint64 count = quint64(qMin(m_factor, m_source.width() - x * m_factor)) * quint64(m_band);
            const quint64 alpha = sum[0];
            // Premultiplied averages (colour times alpha): a transparent pixel adds no colour.
            const auto channel = [count](quint64 weighted) { return int((weighted / 255 + count / 2) / count); };
            const int a = int((alpha + count / 2) / count);
            const int r = qMin(channel(sum[1]), a), g = qMin(channel(sum[2]), a), b = qMin(channel(sum[3]), a);
            out[x] = qRgba(r, g, b, m_alpha ? a : 255);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
        m_band = 0;
    }

    QSize m_source;
    int m_factor;
    bool m_alpha;
    QImage m_image;
    std::vector<quint64> m_sums;
    int m_rows = 0;
    int m_band = 0;
};

// The size a PNG's header declares, read from its first chunk.
QSize pngDeclaredSize(const QByteArray &bytes)
{
    if (bytes.size() < 24 || bytes.mid(12, 4) != "IHDR")
        return {};
    const auto word = [&bytes](qsizetype at) {
        const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
        return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    };
    const quint32 w = word(16), h = word(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff)
        return {};
    return QSize(int(w), int(h));
}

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

struct PngSource {
    const QByteArray *bytes;
    qsizetype at = 0;
};

void pngRead(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (qsizetype(length) > source->bytes->size() - source->at)
        png_error(png, "short");
    std::memcpy(out, source->bytes->constData() + source->at, length);
    source->at += qsizetype(length);
}

void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

// A PNG read row by row, shrunk by `factor` as it is read (1: read whole, only for
// 8-bit pictures without colour chunks, which the simplified reader would give alike).
// Interlaced pictures are left (null): their rows come in seven passes.
QImage readPngRows(const QByteArray &bytes, int factor)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngQuiet);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    PngSource source{&bytes, 0};
    // Made before the jump point, so their state is known after a jump.
    std::unique_ptr<RowShrinker> shrinker;
    std::vector<quint32> row;
    QImage whole;
    QColorSpace space;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return {};
    }
    png_set_read_fn(png, &source, pngRead);
    // Each chunk's CRC still guards the compressed rows: zlib's own sum over the
    // inflated rows cost a third of inflating them.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (interlace != PNG_INTERLACE_NONE || declaresTooMuch(QSize(int(width), int(height))) || (factor == 1 && depth > 8)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    if (!pngColorSpace(bytes, &space)) {
        png_charp name = nullptr;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        int compression = 0;
        if (png_get_valid(png, info, PNG_INFO_sRGB))
            space = QColorSpace(QColorSpace::SRgb);
        else if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
            space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(profile), int(length)));
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png); // on little-endian, Qt's 0xAARRGGBB words
    if (!alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    if (factor == 1) {
        whole = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (whole.isNull()) {
            png_destroy_read_struct(&png, &info, nullptr);
            return {};
        }
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, whole.scanLine(int(y)), nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        if (space.isValid())
            whole.setColorSpace(space);
        return whole;
    }
    shrinker = std::make_unique<RowShrinker>(QSize(int(width), int(height)), factor, alpha);
    row.resize(width);
    if (shrinker->isNull()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
        shrinker->add(row.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    QImage image = shrinker->take();
    if (space.isValid())
        image.setColorSpace(space);
    return image;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(factor);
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

QImage readJpeg(const QByteArray &bytes, const DecodeBounds &bounds, QSize *declared)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegQuiet;
    QImage image; // made before the last jump points, so their state is known after a jump
    std::unique_ptr<RowShrinker> shrinker;
    std::vector<quint32> row;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    const bool plain = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr
                       || info.jpeg_color_space == JCS_RGB;
    const QSize source(int(qMin<JDIMENSION>(info.image_width, INT_MAX)), int(qMin<JDIMENSION>(info.image_height, INT_MAX)));
    if (declared)
        *declared = source;
    if (!plain || source.isEmpty() || declaresTooMuch(source)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    info.out_color_space = JCS_EXT_BGRX; // on little-endian, Qt's 0xffRRGGBB words
    // A larger picture than wanted is read at an eighth, a quarter or half its size by
    // the decoder itself, and what is left is shrunk row by row.
    const int factor = shrinkFactor(source, bounds);
    info.scale_num = 1;
    info.scale_denom = factor >= 8 ? 8 : factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
    jpeg_start_decompress(&info);
    const QSize out(int(info.output_width), int(info.output_height));
    const int rest = shrinkFactor(out, bounds);
    if (rest > 1) {
        shrinker = std::make_unique<RowShrinker>(out, rest, false);
        row.resize(size_t(out.width()));
        if (shrinker->isNull()) {
            jpeg_destroy_decompress(&info);
            return {};
        }
    } else {
        image = QImage(out, QImage::Format_RGB32);
    }
    if ((!shrinker && image.isNull()) || setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = shrinker ? reinterpret_cast<JSAMPROW>(row.data()) : image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &line, 1);
        if (shrinker)
            shrinker->add(row.data());
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return shrinker ? shrinker->take() : image;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(bounds);
    Q_UNUSED(declared);
    return {};
#endif
}

// The reader of its format, without libpng or libjpeg where they can read it.
QImage readDirect(const QByteArray &bytes, const QByteArray &format, const DecodeBounds &bounds, QSize *declared)
{
    if (format == "png") {
        const QSize source = pngDeclaredSize(bytes);
        *declared = source;
        const int factor = shrinkFactor(source, bounds);
        if (factor > 1)
            return readPngRows(bytes, factor);
        // Without colour chunks the rows are the picture's pixels as they are.
        QColorSpace space;
        if (pngColorSpace(bytes, &space) && !space.isValid()) {
            QImage image = readPngRows(bytes, 1);
            if (!image.isNull())
                return image;
        }
        return readPng(bytes);
    }
    if (format == "jpeg")
        return readJpeg(bytes, bounds, declared);
    return {};
}

QImage readWith(QIODevice *device, const QByteArray &format, const DecodeBounds &bounds, QSize *declared)
{
    QImageReader reader(device, format);
    // The named handler only: no plugin is asked first.
    reader.setAutoDetectImageFormat(format.isEmpty());
    const QSize source = reader.size();
    if (source.isValid()) {
        *declared = source;
        const int factor = shrinkFactor(source, bounds);
        // These readers hold the whole picture before they scale it.
        if (declaresTooMuch(source) || (factor > 1 && qint64(source.width()) * source.height() > kMaxWholePixels))
            return {};
        if (factor > 1)
            reader.setScaledSize(QSize((source.width() + factor - 1) / factor, (source.height() + factor - 1) / factor));
    }
    QImage image = reader.read();
    if (!source.isValid() && !image.isNull()) {
        // One that told nothing of its size is held whole once, then shrunk like the others.
        *declared = image.size();
        const int factor = shrinkFactor(image.size(), bounds);
        if (factor > 1)
            image = image.scaled((image.size() + QSize(factor - 1, factor - 1)) / factor, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QImage decodeImage(const QByteArray &data, const DecodeBounds &bounds, QSize *source)
{
    QSize declared;
    const QByteArray format = imageFormatOf(data.left(16));
    QImage image = readDirect(data, format, bounds, &declared);
    if (image.isNull()) {
        QByteArray bytes = data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        image = readWith(&buffer, format, bounds, &declared);
    }
    if (source)
        *source = image.isNull() ? QSize() : declared.isValid() ? declared : image.size();
    return image;
}

QImage readImageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray format = imageFormatOf(file.peek(16));
    if (format == "png" || format == "jpeg") {
        // The app's own pictures are small.
        QSize declared;
        QImage image = readDirect(file.readAll(), format, DecodeBounds{}, &declared);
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
    QSize declared;
    return readWith(&file, format, DecodeBounds{}, &declared);
}

} // namespace jr
