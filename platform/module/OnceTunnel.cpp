/*
 * Runs a SOCKS5 server on loopback, reached with a random user and password, that passes each
 * connection's bytes to its target unchanged. take() walks a new client through the greeting, the
 * login and the connect request, holding partial input until each message is whole. open() then
 * dials the target and relays both ways. One flag shared by every connection, m_unanswered, is set
 * when a target closes before sending a byte. From then on each new connection is told it is
 * connected and is closed at once, so a retry never reaches the server.
 */
#include "platform/module/OnceTunnel.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

namespace {

// A secret of 16 letters, so no other program on this machine slips through the tunnel.
QByteArray secret()
{
    // Each of the 16 bytes is 'a' plus a draw of 0 to 25 from the system generator, so it is a
    // lowercase letter; the user and the password get separate draws.
    QByteArray out(16, Qt::Uninitialized);
    for (char &c : out)
        c = char('a' + QRandomGenerator::system()->bounded(26));
    return out;
}

// The answer to a connect request (RFC 1928): `code` 0 for done.
QByteArray connectReply(char code)
{
    // Ten bytes: version 5, `code`, the reserved byte, an IPv4 address type and an all-zero bound
    // address and port.
    return QByteArray("\x05", 1) + code + QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
}

// Turns the reason the target could not be reached into a SOCKS5 reply code; any error not named
// here gets the general failure code 1.
char failureCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 0x05;
    case QAbstractSocket::HostNotFoundError:
        return 0x04;
    case QAbstractSocket::NetworkError:
        return 0x03;
    default:
        return 0x01;
    }
}

} // namespace

OnceTunnel::OnceTunnel(QObject *parent)
    : QTcpServer(parent), m_user(secret()), m_password(secret())
{
    // One signal can stand for several waiting clients, so clients are taken until none is
    // pending.
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            take(client);
    });
    // No port is given, so the system picks a free one, which proxy() reads back; if listening
    // fails, proxy() hands out only NoProxy.
    listen(QHostAddress::LocalHost);
}

QNetworkProxy OnceTunnel::proxy() const
{
    if (!isListening())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // The same loopback address the server listens on, with this tunnel's own secrets, so only a
    // client given this proxy gets past the login step.
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), serverPort(),
                         QString::fromLatin1(m_user), QString::fromLatin1(m_password));
}

void OnceTunnel::take(QTcpSocket *client)
{
    // The target socket made in open() is a child of the client, so it is deleted along with it.
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    // The greeting, the user and password, the connect request: each answered as it comes.
    struct Handshake {
        int step = 0;
        QByteArray in;
    };
    // Shared by the handler's copies; step -1 marks a refused client and 3 a finished handshake,
    // and both end the loop.
    auto state = std::make_shared<Handshake>();
    connect(client, &QTcpSocket::readyRead, client, [this, client, state] {
        // Bytes pile up in `in`, and each step returns to wait while its message is incomplete, so
        // a message split over several reads is handled when its last piece comes.
        state->in += client->readAll();
        const auto byte = [&](qsizetype at) { return quint8(state->in.at(at)); };
        const auto refuse = [&](const QByteArray &answer) {
            client->write(answer);
            client->disconnectFromHost();
            state->step = -1;
        };
        while (state->step >= 0 && state->step < 3) {
            if (state->in.size() < 2)
                return;
            if (state->step == 0) {
                // Greeting: version, method count, then that many methods. Only a version-5 client
                // offering method 2 (user and password) goes on; any other is told no method fits
                // and is closed.
                const qsizetype length = 2 + byte(1);
                if (state->in.size() < length)
                    return;
                const bool password = byte(0) == 5 && state->in.mid(2, byte(1)).contains('\x02');
                state->in.remove(0, length);
                if (!password)
                    return refuse(QByteArray("\x05\xff", 2));
                client->write(QByteArray("\x05\x02", 2));
                state->step = 1;
            } else if (state->step == 1) {
                // Login: a version byte, the user's length and the user, the password's length and
                // the password; both must equal this tunnel's secrets.
                const qsizetype userLength = byte(1);
                if (state->in.size() < 3 + userLength)
                    return;
                const qsizetype length = 3 + userLength + byte(2 + userLength);
                if (state->in.size() < length)
                    return;
                const bool known = state->in.mid(2, userLength) == m_user
                                   && state->in.mid(3 + userLength, length - 3 - userLength) == m_password;
                state->in.remove(0, length);
                if (!known)
                    return refuse(QByteArray("\x01\x01", 2));
                client->write(QByteArray("\x01\x00", 2));
                state->step = 2;
            } else {
                // Connect request: version, command, reserved byte, address type, address, port.
                // Only command 1 with address type 1, 4 or 3 goes on; any other request gets code
                // 7 and is closed.
                if (state->in.size() < 5)
                    return;
                const quint8 type = byte(3);
                // For a host name of 11 letters, address is 12 and the request is 18 bytes: the
                // name is bytes 5 to 15 and the port is bytes 16 and 17.
                const qsizetype address = type == 1 ? 4 : type == 4 ? 16 : type == 3 ? 1 + byte(4) : -1;
                if (byte(1) != 1 || address < 0)
                    return refuse(connectReply(0x07));
                if (state->in.size() < 4 + address + 2)
                    return;
                QByteArray host;
                if (type == 3)
                    host = state->in.mid(5, address - 1);
                else if (type == 1)
                    host = QHostAddress(qFromBigEndian<quint32>(state->in.constData() + 4)).toString().toLatin1();
                else
                    host = QHostAddress(reinterpret_cast<const quint8 *>(state->in.constData() + 4)).toString().toLatin1();
                const quint16 port = qFromBigEndian<quint16>(state->in.constData() + 4 + address);
                state->in.remove(0, 4 + address + 2);
                state->step = 3;
                // From here on the client's reads belong to the relay that open() sets up, not to
                // this handshake.
                QObject::disconnect(client, &QTcpSocket::readyRead, client, nullptr);
                open(client, host, port);
            }
        }
    });
}

void OnceTunnel::open(QTcpSocket *client, const QByteArray &host, quint16 port)
{
    // Once any target has closed without answering, every later connection is told it is connected
    // and is closed at once, so Qt's retry meets a dead connection and fails instead of resending.
    if (m_unanswered) {
        // The server may have the request already: this connection closes before a
        // byte of it goes on, as the one before did.
        client->write(connectReply(0x00));
        client->disconnectFromHost();
        return;
    }
    // A child of the client, so it goes when the client is deleted on disconnect.
    auto *server = new QTcpSocket(client);
    // True once the target has sent anything; the disconnect handler reads it to decide whether
    // m_unanswered gets set.
    auto answered = std::make_shared<bool>(false);
    connect(server, &QTcpSocket::connected, client, [client, server] {
        client->write(connectReply(0x00));
        // Client bytes go to the target only after the success reply; any that came while dialling
        // are sent at once.
        connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
        if (client->bytesAvailable())
            server->write(client->readAll());
    });
    connect(server, &QTcpSocket::errorOccurred, client, [client, server](QAbstractSocket::SocketError error) {
        // A failure before the connection is up becomes a SOCKS5 error reply; once connected, or
        // when the target merely closed, the disconnect handler ends things.
        if (server->state() != QAbstractSocket::ConnectedState && error != QAbstractSocket::RemoteHostClosedError) {
            client->write(connectReply(failureCode(error)));
            client->disconnectFromHost();
        }
    });
    connect(server, &QTcpSocket::readyRead, client, [client, server, answered] {
        *answered = true;
        if (client->isOpen())
            client->write(server->readAll());
    });
    connect(server, &QTcpSocket::disconnected, client, [this, client, server, answered] {
        // Bytes still buffered at the close count as an answer, so a reply that comes together
        // with the close does not set m_unanswered.
        const QByteArray rest = server->readAll();
        if (!*answered && rest.isEmpty())
            m_unanswered = true;
        if (client->isOpen()) {
            client->write(rest);
            client->disconnectFromHost();
        }
    });
    // Closing the client closes the target as well.
    connect(client, &QTcpSocket::disconnected, server, [server] { server->disconnectFromHost(); });
    server->connectToHost(QString::fromLatin1(host), port);
}
