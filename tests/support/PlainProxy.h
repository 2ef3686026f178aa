#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace jr::test {

// An HTTP proxy on its own loopback port that passes plain requests ("GET
// http://host:port/path HTTP/1.1") on to their server and tunnels nothing: CONNECT is
// answered 405, as by the many proxies that allow it only to port 443. A host it is
// told of leads to a loopback port, so an address only it knows is reached only
// through it; other hosts but loopback are answered 502. One request a connection (the
// server's answer ends it). Told to, it asks for credentials as a company's proxy does,
// Basic or Digest: a request without them, or with others, is answered 407 and goes no
// further.
class PlainProxy : public QTcpServer {
public:
    PlainProxy();

    // On a loopback port no other proxy of this process has had.
    bool start();
    // "http://127.0.0.1:PORT", for http_proxy.
    QString address() const;
    // Down as a proxy whose machine left the network: it listens no more and every
    // connection through it drops. resume listens again on the same port.
    void cut();
    bool resume();
    // Requests for `host` (any port) go to this loopback port.
    void route(const QByteArray &host, quint16 port) { m_routes.insert(host.toLower(), port); }
    // From now on a request whose path (query aside) ends in `end` reaches its server,
    // which answers, and the client's connection closes before a byte of the answer,
    // as a hop that lost it would. Empty: none is lost.
    void loseAnswersTo(QByteArray end) { m_loseEnd = std::move(end); }
    enum class Scheme { Basic, Digest, DigestOrBasic };
    // From now on only a request whose Proxy-Authorization gives "user:password" in the
    // scheme passes: Basic, the base64 of "user:password"; Digest (MD5, qop "auth"), a
    // response to a nonce this proxy gave, for the request's own method and target;
    // DigestOrBasic, either. Any other is answered "407 Proxy Authentication Required"
    // with a Proxy-Authenticate that asks for the scheme (Digest with a new nonce; both,
    // Digest first, for DigestOrBasic), its body taken in first.
    void requireCredentials(const QByteArray &user, const QByteArray &password, Scheme scheme = Scheme::Basic);
    // From now on a Digest answer's uri must be the request-target exactly as the
    // request line carries it (the absolute URI of a plain request, host:port of a
    // CONNECT), not its path alone.
    void requireExactDigestUri() { m_exactUri = true; }
    // The heads whose Proxy-Authorization is in `scheme` ("Basic", "Digest").
    int headsAnsweringWith(const QByteArray &scheme) const;

    // What a request came with for the proxy.
    enum class Credentials { None, Right, Wrong };
    struct Seen {
        QByteArray method;
        QByteArray path;   // as the server is asked for it (query included)
        Credentials credentials;
        bool passed;       // on to its server
    };
    // Every request, CONNECT included, in the order it came.
    QList<Seen> seen() const { return m_seen; }
    // Of those, the ones whose path holds `part`.
    QList<Seen> seenTo(const QByteArray &part) const;

    // The heads as they came (request line, headers, blank line), in order.
    QList<QByteArray> heads() const { return m_heads; }
    // CONNECT requests answered 405.
    int tunnelsRefused() const { return m_refused; }
    // Requests passed on whose path holds `part`, and of those the answers lost.
    int passedTo(const QByteArray &part) const;
    int lostTo(const QByteArray &part) const;

private:
    void take(QTcpSocket *client);
    void pass(QTcpSocket *client, quint16 port, const QByteArray &request, bool lose);
    Credentials credentialsOf(const QByteArray &head) const;
    bool digestAnswers(const QByteArray &method, const QByteArray &target, const QByteArray &authorization) const;
    QByteArray challenge();

    QHash<QByteArray, quint16> m_routes;
    QByteArray m_loseEnd;
    QByteArray m_authorization; // empty: none asked for
    Scheme m_scheme = Scheme::Basic;
    QByteArray m_user;
    QByteArray m_password;
    QList<QByteArray> m_nonces; // given out, for Digest
    bool m_exactUri = false;
    QList<Seen> m_seen;
    QList<QByteArray> m_heads;
    QList<QByteArray> m_passed;
    QList<QByteArray> m_lost;
    int m_refused = 0;
    quint16 m_port = 0;
};

} // namespace jr::test
