#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QTcpServer>

class QTcpSocket;

// Qt's HTTP layer sends a request again on a new connection whenever the one it went
// on closed before any byte of the reply, and only a body it cannot rewind stops it.
// A GET has no body, so a GET that changes data goes through a tunnel of its own: a
// SOCKS5 peer on loopback, in this process, that passes the bytes on as they are (the
// server gets what a direct connection carries) and, once a connection closed before
// the server said anything, lets no further one through. Qt's next try meets a
// connection closed at once, and the reply fails.
class OnceTunnel : public QTcpServer {
public:
    explicit OnceTunnel(QObject *parent);
    // The way through this tunnel; NoProxy when it could not listen.
    QNetworkProxy proxy() const;

private:
    void take(QTcpSocket *client);
    void open(QTcpSocket *client, const QByteArray &host, quint16 port);

    QByteArray m_user;
    QByteArray m_password;
    bool m_unanswered = false;
};
