#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;

namespace jr {

// An image of the app's resources by name: ":/images/<name>", then
// ":/images/<name>.png", then ":/images/<name>@2x.png" (the @2x file preferred on
// high-density screens, with its device pixel ratio set so its size is in points).
// A null image when none exists. Results are cached.
QImage imageNamed(const QString &name);
QPixmap pixmapNamed(const QString &name);

// `image` smoothly scaled to `size` in pixels: the pixels QImage::scaled gives, where it
// paints them (a picture with straight alpha, scaled by less than half down) drawn in
// bands that do not wake Qt's pooled threads (see drawPixmapInBands).
QImage smoothlyScaled(const QImage &image, const QSize &size);

// `image` made exactly `size` (in device-independent pixels) at `dpr`: stretched to it,
// or (KeepAspectRatioByExpanding) filling it with its middle, smoothly scaled. What a
// list paints on every frame should be such a picture, made once: a picture scaled as
// it is painted costs a smooth scale of every pixel on every frame.
QPixmap fittedPixmap(const QImage &image, const QSize &size, qreal dpr,
                     Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
// The same as an image, which any thread may make.
QImage fittedImage(const QImage &image, const QSize &size, qreal dpr, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);
// The named picture fitted so, made once per name, size and mode and kept.
QPixmap pixmapNamed(const QString &name, const QSize &size, qreal dpr,
                    Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// What `pixmap` costs a cache counted in KiB (at least 1).
qsizetype kibibytesOf(const QPixmap &pixmap);

// Draws `pixmap` unscaled, its top left at `at`, in bands of at most 64 lines of pixels.
// Qt's raster engine hands the blending of a draw 96 lines high or more to its pooled
// threads: for a picture the size of a card, waking them costs more than the blend, and
// the painting thread waits on them (long, on a busy machine).
void drawPixmapInBands(QPainter &painter, const QPointF &at, const QPixmap &pixmap);
// The same for the part `source` (in the pixmap's pixels) of it.
void drawPixmapInBands(QPainter &painter, const QPointF &at, const QPixmap &pixmap, const QRectF &source);
// Fills `rect` with `color` in the same bands: a row's shade or a scroll bar's ground.
void fillRectInBands(QPainter &painter, const QRect &rect, const QColor &color);

// Reads the named pictures into that cache on a thread of their own while the main
// thread goes on; the next lookup takes them (waiting for the rest, if need be). A
// name without a picture is remembered as such. All of this on the main thread only.
void preloadImagesNamed(const QStringList &names);

// How many names have been looked up in the resources so far (a cached name is not
// looked up again): what a launch read on its own after its preload.
int imageLookups();

} // namespace jr
