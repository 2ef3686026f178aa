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
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Where the socket lies: a bare name goes in the temporary folder.
QByteArray socketPath()
{
    const QString name = SingleInstance::serverName();
    return QFile::encodeName(name.startsWith(QLatin1Char('/')) ? name : QDir::tempPath() + QLatin1Char('/') + name);
}

bool fillAddress(const QByteArray &path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

int msLeft(const QElapsedTimer &clock, int totalMs)
{
    return int(qMax<qint64>(0, totalMs - clock.elapsed()));
}

// Waits for `events` on fd; false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

// A connected, non-blocking socket to a listener at path, or -1. A listener
// whose queue is full is tried again until the time is up.
int connectTo(const QByteArray &path, int timeoutMs)
{
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        if ((error != EAGAIN && error != EINTR) || msLeft(clock, timeoutMs) == 0)
            return -1;
        QThread::msleep(quint64(qMin(10, msLeft(clock, timeoutMs))));
    }
}

bool sendAll(int fd, const QByteArray &data, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, msLeft(clock, timeoutMs)))
            continue;
        return false;
    }
    return true;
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
    closeServer();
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
    const int fd = connectTo(socketPath(), connectMs);
    if (fd < 0)
        return HandOver::NoListener;
    const auto done = qScopeGuard([fd] { ::close(fd); });
    if (!sendAll(fd, message, answerMs))
        return HandOver::Unanswered;
    // The running instance answers once it has the message, then says which server
    // it keeps on the line after the answer.
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kMaxAddress) {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !waitFor(fd, POLLIN, msLeft(clock, answerMs)))
            break;
    }
    if (answer.isEmpty() || answer.at(0) != kAck)
        return HandOver::Unanswered;
    const QByteArray line = answer.mid(1);
    m_runningServer = QString::fromUtf8(line.left(line.indexOf('\n')).left(kMaxAddress)).trimmed();
    return HandOver::Taken;
}

bool SingleInstance::tryForwardToRunning(const QStringList &arguments, int timeoutMs)
{
    return handOver(encodeRequest(parseArguments(arguments)), timeoutMs, timeoutMs) == HandOver::Taken;
}

void SingleInstance::listen()
{
    if (m_serverFd >= 0)
        return;
    const QByteArray path = socketPath();
    // Never take over a socket somebody still answers on.
    if (const int probe = connectTo(path, 200); probe >= 0) {
        ::close(probe);
        return;
    }
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return;
    // Bound in a private folder and renamed into place, so the socket is never
    // open to other users, not even for a moment; what lies there (a crash's
    // socket, or anything planted) is replaced.
    const QString folder = QFileInfo(QFile::decodeName(path)).absolutePath();
    QByteArray staging = QFile::encodeName(folder) + "/.jrapp-XXXXXX";
    if (!::mkdtemp(staging.data()))
        return;
    const QByteArray bound = staging + "/s";
    sockaddr_un boundAddress;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0 && fillAddress(bound, &boundAddress)
              && ::bind(fd, reinterpret_cast<sockaddr *>(&boundAddress), sizeof boundAddress) == 0
              && ::chmod(bound.constData(), 0600) == 0 && ::listen(fd, 50) == 0;
    if (ok && ::rename(bound.constData(), path.constData()) != 0) {
        PrivateFiles::setAside(QFile::decodeName(path));
        ok = ::rename(bound.constData(), path.constData()) == 0;
    }
    ::unlink(bound.constData());
    ::rmdir(staging.constData());
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    struct stat named {};
    if (::stat(path.constData(), &named) == 0) {
        m_socketDevice = quint64(named.st_dev);
        m_socketInode = quint64(named.st_ino);
    }
    m_serverFd = fd;
    m_socketPath = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::onNewConnection);
}

void SingleInstance::closeServer()
{
    for (auto &[fd, connection] : m_connections) {
        delete connection.notifier;
        ::close(fd);
    }
    m_connections.clear();
    if (m_serverFd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    // The name goes only while it is still this socket's: a later start may own it.
    struct stat named {};
    if (::lstat(m_socketPath.constData(), &named) == 0 && quint64(named.st_ino) == m_socketInode
        && quint64(named.st_dev) == m_socketDevice)
        ::unlink(m_socketPath.constData());
    ::close(m_serverFd);
    m_serverFd = -1;
}

bool SingleInstance::isListening() const
{
    return m_serverFd >= 0;
}

void SingleInstance::handleArguments(const QStringList &arguments)
{
    dispatchMessage(encodeRequest(parseArguments(arguments)));
}

void SingleInstance::onNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_connections[fd].notifier = notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
    }
}

void SingleInstance::onReadable(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    QByteArray &received = it->second.received;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, n);
            if (received.contains('\n') || received.size() > kMaxMessage)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return; // the rest of the line later
        closeConnection(fd); // gone before its line ended
        return;
    }
    const qsizetype end = received.indexOf('\n');
    if (end < 0 || end >= kMaxMessage) {
        closeConnection(fd); // not ours
        return;
    }
    const QByteArray line = received.left(end + 1);
    sendAll(fd, QByteArray(1, kAck) + m_serverAddress.toUtf8().left(kMaxAddress) + '\n', 1000);
    closeConnection(fd);
    dispatchMessage(line);
    Q_EMIT activationRequested();
}

void SingleInstance::closeConnection(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    m_connections.erase(it);
    ::close(fd);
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
