#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace jr::test {

// Peers of the tests answer once a request's head has come whole: `then` gets what came
// so far (the head, its blank line, any body begun) and where the head ends, once. The
// socket goes when its peer hangs up.
inline void onRequestHead(QTcpSocket *client, std::function<void(QByteArray received, qsizetype headEnd)> then)
{
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    auto received = std::make_shared<QByteArray>();
    QObject::connect(client, &QTcpSocket::readyRead, client, [client, received, then = std::move(then)] {
        *received += client->readAll();
        const qsizetype end = received->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QObject::disconnect(client, &QTcpSocket::readyRead, client, nullptr);
        then(std::exchange(*received, {}), end);
    });
}

// What came of a request (its head and any body begun), to be passed on with
// "Connection: close": the peer's answer then ends with its connection.
inline QByteArray closingRequest(const QByteArray &received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    QByteArray rewritten;
    for (QByteArray line : received.left(end).split('\n')) {
        line = line.trimmed();
        if (line.toLower().startsWith("connection:"))
            continue;
        rewritten += line + "\r\n";
    }
    return rewritten + "Connection: close\r\n\r\n" + received.mid(end + 4);
}

} // namespace jr::test
