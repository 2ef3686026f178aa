#include "download/core/VideoCloudDownloader.h"

#include "download/core/JRByteRange.h"
#include "download/core/JRDownloadModels.h"
#include "net/AFWebServiceClient.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/ThreadHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QUrl &mediaBase()
{
    static QUrl base;
    return base;
}

std::atomic<int> g_stallTimeoutMs{30000};

// The threads that put downloaded bytes on the disk; each file's bytes go in order,
// one task at a time per file.
QThreadPool &writerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(5);
        p->setExpiryTimeout(5000);
        // Bytes already downloaded reach the disk before the app ends.
        qAddPostRoutine([] { writerPool().waitForDone(); });
        return p;
    }();
    return *pool;
}

void onMainThread(std::function<void()> fn)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// The network thread reads every arrival into a buffer of its own, freed on the main
// thread moments later; the socket layer beneath it takes what the connection holds in
// one buffer too, several MB when five downloads keep it busy. With the C library's
// defaults, buffers of that size are separate mappings, made and dropped per read, and
// each one faults its pages in afresh: at full speed that costs the network thread more
// than the reading itself. Keeping them in the heap, and some heap spare, avoids it.
void keepHeapForTransfers()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        ::mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest the library takes
        ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
        return true;
    }();
    Q_UNUSED(done)
#endif
}

bool isFull(int err)
{
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

} // namespace

// The bytes of one .part file on their way to the disk. The main thread hands chunks
// over; a pool thread writes them in order, starts the write-back of what is written,
// and at the end syncs and closes the file. What the main thread needs to hear (a
// write failed, the queue is short again, the file is closed) is posted back to it.
// The lock guards the queue and the flags alone: posting, or starting the pool's
// thread, under it let a writer that lost its CPU there hold the main thread for
// tens of ms on a loaded machine.
class JRPartWriter : public std::enable_shared_from_this<JRPartWriter> {
public:
    static constexpr qint64 kHighWater = 8 << 20;
    static constexpr qint64 kLowWater = 2 << 20;
    static constexpr qint64 kWritebackBytes = 8 << 20;

    using Notice = std::function<void()>;
    using ErrorNotice = std::function<void(int err)>;

    JRPartWriter(int fd, qint64 size)
        : m_fd(fd)
        , m_written(size)
        , m_writebackFrom(size)
    {
    }
    ~JRPartWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_finishFolder >= 0)
            ::close(m_finishFolder);
    }

    qint64 written() const { return m_written.load(); }
    bool isOpen() const
    {
        std::lock_guard lock(m_mutex);
        return !m_closeRequested;
    }
    bool isClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    // Main thread. Told (on the main thread) when a write fails; later chunks are dropped.
    void setErrorNotice(ErrorNotice notice)
    {
        std::lock_guard lock(m_mutex);
        m_onError = std::move(notice);
    }

    // Main thread. Told (on the main thread) when the queue has been written out, so
    // the count on disk can be reported; one notice at a time.
    void setWrittenNotice(Notice notice)
    {
        std::lock_guard lock(m_mutex);
        m_onWritten = std::move(notice);
    }

    // Main thread. False when the queue is long: call again after `whenShort` told so.
    bool append(QByteArray chunk)
    {
        bool start = false;
        bool belowHighWater = true;
        {
            std::lock_guard lock(m_mutex);
            if (m_closeRequested || m_error)
                return true;
            m_queued += chunk.size();
            m_queue.push_back(std::move(chunk));
            start = claimDrain();
            belowHighWater = m_queued < kHighWater;
        }
        if (start)
            startDrain();
        return belowHighWater;
    }
    // Main thread: `notice` runs on the main thread once the queue is short again.
    void whenShort(Notice notice)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_queued > kLowWater && !m_error && !m_closeRequested) {
                m_onShort = std::move(notice);
                return;
            }
        }
        onMainThread(std::move(notice));
    }
    // Main thread, with nothing queued: the file starts again from its first byte.
    bool truncate()
    {
        std::lock_guard lock(m_mutex);
        if (m_running || !m_queue.empty() || m_closeRequested || ::ftruncate(m_fd, 0) != 0)
            return false;
        m_written = 0;
        m_writebackFrom = 0;
        return true;
    }
    // Main thread. After every queued byte: sync when asked, close, then `done` on the
    // main thread with the first error met (0 when none). With `finishedName`, a file
    // that holds `length` bytes (any, when negative) is given that name there too, in
    // `folder` (never through a link): a rename waits for the file system's journal,
    // which five downloads keep busy.
    void close(bool sync, ErrorNotice done, int folder = -1, const QString &partName = QString(),
               const QString &finishedName = QString(), qint64 length = -1)
    {
        Notice dropped;
        bool start = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_closeRequested)
                return;
            m_closeRequested = true;
            m_sync = sync;
            m_finishedName = QFile::encodeName(finishedName);
            m_partName = QFile::encodeName(partName);
            m_finishFolder = finishedName.isEmpty() || folder < 0 ? -1 : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
            m_finishedLength = length;
            m_onClosed = std::move(done);
            dropped = std::exchange(m_onShort, nullptr);
            start = claimDrain();
        }
        if (start)
            startDrain();
    }
    // Main thread: `notice` runs on the main thread once the file is closed.
    void whenClosed(Notice notice)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_closed) {
                m_closedNotices.push_back(std::move(notice));
                return;
            }
        }
        onMainThread(std::move(notice));
    }

private:
    // With the lock held: true when the caller is to start the drain, after unlocking.
    bool claimDrain()
    {
        if (m_running)
            return false;
        m_running = true;
        return true;
    }
    void startDrain()
    {
        writerPool().start([self = shared_from_this()] { self->drain(); });
    }

    void drain()
    {
        // Each chunk handed over wakes a writer.
        thread_local const bool lowered = (jr::giveWayToTheWindow(), true);
        Q_UNUSED(lowered)
        for (;;) {
            QByteArray chunk;
            {
                std::unique_lock lock(m_mutex);
                if (m_queue.empty() || m_error) {
                    if (!m_closeRequested || m_closed) {
                        m_running = false;
                        return;
                    }
                    lock.unlock();
                    finishClose();
                    return;
                }
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
            }
            const int err = writeAll(chunk);
            const qsizetype size = chunk.size();
            // What the main thread is to hear, posted once the lock is let go.
            ErrorNotice failed;
            Notice shortAgain;
            bool written = false;
            std::deque<QByteArray> dropped;
            {
                std::lock_guard lock(m_mutex);
                m_queued -= size;
                if (err) {
                    m_error = err;
                    dropped.swap(m_queue);
                    m_queued = 0;
                    failed = m_onError;
                } else {
                    if (m_onShort && m_queued <= kLowWater)
                        shortAgain = std::exchange(m_onShort, nullptr);
                    written = m_queue.empty() && m_onWritten && !m_writtenPosted.exchange(true);
                }
            }
            if (failed)
                onMainThread([notice = std::move(failed), err] { notice(err); });
            if (shortAgain)
                onMainThread(std::move(shortAgain));
            if (written) {
                onMainThread([self = shared_from_this()] {
                    self->m_writtenPosted = false;
                    Notice notice;
                    {
                        std::lock_guard lock(self->m_mutex);
                        notice = self->m_onWritten;
                    }
                    if (notice)
                        notice();
                });
            }
        }
    }

    int writeAll(const QByteArray &chunk)
    {
        const char *p = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : ENOSPC;
            p += n;
            left -= n;
            m_written += n;
        }
#ifdef Q_OS_LINUX
        // Starting the disk writes of what is there leaves little for the one sync at the end.
        const qint64 now = m_written.load();
        if (now - m_writebackFrom >= kWritebackBytes) {
            ::sync_file_range(m_fd, m_writebackFrom, now - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
            m_writebackFrom = now;
        }
#endif
        return 0;
    }

    void finishClose()
    {
        int err = 0;
        bool sync = false;
        {
            std::lock_guard lock(m_mutex);
            err = m_error;
            sync = m_sync;
        }
        QByteArray finishedName, partName;
        qint64 length = -1;
        int folder = -1;
        {
            std::lock_guard lock(m_mutex);
            finishedName = m_finishedName;
            partName = m_partName;
            length = m_finishedLength;
            folder = std::exchange(m_finishFolder, -1);
        }
        if (!err && sync && ::fdatasync(m_fd) != 0)
            err = errno;
        ::close(m_fd);
        m_fd = -1;
        // Only a whole file takes its final name; one cut short stays a .part file.
        // A file or a link already under the final name gives way.
        if (!err && !finishedName.isEmpty() && (length < 0 || m_written.load() == length)) {
            if (folder < 0 || ::renameat(folder, partName.constData(), folder, finishedName.constData()) != 0)
                err = folder < 0 ? EBADF : (errno ? errno : EIO);
        }
        if (folder >= 0)
            ::close(folder);
        ErrorNotice done;
        std::vector<Notice> notices;
        ErrorNotice onError;
        Notice onWritten;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_running = false;
            done = std::exchange(m_onClosed, nullptr);
            notices.swap(m_closedNotices);
            onError = std::exchange(m_onError, nullptr);
            onWritten = std::exchange(m_onWritten, nullptr);
        }
        if (done)
            onMainThread([done = std::move(done), err] { done(err); });
        for (Notice &n : notices)
            onMainThread(std::move(n));
    }

    mutable std::mutex m_mutex;
    int m_fd;
    std::atomic<qint64> m_written;
    qint64 m_writebackFrom; // pool thread only
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_running = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_sync = false;
    QByteArray m_finishedName, m_partName;
    int m_finishFolder = -1;
    qint64 m_finishedLength = -1;
    int m_error = 0;
    ErrorNotice m_onError;
    ErrorNotice m_onClosed;
    Notice m_onShort;
    Notice m_onWritten;
    std::atomic<bool> m_writtenPosted{false};
    std::vector<Notice> m_closedNotices;
};

namespace {

// The writer each .part file last had, so a new start waits until an earlier one
// has put all its bytes down. Main thread only.
QHash<QString, std::weak_ptr<JRPartWriter>> &partWriters()
{
    static QHash<QString, std::weak_ptr<JRPartWriter>> writers;
    return writers;
}

} // namespace

static std::function<QUrl(const QString &)> &mediaUrlBuilder()
{
    static std::function<QUrl(const QString &)> builder;
    return builder;
}

QUrl VideoCloudDownloader::mediaUrl(const QString &videoId)
{
    if (mediaUrlBuilder())
        return mediaUrlBuilder()(videoId);
    QUrl base = mediaBase().isValid() ? mediaBase() : AFWebServiceClient::sharedClient()->baseUrl();
    QString path = base.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QStringLiteral("/media/") + QString::fromLatin1(QUrl::toPercentEncoding(videoId)),
                 QUrl::StrictMode);
    return base;
}

void VideoCloudDownloader::setMediaBaseUrl(const QUrl &base)
{
    mediaBase() = base;
    mediaUrlBuilder() = nullptr;
}

void VideoCloudDownloader::setMediaUrlBuilder(std::function<QUrl(const QString &)> builder)
{
    mediaUrlBuilder() = std::move(builder);
}

void VideoCloudDownloader::setStallTimeoutMs(int ms)
{
    g_stallTimeoutMs = ms;
}

int VideoCloudDownloader::stallTimeoutMs()
{
    return g_stallTimeoutMs;
}

VideoCloudDownloader::VideoCloudDownloader(const QString &userId, const QString &videoId, const QString &apiKey,
                                           const QString &destinationPath, QObject *parent)
    : QObject(parent)
    , m_userId(userId)
    , m_videoId(videoId)
    , m_apiKey(apiKey)
    , m_destination(destinationPath)
{
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        m_progressClock.start();
        reportProgress();
    });
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_reply)
            failWith(JRDownloadError::Stalled);
    });
}

VideoCloudDownloader::~VideoCloudDownloader()
{
    ++m_generation;
    stopReply();
    closePart();
    if (m_folder >= 0)
        ::close(m_folder);
}

qint64 VideoCloudDownloader::receivedBytes() const
{
    return m_writer ? m_writer->written() : m_received;
}

bool VideoCloudDownloader::openPart()
{
    closePart();
    const QString part = partPath();
    const QByteArray name = QFile::encodeName(QFileInfo(part).fileName());
    if (m_folder >= 0)
        ::close(m_folder);
    // Never written through a link, the folder's place taken by one included.
    m_folder = jr::PrivateFiles::openFolder(QFileInfo(part).absolutePath(), true);
    if (m_folder < 0)
        return false;
    // Nor into a FIFO or a device someone put there: such a thing is set aside and the
    // file made anew. Not blocking, so a FIFO cannot hold the open. A folder in the way
    // is refused (the caller tells the user).
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::openat(m_folder, name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                      0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            break;
        const int err = fd >= 0 ? EINVAL : errno;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        struct stat there {};
        if (attempt > 0 || ::fstatat(m_folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISDIR(there.st_mode)
            || S_ISREG(there.st_mode) || !jr::PrivateFiles::setAside(part)) {
            errno = err;
            return false;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat st {};
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    // The end of what is on disk, for the resume to compare with the server's bytes.
    m_overlap.clear();
    if (size > kResumeOverlapBytes) {
        QByteArray tail(kResumeOverlapBytes, Qt::Uninitialized);
        if (::pread(fd, tail.data(), size_t(tail.size()), size - tail.size()) == ssize_t(tail.size()))
            m_overlap = tail;
    }
    m_writer = std::make_shared<JRPartWriter>(fd, size);
    m_received = size;
    QPointer<VideoCloudDownloader> self(this);
    const quint64 generation = m_generation;
    m_writer->setErrorNotice([self, generation](int err) {
        if (self && self->m_generation == generation)
            self->onWriterFailed(err);
    });
    m_writer->setWrittenNotice([self, generation] {
        if (self && self->m_generation == generation && self->m_reply)
            self->reportProgressSoon();
    });
    auto &writers = partWriters();
    for (auto it = writers.begin(); it != writers.end();)
        it = it.value().expired() ? writers.erase(it) : std::next(it);
    writers.insert(partPath(), m_writer);
    return true;
}

void VideoCloudDownloader::closePart()
{
    // What was handed over still reaches the disk; only then is the file closed.
    if (m_writer && m_writer->isOpen())
        m_writer->close(false, {});
}

void VideoCloudDownloader::stopReply()
{
    m_stallTimer.stop();
    m_heldBack = false;
    if (!m_reply)
        return;
    jr::HttpReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // An error status (a refused range) is still being settled by the network layer
    // while its head is read: the reply ends when it has done so.
    const int status = reply->statusCode();
    if (status >= 400 && !reply->isFinished()) {
        connect(reply, &jr::HttpReply::finished, reply, &QObject::deleteLater);
        QTimer::singleShot(5000, reply, &jr::HttpReply::abort);
        return;
    }
    reply->abort();
    reply->deleteLater();
}

void VideoCloudDownloader::start()
{
    if (isRunning())
        return;
    m_startedOver = false;
    run();
}

void VideoCloudDownloader::run()
{
    ++m_generation;
    // A finished file is only ever made by renaming a complete .part file; a link
    // there is not one.
    struct stat done {};
    if (::lstat(QFile::encodeName(m_destination).constData(), &done) == 0 && S_ISREG(done.st_mode)) {
        m_received = m_total = qint64(done.st_size);
        m_finishPending = true;
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (!m_finishPending || m_generation != generation)
                return;
            m_finishPending = false;
            reportProgress();
            if (m_finish)
                m_finish();
        });
        return;
    }
    // An earlier run of this file may still be writing what it received: the offset
    // of the new request must be what is on disk.
    const std::shared_ptr<JRPartWriter> earlier = partWriters().value(partPath()).lock();
    if (earlier && !earlier->isClosed()) {
        m_waitingForWriter = true;
        QPointer<VideoCloudDownloader> self(this);
        const quint64 generation = m_generation;
        earlier->whenClosed([self, generation] {
            if (!self || self->m_generation != generation || !self->m_waitingForWriter)
                return;
            self->m_waitingForWriter = false;
            self->begin();
        });
        return;
    }
    begin();
}

void VideoCloudDownloader::begin()
{
    JRDownloadPaths::ensureDownloadsDirectory();
    if (!openPart()) {
        const int err = errno;
        m_finishPending = true;
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, err, generation] {
            if (m_generation != generation || !m_finishPending)
                return;
            m_finishPending = false;
            tellFailure(isFull(err) ? JRDownloadError::DiskFull : JRDownloadError::WriteRefused);
        });
        return;
    }
    // More on disk than the lesson had: not bytes of this file.
    if (m_known.length > 0 && m_received > m_known.length && m_writer->truncate())
        m_received = 0;
    // Bytes on disk are continued only where the server named their version strongly
    // (RFC 9110 lets If-Range carry nothing else): without such a name a file changed
    // at the same length cannot be told apart, so the lesson starts over. Too little
    // on disk to compare with the server's bytes is fetched again whole too.
    if (m_received > 0 && (!m_known.hasValidator() || m_overlap.isEmpty()) && m_writer->truncate())
        m_received = 0;
    if (m_received == 0)
        m_overlap.clear();
    m_offset = m_received;
    m_overlapSeen = 0;
    m_versionPending = false;
    m_total = -1;
    m_headerChecked = false;
    jr::HttpRequest request(mediaUrl(m_videoId));
    // Compressed transfer would make byte offsets meaningless.
    request.setHeader("Accept-Encoding", "identity");
    if (m_offset > 0) {
        request.setHeader("Range", jr::download::rangeRequest(m_offset - m_overlap.size()));
        // Only the version the bytes on disk came from may continue them: the server
        // sends another one whole.
        if (m_known.hasValidator())
            request.setHeader("If-Range", m_known.ifRange());
    }
    keepHeapForTransfers();
    m_reply = jr::NetworkAccess::stream(request);
    // Bounded: while the disk is behind, the network waits instead of piling up in
    // memory. Every hand-over between the threads costs a round of events on both, so
    // this is not small either; larger still, the network layer starts copying.
    m_reply->setReadBufferSize(kReplyBufferBytes);
    connect(m_reply, &jr::HttpReply::metaDataChanged, this, &VideoCloudDownloader::onMetaData);
    connect(m_reply, &jr::HttpReply::readyRead, this, &VideoCloudDownloader::onReadyRead);
    connect(m_reply, &jr::HttpReply::finished, this, &VideoCloudDownloader::onFinished);
    armStallTimer();
}

void VideoCloudDownloader::pause()
{
    ++m_generation;
    m_finishPending = false;
    m_waitingForWriter = false;
    flushProgress();
    stopReply();
    closePart();
}

void VideoCloudDownloader::armStallTimer()
{
    if (m_reply && !m_heldBack)
        m_stallTimer.start(stallTimeoutMs());
}

void VideoCloudDownloader::onMetaData()
{
    if (m_headerChecked || !m_reply)
        return;
    armStallTimer();
    const int status = m_reply->statusCode();
    if (status == 0 || (status >= 300 && status < 400))
        return; // not yet known, or a redirect on its way
    m_headerChecked = true;
    const jr::download::ReplyVerdict verdict =
        jr::download::judgeReply(status, m_reply->rawHeader("Content-Range"), m_reply->contentLength(),
                                 m_offset - m_overlap.size(), m_known.length);
    using V = jr::download::ReplyVerdict;
    switch (verdict.action) {
    case V::Append:
        // A file that ends before the bytes on disk do is another file.
        if ((verdict.total >= 0 && verdict.total < m_offset) || !acceptVersion(false, verdict.total)) {
            startOver();
            return;
        }
        m_total = verdict.total;
        break;
    case V::WholeFile:
        if (m_offset > 0 && !m_writer->truncate()) {
            failWith(JRDownloadError::WriteRefused);
            return;
        }
        m_offset = m_received = 0;
        m_overlap.clear();
        m_total = verdict.total;
        acceptVersion(true, verdict.total);
        break;
    case V::Complete:
        // Asked from before the end of what is on disk: a file that ends there is
        // shorter than the bytes on disk.
        if (!m_overlap.isEmpty()) {
            startOver();
            return;
        }
        stopReply();
        m_received = m_writer->written();
        m_total = verdict.total;
        complete();
        return;
    case V::StartOver:
        startOver();
        return;
    case V::Refuse:
        failWith(JRDownloadError::BadReply);
        return;
    }
    // A resume's version and length stand once its first bytes are those on disk.
    if (m_overlap.isEmpty())
        settleVersion();
}

bool VideoCloudDownloader::acceptVersion(bool wholeFile, qint64 length)
{
    using jr::download::FileVersion;
    const FileVersion said = jr::download::versionOfReply(m_reply->rawHeader("ETag"), m_reply->rawHeader("Last-Modified"),
                                                          m_reply->rawHeader("Date"), length);
    FileVersion next = said;
    if (!wholeFile) {
        // A resume's bytes continue the file only when the reply names the version
        // asked for in If-Range: one naming another, or nothing, may be a server that
        // let If-Range pass.
        if (m_offset > 0 && !namesKnownVersion())
            return false;
        // The version of the bytes on disk stays; a name the server gives it now is kept.
        if (m_known.hasValidator()) {
            next.eTag = m_known.eTag;
            next.lastModified = m_known.lastModified;
        }
        if (next.length <= 0)
            next.length = m_known.length;
    }
    m_versionPending = wholeFile || next != m_known;
    m_replyVersion = next;
    return true;
}

bool VideoCloudDownloader::namesKnownVersion() const
{
    if (!m_known.eTag.isEmpty())
        return m_reply->rawHeader("ETag").trimmed() == m_known.eTag;
    return !m_known.lastModified.isEmpty() && m_reply->rawHeader("Last-Modified").trimmed() == m_known.lastModified;
}

void VideoCloudDownloader::settleVersion()
{
    if (m_versionPending) {
        m_versionPending = false;
        m_known = m_replyVersion;
        if (m_versionHandler)
            m_versionHandler(m_known);
    }
    if (m_total > 0 && m_totalHandler)
        m_totalHandler(m_total);
}

bool VideoCloudDownloader::checkOverlap()
{
    while (m_overlapSeen < m_overlap.size()) {
        char bytes[4096];
        const qint64 got = m_reply->read(bytes, qMin<qint64>(sizeof bytes, m_overlap.size() - m_overlapSeen));
        if (got <= 0)
            return true; // the rest is still on its way
        if (std::memcmp(bytes, m_overlap.constData() + m_overlapSeen, size_t(got)) != 0) {
            // The server's file changed since these bytes came, whatever it says.
            startOver();
            return false;
        }
        m_overlapSeen += got;
    }
    m_overlap.clear();
    m_overlapSeen = 0;
    settleVersion();
    return true;
}

void VideoCloudDownloader::startOver()
{
    // Once per start: a server that answers a plain request no better is not asked again.
    if (m_startedOver) {
        failWith(JRDownloadError::BadReply);
        return;
    }
    m_startedOver = true;
    stopReply();
    m_known = {};
    // Nothing of this reply reached the writer, so the file can be emptied now.
    if (!m_writer->truncate()) {
        failWith(JRDownloadError::WriteRefused);
        return;
    }
    m_received = 0;
    closePart();
    run();
}

void VideoCloudDownloader::onReadyRead()
{
    if (!m_reply || m_heldBack)
        return;
    onMetaData();
    if (!m_reply)
        return;
    armStallTimer();
    const int status = m_reply->statusCode();
    if (status != 200 && status != 206) {
        m_reply->readAll(); // an error body, not video bytes
    } else if (!m_overlap.isEmpty() && !checkOverlap()) {
        return; // started over
    }
    // The overlap's bytes are compared, not written: they are on disk already.
    if ((status == 200 || status == 206) && m_overlap.isEmpty()) {
        // A slice per turn of the event loop, so that the screen gets its turns between.
        qint64 slice = 0;
        while (slice < kSliceBytes) {
            // Handed over whole from the reading thread: nothing copied here.
            QByteArray chunk = m_reply->read(kSliceBytes);
            if (chunk.isEmpty())
                break;
            slice += chunk.size();
            if (!m_writer->append(std::move(chunk))) {
                // The disk is behind: leave the rest in the reply, whose full buffer
                // holds the connection back, until the queue is short again.
                m_heldBack = true;
                m_stallTimer.stop();
                QPointer<VideoCloudDownloader> self(this);
                const quint64 generation = m_generation;
                m_writer->whenShort([self, generation] {
                    if (self && self->m_generation == generation)
                        self->onWriterDrained();
                });
                break;
            }
        }
        reportProgressSoon();
    }
    if (!m_reply || m_heldBack)
        return;
    if (m_reply->bytesAvailable() > 0) {
        if (!m_drainQueued) {
            m_drainQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                m_drainQueued = false;
                onReadyRead();
            }, Qt::QueuedConnection);
        }
    } else if (m_reply->isFinished()) {
        onFinished();
    }
}

void VideoCloudDownloader::onWriterDrained()
{
    if (!m_heldBack)
        return;
    m_heldBack = false;
    armStallTimer();
    onReadyRead();
}

void VideoCloudDownloader::onWriterFailed(int err)
{
    failWith(isFull(err) ? JRDownloadError::DiskFull : JRDownloadError::WriteRefused);
}

void VideoCloudDownloader::reportProgressSoon()
{
    // A label repaint per network packet of five downloads would starve the screen:
    // a few reports a second, the last one never dropped.
    if (!m_progressClock.isValid() || m_progressClock.elapsed() >= kProgressIntervalMs) {
        m_progressClock.start();
        m_progressTimer.stop();
        reportProgress();
    } else if (!m_progressTimer.isActive()) {
        m_progressTimer.start(int(kProgressIntervalMs - m_progressClock.elapsed()));
    }
}

void VideoCloudDownloader::flushProgress()
{
    // Whatever comes next (an end, a failure, a pause), the count on disk is told first.
    if (!m_progressTimer.isActive())
        return;
    m_progressTimer.stop();
    reportProgress();
}

void VideoCloudDownloader::onFinished()
{
    if (!m_reply)
        return;
    m_stallTimer.stop();
    onMetaData();
    if (!m_reply)
        return;
    // Everything that arrived goes to the file before the end is judged; while the
    // disk is behind, the judging waits for the rest to be handed over.
    if (m_reply->bytesAvailable() > 0) {
        onReadyRead();
        return;
    }
    if (m_heldBack)
        return;
    const int status = m_reply->statusCode();
    const int error = m_reply->error();
    jr::HttpReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (error != jr::HttpReply::NoError) {
        failWith(status >= 400 ? JRDownloadError::BadReply : JRDownloadError::Network);
        return;
    }
    // Ended within the bytes already on disk: not the file they came from.
    if (!m_overlap.isEmpty()) {
        startOver();
        return;
    }
    // The bytes are all handed over; whether they make the whole file is known once
    // they are down, in complete().
    complete();
}

void VideoCloudDownloader::complete()
{
    // Syncing a large file takes seconds: it happens on the writer's thread, and the
    // file gets its final name only once its bytes are safe.
    m_finishPending = true;
    m_progressTimer.stop();
    QPointer<VideoCloudDownloader> self(this);
    const quint64 generation = m_generation;
    const qint64 total = m_total;
    const std::shared_ptr<JRPartWriter> writer = m_writer;
    writer->close(true, [self, generation, writer, total](int err) {
        if (!self || self->m_generation != generation || !self->m_finishPending)
            return; // paused meanwhile: the .part file stays for a later start
        self->m_finishPending = false;
        self->m_received = writer->written();
        if (err) {
            self->tellFailure(isFull(err) ? JRDownloadError::DiskFull : JRDownloadError::WriteRefused);
            return;
        }
        // A connection that ended early is not a finished file.
        if (total >= 0 && self->m_received != total) {
            self->tellFailure(JRDownloadError::Network);
            return;
        }
        self->m_total = self->m_received;
        self->finishFile();
    }, m_folder, QFileInfo(partPath()).fileName(), QFileInfo(m_destination).fileName(), total);
}

void VideoCloudDownloader::finishFile()
{
    // The file has its final name by now (the writer gave it, in its own folder).
    reportProgress();
    if (m_finish)
        m_finish();
}

void VideoCloudDownloader::reportProgress()
{
    if (m_writer)
        m_received = m_writer->written();
    if (!m_progress)
        return;
    // Before a reply tells it (or after a failure) the length is the one last known,
    // else 0: never what happens to be on disk.
    const qint64 total = m_total > 0 ? m_total : qMax<qint64>(m_known.length, 0);
    const float fraction = total > 0 ? float(double(m_received) / double(total)) : 0.0f;
    m_progress(fraction, m_received, total);
}

void VideoCloudDownloader::failWith(JRDownloadError::Kind kind)
{
    m_progressTimer.stop();
    stopReply();
    if (!m_writer || m_writer->isClosed()) {
        tellFailure(kind);
        return;
    }
    // The failure is told once what arrived is on disk, so the counts told are true.
    m_finishPending = true;
    QPointer<VideoCloudDownloader> self(this);
    const quint64 generation = m_generation;
    const std::shared_ptr<JRPartWriter> writer = m_writer;
    const auto tell = [self, generation, kind](int) {
        if (!self || self->m_generation != generation || !self->m_finishPending)
            return;
        self->m_finishPending = false;
        self->tellFailure(kind);
    };
    if (writer->isOpen())
        writer->close(false, tell);
    else
        writer->whenClosed([tell] { tell(0); });
}

void VideoCloudDownloader::tellFailure(JRDownloadError::Kind kind)
{
    reportProgress();
    JRDownloadError error;
    error.kind = kind;
    switch (kind) {
    case JRDownloadError::DiskFull:
        error.message = QString::fromUtf8(kDiskFullMessage);
        break;
    case JRDownloadError::WriteRefused:
        error.message = QString::fromUtf8(kWriteRefusedMessage);
        break;
    case JRDownloadError::BadReply:
        error.message = QString::fromUtf8(kBadReplyMessage);
        break;
    default:
        error.message = QString::fromUtf8(kNetworkMessage);
        break;
    }
    if (m_fail)
        m_fail(error);
}

QString JRDownloadError::reason(Kind kind)
{
    switch (kind) {
    case Network:
        return QString::fromUtf8("网络连接失败");
    case Stalled:
        return QString::fromUtf8("网络无响应");
    case BadReply:
        return QString::fromUtf8("服务器返回的数据有误");
    case DiskFull:
        return QString::fromUtf8("存储空间不足");
    case WriteRefused:
        return QString::fromUtf8("无法写入下载文件夹");
    }
    return QString();
}
