#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <QNetworkReply>

// Why a download stopped. Network troubles leave the bytes on disk for a later resume;
// storage troubles (a full disk, a folder that refuses the write) need the user first.
struct JRDownloadError {
    enum Kind { Network, BadReply, DiskFull, WriteRefused };
    Kind kind = Network;
    QString message;
    bool isStorage() const { return kind == DiskFull || kind == WriteRefused; }
};

// Our downloader of one lesson video from the media address of the video service.
// Bytes go to "<destination>.part", renamed to the destination once the last byte is
// there; a new start continues the .part file with a Range request, so nothing already
// on disk is fetched again, also after the app was killed. Handlers run on the main
// thread; counts are 64-bit.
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

    // Returns at once; the transfer goes on in the event loop.
    void start();
    // Stops the transfer and closes the file; what arrived stays in the .part file.
    void pause();

    bool isRunning() const { return m_reply != nullptr || m_finishPending; }
    QString destinationPath() const { return m_destination; }
    QString partPath() const { return m_destination + QStringLiteral(".part"); }
    qint64 receivedBytes() const { return m_received; }
    qint64 totalBytes() const { return m_total; }
    QString videoId() const { return m_videoId; }

    // The media address of a video: the builder's answer when one is set (the app
    // points it at the video cloud), else <media base>/media/<video id>, the base
    // being the web-service address unless set (tests, the benchmark).
    static QUrl mediaUrl(const QString &videoId);
    static void setMediaBaseUrl(const QUrl &base);
    static void setMediaUrlBuilder(std::function<QUrl(const QString &videoId)> builder);

    static inline const char *const kDiskFullMessage = "存储空间不足，下载已暂停";
    static inline const char *const kWriteRefusedMessage = "无法写入下载文件夹，下载已暂停";
    static inline const char *const kNetworkMessage = "网络出错，请检查时候开启网络";

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    bool openPart(bool truncate);
    void closePart();
    void stopReply();
    void failWith(JRDownloadError::Kind kind);
    void complete();
    void finishFile(bool diskFull);
    void reportProgress();
    void reportProgressSoon();
    void flushProgress();
    void startWriteback();

    QString m_userId, m_videoId, m_apiKey, m_destination;
    ProgressHandler m_progress;
    FinishHandler m_finish;
    FailHandler m_fail;
    QPointer<QNetworkReply> m_reply;
    int m_fd = -1;
    qint64 m_offset = 0;   // bytes on disk when the request went out
    qint64 m_received = 0; // bytes on disk now
    qint64 m_total = -1;
    bool m_headerChecked = false;
    bool m_finishPending = false;
    bool m_retriedAfterRange = false;
    QByteArray m_buffer;
    bool m_drainQueued = false;
    qint64 m_writebackFrom = 0; // bytes before this already handed to the disk
    QElapsedTimer m_progressClock;
    QTimer m_progressTimer;
    static constexpr qint64 kSliceBytes = 2 << 20;
    static constexpr qint64 kWritebackBytes = 8 << 20;
    static constexpr qint64 kProgressIntervalMs = 100;
};
