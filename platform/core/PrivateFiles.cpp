#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jr::PrivateFiles {

namespace {
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDir = kOwnerFile | QFileDevice::ExeOwner;
// Copies of one file set aside, the latest included.
constexpr int kKeptAside = 3;

// The app's own folder that holds the clean path dir, "" for one outside them.
QString ownRoot(const QString &clean)
{
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation, QStandardPaths::AppConfigLocation}) {
        const QString root = QDir::cleanPath(QStandardPaths::writableLocation(location));
        if (!root.isEmpty() && clean.startsWith(root + QLatin1Char('/')))
            return root;
    }
    return {};
}

// Below the app's own folders every level is a folder of the app's: one that is not
// (a link to a folder elsewhere, above all) is set aside, so that nothing is written
// or read through it out of the app's folder. The app's folders themselves, and what
// holds them, may be links the user made. True when something went aside.
bool setAsideForeignLevels(const QString &dir)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QString root = ownRoot(clean);
    if (root.isEmpty())
        return false;
    QString level = root;
    for (const QString &part : clean.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        level += QLatin1Char('/') + part;
        struct stat st {};
        if (::lstat(QFile::encodeName(level).constData(), &st) != 0)
            return false;
        if (!S_ISDIR(st.st_mode))
            return setAside(level);
    }
    return false;
}

// O_PATH: a folder that may be passed through but not listed is still a way in.
int openDirectory(int at, const QByteArray &name, int extra = 0)
{
    int fd;
    do {
        fd = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
} // namespace

int openFolder(const QString &dir, bool create)
{
    if (dir.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QString root = ownRoot(clean);
    if (root.isEmpty())
        return openDirectory(AT_FDCWD, QFile::encodeName(clean));
    int fd = openDirectory(AT_FDCWD, QFile::encodeName(root));
    if (fd < 0 && errno == ENOENT && create && makeDir(root))
        fd = openDirectory(AT_FDCWD, QFile::encodeName(root));
    QString level = root;
    for (const QString &part : clean.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (fd < 0)
            return -1;
        level += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(part);
        int next = openDirectory(fd, name, O_NOFOLLOW);
        if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
            // Planted since the folder was last looked at: it goes, and is not followed.
            setAside(level);
            errno = ENOENT;
        }
        if (next < 0 && errno == ENOENT && create) {
            // chmod too: a umask may take even the owner's bits.
            if (::mkdirat(fd, name.constData(), 0700) != 0 || ::fchmodat(fd, name.constData(), 0700, 0) == 0)
                next = openDirectory(fd, name, O_NOFOLLOW);
        }
        const int err = errno;
        ::close(fd);
        fd = next;
        errno = err;
    }
    return fd;
}

bool makeDir(const QString &dir, bool *wentAside)
{
    if (wentAside)
        *wentAside = false;
    if (dir.isEmpty())
        return false;
    const bool aside = setAsideForeignLevels(dir);
    if (wentAside)
        *wentAside = aside;
    // Every level made here is owner-only from its first moment: a parent made by the
    // umask would list what is inside to anyone, or under umask 000 let anyone in.
    // Levels that were there already are left as they are.
    QStringList missing;
    struct stat st {};
    for (QString level = QDir::cleanPath(QDir(dir).absolutePath());
         ::lstat(QFile::encodeName(level).constData(), &st) != 0; level = QFileInfo(level).path()) {
        if (errno != ENOENT || missing.contains(level))
            return false;
        missing.prepend(level);
    }
    for (const QString &level : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(level);
        // chmod too: a umask may take even the owner's bits.
        if (::mkdir(native.constData(), 0700) == 0) {
            if (::chmod(native.constData(), 0700) != 0)
                return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return QFile::setPermissions(dir, kOwnerDir);
}

bool makeFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    makeDir(QFileInfo(path).absolutePath());
    QFile file;
    // Created owner-only; one already there is closed to others below.
    if (!openRegular(file, path, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return ::fchmod(file.handle(), 0600) == 0;
}

bool makeDatabaseFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT && makeFile(path);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), 0600) == 0;
}

bool isAbsentOrOwn(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

int openFile(const QString &path, int flags)
{
    const QFileInfo info(path);
    const int folder = openFolder(info.absolutePath(), false);
    if (folder < 0)
        return -1;
    const QByteArray name = QFile::encodeName(info.fileName());
    int fd;
    do {
        fd = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    const int err = errno;
    ::close(folder);
    errno = err;
    return fd;
}

bool removeFile(const QString &path)
{
    const QFileInfo info(path);
    const int folder = openFolder(info.absolutePath(), false);
    if (folder < 0)
        return errno == ENOENT;
    const bool gone = ::unlinkat(folder, QFile::encodeName(info.fileName()).constData(), 0) == 0 || errno == ENOENT;
    ::close(folder);
    return gone;
}

namespace {
// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
int openNoFollow(const QString &path, int flags)
{
    return openFile(path, flags | O_NONBLOCK);
}

bool isRegularFd(int fd, qint64 *size = nullptr)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}
// A file of the app's own is the user's, and theirs alone: one of another user was put
// there by someone else, and one the user's that is open to others is closed to them.
bool isOwnFd(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0;
}

ReadStatus readOpened(int fd, qint64 maxBytes, QByteArray *out, bool own);

ReadStatus readAt(const QString &path, qint64 maxBytes, QByteArray *out, bool own)
{
    if (out)
        out->clear();
    if (path.startsWith(QLatin1Char(':'))) {
        // The app's own resources, built in: nobody can plant anything there.
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return ReadStatus::Missing;
        if (resource.size() > maxBytes)
            return ReadStatus::TooLarge;
        if (out)
            *out = resource.readAll();
        return ReadStatus::Ok;
    }
    return readOpened(openNoFollow(path, O_RDONLY), maxBytes, out, own);
}

// What readAt reads from a file it opened, fd (-1 with errno when it could not).
ReadStatus readOpened(int fd, qint64 maxBytes, QByteArray *out, bool own)
{
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : (errno == ELOOP ? ReadStatus::NotRegular : ReadStatus::Unreadable);
    qint64 size = 0;
    if (!isRegularFd(fd, &size) || (own && !isOwnFd(fd))) {
        ::close(fd);
        return ReadStatus::NotRegular;
    }
    if (size > maxBytes) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadStatus::Unreadable;
    }
    // Asked for what the file holds (not the bound, which read() would allocate whole);
    // a file that grows after the size check is read on, one byte past the bound at most.
    QByteArray data = file.read(size + 1);
    while (data.size() > size && data.size() <= maxBytes) {
        const QByteArray more = file.read(qMin<qint64>(64 * 1024, maxBytes + 1 - data.size()));
        if (more.isEmpty())
            break;
        data += more;
    }
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge;
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::Unreadable;
    if (out)
        *out = data;
    return ReadStatus::Ok;
}
} // namespace

ReadStatus readRegular(const QString &path, qint64 maxBytes, QByteArray *out)
{
    return readAt(path, maxBytes, out, false);
}

ReadStatus readOwn(const QString &path, qint64 maxBytes, QByteArray *out)
{
    if (!path.startsWith(QLatin1Char(':')))
        setAsideForeignLevels(QFileInfo(path).absolutePath());
    return readAt(path, maxBytes, out, true);
}

bool restrict(const QString &path)
{
    const int fd = openNoFollow(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = isRegularFd(fd) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

bool openRegular(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    file.close();
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    int flags = (mode & QIODevice::ReadOnly) && writes ? O_RDWR : (writes ? O_WRONLY : O_RDONLY);
    if (writes && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    const int fd = openNoFollow(path, flags);
    if (fd < 0)
        return false;
    // As with QFile, writing alone means starting afresh. Truncated only once it is
    // known to be a regular file.
    const bool truncate = (mode & QIODevice::Truncate)
        || (writes && !(mode & (QIODevice::ReadOnly | QIODevice::Append | QIODevice::NewOnly)));
    if (!isRegularFd(fd) || (truncate && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    // Back to blocking reads and writes, as a file opened by QFile would be.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode & ~(QIODevice::Truncate | QIODevice::NewOnly | QIODevice::ExistingOnly),
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {
// Whatever is at path goes, a folder with what is in it; a link goes, never what it points at.
void removeEntry(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

bool present(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
} // namespace

bool writeRegular(const QString &path, const QByteArray &data, Sync sync)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    setAsideForeignLevels(info.absolutePath());
    // The new file is made and put in place inside the folder as opened here: a link
    // planted at the folder (or above it) meanwhile is not followed.
    const int folder = openFolder(info.absolutePath(), true);
    if (folder < 0)
        return false;
    const QByteArray name = QFile::encodeName(info.fileName());
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (fd < 0) {
        ::close(folder);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    ok = ok && (sync == Sync::Unsynced || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (ok && ::renameat(folder, temp.constData(), folder, name.constData()) != 0) {
        // A folder where the file goes does not give way to a rename.
        ok = setAside(path) && ::renameat(folder, temp.constData(), folder, name.constData()) == 0;
    }
    if (!ok)
        ::unlinkat(folder, temp.constData(), 0);
    ::close(folder);
    return ok;
}

bool readOrSetAside(const QString &path, qint64 maxBytes, QByteArray *out)
{
    const ReadStatus status = readOwn(path, maxBytes, out);
    if (status == ReadStatus::NotRegular || status == ReadStatus::TooLarge)
        setAside(path);
    return status == ReadStatus::Ok;
}

struct Folder::Held {
    QMutex lock;
    QString dir;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

Folder::Folder()
    : m_held(new Held)
{
}

Folder::~Folder()
{
    if (m_held->fd >= 0)
        ::close(m_held->fd);
    delete m_held;
}

bool Folder::readOrSetAside(const QString &path, qint64 maxBytes, QByteArray *out)
{
    if (out)
        out->clear();
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    int fd = -1;
    {
        Held &h = *m_held;
        const QMutexLocker locked(&h.lock);
        // A folder removed while held may hand its number to the one made in its place.
        struct stat there {};
        struct stat held {};
        const bool same = h.fd >= 0 && h.dir == dir && ::lstat(QFile::encodeName(dir).constData(), &there) == 0
            && there.st_dev == h.device && there.st_ino == h.inode && ::fstat(h.fd, &held) == 0 && held.st_nlink > 0;
        if (!same) {
            if (h.fd >= 0)
                ::close(h.fd);
            h.dir = dir;
            h.fd = openFolder(dir, false);
            if (h.fd >= 0 && ::fstat(h.fd, &held) == 0) {
                h.device = held.st_dev;
                h.inode = held.st_ino;
            }
        }
        if (h.fd >= 0) {
            do {
                fd = ::openat(h.fd, QFile::encodeName(info.fileName()).constData(),
                              O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
        }
    }
    const ReadStatus status = readOpened(fd, maxBytes, out, true);
    if (status == ReadStatus::NotRegular || status == ReadStatus::TooLarge)
        setAside(path);
    return status == ReadStatus::Ok;
}

bool setAsideUnlessRegular(const QString &path, qint64 maxBytes, bool *wentAside)
{
    if (wentAside)
        *wentAside = false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_size <= maxBytes && st.st_uid == ::geteuid()
        && ((st.st_mode & 077) == 0 || restrict(path)))
        return true;
    const bool gone = setAside(path);
    if (wentAside)
        *wentAside = gone;
    return gone;
}

bool setAside(const QString &path)
{
    if (!present(path))
        return true;
    // Each copy set aside is kept, the latest as "<file>.unreadable" and the ones before
    // it as ".unreadable.1", ".2" (the oldest goes), so a second damaged file in a row
    // does not wipe out the first.
    const QString aside = path + QStringLiteral(".unreadable");
    const auto older = [&aside](int n) -> QString { return aside + QLatin1Char('.') + QString::number(n); };
    removeEntry(older(kKeptAside - 1));
    for (int n = kKeptAside - 1; n > 0; --n) {
        const QString from = n == 1 ? aside : older(n - 1);
        if (!present(from))
            continue;
        removeEntry(older(n));
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(older(n)).constData());
    }
    removeEntry(aside);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
        qWarning("jrapp: %s could not be used and was set aside as %s", qPrintable(QDir::toNativeSeparators(path)),
                 qPrintable(QDir::toNativeSeparators(aside)));
        return true;
    }
    removeEntry(path);
    if (present(path))
        return false;
    qWarning("jrapp: %s could not be used and was removed", qPrintable(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace jr::PrivateFiles
