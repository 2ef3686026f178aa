#include "download/core/VideoCloudDownloader.h"

#include "download/core/JRDownloadModels.h"
#include "net/AFWebServiceClient.h"
#include "platform/core/NetworkAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QUrl &mediaBase()
{
    static QUrl base;
    return base;
}
// Starting the disk writes of what has arrived while the rest is still on its way
// leaves little for the one flush at the end. The call can block behind a busy disk,
// so it runs here and never on the main thread.
QThreadPool &writebackPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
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
}

VideoCloudDownloader::~VideoCloudDownloader()
{
    stopReply();
    closePart();
}

bool VideoCloudDownloader::openPart(bool truncate)
{
    closePart();
    const QByteArray path = QFile::encodeName(partPath());
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    if (m_fd < 0)
        return false;
    struct stat st {};
    m_received = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    m_writebackFrom = m_received;
    return true;
}

void VideoCloudDownloader::closePart()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void VideoCloudDownloader::stopReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void VideoCloudDownloader::start()
{
    if (isRunning())
        return;
    // A finished file is only ever made by renaming a complete .part file.
    const QFileInfo done(m_destination);
    if (done.isFile()) {
        m_received = m_total = done.size();
        m_finishPending = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_finishPending)
                return;
            m_finishPending = false;
            reportProgress();
            if (m_finish)
                m_finish();
        });
        return;
    }
    JRDownloadPaths::ensureDownloadsDirectory();
    if (!openPart(false)) {
        const int err = errno;
        m_finishPending = true;
        QTimer::singleShot(0, this, [this, err] {
            m_finishPending = false;
            failWith(err == ENOSPC || err == EDQUOT ? JRDownloadError::DiskFull : JRDownloadError::WriteRefused);
        });
        return;
    }
    m_offset = m_received;
    m_headerChecked = false;
    QNetworkRequest request(mediaUrl(m_videoId));
    // Compressed transfer would make byte offsets meaningless.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = jr::NetworkAccess::shared()->get(request);
    // Bounded: the network waits for the disk instead of piling up in memory.
    m_reply->setReadBufferSize(4 * kSliceBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &VideoCloudDownloader::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &VideoCloudDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &VideoCloudDownloader::onFinished);
}

void VideoCloudDownloader::pause()
{
    m_finishPending = false;
    flushProgress();
    stopReply();
    closePart();
}

void VideoCloudDownloader::onMetaData()
{
    if (m_headerChecked || !m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 || (status >= 300 && status < 400))
        return; // not yet known, or a redirect on its way
    m_headerChecked = true;
    if (status == 206) {
        static const QRegularExpression range(QStringLiteral(R"(bytes\s+(\d+)-(\d+)/(\d+|\*))"));
        const auto m = range.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")));
        if (!m.hasMatch() || m.captured(1).toLongLong() != m_offset) {
            failWith(JRDownloadError::BadReply);
            return;
        }
        m_total = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
    } else if (status == 200) {
        // The server sends the whole file: start the .part file again.
        if (m_offset > 0 && !openPart(true)) {
            failWith(JRDownloadError::WriteRefused);
            return;
        }
        m_offset = m_received = 0;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
    } else if (status != 416) {
        failWith(JRDownloadError::BadReply);
    }
}

void VideoCloudDownloader::onReadyRead()
{
    if (!m_reply)
        return;
    onMetaData();
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 && status != 206) {
        m_reply->readAll(); // an error body, not video bytes
        return;
    }
    // One reused buffer: copying every arrival into a fresh array costs more than the disk.
    if (m_buffer.isEmpty())
        m_buffer.resize(1 << 20);
    qint64 got = 0;
    qint64 slice = 0;
    // A few MB per turn of the event loop, so the screen stays responsive while five
    // downloads arrive faster than the disk takes them.
    while (slice < kSliceBytes && (got = m_reply->read(m_buffer.data(), m_buffer.size())) > 0) {
        slice += got;
        const char *p = m_buffer.constData();
        qint64 left = got;
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int err = n < 0 ? errno : ENOSPC;
                failWith(err == ENOSPC || err == EDQUOT || err == EFBIG ? JRDownloadError::DiskFull
                                                                         : JRDownloadError::WriteRefused);
                return;
            }
            p += n;
            left -= n;
            m_received += n;
        }
    }
    if (m_received - m_writebackFrom >= kWritebackBytes)
        startWriteback();
    reportProgressSoon();
    if (m_reply && m_reply->bytesAvailable() > 0 && !m_drainQueued) {
        m_drainQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_drainQueued = false;
            if (m_reply && m_reply->bytesAvailable() > 0)
                onReadyRead();
        }, Qt::QueuedConnection);
    }
}

void VideoCloudDownloader::startWriteback()
{
#ifdef Q_OS_LINUX
    // Its own descriptor, so a pause that closes ours meanwhile cannot hand the number
    // to another file.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    const qint64 from = m_writebackFrom;
    const qint64 length = m_received - from;
    writebackPool().start([fd, from, length] {
        ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    });
#endif
    m_writebackFrom = m_received;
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
    onMetaData();
    // Everything that arrived goes to the file before the end is judged.
    while (m_reply && m_reply->bytesAvailable() > 0)
        onReadyRead();
    if (!m_reply)
        return;
    flushProgress();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QByteArray contentRange = m_reply->rawHeader("Content-Range");
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();

    if (status == 416) {
        // Asked past the end: either everything is on disk already, or the .part is
        // longer than the file (it changed on the server) and starts again, once.
        static const QRegularExpression total(QStringLiteral(R"(\*/(\d+))"));
        const auto m = total.match(QString::fromLatin1(contentRange));
        if (m.hasMatch() && m.captured(1).toLongLong() == m_received) {
            m_total = m_received;
            complete();
            return;
        }
        if (!m_retriedAfterRange && openPart(true)) {
            m_retriedAfterRange = true;
            closePart();
            start();
            return;
        }
        failWith(JRDownloadError::BadReply);
        return;
    }
    if (error != QNetworkReply::NoError) {
        failWith(status >= 400 ? JRDownloadError::BadReply : JRDownloadError::Network);
        return;
    }
    // A connection that ended early is not a finished file.
    if (m_total >= 0 && m_received != m_total) {
        failWith(JRDownloadError::Network);
        return;
    }
    m_total = m_received;
    complete();
}

void VideoCloudDownloader::complete()
{
    // Flushing a large file to the disk takes seconds: it happens off the main thread,
    // and the file gets its final name only once its bytes are safe.
    const int fd = m_fd;
    m_fd = -1;
    m_finishPending = true;
    m_progressTimer.stop();
    QPointer<VideoCloudDownloader> self(this);
    std::thread([self, fd] {
        bool full = false;
        if (fd >= 0) {
            full = ::fdatasync(fd) != 0 && (errno == ENOSPC || errno == EDQUOT);
            ::close(fd);
        }
        QMetaObject::invokeMethod(qApp, [self, full] {
            if (self)
                self->finishFile(full);
        });
    }).detach();
}

void VideoCloudDownloader::finishFile(bool diskFull)
{
    if (!m_finishPending)
        return; // paused meanwhile: the .part file stays for a later start
    m_finishPending = false;
    if (diskFull) {
        failWith(JRDownloadError::DiskFull);
        return;
    }
    QFile::remove(m_destination);
    if (!QFile::rename(partPath(), m_destination)) {
        failWith(JRDownloadError::WriteRefused);
        return;
    }
    reportProgress();
    if (m_finish)
        m_finish();
}

void VideoCloudDownloader::reportProgress()
{
    if (!m_progress)
        return;
    const float fraction = m_total > 0 ? float(double(m_received) / double(m_total)) : 0.0f;
    m_progress(fraction, m_received, m_total > 0 ? m_total : m_received);
}

void VideoCloudDownloader::failWith(JRDownloadError::Kind kind)
{
    flushProgress();
    stopReply();
    closePart();
    JRDownloadError error;
    error.kind = kind;
    switch (kind) {
    case JRDownloadError::DiskFull:
        error.message = QString::fromUtf8(kDiskFullMessage);
        break;
    case JRDownloadError::WriteRefused:
        error.message = QString::fromUtf8(kWriteRefusedMessage);
        break;
    default:
        error.message = QString::fromUtf8(kNetworkMessage);
        break;
    }
    if (m_fail)
        m_fail(error);
}
