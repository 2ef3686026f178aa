/*
 * Acts as an HTTP forward proxy for loopback servers. take reads a head and records it. It checks
 * Proxy-Authorization against what requireCredentials set: Basic by comparing strings, Digest by
 * recomputing the MD5 response over the nonces that challenge issued. It then refuses with 407,
 * 405, 400 or 502, or rewrites the request into origin form and hands it to pass. pass relays
 * bytes both ways with a 256 KiB lead. For paths ending in m_loseEnd, it instead lets the server
 * run the request and cuts the client off. m_seen, m_passed, m_lost and m_heads keep the record
 * that tests read back, and cut and resume drop and reopen the same port.
 */
#include "tests/support/PlainProxy.h"

#include "tests/support/RequestHead.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace jr::test {

namespace {

void answer(QTcpSocket *client, const char *status)
{
    // Every refusal closes the connection after its empty-bodied status line.
    client->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    client->disconnectFromHost();
}

} // namespace

PlainProxy::PlainProxy()
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            take(client);
    });
}

void PlainProxy::cut()
{
    m_port = serverPort();
    close();
    // Only direct children are walked: accepted sockets are children of the server, while each
    // upstream socket is a child of its client and goes with it.
    for (QTcpSocket *client : findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly)) {
        // This object's connections are detached first, so the abort fires nothing back into the
        // proxy.
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

bool PlainProxy::resume()
{
    // Listens on the port that cut saved, so a client set up with address() finds the proxy again.
    return listen(QHostAddress::LocalHost, m_port);
}

bool PlainProxy::start()
{
    // A port no proxy of this process had before: the app remembers, per proxy, the
    // scheme it asked for, and a new proxy at an old address would meet another's.
    static QSet<quint16> taken;
    // Each listen without a port gets one from the system. A port already handed out in this
    // process is closed and another is asked for, at most 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!listen(QHostAddress::LocalHost))
            return false;
        if (!taken.contains(serverPort())) {
            taken.insert(serverPort());
            return true;
        }
        close();
    }
    return false;
}

QString PlainProxy::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

int PlainProxy::passedTo(const QByteArray &part) const
{
    return int(std::count_if(m_passed.cbegin(), m_passed.cend(), [&part](const QByteArray &path) {
        return path.contains(part);
    }));
}

int PlainProxy::lostTo(const QByteArray &part) const
{
    return int(std::count_if(m_lost.cbegin(), m_lost.cend(), [&part](const QByteArray &path) {
        return path.contains(part);
    }));
}

void PlainProxy::requireCredentials(const QByteArray &user, const QByteArray &password, Scheme scheme)
{
    // The expected Basic header is built once here, and credentialsOf compares it byte for byte.
    m_authorization = "Basic " + QByteArray(user + ':' + password).toBase64();
    m_scheme = scheme;
    m_user = user;
    m_password = password;
}

QByteArray PlainProxy::challenge()
{
    const QByteArray basic = QByteArrayLiteral("Basic realm=\"proxy\"");
    if (m_scheme == Scheme::Basic)
        return basic;
    // Each challenge issues a fresh nonce and keeps it, and digestAnswers accepts any nonce issued
    // so far.
    const QByteArray nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_nonces.append(nonce);
    const QByteArray digest = "Digest realm=\"proxy\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce + '"';
    // Two headers, as proxies offering both send them.
    return m_scheme == Scheme::Digest ? digest : digest + "\r\nProxy-Authenticate: " + basic;
}

int PlainProxy::headsAnsweringWith(const QByteArray &scheme) const
{
    int count = 0;
    // Counts Proxy-Authorization lines across every head received whose value starts with the
    // scheme and a space, ignoring case; "Digest" matches "Proxy-Authorization: digest
    // username=...".
    for (const QByteArray &head : m_heads)
        for (const QByteArray &line : head.split('\n'))
            if (line.trimmed().toLower().startsWith("proxy-authorization:")
                && line.mid(line.indexOf(':') + 1).trimmed().toLower().startsWith(QByteArray(scheme.toLower() + ' ')))
                ++count;
    return count;
}

bool PlainProxy::digestAnswers(const QByteArray &method, const QByteArray &target,
                               const QByteArray &authorization) const
{
    if (!authorization.startsWith("Digest "))
        return false;
    // name=value pairs, a value quoted or not, split at commas outside quotes.
    QHash<QByteArray, QByteArray> said;
    const QByteArray rest = authorization.mid(7);
    qsizetype at = 0;
    // For `username="u", nc=00000001, qop=auth`, a quoted value runs to its closing quote and the
    // pair ends at the next comma after that. An unquoted value runs to the next comma and is
    // trimmed.
    while (at < rest.size()) {
        const qsizetype equals = rest.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = rest.mid(at, equals - at).trimmed().toLower();
        qsizetype end;
        QByteArray value;
        if (rest.mid(equals + 1).trimmed().startsWith('"')) {
            const qsizetype open = rest.indexOf('"', equals + 1);
            const qsizetype close = rest.indexOf('"', open + 1);
            // An unterminated quote fails the whole header.
            if (close < 0)
                return false;
            value = rest.mid(open + 1, close - open - 1);
            end = rest.indexOf(',', close);
        } else {
            end = rest.indexOf(',', equals);
            value = rest.mid(equals + 1, end < 0 ? -1 : end - equals - 1).trimmed();
        }
        said.insert(name, value);
        if (end < 0)
            break;
        at = end + 1;
    }
    const auto md5 = [](const QByteArray &text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); };
    const QByteArray uri = said.value("uri");
    // The target as the request line has it, or its path alone.
    const qsizetype slash = target.startsWith("http://") ? target.indexOf('/', 7) : -1;
    const QByteArray path = slash < 0 ? QByteArray("/") : target.mid(slash);
    // With m_exactUri set, the uri must equal the target itself; otherwise the path form is
    // accepted too. A missing cnonce or a qop other than auth fails.
    if (said.value("username") != m_user || said.value("realm") != "proxy" || !m_nonces.contains(said.value("nonce"))
        || (uri != target && (m_exactUri || uri != path)) || said.value("qop") != "auth" || said.value("cnonce").isEmpty())
        return false;
    const QByteArray ha1 = md5(m_user + ":proxy:" + m_password);
    const QByteArray ha2 = md5(method + ':' + uri);
    // The response is MD5(HA1:nonce:nc:cnonce:auth:HA2) in hex, and the client's value is compared
    // after lower-casing.
    const QByteArray expected = md5(ha1 + ':' + said.value("nonce") + ':' + said.value("nc") + ':' + said.value("cnonce")
                                    + ":auth:" + ha2);
    return said.value("response").toLower() == expected;
}

QList<PlainProxy::Seen> PlainProxy::seenTo(const QByteArray &part) const
{
    QList<Seen> out;
    for (const Seen &request : m_seen)
        if (request.path.contains(part))
            out.append(request);
    return out;
}

PlainProxy::Credentials PlainProxy::credentialsOf(const QByteArray &head) const
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != "proxy-authorization")
            continue;
        const QByteArray given = line.mid(colon + 1).trimmed();
        // A Proxy-Authorization sent to a proxy that asks for none counts as Wrong, not None.
        if (m_authorization.isEmpty())
            return Credentials::Wrong;
        // Basic is accepted unless the scheme is Digest alone, and Digest unless it is Basic
        // alone. Only the first Proxy-Authorization line is judged.
        const bool right = given.startsWith("Basic ") ? m_scheme != Scheme::Digest && given == m_authorization
                                                      : m_scheme != Scheme::Basic
                && digestAnswers(request.value(0), request.value(1), given);
        return right ? Credentials::Right : Credentials::Wrong;
    }
    return Credentials::None;
}

void PlainProxy::take(QTcpSocket *client)
{
    onRequestHead(client, [this, client](QByteArray received, qsizetype end) {
        // Here end is where the head's blank line begins; end + 4 passes it, so head includes it
        // and the body starts there.
        const QByteArray head = received.left(end + 4);
        m_heads.append(head);
        const QList<QByteArray> line = received.left(received.indexOf("\r\n")).split(' ');
        const QByteArray method = line.value(0);
        const QByteArray target = line.value(1);
        const qsizetype slash = target.startsWith("http://") ? target.indexOf('/', 7) : -1;
        // For CONNECT the target (host:port) is kept as it came; otherwise the path is taken as in
        // digestAnswers.
        const QByteArray path = method == "CONNECT" ? target : slash < 0 ? QByteArray("/") : target.mid(slash);
        const Credentials credentials = credentialsOf(head);
        // When no credentials are required, every request goes on whatever it carries.
        if (!m_authorization.isEmpty() && credentials != Credentials::Right) {
            m_seen.append({method, path, credentials, false});
            // Answered once the body is in, as a careful proxy does: a connection closed
            // on bytes unread would reach the client as a reset, not as this answer.
            const qsizetype at = head.toLower().indexOf("\r\ncontent-length:");
            // "\r\ncontent-length:" is 17 bytes, so the value runs from at + 17 to the next CRLF.
            // With Content-Length 10 and 4 body bytes already in, left is 6, and the 407 goes out
            // once 6 more bytes arrive.
            const qint64 length = at < 0 ? 0 : head.mid(at + 17, head.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
            auto left = std::make_shared<qint64>(length - (received.size() - end - 4));
            // The challenge is made now, one nonce for each refused request, even if the body
            // takes a while to arrive.
            const auto refuse = [client, challenge = challenge()] {
                client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                              "Proxy-Authenticate: " + challenge + "\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
            };
            if (*left <= 0)
                return refuse();
            connect(client, &QTcpSocket::readyRead, client, [client, left, refuse] {
                *left -= client->readAll().size();
                if (*left <= 0) {
                    QObject::disconnect(client, &QTcpSocket::readyRead, client, nullptr);
                    refuse();
                }
            });
            return;
        }
        if (method == "CONNECT") {
            m_seen.append({method, path, credentials, false});
            ++m_refused;
            return answer(client, "405 Method Not Allowed");
        }
        const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
        if (!target.startsWith("http://") || !url.isValid()) {
            m_seen.append({method, path, credentials, false});
            return answer(client, "400 Bad Request");
        }
        const QByteArray host = url.host().toLatin1().toLower();
        // A route set for the host wins. Otherwise only loopback names go to the URL's own port,
        // which is 80 when none is given.
        quint16 port = m_routes.value(host, 0);
        if (!port && (host == "127.0.0.1" || host == "localhost"))
            port = quint16(url.port(80));
        if (!port) {
            m_seen.append({method, path, credentials, false});
            return answer(client, "502 Bad Gateway");
        }
        m_seen.append({method, path, credentials, true});

        // On to the server in the form a server takes, without what was the proxy's.
        QByteArray request = method + ' ' + path + ' ' + line.value(2) + "\r\n";
        // Each header line is trimmed of its CR and written back with CRLF, and the two proxy
        // headers are left out.
        for (const QByteArray &header : received.mid(0, end).split('\n').mid(1)) {
            const QByteArray lower = header.trimmed().toLower();
            if (!lower.startsWith("proxy-connection:") && !lower.startsWith("proxy-authorization:"))
                request += header.trimmed() + "\r\n";
        }
        request += "\r\n" + received.mid(end + 4);
        // The match ignores the query: if m_loseEnd were ".mp4", "/v/a.mp4?t=1" would be lost.
        const QByteArray route = path.split('?').first();
        const bool lose = !m_loseEnd.isEmpty() && route.endsWith(m_loseEnd);
        // A lost path is recorded here too; m_lost records it again once the server answers.
        m_passed.append(path);
        pass(client, port, closingRequest(request), lose);
    });
}

void PlainProxy::pass(QTcpSocket *client, quint16 port, const QByteArray &request, bool lose)
{
    auto *upstream = new QTcpSocket(client);
    // No faster than its client reads, as a proxy's own buffers allow: the server
    // sees what the client took, not a whole file taken in here.
    constexpr qint64 kPassedAhead = 256 * 1024;
    // Qt stops reading from the network once this buffer is full, so the server's sending waits
    // behind the client.
    upstream->setReadBufferSize(kPassedAhead);
    upstream->connectToHost(QHostAddress::LocalHost, port);
    upstream->write(request); // kept until the connection is made
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    // Moves up to 256 KiB at a time, only while the client's unsent bytes stay below that limit.
    // It runs again on each bytesWritten.
    const auto forward = [client, upstream] {
        while (client->bytesToWrite() < kPassedAhead && upstream->bytesAvailable() > 0)
            client->write(upstream->read(kPassedAhead));
    };
    connect(client, &QTcpSocket::bytesWritten, upstream, [lose, forward] {
        if (!lose)
            forward();
    });
    connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, lose, path, forward] {
        if (!lose) {
            forward();
            return;
        }
        // The bytes are drained and dropped, so the read-buffer limit never holds the server back.
        const QByteArray bytes = upstream->readAll();
        // The server answered: it ran the request. Its answer goes nowhere.
        if (client->property("lost").toBool())
            return;
        // The mark is set once, so m_lost gets one entry per request however many chunks the
        // answer comes in.
        client->setProperty("lost", true);
        m_lost.append(path);
        client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::disconnected, client, [client, upstream, lose] {
        if (!lose)
            client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
        // Only a refused upstream connection is answered here, with 502.
        if (error == QAbstractSocket::ConnectionRefusedError)
            answer(client, "502 Bad Gateway");
    });
}

} // namespace jr::test
