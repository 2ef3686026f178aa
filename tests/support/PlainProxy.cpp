#include "tests/support/PlainProxy.h"

#include "tests/support/RequestHead.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace jr::test {

namespace {

void answer(QTcpSocket *client, const char *status)
{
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

bool PlainProxy::start()
{
    return listen(QHostAddress::LocalHost);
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

void PlainProxy::requireCredentials(const QByteArray &user, const QByteArray &password)
{
    m_authorization = "Basic " + QByteArray(user + ':' + password).toBase64();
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
    for (const QByteArray &line : head.split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization")
            return line.mid(colon + 1).trimmed() == m_authorization && !m_authorization.isEmpty() ? Credentials::Right
                                                                                                   : Credentials::Wrong;
    }
    return Credentials::None;
}

void PlainProxy::take(QTcpSocket *client)
{
    onRequestHead(client, [this, client](QByteArray received, qsizetype end) {
        const QByteArray head = received.left(end + 4);
        m_heads.append(head);
        const QList<QByteArray> line = received.left(received.indexOf("\r\n")).split(' ');
        const QByteArray method = line.value(0);
        const QByteArray target = line.value(1);
        const qsizetype slash = target.startsWith("http://") ? target.indexOf('/', 7) : -1;
        const QByteArray path = method == "CONNECT" ? target : slash < 0 ? QByteArray("/") : target.mid(slash);
        const Credentials credentials = credentialsOf(head);
        if (!m_authorization.isEmpty() && credentials != Credentials::Right) {
            m_seen.append({method, path, credentials, false});
            // Answered once the body is in, as a careful proxy does: a connection closed
            // on bytes unread would reach the client as a reset, not as this answer.
            const qsizetype at = head.toLower().indexOf("\r\ncontent-length:");
            const qint64 length = at < 0 ? 0 : head.mid(at + 17, head.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
            auto left = std::make_shared<qint64>(length - (received.size() - end - 4));
            const auto refuse = [client] {
                client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                              "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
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
        for (const QByteArray &header : received.mid(0, end).split('\n').mid(1)) {
            const QByteArray lower = header.trimmed().toLower();
            if (!lower.startsWith("proxy-connection:") && !lower.startsWith("proxy-authorization:"))
                request += header.trimmed() + "\r\n";
        }
        request += "\r\n" + received.mid(end + 4);
        const QByteArray route = path.split('?').first();
        const bool lose = !m_loseEnd.isEmpty() && route.endsWith(m_loseEnd);
        m_passed.append(path);
        pass(client, port, closingRequest(request), lose);
    });
}

void PlainProxy::pass(QTcpSocket *client, quint16 port, const QByteArray &request, bool lose)
{
    auto *upstream = new QTcpSocket(client);
    upstream->connectToHost(QHostAddress::LocalHost, port);
    upstream->write(request); // kept until the connection is made
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, lose, path] {
        const QByteArray bytes = upstream->readAll();
        if (!lose) {
            client->write(bytes);
            return;
        }
        // The server answered: it ran the request. Its answer goes nowhere.
        if (client->property("lost").toBool())
            return;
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
        if (error == QAbstractSocket::ConnectionRefusedError)
            answer(client, "502 Bad Gateway");
    });
}

} // namespace jr::test
