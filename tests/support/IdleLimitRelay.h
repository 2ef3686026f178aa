#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace jr::test {

// A peer on its own loopback port in front of the stand-in, behaving as a server at its
// idle limit: it keeps a connection open after an answer and closes it, unanswered, as
// the next request on it arrives, so every request a client sends on a kept-alive
// connection meets a stale one. A request on a connection of its own is passed to the
// stand-in and its answer back, framed by its length so the connection stays open.
class IdleLimitRelay : public QTcpServer {
public:
    explicit IdleLimitRelay(quint16 standInPort);

    bool start();
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;
    // Requests closed unanswered, having come on a connection that had served one.
    int closedUnanswered() const { return m_closed; }
    // Requests passed on since the start whose path holds `part`.
    int passedTo(const QByteArray &part) const;

private:
    void take(QTcpSocket *client);
    void pass(QTcpSocket *client, const QByteArray &received);

    quint16 m_standInPort;
    int m_closed = 0;
    QList<QByteArray> m_passed;
};

} // namespace jr::test
