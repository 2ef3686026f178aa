#include "platform/widgets/ImageLoader.h"

#include "platform/core/Dispatch.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/LaunchHeap.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/ThreadHome.h"
#include "platform/widgets/ImageDecode.h"
#include "platform/widgets/ImageNamed.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QScreen>
#include <QtMath>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace jr {

Q_LOGGING_CATEGORY(lcImages, "jr.images")

// What a download came to, handed from the pictures' thread to the main one.
struct Transfer {
    int error = HttpReply::NoError;
    int status = 0;
    QByteArray errorName;
    QByteArray body;
};

namespace {

constexpr int kMemoryCacheBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxImageBytes = 20 * 1024 * 1024;
// Failures remembered at most: a list of thousands of dead pictures forgets them
// rather than grow without bound.
constexpr qsizetype kMaxFailuresKept = 1024;
// Failures whose time is up within this much of each other are let go together: a
// screen of pictures that failed at once comes back in one repaint.
constexpr qint64 kExpirySlackMs = 250;
const char *const kUrlProperty = "_jr_imageUrl";
// Downloads under way to one server at a time, as many as the pictures' connections
// to it. The others wait here rather than in the network's queue, where their
// time-outs ran: a wheel over hundreds of rows of a slow server queued a picture for
// each, and the rows it stopped on, asked last, timed out in the queue and kept their
// placeholder for the failure's minute.
constexpr int kSendingPerServer = 6;

QString serverOf(const QUrl &url)
{
    return url.scheme() + u':' + url.host() + u':' + QString::number(url.port(-1));
}

// Pictures read from the disk decode, and downloaded ones are written, on two threads
// of their own (downloaded ones decode on the pictures' thread). On the shared pool a screen of
// thumbnails started a thread for each (up to one per core), each started in the
// middle of the paint that asked for the pictures, and each keeping an allocator arena.
QThreadPool *decoders()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        // A picture still decoding as the app ends would hand it to a main thread
        // that is tearing the application down: the pool is emptied and waited for
        // while the application still stands.
        qAddPostRoutine([] {
            decoders()->clear();
            decoders()->waitForDone();
        });
        return p;
    }();
    return pool;
}

// Downloads run on a thread of their own. Making a request and keeping its reply (the
// request's set-up, its signals, the bytes taken in as they stream) cost the window's
// thread about a tenth of a millisecond a picture, and a wheel over fresh rows asks
// for about one a notch; only what came back reaches the main thread.
class Transfers {
public:
    // `done` runs on the pictures' thread, unless the application ends first.
    static void get(const HttpRequest &request, std::function<void(Transfer &&)> done)
    {
        // The module is loaded here, never on the pictures' thread.
        NetworkAccess::load();
        QObject *at = home();
        QMetaObject::invokeMethod(at, [at, request, done = std::move(done)] {
            HttpReply *reply = NetworkAccess::get(request);
            // Its replies go with it when the application ends, each aborted.
            reply->setParent(at);
            QObject::connect(reply, &HttpReply::finished, reply, [reply, done] {
                Transfer outcome{reply->error(), reply->statusCode(), reply->errorName(), {}};
                if (outcome.error == HttpReply::NoError)
                    outcome.body = reply->readAll();
                reply->deleteLater();
                done(std::move(outcome));
            });
        }, Qt::QueuedConnection);
    }

private:
    // Before the application is torn down: the transfers end and the thread with them,
    // then the decoding they started.
    static QObject *home()
    {
        static ThreadHome pictures("jr pictures", [] {
            decoders()->clear();
            decoders()->waitForDone();
        });
        return pictures.object();
    }
};

// The folder pictures are written to, once made: looking it over again for each of a
// wheel's pictures cost a tenth of what writing them did. Forgotten by a clear.
QMutex g_madeLock;
QString g_madeDir;

// Any thread.
bool makeCacheDir(const QString &dir)
{
    {
        QMutexLocker lock(&g_madeLock);
        if (g_madeDir == dir)
            return true;
    }
    if (!PrivateFiles::makeDir(dir))
        return false;
    QMutexLocker lock(&g_madeLock);
    g_madeDir = dir;
    return true;
}

void forgetCacheDir()
{
    QMutexLocker lock(&g_madeLock);
    g_madeDir.clear();
}

// Any thread.
QString entryName(const QUrl &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex());
}

QString entryPath(const QString &dir, const QUrl &url)
{
    return dir + u'/' + entryName(url);
}

// Work handed from any thread to be done elsewhere in its order: whatever piles up
// while the doer is busy (the main thread painting a wheel's step, a disk slow to
// write) is done at one wake, not one wake a picture.
class Batches {
public:
    using Post = void (*)(std::function<void()> drain);
    explicit Batches(Post post)
        : m_post(post)
    {
    }
    void add(std::function<void()> work)
    {
        {
            QMutexLocker locked(&m_lock);
            m_pending.push_back(std::move(work));
            if (std::exchange(m_posted, true))
                return;
        }
        m_post([this] {
            for (;;) {
                std::vector<std::function<void()>> batch;
                {
                    QMutexLocker locked(&m_lock);
                    batch.swap(m_pending);
                    if (batch.empty()) {
                        m_posted = false;
                        return;
                    }
                }
                for (const auto &each : batch)
                    each();
            }
        });
    }

private:
    Post m_post;
    QMutex m_lock;
    std::vector<std::function<void()>> m_pending;
    bool m_posted = false;
};

// What the pictures' and the decoders' threads hand the main thread.
void toMain(std::function<void()> work)
{
    static Batches batches([](std::function<void()> drain) { Dispatch::mainAsync(std::move(drain)); });
    batches.add(std::move(work));
}

// A downloaded picture, kept on the disk by a decoder's thread: the pictures' thread
// never waits for a disk that is slow to write. A cache: what a crash loses is fetched
// again, and a file left empty by one is no picture and goes. Syncing each of
// thousands kept the disk busy.
// Until its write lands, an entry is read from here: a read on another decoder may
// otherwise run first, find nothing and fetch the picture again.
struct Unwritten {
    QMutex lock;
    QHash<QString, QByteArray> bytes;
};

Unwritten &unwritten()
{
    static Unwritten pending;
    return pending;
}

void keepOnDisk(const QString &dir, const QUrl &url, const QByteArray &data)
{
    static Batches batches([](std::function<void()> drain) { decoders()->start(std::move(drain)); });
    const QString path = entryPath(dir, url);
    {
        QMutexLocker locked(&unwritten().lock);
        unwritten().bytes.insert(path, data);
    }
    // Written only while still its entry's latest: a later download writes its own, and
    // a cache cleared meanwhile stays clear.
    const auto latest = [path, data] {
        const auto it = unwritten().bytes.constFind(path);
        return it != unwritten().bytes.cend() && it->isSharedWith(data);
    };
    batches.add([dir, path, data, latest] {
        {
            QMutexLocker locked(&unwritten().lock);
            if (!latest())
                return;
        }
        if (makeCacheDir(dir))
            PrivateFiles::writeRegular(path, data, PrivateFiles::Sync::Unsynced);
        QMutexLocker locked(&unwritten().lock);
        if (latest())
            unwritten().bytes.remove(path);
    });
}

int costOf(const QImage &image)
{
    return qMax<int>(1, int(qMin<qint64>(image.sizeInBytes(), kMemoryCacheBytes)));
}

// The pixels a picture is drawn at, rounded up.
QSize pixelsOf(const QSize &size, qreal dpr)
{
    return QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
}

// What every waiter needs: the largest of their sizes; one that gave none wants the limit.
DecodeBounds boundsFor(const QList<QSize> &shown, const QSize &limit)
{
    DecodeBounds bounds{QSize(), limit};
    for (const QSize &size : shown) {
        if (size.isEmpty())
            return bounds;
        bounds.cover = bounds.cover.expandedTo(size);
    }
    return bounds;
}

// An entry is read only when it is a file of the size a picture may have; anything
// else there, or one that is no picture, is set aside so it never trips a start again.
QImage readCacheEntry(const QString &path, const DecodeBounds &bounds, QSize *source)
{
    QByteArray data;
    {
        QMutexLocker locked(&unwritten().lock);
        data = unwritten().bytes.value(path);
    }
    if (!data.isEmpty())
        return jr::decodeImage(data, bounds, source);
    static PrivateFiles::Folder folder;
    if (!folder.readOrSetAside(path, kMaxImageBytes, &data))
        return {};
    const QImage image = jr::decodeImage(data, bounds, source);
    if (image.isNull())
        QFile::remove(path); // a damaged entry would never heal otherwise
    return image;
}

} // namespace

ImageLoader *ImageLoader::shared()
{
    static QPointer<ImageLoader> loader;
    if (!loader)
        loader = new ImageLoader(QCoreApplication::instance());
    return loader;
}

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent)
{
    m_memory.setMaxCost(kMemoryCacheBytes);
    m_expiry = new QTimer(this);
    m_expiry->setSingleShot(true);
    m_expiry->setTimerType(Qt::CoarseTimer);
    connect(m_expiry, &QTimer::timeout, this, &ImageLoader::expireFailures);
    NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification, [this](const Notification &note) {
        // The network watcher's posts carry what it found; a bare post tells nothing.
        const auto it = note.userInfo.constFind(QStringLiteral("reachable"));
        if (it != note.userInfo.cend())
            networkChanged(it->toBool());
    });
}

QString ImageLoader::diskCacheDirectory() const
{
    // Asked for every picture: the system's lookup of the folder is not cheap.
    if (m_diskDirectory.isEmpty())
        m_diskDirectory = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
    return m_diskDirectory;
}

QString ImageLoader::diskPath(const QUrl &url) const
{
    return entryPath(diskCacheDirectory(), url);
}

bool ImageLoader::isKeepingOnDisk(const QUrl &url) const
{
    QMutexLocker locked(&unwritten().lock);
    return unwritten().bytes.contains(diskPath(url));
}

QImage ImageLoader::cachedImage(const QUrl &url)
{
    if (!url.isValid())
        return {};
    if (Decoded *hit = m_memory.object(url))
        return hit->image;
    const DecodeBounds bounds{QSize(), decodeLimit()};
    QSize source;
    const QImage image = readCacheEntry(diskPath(url), bounds, &source);
    if (image.isNull())
        return {};
    m_memory.insert(url, new Decoded{image, source, shrinkFactor(source, bounds)}, costOf(image));
    return image;
}

QSize ImageLoader::decodeLimit()
{
    int side = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QSize pixels = pixelsOf(screen->size(), screen->devicePixelRatio());
        side = qMax(side, qMax(pixels.width(), pixels.height()));
    }
    if (side <= 0)
        return DecodeBounds{}.limit;
    return QSize(side, side);
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
    m_failedUntil.clear();
    m_expiry->stop();
}

void ImageLoader::releaseFromMemory(const QUrl &url)
{
    m_memory.remove(url);
}

void ImageLoader::clearDiskCache()
{
    forgetCacheDir();
    {
        QMutexLocker locked(&unwritten().lock);
        unwritten().bytes.clear();
    }
    QDir(diskCacheDirectory()).removeRecursively();
    m_onDisk.clear();
    m_diskList = DiskList::Known;
}

// The names of the entries on the disk, read once on a decoder's thread: from then on a
// picture known not to be there goes to the network at once, without asking the disk.
void ImageLoader::listDisk()
{
    m_diskList = DiskList::Listing;
    QPointer<ImageLoader> self(this);
    decoders()->start([self, dir = diskCacheDirectory()] {
        launchHeapForThisThread();
        const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        toMain([self, names] {
            if (!self || self->m_diskList != DiskList::Listing)
                return;
            for (const QString &name : names)
                self->m_onDisk.insert(name);
            self->m_diskList = DiskList::Known;
        });
    });
}

QImage ImageLoader::memoryImage(const QUrl &url, const QSize &shown)
{
    Decoded *hit = url.isValid() ? m_memory.object(url) : nullptr;
    // Shrunk more than this showing would have it: decoded again for it.
    if (!hit || hit->factor > shrinkFactor(hit->source, boundsFor({shown}, decodeLimit())))
        return {};
    return hit->image;
}

void ImageLoader::loadImage(const QUrl &url, QObject *context, Completion done, const QSize &shown)
{
    m_kept.remove(context); // what it asked for before is not wanted any more
    const QImage cached = memoryImage(url, shown);
    if (!cached.isNull()) {
        if (done)
            done(cached, url);
        return;
    }
    fetch(url, context, std::move(done), {}, false, shown);
}

void ImageLoader::loadFittedImage(const QUrl &url, const Fit &fit, QObject *context, Completion done)
{
    fitted(url, fit, context, std::move(done), false);
}

void ImageLoader::prefetchFittedImage(const QUrl &url, const Fit &fit, QObject *context, Completion done)
{
    fitted(url, fit, context, std::move(done), true);
}

void ImageLoader::fitted(const QUrl &url, const Fit &fit, QObject *context, Completion done, bool ahead)
{
    m_kept.remove(context);
    const QSize shown = pixelsOf(fit.size, fit.dpr);
    const QImage cached = memoryImage(url, shown);
    if (!cached.isNull()) {
        if (done)
            done(fittedImage(cached, fit.size, fit.dpr, fit.mode), url);
        return;
    }
    fetch(url, context, std::move(done), fit, ahead, shown);
}

void ImageLoader::hurry(const QUrl &url)
{
    for (qsizetype i = m_queued.size() - 1; i >= 0; --i) {
        if (m_queued.at(i).url == url) {
            if (i != m_queued.size() - 1)
                m_queued.append(m_queued.takeAt(i));
            return;
        }
    }
}

// After a memory miss: the disk, then the network. Pictures are decoded on a
// worker thread; only the finished image comes back to the UI thread.
void ImageLoader::fetch(const QUrl &url, QObject *context, Completion done, const std::optional<Fit> &fit, bool ahead,
                        const QSize &shown)
{
    if (!url.isValid() || url.isEmpty()) {
        if (done)
            done(QImage(), url);
        return;
    }
    if (failedRecently(url)) {
        keepForRetry(context, url, done, fit, shown);
        // Told later, as a download's failure would be.
        QMetaObject::invokeMethod(this, [context = QPointer<QObject>(context), hadContext = context != nullptr,
                                         done = std::move(done), url] {
            if ((context || !hadContext) && done)
                done(QImage(), url);
        }, Qt::QueuedConnection);
        return;
    }
    const bool running = m_inFlight.contains(url);
    m_inFlight[url].append(Waiter{context, context != nullptr, std::move(done), fit, ahead, shown});
    if (running) {
        if (!ahead)
            hurry(url);
        return;
    }

    if (m_diskList == DiskList::Unknown)
        listDisk();
    if (m_diskList == DiskList::Known && !m_onDisk.contains(entryName(url))) {
        download(url);
        return;
    }
    // Even whether the picture is on disk is asked on a decoder's thread: a look into
    // a folder the decoders are writing to may wait for the file system's journal, for
    // seconds on a busy disk, and that wait must never hold the window.
    const QString dir = diskCacheDirectory();
    QPointer<ImageLoader> self(this);
    const DecodeBounds bounds = boundsFor({shown}, decodeLimit());
    decoders()->start([self, url, dir, fit, bounds] {
        launchHeapForThisThread();
        Decoded decoded;
        decoded.image = readCacheEntry(entryPath(dir, url), bounds, &decoded.source);
        decoded.factor = shrinkFactor(decoded.source, bounds);
        QList<Fitted> fitted;
        if (fit && !decoded.image.isNull())
            fitted << Fitted{*fit, fittedImage(decoded.image, fit->size, fit->dpr, fit->mode)};
        toMain([self, url, decoded, fitted] {
            if (!self)
                return;
            if (!decoded.image.isNull()) {
                self->deliver(url, decoded, fitted);
            } else {
                self->m_onDisk.remove(entryName(url));
                self->download(url);
            }
        });
    });
}

void ImageLoader::setTimeouts(int transferMs, int deadlineMs)
{
    m_transferTimeoutMs = transferMs;
    m_deadlineMs = deadlineMs;
}

void ImageLoader::download(const QUrl &url)
{
    // Asked before a launch's first frame (a carousel page turned while a slow start
    // had not painted yet), the fetch waits for it like every other request.
    if (isFirstFrameHeld()) {
        afterFirstFrame(this, [this, url] { download(url); });
        return;
    }
    QString server = serverOf(url);
    if (m_sending.value(server) >= kSendingPerServer) {
        // The latest asked goes first; a picture only for rows about to show goes
        // after every picture of a row shown.
        const QList<Waiter> waiters = m_inFlight.value(url);
        const bool ahead = !waiters.isEmpty()
            && std::all_of(waiters.cbegin(), waiters.cend(), [](const Waiter &w) { return w.ahead; });
        if (ahead)
            m_queued.prepend(Queued{url, std::move(server)});
        else
            m_queued.append(Queued{url, std::move(server)});
        return;
    }
    send(url);
}

void ImageLoader::send(const QUrl &url)
{
    const QString server = serverOf(url);
    ++m_sending[server];
    HttpRequest request(url);
    request.alwaysNetwork = true;
    request.connections = HttpRequest::Connections::Pictures;
    request.transferTimeoutMs = m_transferTimeoutMs;
    request.deadlineMs = m_deadlineMs;
    request.maxReplyBytes = kMaxImageBytes;
    ++m_downloadsStarted;
    // The sizes its waiters draw it at, made there too; decoded no larger than the
    // largest of them needs. Who asks while it comes is served from it in deliver().
    QList<Fit> fits;
    QList<QSize> shown;
    for (const Waiter &w : m_inFlight.value(url)) {
        if (w.fit && !fits.contains(*w.fit))
            fits << *w.fit;
        shown << w.shown;
    }
    const DecodeBounds bounds = boundsFor(shown, decodeLimit());
    QPointer<ImageLoader> self(this);
    // Decoded where it came, on the pictures' thread: handed to a decoder's thread, each
    // picture woke one, and that cost as much as a small picture's decoding. The main
    // thread hears of the picture once, decoded.
    Transfers::get(request, [self, url, server, fits, bounds, dir = diskCacheDirectory()](Transfer &&outcome) {
        const auto ended = [self, url, server](const Decoded &decoded, const QList<Fitted> &fitted) {
            if (!self)
                return;
            if (--self->m_sending[server] <= 0)
                self->m_sending.remove(server);
            // On its way to the disk; should it not get there, a read of it finds nothing
            // and it is downloaded again.
            if (!decoded.image.isNull())
                self->m_onDisk.insert(entryName(url));
            self->deliver(url, decoded, fitted);
            self->sendQueued();
        };
        const int status = outcome.status;
        if (outcome.error != HttpReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
            qCDebug(lcImages) << "image download failed" << url.host() << status << outcome.errorName;
            toMain([ended] { ended(Decoded(), {}); });
            return;
        }
        const QByteArray data = std::move(outcome.body);
        Decoded decoded;
        decoded.image = jr::decodeImage(data, bounds, &decoded.source);
        decoded.factor = shrinkFactor(decoded.source, bounds);
        QList<Fitted> fitted;
        if (!decoded.image.isNull()) {
            for (const Fit &fit : fits)
                fitted << Fitted{fit, fittedImage(decoded.image, fit.size, fit.dpr, fit.mode)};
            keepOnDisk(dir, url, data);
        }
        toMain([ended, decoded, fitted] { ended(decoded, fitted); });
    });
}

// The latest asked go first: what the reader stopped on, not what a wheel passed.
void ImageLoader::sendQueued()
{
    for (qsizetype i = m_queued.size() - 1; i >= 0; --i) {
        if (m_sending.value(m_queued.at(i).server) >= kSendingPerServer)
            continue;
        const QUrl url = m_queued.at(i).url;
        m_queued.removeAt(i);
        const auto waiting = m_inFlight.constFind(url);
        if (waiting == m_inFlight.cend())
            continue;
        // Nobody left to show it (every label that asked is gone): not fetched.
        const bool wanted = std::any_of(waiting->cbegin(), waiting->cend(),
                                        [](const Waiter &w) { return !w.hadContext || !w.context.isNull(); });
        if (!wanted) {
            m_inFlight.erase(waiting);
            continue;
        }
        send(url);
    }
}

bool ImageLoader::failedRecently(const QUrl &url)
{
    const auto it = m_failedUntil.constFind(url);
    if (it == m_failedUntil.cend())
        return false;
    if (!it->hasExpired())
        return true;
    m_failedUntil.erase(it);
    return false;
}

void ImageLoader::rememberFailure(const QUrl &url)
{
    if (m_failureMemoryMs <= 0)
        return;
    if (m_failedUntil.size() >= kMaxFailuresKept) {
        m_failedUntil.removeIf([](const auto &entry) { return entry.value().hasExpired(); });
        if (m_failedUntil.size() >= kMaxFailuresKept)
            m_failedUntil.clear();
    }
    m_failedUntil.insert(url, QDeadlineTimer(m_failureMemoryMs));
    if (!m_expiry->isActive() || m_expiry->remainingTime() > m_failureMemoryMs)
        m_expiry->start(m_failureMemoryMs);
}

void ImageLoader::expireFailures()
{
    const qsizetype before = m_failedUntil.size();
    m_failedUntil.removeIf([](const auto &entry) { return entry.value().remainingTime() <= kExpirySlackMs; });
    if (m_failedUntil.size() != before)
        askAgain();
    armExpiry();
}

void ImageLoader::armExpiry()
{
    qint64 next = -1;
    for (const QDeadlineTimer &until : std::as_const(m_failedUntil))
        next = next < 0 ? until.remainingTime() : qMin(next, until.remainingTime());
    if (next < 0)
        m_expiry->stop();
    else
        m_expiry->start(int(qMin<qint64>(next, INT_MAX)));
}

void ImageLoader::forgetFailures()
{
    if (m_failedUntil.isEmpty() && m_kept.isEmpty())
        return;
    m_failedUntil.clear();
    m_expiry->stop();
    askAgain();
}

void ImageLoader::repaintWhenFailuresForgotten(QAbstractItemView *view)
{
    if (view)
        connect(this, &ImageLoader::failuresForgotten, view, [view] { view->viewport()->update(); });
}

void ImageLoader::networkChanged(bool reachable)
{
    // Only a network that comes back: the watcher repeats its news on every check.
    const bool back = reachable && m_reachable != true;
    m_reachable = reachable;
    if (back)
        forgetFailures();
}

void ImageLoader::keepForRetry(QObject *context, const QUrl &url, const Completion &done, const std::optional<Fit> &fit,
                               const QSize &shown)
{
    if (!context)
        return;
    if (m_kept.size() >= kMaxFailuresKept)
        m_kept.removeIf([](const auto &entry) { return entry.value().context.isNull(); });
    m_kept.insert(context, Kept{context, url, done, fit, shown});
}

// Whoever still waits for a picture no longer remembered as failed asks for it again;
// lists are told to paint, so that their rows in view ask too.
void ImageLoader::askAgain()
{
    QList<Kept> again;
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->context && failedRecently(it->url)) {
            ++it;
            continue;
        }
        if (it->context)
            again.append(*it);
        it = m_kept.erase(it);
    }
    Q_EMIT failuresForgotten();
    for (const Kept &kept : std::as_const(again)) {
        if (!kept.context)
            continue;
        if (kept.fit)
            loadFittedImage(kept.url, *kept.fit, kept.context, kept.done);
        else
            loadImage(kept.url, kept.context, kept.done, kept.shown);
    }
}

void ImageLoader::deliver(const QUrl &url, const Decoded &decoded, const QList<Fitted> &fitted)
{
    const QImage &image = decoded.image;
    const QList<Waiter> waiters = m_inFlight.take(url);
    if (!image.isNull()) {
        // A larger one already there stays: it serves every size.
        const Decoded *held = m_memory.object(url);
        if (!held || held->factor >= decoded.factor)
            m_memory.insert(url, new Decoded(decoded), costOf(image));
    } else {
        rememberFailure(url);
        for (const Waiter &w : waiters)
            keepForRetry(w.context, url, w.done, w.fit, w.shown);
    }
    Q_EMIT imageLoaded(url, !image.isNull());
    QList<Fitted> made = fitted;
    QList<Waiter> larger; // asked for it larger while it was on its way: decoded again
    for (const Waiter &w : waiters) {
        if (w.context.isNull() && w.hadContext)
            continue;
        if (!w.done)
            continue;
        if (!image.isNull() && decoded.factor > shrinkFactor(decoded.source, boundsFor({w.shown}, decodeLimit()))) {
            larger << w;
            continue;
        }
        if (!w.fit || image.isNull()) {
            w.done(image, url);
            continue;
        }
        // One who asked while the picture was on its way may want another size.
        auto it = std::find_if(made.cbegin(), made.cend(), [&w](const Fitted &f) { return f.fit == *w.fit; });
        if (it == made.cend()) {
            made << Fitted{*w.fit, fittedImage(image, w.fit->size, w.fit->dpr, w.fit->mode)};
            it = made.cend() - 1;
        }
        w.done(it->image, url);
    }
    for (const Waiter &w : std::as_const(larger))
        fetch(url, w.context, w.done, w.fit, w.ahead, w.shown);
}

void ImageLoader::setImageWithUrl(QLabel *label, const QUrl &url, const QString &placeholderName)
{
    if (!label)
        return;
    m_kept.remove(label);
    label->setProperty(kUrlProperty, url);
    const QImage cached = memoryImage(url);
    if (!cached.isNull()) {
        label->setPixmap(QPixmap::fromImage(cached));
        return;
    }
    if (!placeholderName.isEmpty())
        label->setPixmap(pixmapNamed(placeholderName));
    QPointer<QLabel> guard = label;
    fetch(url, label, [guard](const QImage &image, const QUrl &loaded) {
        // A reused label may want another image by now.
        if (!guard || image.isNull() || guard->property(kUrlProperty).toUrl() != loaded)
            return;
        guard->setPixmap(QPixmap::fromImage(image));
    });
}

void ImageLoader::setImageWithUrl(QAbstractButton *button, const QUrl &url, const QString &placeholderName)
{
    if (!button)
        return;
    m_kept.remove(button);
    button->setProperty(kUrlProperty, url);
    auto apply = [](QAbstractButton *b, const QImage &image) {
        b->setIcon(QIcon(QPixmap::fromImage(image)));
        if (!b->testAttribute(Qt::WA_Resized) || b->iconSize().isEmpty())
            b->setIconSize(image.deviceIndependentSize().toSize());
        else
            b->setIconSize(b->size());
    };
    const QImage cached = memoryImage(url);
    if (!cached.isNull()) {
        apply(button, cached);
        return;
    }
    if (!placeholderName.isEmpty()) {
        const QImage placeholder = imageNamed(placeholderName);
        if (!placeholder.isNull())
            apply(button, placeholder);
    }
    QPointer<QAbstractButton> guard = button;
    fetch(url, button, [guard, apply](const QImage &image, const QUrl &loaded) {
        if (!guard || image.isNull() || guard->property(kUrlProperty).toUrl() != loaded)
            return;
        apply(guard, image);
    });
}

} // namespace jr
