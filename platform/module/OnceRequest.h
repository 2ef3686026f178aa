#pragma once

#include "platform/core/NetworkAccess.h"
#include "platform/module/CurlLibrary.h"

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
class OnceRequest final : public KeptReply {
public:
    OnceRequest(const QByteArray &verb, const jr::HttpRequest &request, const QByteArray &body, QNetworkCookieJar *cookies);
    ~OnceRequest() override;

    struct Transfer;

private:
    void start(const QUrl &url);
    void requestWentOut(int hop);
    void bytesWentOut(int hop);
    void headCame(int hop, int status, const Headers &headers);
    void bytesCame(int hop, const QByteArray &bytes);
    void transferEnded(int hop, int error, const QString &why);
    void stopTransfer() override;

    QByteArray m_verb;    // of the hop on its way
    jr::HttpRequest m_request;
    QByteArray m_body;    // what a POST sends
    QPointer<QNetworkCookieJar> m_cookies;
    std::shared_ptr<Transfer> m_transfer;
    QUrl m_url;           // of the hop on its way
    QUrl m_redirect;      // where the hop's answer sends the request next
    int m_redirectStatus = 0;
    int m_hop = 0;
    qint64 m_received = 0;
};
