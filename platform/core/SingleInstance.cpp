#include "platform/core/SingleInstance.h"

#include "platform/core/PrivateFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jr {
namespace {
// Messages are one line of JSON; anything longer is not ours.
constexpr qint64 kMaxMessage = 1024 * 1024;
constexpr char kAck = '1';

constexpr qsizetype kMaxAddress = 2048;

enum class FolderLock { Taken, Held, Unusable };

// Whatever lies where the lock goes that is not a regular file (a folder, a link, a
// FIFO) is no lock: it goes aside so the start can take the folder. A regular file
// of any content is a lock to try: its flock, not what it says, tells a live holder.
void clearNonLock(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        PrivateFiles::setAside(path);
}

// The data folder's lock: an flock on "jrapp.lock", which the kernel lets go of
// however its holder ends, so no lock is ever stale. The file names the holder's
// pid first, as a QLockFile does, and is not flushed to disk: the flush stalled
// launches for as long as the disk was busy with other programs' writes.
FolderLock lockFolder(const QString &path, int *held)
{
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return FolderLock::Unusable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? FolderLock::Held : FolderLock::Unusable;
    }
    // A holder that ended in between removed the name: the lock taken is on a file
    // no start looks at any more.
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) != 0 || ::stat(file.constData(), &named) != 0 || opened.st_ino != named.st_ino
        || opened.st_dev != named.st_dev) {
        ::close(fd);
        return FolderLock::Held;
    }
    const QByteArray who = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                           + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
                           + '\n';
    if (::ftruncate(fd, 0) != 0 || ::write(fd, who.constData(), size_t(who.size())) != who.size())
        qWarning("jrapp: cannot write %s", file.constData());
    *held = fd;
    return FolderLock::Taken;
}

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

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: a start that takes the folder must not find
    // this one still listening.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0) {
        ::unlink(QFile::encodeName(m_lockPath).constData());
        ::close(m_lockFd);
    }
}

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

QString SingleInstance::lockFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("jrapp.lock"));
}

bool SingleInstance::holdsDataFolder() const
{
    return m_lockFd >= 0;
}

SingleInstance::Claim SingleInstance::claim(const QStringList &arguments, int waitMs)
{
    if (holdsDataFolder())
        return Claim::Primary;
    const QString path = lockFilePath();
    PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    const QByteArray message = encodeRequest(parseArguments(arguments));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        clearNonLock(path);
        const FolderLock lock = lockFolder(path, &m_lockFd);
        if (lock == FolderLock::Taken) {
            m_lockPath = path;
            listen();
            return Claim::Primary;
        }
        if (lock == FolderLock::Unusable) {
            // No lock can be made there at all (a read-only folder): the socket is
            // all that tells instances apart.
            qWarning("jrapp: cannot lock %s; running without the data folder lock", qPrintable(path));
            if (tryForwardToRunning(arguments))
                return Claim::HandedOver;
            listen();
            return Claim::Primary;
        }
        const int left = int(waitMs - clock.elapsed());
        if (left <= 0)
            return Claim::Busy;
        // The holder answers once its event loop runs; until then the request
        // waits on the connection rather than being sent twice.
        if (handOver(message, qMin(left, 250), left) == HandOver::Taken)
            return Claim::HandedOver;
        QThread::msleep(quint64(qBound(0, int(waitMs - clock.elapsed()), 50)));
    }
}

SingleInstance::HandOver SingleInstance::handOver(const QByteArray &message, int connectMs, int answerMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(connectMs))
        return HandOver::NoListener;
    socket.write(message);
    if (!socket.waitForBytesWritten(answerMs))
        return HandOver::Unanswered;
    // The running instance answers once it has the message.
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesAvailable() < 1) {
        const int left = int(answerMs - clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            return HandOver::Unanswered;
    }
    char ack = 0;
    socket.getChar(&ack);
    if (ack != kAck)
        return HandOver::Unanswered;
    // The running instance says which server it keeps, on the line after the answer.
    QByteArray line = socket.readAll();
    while (!line.contains('\n') && clock.elapsed() < answerMs && socket.waitForReadyRead(int(answerMs - clock.elapsed())))
        line += socket.readAll();
    line += socket.readAll();
    m_runningServer = QString::fromUtf8(line.left(line.indexOf('\n')).left(kMaxAddress)).trimmed();
    socket.disconnectFromServer();
    return HandOver::Taken;
}

bool SingleInstance::tryForwardToRunning(const QStringList &arguments, int timeoutMs)
{
    return handOver(encodeRequest(parseArguments(arguments)), timeoutMs, timeoutMs) == HandOver::Taken;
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
            socket->write(m_serverAddress.toUtf8().left(kMaxAddress) + '\n');
            socket->flush();
            socket->disconnectFromServer();
            dispatchMessage(line);
            Q_EMIT activationRequested();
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
