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
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <utility>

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

// The holder's lines in its lock; `socketLine` is added once it has tried to listen.
void writeLock(int fd, const QByteArray &socketLine)
{
    QByteArray who = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                     + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    if (!socketLine.isEmpty())
        who += socketLine + '\n';
    // Written over, then cut to length: the lines only grow and start alike, so a
    // start reading meanwhile never finds the file empty (a truncate first showed it so).
    if (::pwrite(fd, who.constData(), size_t(who.size()), 0) != who.size() || ::ftruncate(fd, who.size()) != 0)
        qWarning("jrapp: cannot write the data folder's lock");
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
    writeLock(fd, {});
    *held = fd;
    return FolderLock::Taken;
}

// The lock file's last line, once the holder has tried to listen: where its socket
// is, or that it has none. A later start goes there, whichever folder it would pick.
constexpr char kSocketLine[] = "socket ";
constexpr char kNoSocketLine[] = "no socket";
constexpr qint64 kMaxLockBytes = 64 * 1024;

// A socket said to be listening and not there for this long is gone, not restarting:
// a holder quitting lets go of the lock well within it.
constexpr int kGoneSocketMs = 2000;

// An open folder the socket lies in: a real folder (never reached through a final
// link), this user's, and closed to everyone else. Everything inside it is reached
// through the descriptor, so the folder checked is the folder used.
class SocketFolder {
public:
    SocketFolder() = default;
    SocketFolder(const QString &path, bool tighten) : m_path(QFile::encodeName(path))
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        // A folder the app made is tightened when found open; one it did not make
        // (the runtime folder) is only judged.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && ((st.st_mode & 077) == 0 || (tighten && ::fchmod(fd, 0700) == 0)))
            m_fd = fd;
        else
            ::close(fd);
    }
    SocketFolder(SocketFolder &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
        , m_path(std::move(other.m_path))
    {
    }
    SocketFolder &operator=(SocketFolder &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        std::swap(m_path, other.m_path);
        return *this;
    }
    ~SocketFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isUsable() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QByteArray &path() const { return m_path; }
    // The descriptor, now the caller's to close.
    int release() { return std::exchange(m_fd, -1); }
    QByteArray filePath(const QByteArray &name) const { return m_path + '/' + name; }

    // The address of `name` inside: through the descriptor (/proc/self/fd/N/name),
    // which fits a socket address whatever the folder's path length; the plain path
    // where /proc is missing and the path fits.
    bool address(const QByteArray &name, sockaddr_un *out) const
    {
        if (m_fd < 0)
            return false;
        const QByteArray viaFd = "/proc/self/fd/" + QByteArray::number(m_fd);
        struct stat st {};
        return fill(::stat(viaFd.constData(), &st) == 0 ? viaFd + '/' + name : filePath(name), out);
    }

private:
    static bool fill(const QByteArray &path, sockaddr_un *out)
    {
        *out = {};
        out->sun_family = AF_UNIX;
        if (path.isEmpty() || size_t(path.size()) >= sizeof out->sun_path)
            return false;
        memcpy(out->sun_path, path.constData(), size_t(path.size()));
        return true;
    }

    int m_fd = -1;
    QByteArray m_path;
};

QString appName()
{
    const QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("jrapp") : app;
}

// The socket's file name: the per-user folders tell profiles (and isolated tests) apart.
QByteArray socketFileName()
{
    const QString identity = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('|')
                             + QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('|')
                             + QDir::homePath();
    return QFile::encodeName(appName()) + '-'
           + QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex().left(16) + ".sock";
}

// Where this start puts its socket: the private runtime folder; without one (su, some
// remote logins), a folder of the user's own in the temporary folder; and should
// somebody else have made that one first, the data folder.
SocketFolder socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        SocketFolder folder(runtime, false);
        if (folder.isUsable())
            return folder;
    }
    const QString own = QDir::tempPath() + QLatin1Char('/') + appName() + QLatin1Char('-') + QString::number(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    SocketFolder folder(own, true);
    if (folder.isUsable())
        return folder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    PrivateFiles::makeDir(data);
    return SocketFolder(data, true);
}

// Whoever is at the other end of a local socket is this user, or is not spoken to.
bool peerIsOwn(int fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
           && peer.uid == ::geteuid();
}

// What the lock's holder says of its socket.
struct HolderSocket {
    enum State { Unsaid, None, At } state = Unsaid;
    QString path;
    // The socket it named, or empty.
    QString named() const { return state == At ? path : QString(); }
};

HolderSocket holderSocket()
{
    HolderSocket holder;
    QByteArray text;
    if (PrivateFiles::readRegular(SingleInstance::lockFilePath(), kMaxLockBytes, &text) != PrivateFiles::ReadStatus::Ok)
        return holder;
    const QByteArray line = text.split('\n').value(3);
    if (line == kNoSocketLine) {
        holder.state = HolderSocket::None;
    } else if (line.startsWith(kSocketLine)) {
        holder.path = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(qsizetype(strlen(kSocketLine)))));
        if (QDir::isAbsolutePath(holder.path))
            holder.state = HolderSocket::At;
    }
    return holder;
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
int connectTo(const SocketFolder &folder, const QByteArray &name, int timeoutMs)
{
    sockaddr_un address;
    if (!folder.address(name, &address))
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
    const SocketFolder folder = socketFolder();
    return folder.isUsable() ? QFile::decodeName(folder.filePath(socketFileName())) : QString();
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
    QElapsedTimer silent; // since the socket the holder named stopped answering
    for (;;) {
        clearNonLock(path);
        const FolderLock lock = lockFolder(path, &m_lockFd);
        if (lock == FolderLock::Taken) {
            m_lockPath = path;
            listen();
            writeLock(m_lockFd, isListening() ? kSocketLine + m_socketPath.toPercentEncoding("/") : QByteArray(kNoSocketLine));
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
        const HolderSocket holder = holderSocket();
        if (holder.state == HolderSocket::None) {
            m_unreachable = QStringLiteral("it has no socket");
            return Claim::Unreachable;
        }
        // The holder answers once its event loop runs; until then the request
        // waits on the connection rather than being sent twice.
        switch (handOver(message, holder.named(), qMin(left, 250), left)) {
        case HandOver::Taken:
            return Claim::HandedOver;
        case HandOver::Refused:
            return Claim::Unreachable;
        case HandOver::NoListener:
            // Still starting when it has not named its socket yet; named and silent,
            // the socket was taken away (a cleaner of the temporary folder) and no
            // waiting brings it back.
            if (holder.state != HolderSocket::At)
                break;
            if (!silent.isValid())
                silent.start();
            if (silent.elapsed() >= kGoneSocketMs) {
                m_unreachable = QStringLiteral("its socket %1 is gone").arg(QDir::toNativeSeparators(holder.path));
                return Claim::Unreachable;
            }
            break;
        case HandOver::Unanswered:
            silent.invalidate();
            break;
        }
        QThread::msleep(quint64(qBound(0, int(waitMs - clock.elapsed()), 50)));
    }
}

SingleInstance::HandOver SingleInstance::handOver(const QByteArray &message, const QString &namedSocket, int connectMs,
                                                  int answerMs)
{
    // The socket the running start named in its lock, else the one this start would
    // use; either way in a folder that is this user's alone.
    SocketFolder folder;
    QByteArray name;
    if (!namedSocket.isEmpty()) {
        const QFileInfo named(namedSocket);
        folder = SocketFolder(named.path(), false);
        name = QFile::encodeName(named.fileName());
        if (!folder.isUsable()) {
            // Its folder taken away with it (a cleaner of the temporary folder): the
            // socket is gone, as when it is taken away alone.
            struct stat st {};
            if (::lstat(QFile::encodeName(named.path()).constData(), &st) != 0 && errno == ENOENT)
                return HandOver::NoListener;
            m_unreachable = QStringLiteral("its socket %1 lies in a folder open to others")
                                .arg(QDir::toNativeSeparators(namedSocket));
            return HandOver::Refused;
        }
    } else {
        folder = socketFolder();
        name = socketFileName();
    }
    const int fd = connectTo(folder, name, connectMs);
    if (fd < 0)
        return HandOver::NoListener;
    const auto done = qScopeGuard([fd] { ::close(fd); });
    // Never a word to another user's program: the request may carry tokens.
    if (!peerIsOwn(fd)) {
        m_unreachable = QStringLiteral("another user's program answers at %1")
                            .arg(QDir::toNativeSeparators(QFile::decodeName(folder.filePath(name))));
        return HandOver::Refused;
    }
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
    return handOver(encodeRequest(parseArguments(arguments)), holderSocket().named(), timeoutMs, timeoutMs)
           == HandOver::Taken;
}

void SingleInstance::listen()
{
    if (m_serverFd >= 0)
        return;
    SocketFolder folder = socketFolder();
    if (!folder.isUsable()) {
        m_unreachable = QStringLiteral("there is no folder of this user's alone for its socket");
        qWarning("jrapp: later starts cannot reach this one: %s", qPrintable(m_unreachable));
        return;
    }
    const QByteArray name = socketFileName();
    // Never take over a socket that one of this user's starts still answers on; another
    // user's listener there is no start of the app, and is replaced.
    if (const int probe = connectTo(folder, name, 200); probe >= 0) {
        const bool own = peerIsOwn(probe);
        ::close(probe);
        if (own)
            return;
    }
    // Bound under a passing name and renamed into place, so the name never leads to a
    // socket not yet listening; whatever lies there (a crash's socket, or anything
    // planted) is replaced.
    const QByteArray staging = '.' + name + '.' + QByteArray::number(QCoreApplication::applicationPid()) + '.'
                               + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0 && folder.address(staging, &address)
              && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
              && ::fchmodat(folder.fd(), staging.constData(), 0600, 0) == 0 && ::listen(fd, 50) == 0;
    if (ok && ::renameat(folder.fd(), staging.constData(), folder.fd(), name.constData()) != 0) {
        PrivateFiles::setAside(QFile::decodeName(folder.filePath(name)));
        ok = ::renameat(folder.fd(), staging.constData(), folder.fd(), name.constData()) == 0;
    }
    if (!ok) {
        ::unlinkat(folder.fd(), staging.constData(), 0);
        if (fd >= 0)
            ::close(fd);
        m_unreachable = QStringLiteral("no socket could be made in %1")
                            .arg(QDir::toNativeSeparators(QFile::decodeName(folder.path())));
        qWarning("jrapp: later starts cannot reach this one: %s", qPrintable(m_unreachable));
        return;
    }
    struct stat named {};
    if (::fstatat(folder.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
        m_socketDevice = quint64(named.st_dev);
        m_socketInode = quint64(named.st_ino);
    }
    m_serverFd = fd;
    m_socketName = name;
    m_socketPath = folder.filePath(name);
    m_folderFd = folder.release();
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
    if (::fstatat(m_folderFd, m_socketName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && quint64(named.st_ino) == m_socketInode && quint64(named.st_dev) == m_socketDevice)
        ::unlinkat(m_folderFd, m_socketName.constData(), 0);
    ::close(m_folderFd);
    m_folderFd = -1;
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
        // Only the user's own starts are heard: nothing another user sends reaches the app.
        if (!peerIsOwn(fd)) {
            ::close(fd);
            continue;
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
