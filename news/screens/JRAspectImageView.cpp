#include "news/screens/JRAspectImageView.h"

#include "platform/core/LaunchHeap.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"

#include <QPainter>
#include <QHash>
#include <QPixmapCache>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

// A scale started ahead of the paint. The painting thread takes it back while it is
// still queued (a busy pool), or waits for it once it runs.
struct JRAspectImageView::Ahead {
    enum Phase { Queued, Running, Done, TakenBack };
    QString key;
    QImage source; // the cut, sharing the picture's pixels
    QImage picture; // keeps them
    QSize pixels;
    QImage result;
    std::atomic<int> phase{Queued};
    QSemaphore done;
    int views = 0; // the views waiting for it (main thread)
};

namespace {

// A view lets go of a scale: one no view waits for any more is not made, if not started.
void letGo(std::shared_ptr<JRAspectImageView::Ahead> &ahead)
{
    if (!ahead)
        return;
    if (--ahead->views == 0) {
        int queued = JRAspectImageView::Ahead::Queued;
        ahead->phase.compare_exchange_strong(queued, JRAspectImageView::Ahead::TakenBack);
    }
    ahead.reset();
}

} // namespace

JRAspectImageView::JRAspectImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A scale already under way finishes on its own: it holds all it needs.
JRAspectImageView::~JRAspectImageView()
{
    letGo(m_ahead);
}

void JRAspectImageView::setPlaceholder(const QImage &image)
{
    m_placeholder = image;
    m_makePlaceholder = nullptr;
    update();
}

void JRAspectImageView::setPlaceholder(std::function<QImage()> make)
{
    m_placeholder = QImage();
    m_makePlaceholder = std::move(make);
    update();
}

void JRAspectImageView::setImageUrl(const QUrl &url)
{
    m_url = url;
    m_image = QImage();
    m_asked = QSize();
    update();
    askForPicture();
}

// The picture is decoded no larger than the view shows it, so it is asked for once the
// view is given its size (a carousel shows its pages before it places them), or shown
// without one; a view grown past what it asked for asks again.
void JRAspectImageView::askForPicture()
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (!m_url.isValid() || m_url.isEmpty() || pixels.isEmpty() || !testAttribute(Qt::WA_Resized))
        return;
    if (m_asked.isValid() && pixels.width() <= m_asked.width() && pixels.height() <= m_asked.height())
        return;
    m_asked = pixels;
    jr::ImageLoader::shared()->loadImage(m_url, this, [this](const QImage &image, const QUrl &loaded) {
        if (loaded != m_url || image.isNull())
            return;
        m_image = image;
        update();
    }, pixels);
}

void JRAspectImageView::resizeEvent(QResizeEvent *)
{
    askForPicture();
    if (isVisible())
        scaleAhead();
}

void JRAspectImageView::showEvent(QShowEvent *)
{
    // Not yet placed (a carousel shows its pages first): its size is not the one painted.
    if (testAttribute(Qt::WA_Resized))
        scaleAhead();
    // After what placed it in the same turn.
    QMetaObject::invokeMethod(this, [this] {
        if (isVisible())
            setAttribute(Qt::WA_Resized);
        askForPicture();
    }, Qt::QueuedConnection);
}

namespace {

// The part of the image, sharing its pixels rather than copying them (a copy of a
// large picture faults in fresh pages only to be scaled down and dropped).
QImage region(const QImage &image, const QRect &cut)
{
    const QRect part = cut & image.rect();
    if (part == image.rect() || image.depth() < 8)
        return part == image.rect() ? image : image.copy(part);
    const uchar *first = image.constBits() + qsizetype(part.y()) * image.bytesPerLine()
                         + qsizetype(part.x()) * (image.depth() / 8);
    QImage view(first, part.width(), part.height(), image.bytesPerLine(), image.format());
    if (image.format() == QImage::Format_Indexed8)
        view.setColorTable(image.colorTable());
    return view;
}

} // namespace

namespace {

QString scaledKey(const QImage &image, const QSize &pixels)
{
    return QStringLiteral("jr-aspect-%1-%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
}

// Cut to the view's shape in the middle.
QRect cutFor(const QImage &image, const QSize &pixels)
{
    const QSizeF src = image.size();
    const qreal scale = qMax(pixels.width() / src.width(), pixels.height() / src.height());
    const QSizeF crop = QSizeF(pixels) / scale;
    return QRect(qRound((src.width() - crop.width()) / 2), qRound((src.height() - crop.height()) / 2),
                 qRound(crop.width()), qRound(crop.height()));
}

} // namespace

const QImage &JRAspectImageView::shown()
{
    if (m_image.isNull() && m_makePlaceholder) {
        m_placeholder = m_makePlaceholder();
        m_makePlaceholder = nullptr;
    }
    return m_image.isNull() ? m_placeholder : m_image;
}

void JRAspectImageView::scaleAhead()
{
    const QImage &image = shown();
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (image.isNull() || pixels.isEmpty())
        return;
    const QString key = scaledKey(image, pixels);
    QPixmap cached;
    if (key == m_scaledKey || (m_ahead && m_ahead->key == key) || QPixmapCache::find(key, &cached))
        return;
    // Sized again before its paint: the scale for the size it had is not needed.
    letGo(m_ahead);
    // The pages of a carousel show the same picture at the same size: one scale serves them.
    static QHash<QString, std::weak_ptr<Ahead>> underWay;
    underWay.removeIf([](const auto &entry) { return entry.value().expired(); });
    if (std::shared_ptr<Ahead> same = underWay.value(key).lock()) {
        ++same->views;
        m_ahead = same;
        return;
    }
    auto ahead = std::make_shared<Ahead>();
    ahead->key = key;
    ahead->picture = image;
    ahead->source = region(image, cutFor(image, pixels));
    ahead->pixels = pixels;
    ahead->views = 1;
    m_ahead = ahead;
    underWay.insert(key, ahead);
    QThreadPool::globalInstance()->start([ahead] {
        jr::launchHeapForThisThread();
        int queued = Ahead::Queued;
        if (!ahead->phase.compare_exchange_strong(queued, Ahead::Running))
            return;
        ahead->result = jr::smoothlyScaled(ahead->source, ahead->pixels);
        ahead->phase = Ahead::Done;
        ahead->done.release();
    });
}

QPixmap JRAspectImageView::scaled(const QImage &image)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const QString key = scaledKey(image, pixels);
    if (key == m_scaledKey)
        return m_scaled;
    QPixmap out;
    if (QPixmapCache::find(key, &out)) {
        out.setDevicePixelRatio(dpr);
        m_scaled = out;
        m_scaledKey = key;
        return out;
    }
    std::shared_ptr<Ahead> ahead = m_ahead;
    letGo(m_ahead);
    int queued = Ahead::Queued;
    if (ahead && ahead->key == key && !ahead->phase.compare_exchange_strong(queued, Ahead::TakenBack)
        && queued != Ahead::TakenBack) {
        // Under way or made: waited for (a view sharing it may wait too).
        ahead->done.acquire();
        ahead->done.release();
        out = QPixmap::fromImage(ahead->result);
    } else {
        out = QPixmap::fromImage(jr::smoothlyScaled(region(image, cutFor(image, pixels)), pixels));
    }
    out.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, out);
    m_scaled = out;
    m_scaledKey = key;
    return out;
}

void JRAspectImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage &image = shown();
    if (image.isNull() || width() <= 0 || height() <= 0) {
        p.fillRect(rect(), QColor(0xdd, 0xdd, 0xdd));
        return;
    }
    if (image.hasAlphaChannel())
        p.fillRect(rect(), QColor(0xdd, 0xdd, 0xdd));
    // A carousel is high enough for Qt to hand a draw of it whole to its pooled threads.
    jr::drawPixmapInBands(p, QPointF(0, 0), scaled(image));
}
