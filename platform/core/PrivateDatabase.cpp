#include "platform/core/PrivateDatabase.h"

#include "platform/core/PrivateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jr::PrivateDatabase {

namespace {

// Every file goes through SQLite's own files of the system, so connections on the same
// file by other names (another of the app's, a plain path) share their locks with these.
constexpr char kVfsName[] = "jr-private";
sqlite3_vfs *g_system = nullptr;

// Folders opened for a database's name and not yet taken by its file, by descriptor.
std::mutex g_pendingLock;
QSet<int> g_pending;

constexpr char kHeldPrefix[] = "/proc/self/fd/";

// The descriptor a name of the form "/proc/self/fd/N/name" goes through, -1 for another.
int heldFolderOf(const char *name)
{
    if (!name || std::strncmp(name, kHeldPrefix, sizeof kHeldPrefix - 1) != 0)
        return -1;
    const char *digits = name + sizeof kHeldPrefix - 1;
    const char *slash = std::strchr(digits, '/');
    bool ok = false;
    const int fd = slash ? QByteArray(digits, slash - digits).toInt(&ok) : -1;
    return ok ? fd : -1;
}

// A file SQLite opened through such a name: the database file holds its folder as long
// as it is open, and with it the names of what SQLite keeps beside it.
struct HeldFile {
    sqlite3_file base;
    int folder;
    bool shared; // its folder goes with the file's last connection (see g_shared)
    std::pair<dev_t, ino_t> file;
};

// SQLite shares a file's memory among its connections in the process and names it once,
// through the folder of the connection that made it; the last to close removes it by
// that name. Each connection's folder is held until the file's last connection closes,
// or the name's folder number could stand for another folder by then.
struct SharedFile {
    int open = 0;
    std::vector<int> folders;
};
std::mutex g_sharedLock;
std::map<std::pair<dev_t, ino_t>, SharedFile> g_shared;

sqlite3_file *inner(sqlite3_file *file)
{
    return reinterpret_cast<sqlite3_file *>(reinterpret_cast<HeldFile *>(file) + 1);
}

int heldClose(sqlite3_file *file)
{
    auto *held = reinterpret_cast<HeldFile *>(file);
    const int rc = inner(file)->pMethods->xClose(inner(file));
    std::vector<int> letGo{held->folder};
    if (held->shared) {
        const std::lock_guard lock(g_sharedLock);
        SharedFile &shared = g_shared[held->file];
        shared.folders.push_back(held->folder);
        letGo.clear();
        if (--shared.open == 0) {
            letGo = std::move(shared.folders);
            g_shared.erase(held->file);
        }
    }
    for (const int folder : letGo) {
        if (folder >= 0)
            ::close(folder);
    }
    held->folder = -1;
    held->shared = false;
    return rc;
}

// The rest is the system's own, on the file inside.
#define JR_FORWARD(method, ...) inner(file)->pMethods->method(inner(file), ##__VA_ARGS__)
int heldRead(sqlite3_file *file, void *buf, int amount, sqlite3_int64 offset)
{
    return JR_FORWARD(xRead, buf, amount, offset);
}
int heldWrite(sqlite3_file *file, const void *buf, int amount, sqlite3_int64 offset)
{
    return JR_FORWARD(xWrite, buf, amount, offset);
}
int heldTruncate(sqlite3_file *file, sqlite3_int64 size) { return JR_FORWARD(xTruncate, size); }
int heldSync(sqlite3_file *file, int flags) { return JR_FORWARD(xSync, flags); }
int heldFileSize(sqlite3_file *file, sqlite3_int64 *size) { return JR_FORWARD(xFileSize, size); }
int heldLock(sqlite3_file *file, int level) { return JR_FORWARD(xLock, level); }
int heldUnlock(sqlite3_file *file, int level) { return JR_FORWARD(xUnlock, level); }
int heldCheckReservedLock(sqlite3_file *file, int *out) { return JR_FORWARD(xCheckReservedLock, out); }
int heldFileControl(sqlite3_file *file, int op, void *arg) { return JR_FORWARD(xFileControl, op, arg); }
int heldSectorSize(sqlite3_file *file) { return JR_FORWARD(xSectorSize); }
int heldDeviceCharacteristics(sqlite3_file *file) { return JR_FORWARD(xDeviceCharacteristics); }
int heldShmMap(sqlite3_file *file, int page, int size, int extend, void volatile **out)
{
    return JR_FORWARD(xShmMap, page, size, extend, out);
}
int heldShmLock(sqlite3_file *file, int offset, int n, int flags) { return JR_FORWARD(xShmLock, offset, n, flags); }
void heldShmBarrier(sqlite3_file *file) { JR_FORWARD(xShmBarrier); }
int heldShmUnmap(sqlite3_file *file, int deleteFlag) { return JR_FORWARD(xShmUnmap, deleteFlag); }
int heldFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    return JR_FORWARD(xFetch, offset, amount, out);
}
int heldUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page) { return JR_FORWARD(xUnfetch, offset, page); }
#undef JR_FORWARD

// The database file shares memory with the other connections; its journal and log do not.
const sqlite3_io_methods kWithMemory = {3, heldClose, heldRead, heldWrite, heldTruncate, heldSync, heldFileSize,
                                        heldLock, heldUnlock, heldCheckReservedLock, heldFileControl, heldSectorSize,
                                        heldDeviceCharacteristics, heldShmMap, heldShmLock, heldShmBarrier,
                                        heldShmUnmap, heldFetch, heldUnfetch};
const sqlite3_io_methods kWithoutMemory = {3, heldClose, heldRead, heldWrite, heldTruncate, heldSync, heldFileSize,
                                           heldLock, heldUnlock, heldCheckReservedLock, heldFileControl,
                                           heldSectorSize, heldDeviceCharacteristics, nullptr, nullptr, nullptr,
                                           nullptr, heldFetch, heldUnfetch};

int heldOpen(sqlite3_vfs *, const char *path, sqlite3_file *file, int flags, int *outFlags)
{
    auto *held = reinterpret_cast<HeldFile *>(file);
    held->base.pMethods = nullptr;
    held->folder = -1;
    held->shared = false;
    // The database file takes the folder its name was made with; its journal and log
    // are named through the same folder, held by it.
    if (flags & SQLITE_OPEN_MAIN_DB) {
        const int folder = heldFolderOf(path);
        const std::lock_guard lock(g_pendingLock);
        if (g_pending.remove(folder))
            held->folder = folder;
    }
    // The system's open refuses a link as the file itself.
    const int rc = g_system->xOpen(g_system, path, inner(file), flags, outFlags);
    if (rc != SQLITE_OK || !inner(file)->pMethods) {
        if (held->folder >= 0)
            ::close(held->folder);
        held->folder = -1;
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    held->base.pMethods = inner(file)->pMethods->xShmMap ? &kWithMemory : &kWithoutMemory;
    struct stat st {};
    if (held->folder >= 0 && ::fstatat(held->folder, std::strrchr(path, '/') + 1, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        held->file = {st.st_dev, st.st_ino};
        held->shared = true;
        const std::lock_guard lock(g_sharedLock);
        ++g_shared[held->file].open;
    }
    return SQLITE_OK;
}

// The file's folder opened level by level (a link planted in its path goes aside and is
// taken for missing), and the file named through it: "/proc/self/fd/N/name" goes to
// that folder whatever stands at its path since. The system's would turn each link on
// the way into what it points at, and open the file and all beside it by that path.
int heldFullPathname(sqlite3_vfs *, const char *path, int size, char *out)
{
    const char *slash = std::strrchr(path, '/');
    if (path[0] != '/' || heldFolderOf(path) >= 0)
        return g_system->xFullPathname(g_system, path, size, out);
    const QByteArray dir = slash == path ? QByteArray("/") : QByteArray(path, slash - path);
    const int folder = PrivateFiles::openFolder(QFile::decodeName(dir), false);
    if (folder < 0)
        return SQLITE_CANTOPEN;
    const QByteArray held = kHeldPrefix + QByteArray::number(folder) + slash;
    if (held.size() >= size) {
        ::close(folder);
        return SQLITE_CANTOPEN;
    }
    std::memcpy(out, held.constData(), size_t(held.size()) + 1);
    const std::lock_guard lock(g_pendingLock);
    g_pending.insert(folder);
    return SQLITE_OK;
}

// SQLite opens what it keeps beside a database of the app's (its journal, log and
// shared memory) by name, and would wait for ever on a FIFO planted there, or write into
// a device: what is opened through a held folder is opened without waiting and used only
// when it is a regular file.
using SystemOpen = int (*)(const char *, int, int);
SystemOpen g_systemOpen = nullptr;

int openRegular(const char *path, int flags, int mode)
{
    if (heldFolderOf(path) < 0)
        return g_systemOpen(path, flags, mode);
    const int fd = g_systemOpen(path, flags | O_NONBLOCK | O_NOFOLLOW, mode);
    if (fd < 0)
        return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void registerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find("unix");
        if (!g_system)
            return;
        g_systemOpen = reinterpret_cast<SystemOpen>(g_system->xGetSystemCall(g_system, "open"));
        if (g_systemOpen)
            g_system->xSetSystemCall(g_system, "open", reinterpret_cast<sqlite3_syscall_ptr>(openRegular));
        static sqlite3_vfs vfs = *g_system;
        vfs.szOsFile = int(sizeof(HeldFile)) + g_system->szOsFile;
        vfs.pNext = nullptr;
        vfs.zName = kVfsName;
        vfs.pAppData = nullptr;
        vfs.xOpen = heldOpen;
        vfs.xFullPathname = heldFullPathname;
        sqlite3_vfs_register(&vfs, 0);
    });
}

const QString kScheme = QStringLiteral("file:");
const QString kQuery = QStringLiteral("?vfs=") + QLatin1String(kVfsName);

} // namespace

QString name(const QString &path)
{
    registerOnce();
    // What a name of SQLite's form takes for its own.
    QString encoded = path;
    encoded.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('?'), QLatin1String("%3f"))
        .replace(QLatin1Char('#'), QLatin1String("%23"));
    return kScheme + encoded + kQuery;
}

QString connectOptions(const QString &options)
{
    return options.isEmpty() ? QStringLiteral("QSQLITE_OPEN_URI") : options + QStringLiteral(";QSQLITE_OPEN_URI");
}

QString pathOf(const QString &name)
{
    if (!name.startsWith(kScheme) || !name.endsWith(kQuery))
        return name;
    const QString encoded = name.mid(kScheme.size(), name.size() - kScheme.size() - kQuery.size());
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

} // namespace jr::PrivateDatabase
