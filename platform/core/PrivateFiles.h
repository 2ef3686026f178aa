#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace jr {

// The user's profile, caches and logs are theirs alone: folders 0700, files 0600.
namespace PrivateFiles {

// Creates dir (and parents, each owner-only when made here) and closes the last level
// to other users. Below the app's own folders, a level that is no folder (a link to a
// folder elsewhere) is set aside first; so it is by readOwn and writeRegular.
// *wentAside, when given, tells whether something was, for a caller that must say so.
bool makeDir(const QString &dir, bool *wentAside = nullptr);
// A link may be planted at one of the app's folders while it runs. These open a
// folder, or a file in one, level by level below the app's own folders, never through
// a link: one found there (or anything else that is no folder) is set aside and taken
// for missing. The descriptor, -1 with errno when it cannot be had.
// openFolder with create makes missing levels owner-only; the descriptor is for the
// *at calls, so that what is done in the folder stays in it.
int openFolder(const QString &dir, bool create = false);
// open(2) of path with flags (O_NOFOLLOW and O_CLOEXEC added; made 0600 with O_CREAT),
// its folder opened as by openFolder without create.
int openFile(const QString &path, int flags);
// Removes the file (or link) at path, its folder opened as by openFile; true when
// nothing is there afterwards.
bool removeFile(const QString &path);
// Creates path empty when missing, and closes it to other users either way. False for
// anything there that is not a regular file (a link is never followed).
bool makeFile(const QString &path);
// For a database this process may already hold open: creates path owner-only when
// missing and closes a regular file there to other users without opening it. Closing
// any descriptor of a file ends every lock the process holds on it, the database's
// own included, and another process would then take it for unused. False for
// anything there that is not a regular file of the user's.
bool makeDatabaseFile(const QString &path);
// Nothing at path, or a regular file of the user's: a link, a FIFO, a folder or a file
// of another user is not the app's.
bool isAbsentOrOwn(const QString &path);
// Closes an existing regular file to other users; a link is left alone.
bool restrict(const QString &path);

// Whatever lies where the app keeps a file may have been put there by someone
// else or damaged: a link, a FIFO, a device, a file far larger than the app wrote.
// These open regular files only, never through a link, and bound what they read.
enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };
// Reads path whole into *out when it is a regular file of at most maxBytes.
ReadStatus readRegular(const QString &path, qint64 maxBytes, QByteArray *out);
// readRegular for a file the app keeps: one of another user is NotRegular, and one of
// the user's that others may read is closed to them first.
ReadStatus readOwn(const QString &path, qint64 maxBytes, QByteArray *out);
// readOwn for the app's own files: what is no regular file of the user's or exceeds
// maxBytes is set aside. True when *out holds the whole file.
bool readOrSetAside(const QString &path, qint64 maxBytes, QByteArray *out);
// Opens path as a regular file with mode (Append and Truncate included), not through
// a link; created owner-only when missing and mode writes. False, with file closed,
// for anything that is not a regular file or cannot be opened.
bool openRegular(QFile &file, const QString &path, QIODevice::OpenMode mode);
// Writes data as the whole new content of path, or leaves path as it was: a new
// owner-only file beside it, written and synced, takes its place. A link (or anything
// else) planted at path is replaced, never written through. Unsynced, for a cache that
// can fetch again what a crash lost: the file may then be empty after one.
enum class Sync { ToDisk, Unsynced };
bool writeRegular(const QString &path, const QByteArray &data, Sync sync = Sync::ToDisk);
// For a file read by another library (settings, a lock): whatever lies at path that is
// not a regular file of the user's of at most maxBytes is set aside first (one of the
// user's that others may read is closed to them). True when path is then
// free or such a file; *wentAside, when given, tells whether something was moved or
// removed, for a caller that must say so.
bool setAsideUnlessRegular(const QString &path, qint64 maxBytes, bool *wentAside = nullptr);
// Moves an unreadable file out of the way (path + ".unreadable"; the two copies set
// aside before it move on to ".unreadable.1" and ".unreadable.2"), so the next start
// does not trip over it and it can still be looked at; removes it when it cannot be
// moved, and says so on standard error. False when it is still there.
bool setAside(const QString &path);

// A folder that many files are read from (a cache's): opened as by openFolder once and
// held, and opened again only when what stands at its path is no longer the folder
// held (a link planted there or on the way, the folder moved, set aside or removed).
// Walking the levels again for every file cost more than reading a small one. Any thread.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    // readOrSetAside of the file at path, opened in its folder as held.
    bool readOrSetAside(const QString &path, qint64 maxBytes, QByteArray *out);

private:
    struct Held;
    Held *m_held;
};

} // namespace PrivateFiles
} // namespace jr
