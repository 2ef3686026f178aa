#include "platform/widgets/ImageNamed.h"

#include "platform/widgets/ImageDecode.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <future>
#include <vector>

namespace jr {

namespace {

bool denseScreen()
{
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
        if (path == doubled)
            image.setDevicePixelRatio(2.0);
        return image;
    }
    return {};
}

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

QImage fittedImage(const QImage &image, const QSize &size, qreal dpr, Qt::AspectRatioMode mode)
{
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (image.isNull() || pixels.isEmpty())
        return {};
    QImage fitted = image.scaled(pixels, mode, Qt::SmoothTransformation);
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
    const QString key = QStringLiteral("%1|%2x%3|%4|%5").arg(name).arg(size.width()).arg(size.height()).arg(dpr).arg(int(mode));
    if (const QPixmap *hit = cache.object(key))
        return *hit;
    QPixmap made = fittedPixmap(imageNamed(name), size, dpr, mode);
    if (made.isNull())
        return made;
    cache.insert(key, new QPixmap(made), kibibytesOf(made));
    return made;
}

qsizetype kibibytesOf(const QPixmap &pixmap)
{
    return qMax<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * qMax(1, pixmap.depth() / 8) / 1024);
}

void drawPixmapInBands(QPainter &painter, const QPointF &at, const QPixmap &pixmap)
{
    drawPixmapInBands(painter, at, pixmap, QRectF(pixmap.rect()));
}

namespace {
constexpr int kBand = 64;
} // namespace

void fillRectInBands(QPainter &painter, const QRect &rect, const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const int band = qMax(1, int(kBand / qMax<qreal>(1.0, dpr)));
    for (int y = rect.top(); y <= rect.bottom(); y += band)
        painter.fillRect(QRect(rect.left(), y, rect.width(), qMin(band, rect.bottom() + 1 - y)), color);
}

void drawPixmapInBands(QPainter &painter, const QPointF &at, const QPixmap &pixmap, const QRectF &source)
{
    const qreal dpr = pixmap.devicePixelRatio();
    for (qreal y = 0; y < source.height(); y += kBand) {
        const qreal lines = qMin<qreal>(kBand, source.height() - y);
        painter.drawPixmap(QPointF(at.x(), at.y() + y / dpr), pixmap, QRectF(source.x(), source.y() + y, source.width(), lines));
    }
}

} // namespace jr
