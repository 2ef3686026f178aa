#include "tests/support/HoldingRelay.h"

#include "tests/support/RequestHead.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace jr::test {

HoldingRelay::HoldingRelay(quint16 standInPort, QByteArray heldPrefix, Taken taken)
    : m_standInPort(standInPort), m_heldPrefix(std::move(heldPrefix)), m_taken(taken)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One newConnection can stand for several pending sockets, so all are drained here.
        while (QTcpSocket *client = nextPendingConnection())
            take(client);
    });
}

HoldingRelay::~HoldingRelay()
{
    // Each held connection still open is aborted, so its client sees the connection drop rather
    // than wait on.
    for (const Held &held : std::as_const(m_held))
        if (held.client)
            held.client->abort();
}

bool HoldingRelay::start()
{
    return listen(QHostAddress::LocalHost);
}

QString HoldingRelay::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

int HoldingRelay::held() const
{
    int open = 0;
    for (const Held &held : m_held)
        open += held.client && held.client->state() == QAbstractSocket::ConnectedState;
    return open;
}

bool HoldingRelay::releaseOldest()
{
    while (!m_held.isEmpty()) {
        // Dead entries are taken off the list on the way, so a false return also leaves m_held
        // empty.
        Held held = m_held.takeFirst();
        if (!held.client || held.client->state() != QAbstractSocket::ConnectedState)
            continue;
        // A GET's head came whole; nothing read since was kept.
        QObject::disconnect(held.client, &QTcpSocket::readyRead, held.client, nullptr);
        // The path is the second space-separated word of the request line, e.g. "/img/a.png" from
        // "GET /img/a.png HTTP/1.1".
        m_passed.append(held.head.left(held.head.indexOf("\r\n")).split(' ').value(1));
        pass(held.client, std::move(held.head));
        return true;
    }
    return false;
}

int HoldingRelay::passedTo(const QByteArray &part) const
{
    return int(std::count_if(m_passed.cbegin(), m_passed.cend(), [&part](const QByteArray &path) {
        return path.contains(part);
    }));
}

void HoldingRelay::take(QTcpSocket *client)
{
    onRequestHead(client, [this, client](QByteArray received, qsizetype) {
        const QByteArray path = received.left(received.indexOf("\r\n")).split(' ').value(1);
        // Every path starts with an empty prefix, so without the emptiness check an empty prefix
        // would take every request.
        const bool taken = !m_heldPrefix.isEmpty() && path.startsWith(m_heldPrefix);
        // In the 404 and 407 modes nothing is kept, yet the request still counts toward heldInAll.
        if (taken && m_taken == Taken::NotFound) {
            ++m_heldInAll;
            client->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        if (taken && m_taken == Taken::ProxyAuthRequired) {
            ++m_heldInAll;
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        if (taken) {
            // Read and dropped from here on: the client waits for an answer that never comes.
            connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
            // The head is kept whole so that releaseOldest can send it on unchanged.
            m_held.append({client, received});
            ++m_heldInAll;
            return;
        }
        m_passed.append(path);
        pass(client, std::move(received));
    });
}

void HoldingRelay::pass(QTcpSocket *client, QByteArray head)
{
    // The stand-in closes after its answer, which closes the client's connection too.
    auto *upstream = new QTcpSocket(client);
    upstream->connectToHost(QHostAddress::LocalHost, m_standInPort);
    upstream->write(closingRequest(head)); // kept until the connection is made
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    // Counted once the last byte went to the client.
    connect(client, &QTcpSocket::disconnected, this, [this] { ++m_answered; });
}

} // namespace jr::test
