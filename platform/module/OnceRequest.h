#pragma once

#include "platform/core/NetworkAccess.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <memory>

class QNetworkCookieJar;
class QTimer;

// A GET that changes data, sent once. Qt's HTTP layer sends a request again on a new
// connection whenever the one it went on closed before any byte of the reply, and
// only a body it cannot rewind stops it; a GET has none. So this one goes through
// libcurl on a worker thread instead, on a connection opened for it and closed with
// it, never sent twice: closed before the reply, the server may well have acted on
// it. It takes the proxy Qt gives the app's other requests (a plain request through
// an HTTP proxy, no tunnel), carries the cookies and headers they carry, follows
// redirects as they do, and keeps the time-outs and the bound of the request.
class OnceGet final : public jr::HttpReply {
public:
    OnceGet(const jr::HttpRequest &request, QNetworkCookieJar *cookies);
    ~OnceGet() override;

    int statusCode() const override { return m_status; }
    qint64 contentLength() const override;
    QByteArray rawHeader(const QByteArray &name) const override;
    int error() const override { return m_error; }
    QByteArray errorName() const override;
    QString errorString() const override;
    bool isFinished() const override { return m_finished; }
    bool requestSent() const override { return m_sent; }
    qint64 bytesAvailable() const override { return m_body.size(); }
    QByteArray readAll() override;
    QByteArray read(qint64 maxSize) override;
    qint64 read(char *data, qint64 maxSize) override;
    // The bound of the request keeps what waits here small; there is no read-ahead to limit.
    void setReadBufferSize(qint64) override {}
    void abort() override;

    struct Transfer;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

private:
    void start(const QUrl &url);
    void requestWentOut(int hop);
    void headCame(int hop, int status, const Headers &headers);
    void bytesCame(int hop, const QByteArray &bytes);
    void transferEnded(int hop, int error, const QString &why);
    void finish(int error, bool dropBody, const QString &why = {});
    void stopTransfer();

    jr::HttpRequest m_request;
    QPointer<QNetworkCookieJar> m_cookies;
    std::shared_ptr<Transfer> m_transfer;
    QUrl m_url;           // of the hop on its way
    QUrl m_redirect;      // where the hop's answer sends the request next
    int m_hop = 0;
    int m_status = 0;
    Headers m_headers;
    QByteArray m_body;    // bytes not read yet
    qint64 m_received = 0;
    qint64 m_length = -1; // declared by the answer
    int m_error = 0;
    QString m_why;
    bool m_finished = false;
    bool m_sent = false;  // a hop's request went out
    QTimer *m_idle = nullptr;
    QTimer *m_deadline = nullptr;
};
