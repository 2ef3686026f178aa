#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jr::PrivateFiles {

namespace {
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDir = kOwnerFile | QFileDevice::ExeOwner;
}

bool makeDir(const QString &dir)
{
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, kOwnerDir);
}

bool makeFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    makeDir(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // Created closed, so there is no moment the contents are open to others.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile) && !QFileInfo::exists(path))
            return false;
    }
    return restrict(path);
}

bool restrict(const QString &path)
{
    return QFile::setPermissions(path, kOwnerFile);
}

namespace {
// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
int openNoFollow(const QString &path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
} // namespace

ReadStatus readRegular(const QString &path, qint64 maxBytes, QByteArray *out)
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
    const int fd = openNoFollow(path, O_RDONLY);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : (errno == ELOOP ? ReadStatus::NotRegular : ReadStatus::Unreadable);
    qint64 size = 0;
    if (!isRegularFd(fd, &size)) {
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

bool setAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    return QFile::rename(path, aside) || QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace jr::PrivateFiles
