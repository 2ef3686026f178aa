/*
 * Loads named pictures from the Qt resources under :/images/, preferring the @2x file on a dense
 * screen, and keeps each one, null included, in a process-wide hash keyed by the name as asked.
 * preloadImagesNamed decodes names on std::async threads, and the next imageNamed call waits for
 * every pending batch and folds it into the hash; neither the hash nor the futures have a lock, so
 * these calls belong on one thread. The rest scales pictures: smoothlyScaled paints some scalings
 * in bands of lines, fittedImage crops the middle of an expanded picture, pixmapNamed caches
 * fitted pixmaps by cost, and the band helpers split fills and draws into strips.
 */
#include "platform/widgets/ImageNamed.h"

#include "platform/core/LaunchHeap.h"
#include "platform/widgets/ImageDecode.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QTransform>

#include <cstring>

#include <future>
#include <vector>

namespace jr {

namespace {

bool denseScreen()
{
    // Any ratio above 1 counts as dense; with no application object, 1x is assumed.
    return qApp && qApp->devicePixelRatio() > 1.0;
}

QImage load(const QString &name, bool dense)
{
    QString base = name;
    if (base.startsWith(QLatin1String(":/")))
        base = base.mid(2);
    if (base.startsWith(QLatin1String("images/")))
        base = base.mid(7);
    QString stem = base;
    if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        stem.chop(4);
    const QString root = QStringLiteral(":/images/");
    const QString exact = root + base;
    const QString plain = root + stem + QStringLiteral(".png");
    const QString doubled = root + stem + QStringLiteral("@2x.png");

    QStringList order{exact, plain, doubled};
    if (dense)
        order = {doubled, exact, plain};
    for (const QString &path : std::as_const(order)) {
        if (!QFile::exists(path))
            continue;
        QImage image = readImageFile(path);
        if (image.isNull())
            continue;
        // Density 2 makes the @2x picture draw at half its pixel size in logical units.
        if (path == doubled)
            image.setDevicePixelRatio(2.0);
        return image;
    }
    return {};
}

// Names looked up past the hash, by imageNamed or queued by preloadImagesNamed.
int g_lookups = 0;

using Loaded = QList<QPair<QString, QImage>>;

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}

// Pictures being read on a thread of their own, and their names.
std::vector<std::future<Loaded>> &preloads()
{
    static std::vector<std::future<Loaded>> pending;
    return pending;
}
QSet<QString> &preloading()
{
    static QSet<QString> names;
    return names;
}

// get() blocks until each thread has finished its batch.
void takePreloads()
{
    for (std::future<Loaded> &batch : preloads()) {
        for (const auto &[name, image] : batch.get())
            cache().insert(name, image);
    }
    preloads().clear();
    preloading().clear();
}

} // namespace

QImage imageNamed(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Taking the batches first means a name being preloaded is not read a second time here.
    if (!preloads().empty())
        takePreloads();
    auto it = cache().constFind(name);
    if (it != cache().constEnd())
        return *it;
    ++g_lookups;
    const QImage image = load(name, denseScreen());
    cache().insert(name, image);
    return image;
}

void preloadImagesNamed(const QStringList &names)
{
    QStringList wanted;
    for (const QString &name : names) {
        // Checking preloading() also drops a name repeated within the same list.
        if (name.isEmpty() || cache().contains(name) || preloading().contains(name))
            continue;
        preloading().insert(name);
        wanted << name;
        ++g_lookups;
    }
    if (wanted.isEmpty())
        return;
    // Decoding needs nothing of the main thread, which goes on meanwhile.
    preloads().push_back(std::async(std::launch::async, [wanted, dense = denseScreen()] {
        launchHeapForThisThread();
        Loaded loaded;
        for (const QString &name : wanted)
            loaded.append({name, load(name, dense)});
        return loaded;
    }));
}

int imageLookups()
{
    return g_lookups;
}

QPixmap pixmapNamed(const QString &name)
{
    const QImage image = imageNamed(name);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QImage smoothlyScaled(const QImage &image, const QSize &size)
{
    // Each side is at least 1, so an empty or negative size gives no zero-sized target.
    const QSize target(qMax(size.width(), 1), qMax(size.height(), 1));
    if (image.isNull() || size.isEmpty() || target == image.size())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // What QImage::scaled paints rather than scales: a picture with straight alpha or
    // three bytes a pixel, scaled by less than half down and of under a million pixels.
    const int ws = image.width();
    const int hs = image.height();
    // For 1000x800 scaled to 600x400: the scale is 0.6 by 0.5, wd is 600 and hd is 400, both at
    // least half the source, and 800000 pixels is under 1048576, so an ARGB32 picture takes the
    // painted path.
    const QTransform scale = QImage::trueMatrix(
        QTransform::fromScale(qreal(target.width()) / ws, qreal(target.height()) / hs), ws, hs);
    const int wd = qRound(qAbs(scale.m11()) * ws);
    const int hd = qRound(qAbs(scale.m22()) * hs);
    const bool painted = (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB888)
                         && scale.m11() > 0 && scale.m22() > 0 && wd * 2 >= ws && hd * 2 >= hs
                         && qsizetype(ws) * hs < (1 << 20) && wd > 0 && hd > 0;
    if (!painted)
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Qt's raster engine hands a fill of 96 spans or more to its pooled threads and
    // waits for them; each line of a scaled picture can take three (its edges), so
    // the same painting goes in bands of fewer lines.
    constexpr int kBand = 24;
    QImage out(wd, hd, image.format());
    if (out.isNull())
        return {};
    // Painting with alpha blends onto what is there, so the output starts fully transparent.
    memset(out.bits(), 0, size_t(out.sizeInBytes()));
    // Painted at a density of 1, as Qt paints it.
    const QImage source = image.devicePixelRatio() != 1.0
                              ? QImage(image.constBits(), ws, hs, image.bytesPerLine(), image.format())
                              : image;
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int y = 0; y < hd; y += kBand) {
            // The clip is set with no transform so that it stays in output pixels.
            p.resetTransform();
            p.setClipRect(QRect(0, y, wd, qMin(kBand, hd - y)));
            p.setTransform(scale);
            p.drawImage(QPoint(0, 0), source);
        }
    }
    // The metadata is copied as QImage::scaled keeps it.
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    out.setOffset(image.offset());
    for (const QString &key : image.textKeys())
        out.setText(key, image.text(key));
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage fittedImage(const QImage &image, const QSize &size, qreal dpr, Qt::AspectRatioMode mode)
{
    // 100x50 at dpr 2 is 200x100 pixels; a 400x400 picture expanded to cover it becomes 200x200,
    // and the copy takes the rows from y 50.
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (image.isNull() || pixels.isEmpty())
        return {};
    QSize scaledTo = image.size().scaled(pixels, mode);
    scaledTo = QSize(qMax(scaledTo.width(), 1), qMax(scaledTo.height(), 1));
    QImage fitted = smoothlyScaled(image, scaledTo);
    // When the mode keeps the whole picture inside, the rectangle reaches past its edges, and
    // QImage::copy fills those parts with zeros, centring it.
    if (fitted.size() != pixels) {
        // Expanded past one side: its middle.
        fitted = fitted.copy(QRect(QPoint((fitted.width() - pixels.width()) / 2, (fitted.height() - pixels.height()) / 2),
                                   pixels));
    }
    fitted.setDevicePixelRatio(dpr);
    return fitted;
}

QPixmap fittedPixmap(const QImage &image, const QSize &size, qreal dpr, Qt::AspectRatioMode mode)
{
    QImage fitted = fittedImage(image, size, dpr, mode);
    if (fitted.isNull())
        return {};
    return QPixmap::fromImage(std::move(fitted)); // its density comes with it
}

QPixmap pixmapNamed(const QString &name, const QSize &size, qreal dpr, Qt::AspectRatioMode mode)
{
    // Backgrounds as large as a window: a few megabytes.
    static QCache<QString, QPixmap> cache(24 * 1024);
    // Name, size, ratio and mode all enter the key, so each fitting is cached separately.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5").arg(name).arg(size.width()).arg(size.height()).arg(dpr).arg(int(mode));
    if (const QPixmap *hit = cache.object(key))
        return *hit;
    QPixmap made = fittedPixmap(imageNamed(name), size, dpr, mode);
    // A null result is not cached, so a missing name is fitted again at each call.
    if (made.isNull())
        return made;
    // The cost is in KiB against a total of 24 MiB; the cache owns the new pixmap.
    cache.insert(key, new QPixmap(made), kibibytesOf(made));
    return made;
}

qsizetype kibibytesOf(const QPixmap &pixmap)
{
    // 1920x1080 at 32 bits costs 1920*1080*4/1024 = 8100 KiB; a tiny pixmap still costs 1.
    return qMax<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * qMax(1, pixmap.depth() / 8) / 1024);
}

void drawPixmapInBands(QPainter &painter, const QPointF &at, const QPixmap &pixmap)
{
    drawPixmapInBands(painter, at, pixmap, QRectF(pixmap.rect()));
}

namespace {
// Lines per band for the two helpers below; smoothlyScaled has its own 24.
constexpr int kBand = 64;
} // namespace

void fillRectInBands(QPainter &painter, const QRect &rect, const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The band stays near 64 device lines: 32 logical lines at dpr 2, while a ratio below 1 still
    // gives 64.
    const int band = qMax(1, int(kBand / qMax<qreal>(1.0, dpr)));
    // The last band is cut at the bottom: a rect of height 100 goes in bands of 64 and 36.
    for (int y = rect.top(); y <= rect.bottom(); y += band)
        painter.fillRect(QRect(rect.left(), y, rect.width(), qMin(band, rect.bottom() + 1 - y)), color);
}

void drawPixmapInBands(QPainter &painter, const QPointF &at, const QPixmap &pixmap, const QRectF &source)
{
    const qreal dpr = pixmap.devicePixelRatio();
    // `y` counts pixmap pixels and is divided by the ratio for the target: at dpr 2 the second
    // band's source row 64 is drawn 32 points down.
    for (qreal y = 0; y < source.height(); y += kBand) {
        const qreal lines = qMin<qreal>(kBand, source.height() - y);
        painter.drawPixmap(QPointF(at.x(), at.y() + y / dpr), pixmap, QRectF(source.x(), source.y() + y, source.width(), lines));
    }
}

} // namespace jr
