#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "download/core/JRByteRange.h"
#include "platform/core/NetworkAccess.h"

// Why a download stopped. Network troubles leave the bytes on disk for a later resume;
// storage troubles (a full disk, a folder that refuses the write) need the user first.
struct JRDownloadError {
    // Stalled: the connection stayed open but no byte came for the stall time.
    // BadReply: the server's answer could not be used, also after starting over.
    enum Kind { Network, Stalled, BadReply, DiskFull, WriteRefused };
    Kind kind = Network;
    QString message;
    bool isStorage() const { return kind == DiskFull || kind == WriteRefused; }
    // Trouble on the way that goes by itself: the download tries again.
    bool isPassing() const { return kind == Network || kind == Stalled; }
    // A few words for the lesson's row: why it stopped.
    static QString reason(Kind kind);
};

class JRPartWriter;

// Our downloader of one lesson video from the media address of the video service.
// Bytes go to "<destination>.part", renamed to the destination once the last byte is
// there; a new start continues the .part file with a Range request, so little already
// on disk is fetched again, also after the app was killed. Bytes are appended only
// where the reply says they belong and only to the file they came from: the version
// the server named strongly when they came (a strong ETag, or a Last-Modified a second
// older than its reply's Date), asked for with If-Range and named again by the reply,
// of the same length, and whose last bytes before the resume point are those on disk
// (the request starts a few KB early to compare them). Bytes whose version was named
// weakly or not at all are never continued: the lesson starts over from its first
// byte, as it does (once per start) when a reply does not fit.
// Handlers run on the main thread; counts are 64-bit and count bytes on disk.
//
// The disk writes happen on worker threads: a write can wait for the disk for long
// moments, and five downloads at full speed would keep the main thread busy copying.
class VideoCloudDownloader : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(float fraction, qint64 received, qint64 total)>;
    using FinishHandler = std::function<void()>;
    using FailHandler = std::function<void(const JRDownloadError &error)>;

    VideoCloudDownloader(const QString &userId, const QString &videoId, const QString &apiKey,
                         const QString &destinationPath, QObject *parent = nullptr);
    ~VideoCloudDownloader() override;

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    void setFinishHandler(FinishHandler handler) { m_finish = std::move(handler); }
    void setFailHandler(FailHandler handler) { m_fail = std::move(handler); }
    // Told once per transfer, when the reply gives the file's length.
    void setTotalHandler(std::function<void(qint64 total)> handler) { m_totalHandler = std::move(handler); }
    // The file's length when it was last seen (<= 0: not known): bytes on disk are
    // only continued while the server still has a file of that length.
    void setKnownTotal(qint64 total) { m_known.length = total; }
    // The version of the file the bytes on disk came from, as the server named it.
    void setKnownVersion(const jr::download::FileVersion &version) { m_known = version; }
    // Told when the bytes on disk come from a version other than the one known: a new
    // file from its first byte, or a first name for the version being continued.
    void setVersionHandler(std::function<void(const jr::download::FileVersion &)> handler)
    {
        m_versionHandler = std::move(handler);
    }

    // Returns at once; the transfer goes on in the event loop.
    void start();
    // Stops the transfer and closes the file; what arrived stays in the .part file.
    void pause();

    bool isRunning() const { return m_reply != nullptr || m_finishPending || m_waitingForWriter; }
    QString destinationPath() const { return m_destination; }
    QString partPath() const { return m_destination + QStringLiteral(".part"); }
    qint64 receivedBytes() const;
    qint64 totalBytes() const { return m_total; }
    QString videoId() const { return m_videoId; }

    // The media address of a video: the builder's answer when one is set (the app
    // points it at the video cloud), else <media base>/media/<video id>, the base
    // being the web-service address unless set (tests, the benchmark).
    static QUrl mediaUrl(const QString &videoId);
    static void setMediaBaseUrl(const QUrl &base);
    static void setMediaUrlBuilder(std::function<QUrl(const QString &videoId)> builder);

    // How long a transfer may go without a byte before it stops as stalled (30 s).
    static void setStallTimeoutMs(int ms);
    static int stallTimeoutMs();

    static inline const char *const kDiskFullMessage = "存储空间不足，下载已暂停";
    static inline const char *const kWriteRefusedMessage = "无法写入下载文件夹，下载已暂停";
    static inline const char *const kNetworkMessage = "网络出错，请检查时候开启网络";
    static inline const char *const kBadReplyMessage = "服务器返回的视频数据有误，下载已暂停";

    // A resume asks for this much of what is on disk again and compares it; a .part
    // no longer than this is fetched again whole.
    static constexpr qint64 kResumeOverlapBytes = 8 << 10;

private:
    void run();
    void startOver();
    void begin();
    void onMetaData();
    bool acceptVersion(bool wholeFile, qint64 length);
    bool namesKnownVersion() const;
    void settleVersion();
    bool checkOverlap();
    void onReadyRead();
    void onFinished();
    bool openPart();
    void closePart();
    void stopReply();
    void failWith(JRDownloadError::Kind kind);
    void tellFailure(JRDownloadError::Kind kind);
    void complete();
    void finishFile();
    void onWriterFailed(int err);
    void onWriterDrained();
    void armStallTimer();
    void reportProgress();
    void reportProgressSoon();
    void flushProgress();

    QString m_userId, m_videoId, m_apiKey, m_destination;
    ProgressHandler m_progress;
    FinishHandler m_finish;
    FailHandler m_fail;
    std::function<void(qint64)> m_totalHandler;
    std::function<void(const jr::download::FileVersion &)> m_versionHandler;
    QPointer<jr::HttpReply> m_reply;
    std::shared_ptr<JRPartWriter> m_writer;
    // The folder the .part file was opened in, held so that the finished file is named
    // in it even should a link take the folder's place meanwhile.
    int m_folder = -1;
    qint64 m_offset = 0;   // bytes on disk when the request went out
    QByteArray m_overlap;  // the last bytes on disk, asked for again to be compared
    qint64 m_overlapSeen = 0; // of them, how many the reply has matched so far
    jr::download::FileVersion m_replyVersion; // what the reply names, kept once the overlap matched
    bool m_versionPending = false;
    qint64 m_received = 0; // bytes on disk when last looked at
    qint64 m_total = -1;
    jr::download::FileVersion m_known; // of the bytes on disk
    bool m_headerChecked = false;
    bool m_finishPending = false;
    bool m_waitingForWriter = false;
    bool m_startedOver = false; // this start already dropped the bytes on disk once
    bool m_drainQueued = false;
    bool m_heldBack = false; // the disk is behind: the network waits
    quint64 m_generation = 0; // a pause or a new start drops what an older run still posts
    QElapsedTimer m_progressClock;
    QTimer m_progressTimer;
    QTimer m_stallTimer;
    static constexpr qint64 kSliceBytes = 256 << 10;
    static constexpr qint64 kReplyBufferBytes = 1 << 20;
    static constexpr qint64 kProgressIntervalMs = 100;
};
