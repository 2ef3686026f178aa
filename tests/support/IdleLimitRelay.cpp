#include "tests/support/IdleLimitRelay.h"

#include "tests/support/RequestHead.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace jr::test {

namespace {

// The stand-in's answer, which ended with its connection, framed by its length and
// without its "Connection" line, so that the client keeps the connection.
QByteArray keptAlive(const QByteArray &answer)
{
    // With no blank line there is no head to rewrite, so the bytes go back as they came.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QByteArray body = answer.mid(end + 4);
    QByteArray head;
    bool framed = false;
    // Lines are split at '\n' and trimmed, which drops each '\r'; the join puts it back. For
    // example, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhello" becomes "HTTP/1.1 200
    // OK\r\nContent-Length: 5\r\n\r\nhello".
    for (QByteArray line : answer.left(end).split('\n')) {
        line = line.trimmed();
        const QByteArray lower = line.toLower();
        if (lower.startsWith("connection:"))
            continue;
        // An answer already framed keeps its own length or chunking; only an unframed one gets a
        // Content-Length added.
        framed |= lower.startsWith("content-length:") || lower.startsWith("transfer-encoding:");
        head += line + "\r\n";
    }
    if (!framed)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

} // namespace

IdleLimitRelay::IdleLimitRelay(quint16 standInPort)
    : m_standInPort(standInPort)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            take(client);
    });
}

bool IdleLimitRelay::start()
{
    return listen(QHostAddress::LocalHost);
}

QString IdleLimitRelay::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

int IdleLimitRelay::passedTo(const QByteArray &part) const
{
    return int(std::count_if(m_passed.cbegin(), m_passed.cend(), [&part](const QByteArray &path) {
        return path.contains(part);
    }));
}

void IdleLimitRelay::take(QTcpSocket *client)
{
    onRequestHead(client, [this, client](QByteArray received, qsizetype) {
        // pass sets this flag only after an answer has gone back on this connection, so the first
        // request always passes.
        if (client->property("served").toBool()) {
            // Past the idle limit: the connection closes as the request arrives.
            ++m_closed;
            client->disconnectFromHost();
            return;
        }
        m_passed.append(received.left(received.indexOf("\r\n")).split(' ').value(1));
        pass(client, received);
    });
}

void IdleLimitRelay::pass(QTcpSocket *client, const QByteArray &received)
{
    auto *upstream = new QTcpSocket(client);
    upstream->connectToHost(QHostAddress::LocalHost, m_standInPort);
    upstream->write(closingRequest(received)); // kept until the connection is made
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
    auto answer = std::make_shared<QByteArray>();
    connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, answer] { *answer += upstream->readAll(); });
    // The context object is the client, so if the client socket is gone the answer is never
    // written.
    connect(upstream, &QTcpSocket::disconnected, client, [this, client, upstream, answer] {
        *answer += upstream->readAll();
        upstream->deleteLater();
        // Later bytes from the client belong to the next head that take waits for, not to the
        // finished upstream.
        disconnect(client, &QTcpSocket::readyRead, upstream, nullptr);
        // A client that hung up meanwhile gets nothing and is never marked served.
        if (client->state() != QAbstractSocket::ConnectedState)
            return;
        client->write(keptAlive(*answer));
        client->setProperty("served", true);
        take(client); // the next request on this connection
    });
}

} // namespace jr::test
