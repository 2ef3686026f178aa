#pragma once

#include "platform/core/NetworkAccess.h"
#include "platform/module/OnceRequest.h"

#include <QElapsedTimer>
#include <QPointer>

#include <curl/curl.h>

class QTimer;
class PictureLine;

// A picture's GET, on one libcurl multi handle for the thread that sends it, driven by
// that thread's event loop. Through Qt a picture went from the pictures' thread to Qt's
// network thread and back, each hop a wake-up and a copy, which cost more than the
// picture's decoding; here its bytes are read where they are wanted, on connections
// kept alive between pictures (six a server). It keeps the rest of a read: the proxy
// Qt gives the app (none, one without credentials, a tunnel for https), Qt's headers,
// its redirects, the time-outs and the bound of the request.
class PictureRequest final : public jr::HttpReply {
public:
    // nullptr when libcurl cannot take it: the caller sends it through Qt.
    static PictureRequest *get(const jr::HttpRequest &request, const ProxyRoute &route);
    ~PictureRequest() override;

    int statusCode() const override { return m_status; }
    qint64 contentLength() const override { return m_length; }
    QByteArray rawHeader(const QByteArray &name) const override { return jr::joinedHeader(m_headers, name); }
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override { return m_headers; }
    int error() const override { return m_error; }
    QByteArray errorName() const override;
    QString errorString() const override;
    bool isFinished() const override { return m_finished; }
    bool requestSent() const override { return m_sent; }
    qint64 bytesAvailable() const override { return m_reply.size(); }
    QByteArray readAll() override { return std::exchange(m_reply, {}); }
    QByteArray read(qint64 maxSize) override;
    qint64 read(char *data, qint64 maxSize) override;
    // The bound of the request keeps what waits here small.
    void setReadBufferSize(qint64) override {}
    void abort() override;

private:
    friend class PictureLine;
    PictureRequest(const jr::HttpRequest &request, const ProxyRoute &route);
    static size_t header(char *buffer, size_t size, size_t count, void *user);
    static size_t body(char *data, size_t size, size_t count, void *user);
    // From the line, once libcurl is out of its calls.
    void ended(CURLcode code);
    void heard();
    void finish(int error, bool dropBody, const QString &why = {});
    void release();
    void idleCheck();

    PictureLine *line() const;
    QPointer<PictureLine> m_line;
    CURL *m_easy = nullptr;
    curl_slist *m_lines = nullptr;
    QByteArray m_url;
    QByteArray m_proxy;
    QByteArray m_decode;
    bool m_tunnel = false;
    qint64 m_bound = 0;
    int m_transferTimeoutMs = 0;
    QElapsedTimer m_lastByte;
    QTimer *m_idle = nullptr;
    QTimer *m_deadline = nullptr;

    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_headDone = false;
    qint64 m_length = -1;
    QByteArray m_reply;
    qint64 m_received = 0;
    bool m_tooLarge = false;
    bool m_news = false; // bytes came that the reader has not heard of
    int m_error = 0;
    QString m_why;
    bool m_finished = false;
    bool m_sent = false;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};
