#include "platform/core/PrivateDatabase.h"

#include "platform/core/PrivateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace jr::PrivateDatabase {

namespace {

// Every file goes through SQLite's own files of the system, so connections on the same
// file by other names (another of the app's, a plain path) share their locks with these.
constexpr char kVfsName[] = "jr-private";
sqlite3_vfs *g_system = nullptr;

// The file at path, named under its folder held open: "/proc/self/fd/N/name" goes to
// that folder whatever stands at its path since. The folder is -1 (errno set) when it
// cannot be had: a link planted in its path goes aside and is taken for missing.
struct InFolder {
    int folder = -1;
    QByteArray name;
};

InFolder inFolder(const char *path)
{
    InFolder found;
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        errno = ENOENT;
        return found;
    }
    const QByteArray dir = slash == path ? QByteArray("/") : QByteArray(path, slash - path);
    found.folder = PrivateFiles::openFolder(QFile::decodeName(dir), false);
    if (found.folder >= 0)
        found.name = "/proc/self/fd/" + QByteArray::number(found.folder) + slash;
    return found;
}

// A file SQLite opened by such a name. The folder and the name (which SQLite's own
// files keep, and open what lies beside the file by) live as long as the file.
struct HeldFile {
    sqlite3_file base;
    int folder;
    char *name;
};

sqlite3_file *system(sqlite3_file *file)
{
    return reinterpret_cast<sqlite3_file *>(reinterpret_cast<HeldFile *>(file) + 1);
}

int heldClose(sqlite3_file *file)
{
    auto *held = reinterpret_cast<HeldFile *>(file);
    const int rc = system(file)->pMethods->xClose(system(file));
    if (held->folder >= 0)
        ::close(held->folder);
    sqlite3_free_filename(held->name);
    held->folder = -1;
    held->name = nullptr;
    return rc;
}

// The rest is the system's own, on the file inside.
#define JR_FORWARD(method, ...) system(file)->pMethods->method(system(file), ##__VA_ARGS__)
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
    held->name = nullptr;
    if (path) {
        const InFolder found = inFolder(path);
        if (found.folder < 0)
            return SQLITE_CANTOPEN;
        held->folder = found.folder;
        // Laid out as SQLite lays out its names, which it reads its options after.
        held->name = const_cast<char *>(sqlite3_create_filename(found.name.constData(), "", "", 0, nullptr));
        if (!held->name) {
            ::close(held->folder);
            held->folder = -1;
            return SQLITE_NOMEM;
        }
    }
    // The system's open refuses a link as the file itself.
    const int rc = g_system->xOpen(g_system, held->name, system(file), flags, outFlags);
    if (rc != SQLITE_OK || !system(file)->pMethods) {
        if (held->folder >= 0)
            ::close(held->folder);
        sqlite3_free_filename(held->name);
        held->folder = -1;
        held->name = nullptr;
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    held->base.pMethods = system(file)->pMethods->xShmMap ? &kWithMemory : &kWithoutMemory;
    return SQLITE_OK;
}

int heldDelete(sqlite3_vfs *, const char *path, int syncFolder)
{
    const InFolder found = inFolder(path);
    if (found.folder < 0)
        return errno == ENOENT ? SQLITE_IOERR_DELETE_NOENT : SQLITE_IOERR_DELETE;
    const int rc = g_system->xDelete(g_system, found.name.constData(), syncFolder);
    ::close(found.folder);
    return rc;
}

int heldAccess(sqlite3_vfs *, const char *path, int flags, int *out)
{
    const InFolder found = inFolder(path);
    if (found.folder < 0) {
        *out = 0;
        return SQLITE_OK;
    }
    const int rc = g_system->xAccess(g_system, found.name.constData(), flags, out);
    ::close(found.folder);
    return rc;
}

// The path as given: the system's would turn each link on it into what it points at.
int heldFullPathname(sqlite3_vfs *, const char *path, int size, char *out)
{
    if (path[0] != '/')
        return g_system->xFullPathname(g_system, path, size, out);
    if (int(std::strlen(path)) >= size)
        return SQLITE_CANTOPEN;
    sqlite3_snprintf(size, out, "%s", path);
    return SQLITE_OK;
}

void registerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find("unix");
        if (!g_system)
            return;
        static sqlite3_vfs vfs = *g_system;
        vfs.szOsFile = int(sizeof(HeldFile)) + g_system->szOsFile;
        vfs.pNext = nullptr;
        vfs.zName = kVfsName;
        vfs.pAppData = nullptr;
        vfs.xOpen = heldOpen;
        vfs.xDelete = heldDelete;
        vfs.xAccess = heldAccess;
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
