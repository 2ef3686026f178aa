#include "platform/core/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace jr {
namespace {
// Messages are one line of JSON; anything longer is not ours.
constexpr qint64 kMaxMessage = 1024 * 1024;
constexpr char kAck = '1';

QByteArray encodeRequest(const SingleInstance::Request &request)
{
    QJsonObject message;
    if (request.hasPush())
        message.insert(QStringLiteral("push"), QJsonObject::fromVariantMap(request.push));
    if (request.hasUrl())
        message.insert(QStringLiteral("url"), request.url.toString(QUrl::FullyEncoded));
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}
}

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    // The per-user folders tell users (and isolated test profiles) apart.
    const QString identity = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('|')
                             + QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('|')
                             + QDir::homePath();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty())
        app = QStringLiteral("jrapp");
    const QString name = app + QLatin1Char('-') + hash;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A socket in the private runtime folder is out of other users' reach; the
    // path must fit the socket address (108 bytes).
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        const QString path = QDir(runtime).filePath(name + QStringLiteral(".sock"));
        if (path.toUtf8().size() < 100)
            return path;
    }
    return name;
}

SingleInstance::Request SingleInstance::parseArguments(const QStringList &arguments)
{
    Request request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        QString pushText;
        bool isPush = false;
        if (arg == QLatin1String("--push")) {
            isPush = true;
            if (i + 1 < arguments.size())
                pushText = arguments.at(++i);
        } else if (arg.startsWith(QLatin1String("--push="))) {
            isPush = true;
            pushText = arg.mid(7);
        }
        if (isPush) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(pushText.toUtf8(), &error);
            if (error.error == QJsonParseError::NoError && doc.isObject())
                request.push = doc.object().toVariantMap();
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')) || request.hasUrl())
            continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            request.url = url;
    }
    return request;
}

bool SingleInstance::tryForwardToRunning(const QStringList &arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encodeRequest(parseArguments(arguments)));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has the message.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char ack = 0;
    socket.getChar(&ack);
    socket.disconnectFromServer();
    return ack == kAck;
}

void SingleInstance::listen()
{
    if (m_server)
        return;
    const QString name = serverName();
    {
        // Never take over a socket somebody still answers on. (With access
        // options Qt binds elsewhere and renames over the name, so listen()
        // itself would not notice.)
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return;
        }
    }
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A crash leaves the socket file behind.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            delete server;
            return;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::handleArguments(const QStringList &arguments)
{
    dispatchMessage(encodeRequest(parseArguments(arguments)));
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessage);
            socket->putChar(kAck);
            socket->flush();
            socket->disconnectFromServer();
            dispatchMessage(line);
        });
    }
}

void SingleInstance::dispatchMessage(const QByteArray &message)
{
    const QJsonObject object = QJsonDocument::fromJson(message.trimmed()).object();
    const QJsonObject push = object.value(QStringLiteral("push")).toObject();
    if (!push.isEmpty())
        Q_EMIT pushReceived(push.toVariantMap());
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.isEmpty())
        Q_EMIT urlReceived(url);
}

} // namespace jr
