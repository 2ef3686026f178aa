#pragma once

#include "platform/core/NetworkAccess.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkCookieJar;

// The proxy Qt's HTTP layer takes for an address, as libcurl names it; nullopt when
// none that Qt offers serves it. Any thread.
struct ProxyRoute {
    QByteArray address; // "http://host:port", "socks5h://host:port"; empty: straight to the server
    QByteArray user;
    QByteArray password;
    bool tunnel = false; // CONNECT through an HTTP proxy
};
std::optional<ProxyRoute> proxyRoute(const QUrl &url);
class QTimer;

// A request that changes data, sent once, whatever its verb. Qt's HTTP layer sends a
// request again on a new connection whenever the one it went on closed before any
// byte of the reply; a body it cannot rewind stops it, but then the body cannot go
// again after a proxy's 407 either, and no POST got past a proxy that asks for
// credentials. So every change goes through libcurl on a worker thread instead, on a
// connection opened for it and closed with it, never sent twice: closed before the
// reply, the server may well have acted on it. It takes the proxy Qt gives the app's
// other requests (a plain request through an HTTP proxy, no tunnel) with the proxy's
// credentials in the scheme that proxy last asked for, from the first byte (its 407
// says the request went no further, so learning the scheme costs one try, once),
// carries the cookies and headers they carry, sends the body as they would, follows
// redirects as they do, and keeps the time-outs and the bound of the request.
class OnceRequest final : public jr::HttpReply {
public:
    OnceRequest(const QByteArray &verb, const jr::HttpRequest &request, const QByteArray &body, QNetworkCookieJar *cookies);
    ~OnceRequest() override;

    int statusCode() const override { return m_status; }
    qint64 contentLength() const override;
    QByteArray rawHeader(const QByteArray &name) const override;
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override { return m_headers; }
    int error() const override { return m_error; }
    QByteArray errorName() const override;
    QString errorString() const override;
    bool isFinished() const override { return m_finished; }
    bool requestSent() const override { return m_sent; }
    qint64 bytesAvailable() const override { return m_reply.size(); }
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
    void bytesWentOut(int hop);
    void headCame(int hop, int status, const Headers &headers);
    void bytesCame(int hop, const QByteArray &bytes);
    void transferEnded(int hop, int error, const QString &why);
    void finish(int error, bool dropBody, const QString &why = {});
    void stopTransfer();

    QByteArray m_verb;    // of the hop on its way
    jr::HttpRequest m_request;
    QByteArray m_body;    // what a POST sends
    QPointer<QNetworkCookieJar> m_cookies;
    std::shared_ptr<Transfer> m_transfer;
    QUrl m_url;           // of the hop on its way
    QUrl m_redirect;      // where the hop's answer sends the request next
    int m_redirectStatus = 0;
    int m_hop = 0;
    int m_status = 0;
    Headers m_headers;
    QByteArray m_reply;   // bytes not read yet
    qint64 m_received = 0;
    qint64 m_length = -1; // declared by the answer
    int m_error = 0;
    QString m_why;
    bool m_finished = false;
    bool m_sent = false;  // a hop's request went out
    QTimer *m_idle = nullptr;
    QTimer *m_deadline = nullptr;
};
