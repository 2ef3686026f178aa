#pragma once

#include <QCache>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QUrl>
#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QLabel;
class QTimer;

namespace jr {

// Images by URL for labels and buttons: memory cache, then a disk cache under
// QStandardPaths::CacheLocation/images, then one download per URL in flight
// (through jr::NetworkAccess, on the pictures' own connections and thread, a few a
// server at a time, the latest asked first). The placeholder
// (an image name) shows until the image arrives; a failed download keeps it, and so
// does a picture that stops coming (transfer time-out) or never ends (deadline). A
// failure is remembered for a while (setFailureMemoryMs), and forgotten at once when
// the network comes back or a list is pulled (forgetFailures). Whoever asked with a
// context that still lives is then asked for again, its completion called once more
// should the picture come; lists repaint on failuresForgotten() and their rows ask.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage &image, const QUrl &url)>;

    static ImageLoader *shared();

    void setImageWithUrl(QLabel *label, const QUrl &url, const QString &placeholderName = {});
    void setImageWithUrl(QAbstractButton *button, const QUrl &url, const QString &placeholderName = {});
    // The image (null on failure) reaches `done` unless `context` died; from the
    // memory cache it arrives synchronously, else later (decoded off the UI thread).
    // After a failure the context's picture is asked again when the failure is
    // forgotten, until the context asks for another or dies: `done` may then get the
    // picture after it was told of the failure.
    // `shown`: the pixels it is drawn at, at most; a larger picture comes shrunk by a
    // whole factor that still covers them. Empty: at most the largest screen's pixels
    // (decodeLimit()), which bounds every picture decoded.
    void loadImage(const QUrl &url, QObject *context, Completion done, const QSize &shown = {});
    // A picture as a list row draws it: `size` points at `dpr`, stretched or filling it
    // with its middle (see jr::fittedImage).
    struct Fit {
        QSize size;
        qreal dpr = 1;
        Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding;
        bool operator==(const Fit &) const = default;
    };
    // As loadImage, but `done` gets the picture fitted so. One that is not in memory
    // is fitted on the decoder's thread as it is decoded: a long list scrolled over
    // pictures coming in keeps its main thread for painting.
    void loadFittedImage(const QUrl &url, const Fit &fit, QObject *context, Completion done);
    // As loadFittedImage, for a row about to show: its download waits behind those of
    // the pictures shown, and goes ahead of them only when asked for again by
    // loadFittedImage (or hurry) once its row shows.
    void prefetchFittedImage(const QUrl &url, const Fit &fit, QObject *context, Completion done);
    // A picture asked for earlier is wanted now: a download waiting for a connection
    // goes first.
    void hurry(const QUrl &url);

    QImage cachedImage(const QUrl &url); // memory, then disk (decoded here); no network
    // No picture is decoded larger than this: the largest screen's longest side, square.
    static QSize decodeLimit();
    bool isDownloading(const QUrl &url) const { return m_inFlight.contains(url); }
    // Pictures asked for and not delivered yet, read from the disk or downloading.
    int picturesInFlight() const { return int(m_inFlight.size()); }
    void clearMemoryCache();
    // The decoded picture leaves the memory cache (the disk keeps it): for a caller
    // that keeps its own smaller copy, as a long list's rows do.
    void releaseFromMemory(const QUrl &url);
    void clearDiskCache();
    // A downloaded picture is still on its way to its disk entry (read from memory till then).
    bool isKeepingOnDisk(const QUrl &url) const;
    QString diskCacheDirectory() const;
    int downloadsStarted() const { return m_downloadsStarted; }
    // No byte for transferMs, or the whole picture not there after deadlineMs, ends a
    // download (0: no bound). Defaults 15 s and 60 s.
    void setTimeouts(int transferMs, int deadlineMs);
    int transferTimeoutMs() const { return m_transferTimeoutMs; }
    int deadlineMs() const { return m_deadlineMs; }
    // A picture that failed is not asked for again for this long (0: always asked):
    // its next showings are told of the failure at once. A carousel makes its pages
    // anew at every turn and would otherwise fetch a dead picture every few seconds.
    // Default 60 s; clearMemoryCache() forgets the failures too.
    void setFailureMemoryMs(int ms) { m_failureMemoryMs = ms; }
    int failureMemoryMs() const { return m_failureMemoryMs; }
    // Whether the picture failed and is still remembered: a list shows its placeholder
    // and asks nothing.
    bool hasFailed(const QUrl &url) { return failedRecently(url); }
    // Every failure is forgotten now (a pull; the network back): the pictures are asked
    // for again.
    void forgetFailures();
    // The view paints again whenever failed pictures may be asked for again, so that
    // its rows in view ask.
    void repaintWhenFailuresForgotten(QAbstractItemView *view);

Q_SIGNALS:
    void imageLoaded(const QUrl &url, bool ok);
    // Failed pictures may be asked for again: their time is up, the network came back
    // or a list was pulled. Lists repaint, and the rows in view ask again.
    void failuresForgotten();

private:
    explicit ImageLoader(QObject *parent);
    QString diskPath(const QUrl &url) const;
    void fitted(const QUrl &url, const Fit &fit, QObject *context, Completion done, bool ahead);
    void fetch(const QUrl &url, QObject *context, Completion done, const std::optional<Fit> &fit = {},
               bool ahead = false, const QSize &shown = {});
    void download(const QUrl &url);
    void send(const QUrl &url);
    void sendQueued();
    void listDisk();
    struct Fitted {
        Fit fit;
        QImage image;
    };
    // A decoded picture: shrunk `factor` times from `source` pixels.
    struct Decoded {
        QImage image;
        QSize source;
        int factor = 1;
    };
    void deliver(const QUrl &url, const Decoded &decoded, const QList<Fitted> &fitted = {});
    // From memory, when decoded large enough for `shown` pixels (empty: the limit).
    QImage memoryImage(const QUrl &url, const QSize &shown = {});
    bool failedRecently(const QUrl &url);
    void rememberFailure(const QUrl &url);
    void expireFailures();
    void armExpiry();
    void askAgain();
    void keepForRetry(QObject *context, const QUrl &url, const Completion &done, const std::optional<Fit> &fit,
                      const QSize &shown = {});
    void networkChanged(bool reachable);

    struct Waiter {
        QPointer<QObject> context;
        bool hadContext = false;
        Completion done;
        std::optional<Fit> fit;
        bool ahead = false; // for a row about to show
        QSize shown; // pixels it is drawn at, at most (empty: the limit)
    };
    QCache<QUrl, Decoded> m_memory;
    QHash<QUrl, QList<Waiter>> m_inFlight;
    QHash<QUrl, QDeadlineTimer> m_failedUntil;
    // Pictures to download that wait for a connection, the latest asked last; and the
    // downloads under way, by server.
    struct Queued {
        QUrl url;
        QString server;
    };
    QList<Queued> m_queued;
    QHash<QString, int> m_sending;
    QTimer *m_expiry = nullptr;
    // The failed picture each context asked for last, asked again once forgotten.
    struct Kept {
        QPointer<QObject> context;
        QUrl url;
        Completion done;
        std::optional<Fit> fit;
        QSize shown;
    };
    QHash<const QObject *, Kept> m_kept;
    std::optional<bool> m_reachable; // as the last network news said
    // The entries on the disk, by name, once listed (see listDisk).
    enum class DiskList { Unknown, Listing, Known };
    DiskList m_diskList = DiskList::Unknown;
    QSet<QString> m_onDisk;
    mutable QString m_diskDirectory;
    int m_downloadsStarted = 0;
    int m_transferTimeoutMs = 15000;
    int m_deadlineMs = 60000;
    int m_failureMemoryMs = 60000;
};

} // namespace jr
