#include "download/core/JRDownloadStores.h"

#include "platform/core/HeldNotice.h"
#include "platform/core/PrivateDatabase.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/ThreadHome.h"

#include "account/core/JRCenterInfo.h"
#include "download/core/ZSShareDownloadOperation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <utility>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

QString jrDownloadDatabasePath()
{
    return QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("downloadDB.sqlite"));
}

namespace {

void waitForWritesBehind();
QSqlDatabase versionDb();
void keepFor(const QString &path, quint64 identity);

// The file's identity: a file deleted or replaced under an open connection would
// swallow every later write, so the store opens the file anew. The time it was made
// counts too: a file made right after one was removed often takes its inode number.
quint64 fileIdentity(const QString &path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return 0;
    quint64 identity = (quint64(::makedev(st.stx_dev_major, st.stx_dev_minor)) << 40) ^ quint64(st.stx_ino);
    if (st.stx_mask & STATX_BTIME)
        identity ^= (quint64(st.stx_btime.tv_sec) * 1000000007ULL + st.stx_btime.tv_nsec) << 1;
    return identity != 0 ? identity : 1;
}

// The stores share one connection on the file, so a change that spans their tables
// (a lesson's link and its row, a box and its lessons) is one transaction.
const QString kConnection = QStringLiteral("jr.download");

// The file the connection opened, and the stores whose tables it has made there.
struct Opened {
    QString path;
    quint64 identity = 0;
    QSet<const char *> tables;
    // A statement found the file damaged past what opening it reads: it goes aside
    // once nothing is under way on it.
    bool damaged = false;
};
Opened &opened()
{
    static Opened o;
    return o;
}

void closeConnection(const QString &connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

// The transaction under way (see JRDownloadTransaction): its depth, whether a write in
// it failed, whether a write changed the records, and what waits for its commit.
struct OpenTransaction {
    int depth = 0;
    bool failed = false;
    bool changed = false;
    QList<std::function<void()>> afterCommit;
    // Tables made inside it: a rollback takes them away again.
    QSet<const char *> tablesMade;
};
OpenTransaction &transaction()
{
    static OpenTransaction t;
    return t;
}

// Runs now, or once the transaction under way is committed (never if it is not):
// files go only with the records that name them.
void afterCommit(std::function<void()> work)
{
    if (transaction().depth > 0)
        transaction().afterCommit.append(std::move(work));
    else
        work();
}

// Told once (on the main thread) that the database was set aside.
jr::HeldNotice &setAsideNotice()
{
    static jr::HeldNotice notice;
    return notice;
}

const QString kDatabaseSidecars[] = {QStringLiteral("-wal"), QStringLiteral("-shm")};

void closeAllStores()
{
    closeConnection(kConnection);
    opened() = {};
}

// The file goes aside with what SQLite keeps beside it, every store's connection
// closed first, so the stores start a fresh database and the user is told.
void setFileAside(const QString &path)
{
    qWarning() << "downloads: an unreadable download database was set aside; a fresh one is started";
    for (const QString &suffix : kDatabaseSidecars)
        jr::PrivateFiles::setAside(path + suffix);
    jr::PrivateFiles::setAside(path);
    setAsideNotice().tell();
}

void setDatabaseAside(QString path) // a copy: setting aside forgets what was opened
{
    closeAllStores();
    setFileAside(path);
}

// SQLite's own word for a file that is no database, or a damaged one.
bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

// The columns the app reads and writes, per table of the file. A table of one of these
// names that lacks any of them was made by something else: every write would fail.
struct KnownTable {
    const char *name;
    QStringList columns;
};

const QList<KnownTable> &knownTables()
{
    static const QList<KnownTable> tables{
        {"t_course", {"courseId", "courseName", "videoId", "filePath", "downloadState", "documentByte", "downloadedByte"}},
        {"t_courseIDAndCourseBoxID", {"courseId", "courseBoxId", "userId"}},
        {"t_courseBox", {"courseBoxId", "iconURL", "className", "courseCount", "courseSize", "userId", "publishDate"}},
        {"t_courseFileVersion", {"courseId", "eTag", "lastModified", "fileLength"}},
        {"t_videoDownloads", {"courseId", "courseName", "videoId", "videoLocalPath", "videoType"}},
    };
    return tables;
}

// Every table of the app's names in the file is a table with the app's columns, and the
// store's own table is there.
bool schemaIsOurs(const QSqlDatabase &db, const char *createStatement)
{
    const QString create = QString::fromUtf8(createStatement);
    for (const KnownTable &table : knownTables()) {
        const QString name = QString::fromLatin1(table.name);
        QSqlQuery kind(db);
        if (!kind.exec(QStringLiteral("select type from sqlite_master where name = '%1'").arg(name)))
            return false;
        const bool own = create.contains(QStringLiteral(" ") + name + QStringLiteral(" ("));
        if (!kind.next()) {
            if (own)
                return false;
            continue;
        }
        if (kind.value(0).toString() != QLatin1String("table"))
            return false;
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("pragma table_info(%1)").arg(name)))
            return false;
        QStringList columns;
        while (info.next())
            columns << info.value(1).toString();
        for (const QString &column : table.columns)
            if (!columns.contains(column, Qt::CaseInsensitive))
                return false;
    }
    return true;
}

// The last part of a row's stored path (all of it when it has no "/"), as SQLite
// works it out: the file's name, indexed so that the lessons naming a file are found
// without reading every row.
const QString kStoredFileName = QStringLiteral("replace(filePath, rtrim(filePath, replace(filePath, '/', '')), '')");

// Makes the store's table on an open file; *damaged when SQLite finds no database
// there, or the tables of the app's names are not the app's.
void makeTable(QSqlDatabase &db, const char *createStatement, bool *damaged)
{
    QSqlQuery q(db);
    const bool created = q.exec(QString::fromUtf8(createStatement));
    *damaged = (!created && isDamage(q.lastError())) || (created && !schemaIsOurs(db, createStatement));
    // A lesson's or a box's links are found without reading every link: with thousands
    // of lessons each lookup read them all. Indexes leave the tables as older builds
    // read them; one that cannot be made only makes the lookups slower.
    if (created && !*damaged && QByteArray(createStatement).contains(" t_course (")) {
        q.exec(QStringLiteral("create index if not exists t_course_fileName on t_course (") + kStoredFileName
               + QStringLiteral(")"));
    }
    if (created && !*damaged && QByteArray(createStatement).contains(" t_courseIDAndCourseBoxID (")) {
        q.exec(QStringLiteral("create index if not exists t_courseIDAndCourseBoxID_box "
                              "on t_courseIDAndCourseBoxID (courseBoxId, userId)"));
        q.exec(QStringLiteral("create index if not exists t_courseIDAndCourseBoxID_course "
                              "on t_courseIDAndCourseBoxID (courseId)"));
    }
}

// Opens db (the main thread's connection or the records thread's) on the file at path,
// as each is opened: named through its folder held open, so that a link planted in the
// folder's path, as the file or as what SQLite keeps beside it is never followed. False
// (db closed) when it cannot be opened; *damaged when SQLite finds no database there.
// What lies there that is not the user's own regular file is left for the main thread
// to set aside: SQLite would read a FIFO there for ever.
bool openFile(QSqlDatabase &db, const QString &path, bool *damaged)
{
    *damaged = false;
    if (!jr::PrivateFiles::isAbsentOrOwn(path))
        return false;
    for (const QString &suffix : kDatabaseSidecars) {
        if (!jr::PrivateFiles::isAbsentOrOwn(path + suffix))
            return false;
    }
    db.setDatabaseName(jr::PrivateDatabase::name(path));
    // Another start of the app may hold the file a moment; wait for it instead of failing.
    db.setConnectOptions(jr::PrivateDatabase::connectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")));
    if (!db.open())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        *damaged = isDamage(q.lastError());
        db.close();
        return false;
    }
    // Stores run on the main thread: a commit must not wait for the disk to flush
    // the video data being written at the same time.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return true;
}

// Opens the file and makes the store's table; *damaged as for makeTable.
void openStore(QSqlDatabase &db, const QString &path, const char *createStatement, bool *damaged)
{
    if (!openFile(db, path, damaged))
        return;
    makeTable(db, createStatement, damaged);
    if (*damaged)
        db.close();
}

// The connection, opened and prepared on first use, with the store's table made on
// the store's first use. A different data folder (a test, another run) opens the file
// again there. What lies there that is no readable database (random bytes, a FIFO, a
// folder, a link) is set aside and a fresh database started, as the app's other files
// are. While a transaction is under way the file it began on stays in use.
QSqlDatabase storeDatabase(const char *createStatement)
{
    Opened &o = opened();
    const QString path = jrDownloadDatabasePath();
    if (o.damaged && transaction().depth == 0 && o.path == path && o.identity == fileIdentity(path))
        setDatabaseAside(path);
    if (QSqlDatabase::contains(kConnection)
        && (transaction().depth > 0
            || (o.path == path && o.identity != 0 && o.identity == fileIdentity(path)))) {
        bool damaged = false;
        {
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            if (o.tables.contains(createStatement))
                return db;
            makeTable(db, createStatement, &damaged);
            if (!damaged || transaction().depth > 0) {
                o.tables.insert(createStatement);
                if (transaction().depth > 0)
                    transaction().tablesMade.insert(createStatement);
                return db;
            }
        }
        setDatabaseAside(path);
    }
    closeAllStores();
    JRDownloadPaths::ensureDownloadsDirectory();
    if (!jr::PrivateFiles::isAbsentOrOwn(path)) {
        setDatabaseAside(path);
    } else {
        // SQLite would read a FIFO there for ever.
        for (const QString &suffix : kDatabaseSidecars)
            if (!jr::PrivateFiles::isAbsentOrOwn(path + suffix))
                jr::PrivateFiles::setAside(path + suffix);
    }
    // Made owner-only before the database opens it: its journal files take its mode.
    jr::PrivateFiles::makeDatabaseFile(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    bool damaged = false;
    openStore(db, path, createStatement, &damaged);
    if (damaged) {
        setFileAside(path);
        jr::PrivateFiles::makeDatabaseFile(path);
        openStore(db, path, createStatement, &damaged);
    }
    opened() = {path, fileIdentity(path), {createStatement}};
    keepFor(path, opened().identity);
    return db;
}

QSqlDatabase courseDb()
{
    return storeDatabase("create table if not exists t_course (courseId text primary key, courseName text, videoId "
                         "text,  timesOfDownload integer, filePath text, downloadState integer, documentByte bigint, "
                         "downloadedByte bigint)");
}

QSqlDatabase linkDb()
{
    return storeDatabase("create table if not exists t_courseIDAndCourseBoxID (id integer primary key autoincrement, "
                         "courseId text, courseBoxId text, userId text);");
}

QSqlDatabase boxDb()
{
    return storeDatabase("create table if not exists t_courseBox (id integer primary key autoincrement, courseBoxId "
                         "text, iconURL text, className text, courseCount integer, courseSize double, userId text, "
                         "publishDate text)");
}

QSqlDatabase versionDb()
{
    return storeDatabase("create table if not exists t_courseFileVersion (courseId text primary key, eTag text, "
                         "lastModified text, fileLength bigint)");
}

QSqlDatabase videoDb()
{
    return storeDatabase("create table if not exists t_videoDownloads (courseId text primary key, courseName text, "
                         "videoId text, videoLocalPath text, videoType integer)");
}

// A missing string is bound as NULL, which no equality in a statement matches.
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QVariant userId()
{
    return text(JRCenterInfo::sharedInstance().UserId());
}

// A statement that meets a damaged file (SQLite's own word for it, as it reads a page
// that opening the file did not): every later one would fail alike, and the lessons the
// file names would stay unlisted for good. The file goes aside, as one found damaged on
// opening does, once nothing uses the connection any more: on the next turn of the
// event loop, or at the stores' next statement, whichever comes first.
void noteDamage(const QSqlQuery &q)
{
    Opened &o = opened();
    if (o.damaged || !isDamage(q.lastError()))
        return;
    qWarning() << "downloads: the download database is damaged:" << q.lastError().text();
    o.damaged = true;
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            // A copy: setting the file aside forgets what was opened.
            const Opened now = opened();
            if (now.damaged && transaction().depth == 0 && now.path == jrDownloadDatabasePath()
                && now.identity == fileIdentity(now.path))
                setDatabaseAside(now.path);
        });
    }
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        noteDamage(q);
        return q;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        noteDamage(q);
        return q;
    }
    if (!sql.startsWith(QLatin1String("select"))) {
        // Inside a transaction the change is told once it is committed.
        if (transaction().depth > 0)
            transaction().changed = true;
        else
            JRDownloadChanges::instance()->post();
    }
    return q;
}

// Steps to the next row; a damaged page met on the way counts as damage too.
bool nextRow(QSqlQuery &q)
{
    if (q.next())
        return true;
    if (q.lastError().isValid())
        noteDamage(q);
    return false;
}

// A write of the user's records that failed: counted for whoever watches (a screen that
// tells its own outcome), else told once per turn of the event loop.
int g_writeFailures = 0;
int g_writeWatchers = 0;
bool g_writeNoticeQueued = false;

jr::HeldNotice &writeFailedNotice()
{
    static jr::HeldNotice notice;
    return notice;
}

void tellWriteFailed()
{
    ++g_writeFailures;
    if (g_writeWatchers == 0 && !g_writeNoticeQueued) {
        g_writeNoticeQueued = true;
        QTimer::singleShot(0, [] {
            g_writeNoticeQueued = false;
            writeFailedNotice().tell();
        });
    }
}

bool record(const QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> values)
{
    // Nothing more is written in a transaction that has failed: it goes as a whole.
    if (transaction().depth > 0 && transaction().failed)
        return false;
    const QSqlQuery q = run(db, sql, values);
    if (q.isActive())
        return true;
    qWarning() << "downloads: a download record could not be written:" << sql.section(QLatin1Char(' '), 0, 2)
               << q.lastError().text();
    // The rest of a transaction under way goes with it.
    if (transaction().depth > 0)
        transaction().failed = true;
    tellWriteFailed();
    return false;
}

// Course rows whose latest values could not be written (a full disk: the database
// lives on the same volume as the videos). Reads see these values, so the lists show
// what the downloads really did, and the rows are written again until it works.
struct PendingCourseWrites {
    QHash<QString, JRDownloadCourseModelPtr> rows; // by course id; copies, not the callers' objects
    QTimer *timer = nullptr;
    int retryMs = 5000;
};

PendingCourseWrites &pending()
{
    static PendingCourseWrites p;
    return p;
}

JRDownloadCourseModelPtr copyOf(const JRDownloadCourseModelPtr &model)
{
    auto item = std::make_shared<JRCourseItem>();
    item->setCourseId(model->courseId());
    item->setCourseName(model->courseName());
    item->setCCVideoId(model->videoId());
    auto copy = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
    copy->setFilePath(model->storedFilePath());
    copy->setDownloadState(model->downloadState());
    copy->setDocumentByte(model->documentByte());
    copy->setDownloadedByte(model->downloadedByte());
    return copy;
}

// ---- writes behind

// A finished lesson's row and its file's version go to the disk on a thread of their
// own with a connection of their own: written on the main thread, each could hold the
// window for tens of ms while the other files were being written to the same disk.
// Reads see the new values at once (the row waits among the unsaved ones, the version
// in versionsBehind()); a write of the main thread to the same row or version, or a
// transaction, first waits for what is on its way, so the writes keep their order. A
// lesson's start is still written at once: a kill right after it must find it.
struct Behind {
    std::mutex mutex;
    std::condition_variable idle;
    int outstanding = 0;
};
Behind &behind()
{
    static Behind b;
    return b;
}

void waitForWritesBehind()
{
    std::unique_lock lock(behind().mutex);
    behind().idle.wait(lock, [] { return behind().outstanding == 0; });
}

jr::ThreadHome g_recordsHome("jr download records");
const QString kBehindConnection = QStringLiteral("jr.download.behind");

// Records' thread: the statement run on the file at `path`; false when it failed or
// the file is not there (a file set aside is never made anew from here). `meant` is
// the file the main thread had open when the statement was made: once another stands
// at the path (the old one set aside or removed), the statement belongs to none there
// and is left unrun, never written into the new one.
bool runBehind(const QString &path, quint64 meant, const QString &sql, const QVariantList &values)
{
    static QString openPath;
    static quint64 openIdentity = 0;
    const quint64 identity = fileIdentity(path);
    if (identity == 0 || identity != meant)
        return false;
    if (!QSqlDatabase::contains(kBehindConnection) || openPath != path || openIdentity != identity) {
        closeConnection(kBehindConnection);
        bool opened = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kBehindConnection);
            bool damaged = false;
            opened = openFile(db, path, &damaged);
        }
        if (!opened) {
            closeConnection(kBehindConnection);
            return false;
        }
        openPath = path;
        openIdentity = identity;
    }
    QSqlQuery q(QSqlDatabase::database(kBehindConnection, false));
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// How a write behind went, told on the main thread: written; not written on the file it
// was meant for, which is still the records (anything done about it goes there, now);
// or the records it was meant for are gone (set aside, removed, another data folder),
// and nothing of it, nor anything done about it, goes to the file there now.
enum class Settled { Written, Failed, RecordsGone };

// Main thread: `sql` runs on the records' thread; `done` runs on the main thread after.
void postBehind(const QString &sql, const QVariantList &values, std::function<void(Settled)> done)
{
    static const bool waitsAtExit = (qAddPostRoutine([] { waitForWritesBehind(); }), true);
    Q_UNUSED(waitsAtExit)
    {
        std::lock_guard lock(behind().mutex);
        ++behind().outstanding;
    }
    QObject *home = g_recordsHome.object();
    const QString path = jrDownloadDatabasePath();
    const quint64 meant = opened().path == path ? opened().identity : 0;
    QMetaObject::invokeMethod(home, [path, meant, sql, values, done = std::move(done)] {
        const bool written = runBehind(path, meant, sql, values);
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [done, written, path, meant] {
                if (written)
                    done(Settled::Written);
                else if (meant != 0 && jrDownloadDatabasePath() == path && fileIdentity(path) == meant)
                    done(Settled::Failed);
                else
                    done(Settled::RecordsGone);
            }, Qt::QueuedConnection);
        }
        {
            std::lock_guard lock(behind().mutex);
            --behind().outstanding;
        }
        behind().idle.notify_all();
    }, Qt::QueuedConnection);
}

// Rows on their way to the disk, by lesson: how many writes of each. A write of the
// main thread to one of them waits for them first, so the older values never land last.
QHash<QString, int> &rowsBehind()
{
    static QHash<QString, int> rows;
    return rows;
}

void waitForRowBehind(const QString &courseId)
{
    if (rowsBehind().contains(courseId))
        waitForWritesBehind();
}

// Versions on their way to the disk, by lesson: none for one being removed.
struct VersionBehind {
    quint64 generation = 0;
    std::optional<jr::download::FileVersion> version;
};
QHash<QString, VersionBehind> &versionsBehind()
{
    static QHash<QString, VersionBehind> versions;
    return versions;
}
quint64 g_versionGeneration = 0;

void versionBehind(const QString &courseId, std::optional<jr::download::FileVersion> version, const QString &sql,
                   const QVariantList &values)
{
    // Part of a transaction under way: written with it. From the records' thread it
    // would wait for the transaction's hold on the file, and the transaction for it.
    if (transaction().depth > 0) {
        versionsBehind().remove(courseId);
        run(versionDb(), sql, values);
        return;
    }
    const quint64 generation = ++g_versionGeneration;
    versionsBehind().insert(courseId, {generation, version});
    postBehind(sql, values, [courseId, generation, sql, values](Settled settled) {
        const auto it = versionsBehind().constFind(courseId);
        if (it == versionsBehind().constEnd() || it->generation != generation)
            return; // a later change is on its way, or was made here
        versionsBehind().erase(it);
        // Not written there (the file held too long by another program, no room): here,
        // on the same file.
        if (settled == Settled::Failed)
            run(versionDb(), sql, values);
    });
}

// Values kept for the records (rows not written yet, versions on their way) belong to
// the file they were meant for: once another file is opened in its place, they are
// dropped, never written there nor read as its values.
void keepFor(const QString &path, quint64 identity)
{
    static QString keptPath;
    static quint64 keptIdentity = 0;
    if (identity == 0)
        return;
    if (keptIdentity != 0 && (keptPath != path || keptIdentity != identity)) {
        auto &p = pending();
        p.rows.clear();
        if (p.timer)
            p.timer->stop();
        versionsBehind().clear();
    }
    keptPath = path;
    keptIdentity = identity;
}

bool writeCourse(const JRDownloadCourseModelPtr &model);

void retryPendingWrites()
{
    courseDb(); // rows kept for a file no longer there are dropped first
    auto &p = pending();
    const auto rows = p.rows;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (rowsBehind().contains(it.key()))
            continue; // on its way: its thread tells how it went
        if (!writeCourse(it.value()))
            break; // still no room: the rest would fail alike
        if (p.rows.value(it.key()) == it.value())
            p.rows.remove(it.key());
    }
    if (p.rows.isEmpty()) {
        if (p.timer)
            p.timer->stop();
        return;
    }
    if (!p.timer) {
        p.timer = new QTimer;
        p.timer->setSingleShot(true);
        QObject::connect(p.timer, &QTimer::timeout, [] { retryPendingWrites(); });
    }
    p.timer->start(p.retryMs);
}

JRDownloadCourseModelPtr courseFromRow(const QSqlQuery &q)
{
    auto item = std::make_shared<JRCourseItem>();
    // The id goes back exactly as stored: "012" must not become "12".
    item->setCourseId(q.value(QStringLiteral("courseId")).toString());
    item->setCourseName(q.value(QStringLiteral("courseName")).toString());
    item->setCCVideoId(q.value(QStringLiteral("videoId")).toString());
    auto model = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
    model->setFilePath(q.value(QStringLiteral("filePath")).toString());
    model->setDownloadState(q.value(QStringLiteral("downloadState")).toInt());
    model->setDocumentByte(q.value(QStringLiteral("documentByte")).toLongLong());
    model->setDownloadedByte(q.value(QStringLiteral("downloadedByte")).toLongLong());
    if (const JRDownloadCourseModelPtr unsaved = pending().rows.value(item->CourseId())) {
        model->setFilePath(unsaved->storedFilePath());
        model->setDownloadState(unsaved->downloadState());
        model->setDocumentByte(unsaved->documentByte());
        model->setDownloadedByte(unsaved->downloadedByte());
    }
    return model;
}

QList<JRDownloadCourseAndCourseBoxModel> links(QSqlQuery q)
{
    QList<JRDownloadCourseAndCourseBoxModel> out;
    while (nextRow(q))
        out.append({q.value(QStringLiteral("courseId")).toString(), q.value(QStringLiteral("courseBoxId")).toString()});
    return out;
}

JRDownloadCourseBoxModelPtr boxFromRow(const QSqlQuery &q)
{
    auto box = std::make_shared<JRDownloadCourseBoxModel>();
    box->classId = q.value(QStringLiteral("courseBoxId")).toString();
    box->iconURL = q.value(QStringLiteral("iconURL")).toString();
    box->className = q.value(QStringLiteral("className")).toString();
    box->courseCount = q.value(QStringLiteral("courseCount")).toInt();
    box->courseSize = q.value(QStringLiteral("courseSize")).toDouble();
    box->publishDate = q.value(QStringLiteral("publishDate")).toString();
    return box;
}

} // namespace

// ---- course store

bool JRDownloadCourseCacheTool::addDownloadDetailModel(const JRDownloadCourseModelPtr &model)
{
    if (!model)
        return false;
    if (JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelWithCourseId(model->courseId(), model->classId()))
        return true;
    // The link and the row go together: a link without its row would keep the lesson
    // counted as added with nothing to show for it.
    JRDownloadTransaction together;
    if (!JRDownloadCourseAndCourseBoxCacheTool::addCourseAndCourseBoxModel({model->courseId(), model->classId()}))
        return false;
    if (!downloadDetailModelWithCourseId(model->courseId())
        && !record(courseDb(),
                   QStringLiteral("insert into t_course (courseId, courseName, videoId, filePath, downloadState, "
                                  "documentByte, downloadedByte) values (?, ?, ?,  ?, ?, ?, ?)"),
                   {text(model->courseId()), text(model->courseName()), text(model->videoId()), model->filePath(),
                    model->downloadState(), model->documentByte(), model->downloadedByte()}))
        return false;
    return together.commit();
}

void JRDownloadCourseCacheTool::addDownloadDetailModels(const QList<JRDownloadCourseModelPtr> &models)
{
    for (const auto &m : models)
        addDownloadDetailModel(m);
}

namespace {
bool writeCourse(const JRDownloadCourseModelPtr &model)
{
    return run(courseDb(),
               QStringLiteral("update t_course set courseName = ?, videoId = ?, filePath = ?, downloadState = ? , "
                              "documentByte = ?, downloadedByte = ? where courseId = ?"),
               {text(model->courseName()), text(model->videoId()), model->filePath(), model->downloadState(),
                model->documentByte(), model->downloadedByte(), text(model->courseId())})
        .isActive();
}
} // namespace

void JRDownloadCourseCacheTool::updateDownloadDetailModel(const JRDownloadCourseModelPtr &model)
{
    if (!model)
        return;
    waitForRowBehind(model->courseId());
    auto &p = pending();
    if (writeCourse(model)) {
        p.rows.remove(model->courseId());
        if (!p.rows.isEmpty())
            retryPendingWrites();
        return;
    }
    // Kept until it can be written; a row that does not exist is not made up here.
    if (downloadDetailModelWithCourseId(model->courseId()) || p.rows.contains(model->courseId())) {
        p.rows.insert(model->courseId(), copyOf(model));
        if (!p.timer || !p.timer->isActive())
            retryPendingWrites();
    }
}

void JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(const JRDownloadCourseModelPtr &model,
                                                               std::function<void(bool written)> done)
{
    if (!model)
        return;
    // Part of a transaction under way: written with it.
    if (transaction().depth > 0) {
        updateDownloadDetailModel(model);
        if (done)
            done(!pending().rows.contains(model->courseId()));
        return;
    }
    courseDb(); // the file and its table, as the main thread keeps them
    const QString id = model->courseId();
    const JRDownloadCourseModelPtr copy = copyOf(model);
    auto &p = pending();
    p.rows.insert(id, copy);
    ++rowsBehind()[id];
    const QVariantList values{text(copy->courseName()), text(copy->videoId()), copy->storedFilePath(),
                              copy->downloadState(), copy->documentByte(), copy->downloadedByte(), text(id)};
    postBehind(QStringLiteral("update t_course set courseName = ?, videoId = ?, filePath = ?, downloadState = ? , "
                              "documentByte = ?, downloadedByte = ? where courseId = ?"),
               values, [id, copy, done = std::move(done)](Settled settled) {
                   if (--rowsBehind()[id] <= 0)
                       rowsBehind().remove(id);
                   auto &p = pending();
                   const bool latest = p.rows.value(id) == copy;
                   // Written, or its records are gone: nothing is left to write of it.
                   if (settled != Settled::Failed) {
                       if (latest)
                           p.rows.remove(id);
                       if (settled == Settled::Written)
                           JRDownloadChanges::instance()->post();
                       if (done)
                           done(true);
                       return;
                   }
                   if (done) {
                       // The caller shows the outcome: nothing is kept to be written later.
                       if (latest)
                           p.rows.remove(id);
                       tellWriteFailed();
                       done(false);
                       return;
                   }
                   // Kept and tried again from here, as any row that could not be written.
                   if (latest)
                       retryPendingWrites();
               });
}

bool JRDownloadCourseCacheTool::hasUnsavedChanges()
{
    return !pending().rows.isEmpty();
}

void JRDownloadCourseCacheTool::setUnsavedRetryMs(int ms)
{
    pending().retryMs = ms;
}

JRDownloadCourseModelPtr JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(const QString &courseId)
{
    QSqlQuery q = run(courseDb(), QStringLiteral("select * from t_course where courseId = ?"), {text(courseId)});
    return nextRow(q) ? courseFromRow(q) : nullptr;
}

JRDownloadCourseModelPtr JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(const QString &courseId,
                                                                                   const QString &courseBoxId)
{
    JRDownloadCourseAndCourseBoxModel link;
    if (!JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelWithCourseId(courseId, courseBoxId, &link))
        return nullptr;
    JRDownloadCourseModelPtr model = downloadDetailModelWithCourseId(courseId);
    if (model)
        model->courseItem()->setClassId(link.courseBoxId);
    return model;
}

QList<JRDownloadCourseModelPtr> JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(const QString &classId)
{
    // One statement for the box, in the order the links were made: a statement per
    // lesson made a box of thousands slow to open and to change.
    QList<JRDownloadCourseModelPtr> out;
    courseDb();
    QSqlQuery q = run(linkDb(),
                      QStringLiteral("select c.*, l.courseBoxId as linkBoxId from t_courseIDAndCourseBoxID l "
                                     "join t_course c on c.courseId = l.courseId "
                                     "where l.courseBoxId = ? and l.userId = ? order by l.id"),
                      {text(classId), text(JRCenterInfo::sharedInstance().UserId())});
    while (nextRow(q)) {
        JRDownloadCourseModelPtr model = courseFromRow(q);
        model->courseItem()->setClassId(q.value(QStringLiteral("linkBoxId")).toString());
        out.append(model);
    }
    return out;
}

int JRDownloadCourseCacheTool::downloadDetailModelCountWithClassId(const QString &classId)
{
    courseDb();
    QSqlQuery q = run(linkDb(),
                      QStringLiteral("select count(*) from t_courseIDAndCourseBoxID l "
                                     "join t_course c on c.courseId = l.courseId where l.courseBoxId = ? and l.userId = ?"),
                      {text(classId), text(JRCenterInfo::sharedInstance().UserId())});
    return nextRow(q) ? q.value(0).toInt() : 0;
}

bool JRDownloadCourseCacheTool::removeDownloadDetailModel(const JRDownloadCourseModelPtr &model)
{
    if (!model)
        return false;
    // The link, the row and the file go together, or none of them: a row left without
    // its link (or a link without its row) would be counted with nothing behind it.
    JRDownloadTransaction together;
    if (!JRDownloadCourseAndCourseBoxCacheTool::removeWithCourseId(model->courseId(), model->classId()))
        return false;
    if (!JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseId(model->courseId()).isEmpty())
        return together.commit();
    const QString name = JRDownloadPaths::fileNameFromStoredPath(model->storedFilePath());
    QStringList holders = courseIdsWithFileName(name);
    holders.removeAll(model->courseId());
    if (!record(courseDb(), QStringLiteral("delete from t_course where courseId = ?"), {text(model->courseId())}))
        return false;
    JRDownloadFileVersionCacheTool::removeFileVersionWithCourseId(model->courseId());
    const QString courseId = model->courseId();
    const QString file = model->filePath();
    // The download stops only once its records are gone: a removal that does not hold
    // leaves it running, as its row still says. The writer stops before its file goes,
    // so no byte lands in a file that is being deleted.
    afterCommit([courseId, file, keepFile = !holders.isEmpty()] {
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(courseId);
        pending().rows.remove(courseId);
        if (!keepFile) {
            jr::PrivateFiles::removeFile(file);
            jr::PrivateFiles::removeFile(file + QStringLiteral(".part"));
        }
    });
    return together.commit();
}

QStringList JRDownloadCourseCacheTool::courseIdsWithFileName(const QString &fileName)
{
    // Only the rows whose path ends in the name are read, by index: each removal of a
    // lesson asks, and reading every row made clearing thousands take minutes. "_"
    // stands for paths with no name of their own: all are read.
    QStringList ids;
    const auto &unsaved = pending().rows;
    QSqlQuery q = fileName == QLatin1String("_")
                      ? run(courseDb(), QStringLiteral("select courseId, filePath from t_course"), {})
                      : run(courseDb(),
                            QStringLiteral("select courseId, filePath from t_course where ") + kStoredFileName
                                + QStringLiteral(" = ?"),
                            {text(fileName)});
    while (nextRow(q)) {
        const QString id = q.value(0).toString();
        if (!unsaved.contains(id) && JRDownloadPaths::fileNameFromStoredPath(q.value(1).toString()) == fileName)
            ids << id;
    }
    // Rows whose new path is not written yet count by that path.
    for (auto it = unsaved.begin(); it != unsaved.end(); ++it) {
        if (JRDownloadPaths::fileNameFromStoredPath(it.value()->storedFilePath()) != fileName)
            continue;
        QSqlQuery there = run(courseDb(), QStringLiteral("select 1 from t_course where courseId = ?"), {text(it.key())});
        if (nextRow(there))
            ids << it.key();
    }
    return ids;
}

bool JRDownloadCourseCacheTool::removeDownloadWithCourseBoxId(const QString &courseBoxId)
{
    JRDownloadTransaction together;
    const auto boxLinks = JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseBoxId(
        courseBoxId, JRCenterInfo::sharedInstance().UserId());
    for (const auto &link : boxLinks) {
        JRDownloadCourseModelPtr model = downloadDetailModelWithCourseId(link.courseId);
        if (!model) {
            // A link without its row (a failed insert): nothing else can match it, so it goes alone.
            if (!JRDownloadCourseAndCourseBoxCacheTool::removeWithCourseId(link.courseId, courseBoxId))
                return false;
            continue;
        }
        model->courseItem()->setClassId(courseBoxId);
        if (!removeDownloadDetailModel(model))
            return false;
    }
    return together.commit();
}

namespace {

// A lesson's file, or the part of one still downloading.
bool isLessonFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".pcm")) || name.endsWith(QLatin1String(".pcm.part"));
}

// The Downloads folder itself, never a link in its place; -1 when it cannot be opened so.
int openDownloadsFolder()
{
    return ::open(QFile::encodeName(JRDownloadPaths::downloadsDirectory()).constData(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The lesson files that no lesson's row names and nothing writes: regular files of the
// folder itself, by name, with their sizes. Empty when the rows cannot be read (which
// are named is unknown then: none is taken for an orphan).
std::optional<QSet<QString>> namedFiles()
{
    QSqlQuery q = run(courseDb(), QStringLiteral("select filePath from t_course"), {});
    if (!q.isActive())
        return std::nullopt;
    QSet<QString> named;
    while (nextRow(q))
        named.insert(JRDownloadPaths::fileNameFromStoredPath(q.value(0).toString()));
    if (q.lastError().isValid())
        return std::nullopt;
    return named;
}

QList<QPair<QString, qint64>> orphans()
{
    std::optional<QSet<QString>> read = namedFiles();
    // The rows were found damaged just now: the file goes aside, and the fresh one names none.
    if (!read && opened().damaged)
        read = namedFiles();
    if (!read)
        return {};
    QSet<QString> named = *read;
    for (const JRDownloadCourseModelPtr &unsaved : std::as_const(pending().rows))
        named.insert(JRDownloadPaths::fileNameFromStoredPath(unsaved->storedFilePath()));
    for (const QString &id : ZSShareDownloadOperation::downloadTasks().keys())
        if (VideoCloudDownloader *running = ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(id))
            named.insert(QFileInfo(running->destinationPath()).fileName());

    QList<QPair<QString, qint64>> out;
    const int dir = openDownloadsFolder();
    if (dir < 0)
        return out;
    DIR *entries = ::fdopendir(dir);
    if (!entries) {
        ::close(dir);
        return out;
    }
    while (const struct dirent *entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isLessonFileName(name))
            continue;
        QString lesson = name;
        if (lesson.endsWith(QLatin1String(".part")))
            lesson.chop(5);
        if (named.contains(lesson))
            continue;
        // A link is not followed, whatever it points at; only the folder's own files count.
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            out.append({name, qint64(st.st_size)});
    }
    ::closedir(entries);
    return out;
}

} // namespace

QStringList JRDownloadCourseCacheTool::orphanedFiles()
{
    QStringList out;
    const QDir dir(JRDownloadPaths::downloadsDirectory());
    for (const auto &orphan : orphans())
        out << dir.filePath(orphan.first);
    return out;
}

qint64 JRDownloadCourseCacheTool::orphanedBytes()
{
    qint64 bytes = 0;
    for (const auto &orphan : orphans())
        bytes += orphan.second;
    return bytes;
}

void JRDownloadCourseCacheTool::removeOrphanedFiles()
{
    const auto found = orphans();
    const int dir = openDownloadsFolder();
    if (dir < 0)
        return;
    for (const auto &orphan : found) {
        const QByteArray name = QFile::encodeName(orphan.first);
        // Looked at again right before it goes: still a regular file of the folder.
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dir, name.constData(), 0);
    }
    ::close(dir);
}

// ---- link store

bool JRDownloadCourseAndCourseBoxCacheTool::addCourseAndCourseBoxModel(const JRDownloadCourseAndCourseBoxModel &link)
{
    return record(linkDb(),
        QStringLiteral("insert into t_courseIDAndCourseBoxID (courseId, courseBoxId, userId) values (?, ?, ?);"),
        {text(link.courseId), text(link.courseBoxId), userId()});
}

bool JRDownloadCourseAndCourseBoxCacheTool::removeWithCourseId(const QString &courseId, const QString &courseBoxId)
{
    return record(linkDb(),
        QStringLiteral("delete from t_courseIDAndCourseBoxID where courseId = ? and courseBoxId = ? and userId = ?;"),
        {text(courseId), text(courseBoxId), userId()});
}

void JRDownloadCourseAndCourseBoxCacheTool::removeWithCourseBoxId(const QString &courseBoxId)
{
    record(linkDb(), QStringLiteral("delete from t_courseIDAndCourseBoxID where courseBoxId = ? and userId = ?;"),
        {text(courseBoxId), userId()});
}

QList<JRDownloadCourseAndCourseBoxModel>
JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseId(const QString &courseId)
{
    return links(run(linkDb(), QStringLiteral("select * from t_courseIDAndCourseBoxID where courseId = ?;"),
                     {text(courseId)}));
}

QList<JRDownloadCourseAndCourseBoxModel>
JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseId(const QString &courseId,
                                                                            const QString &user)
{
    return links(run(linkDb(),
                     QStringLiteral("select * from t_courseIDAndCourseBoxID where courseId = ? and userId = ?;"),
                     {text(courseId), text(user)}));
}

QList<JRDownloadCourseAndCourseBoxModel>
JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseBoxId(const QString &courseBoxId)
{
    return links(run(linkDb(), QStringLiteral("select * from t_courseIDAndCourseBoxID where courseBoxId = ?;"),
                     {text(courseBoxId)}));
}

QList<JRDownloadCourseAndCourseBoxModel>
JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseBoxId(const QString &courseBoxId,
                                                                               const QString &user)
{
    return links(run(linkDb(),
                     QStringLiteral("select * from t_courseIDAndCourseBoxID where courseBoxId = ? and userId = ?;"),
                     {text(courseBoxId), text(user)}));
}

bool JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelWithCourseId(const QString &courseId,
                                                                                const QString &courseBoxId,
                                                                                JRDownloadCourseAndCourseBoxModel *out)
{
    const auto found = links(run(
        linkDb(),
        QStringLiteral("select * from t_courseIDAndCourseBoxID where courseId = ? and courseBoxId = ? and userId = ?;"),
        {text(courseId), text(courseBoxId), userId()}));
    if (found.isEmpty())
        return false;
    if (out)
        *out = found.last();
    return true;
}

// ---- box store

bool JRDownloadCourseBoxCacheTool::addDownloadManagerModel(const JRDownloadCourseBoxModel &box)
{
    return record(boxDb(),
        QStringLiteral("insert into t_courseBox (courseBoxId, iconURL, className, courseCount, courseSize, userId, "
                       "publishDate) values (?, ?, ?, ?, ?, ?, ?);"),
        {text(box.classId), text(box.iconURL), text(box.className), box.courseCount, box.courseSize, userId(),
         text(box.publishDate)});
}

void JRDownloadCourseBoxCacheTool::addDownloadManagerModels(const QList<JRDownloadCourseBoxModel> &boxes)
{
    for (const auto &b : boxes)
        addDownloadManagerModel(b);
}

bool JRDownloadCourseBoxCacheTool::updateDownloadManagerModel(const JRDownloadCourseBoxModel &box)
{
    return record(boxDb(),
        QStringLiteral("update t_courseBox set iconURL = ?, className = ?, courseCount = ?, courseSize = ? where "
                       "courseBoxId = ? and userId = ?;"),
        {text(box.iconURL), text(box.className), box.courseCount, box.courseSize, text(box.classId), userId()});
}

JRDownloadCourseBoxModelPtr JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(const QString &classId)
{
    QSqlQuery q = run(boxDb(), QStringLiteral("select * from t_courseBox where courseBoxId = ? and userId = ?;"),
                      {text(classId), userId()});
    JRDownloadCourseBoxModelPtr box;
    while (nextRow(q))
        box = boxFromRow(q);
    return box;
}

bool JRDownloadCourseBoxCacheTool::removeDownloadMangerModelWithClassId(const QString &classId)
{
    return record(boxDb(), QStringLiteral("delete from t_courseBox where courseBoxId = ? and userId = ?;"),
        {text(classId), userId()});
}

bool JRDownloadCourseBoxCacheTool::removeAll()
{
    return record(boxDb(), QStringLiteral("delete from t_courseBox where userId = ?;"), {userId()});
}

QList<JRDownloadCourseBoxModelPtr> JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels()
{
    QSqlQuery q = run(boxDb(), QStringLiteral("select * from t_courseBox where userId = ?;"), {userId()});
    QList<JRDownloadCourseBoxModelPtr> out;
    while (nextRow(q))
        out.append(boxFromRow(q));
    return out;
}

// ---- file versions

jr::download::FileVersion JRDownloadFileVersionCacheTool::fileVersionWithCourseId(const QString &courseId)
{
    if (const auto it = versionsBehind().constFind(courseId); it != versionsBehind().constEnd())
        return it->version.value_or(jr::download::FileVersion{});
    QSqlQuery q = run(versionDb(), QStringLiteral("select eTag, lastModified, fileLength from t_courseFileVersion "
                                                  "where courseId = ?"),
                      {text(courseId)});
    if (!nextRow(q))
        return {};
    // Sent back in a header: what is damaged is dropped.
    return jr::download::keptVersion(q.value(0).toString().toLatin1(), q.value(1).toString().toLatin1(),
                                     q.value(2).toLongLong());
}

void JRDownloadFileVersionCacheTool::setFileVersion(const QString &courseId, const jr::download::FileVersion &version)
{
    if (versionsBehind().remove(courseId))
        waitForWritesBehind();
    run(versionDb(),
        QStringLiteral("insert or replace into t_courseFileVersion (courseId, eTag, lastModified, fileLength) "
                       "values (?, ?, ?, ?)"),
        {text(courseId), QString::fromLatin1(version.eTag), QString::fromLatin1(version.lastModified),
         version.length});
}

void JRDownloadFileVersionCacheTool::removeFileVersionBehind(const QString &courseId)
{
    versionDb();
    versionBehind(courseId, std::nullopt, QStringLiteral("delete from t_courseFileVersion where courseId = ?"),
                  {text(courseId)});
}

void JRDownloadFileVersionCacheTool::removeFileVersionWithCourseId(const QString &courseId)
{
    if (versionsBehind().remove(courseId))
        waitForWritesBehind();
    run(versionDb(), QStringLiteral("delete from t_courseFileVersion where courseId = ?"), {text(courseId)});
}

// ---- video-download store

void JRVideoDownloadManagerTool::addVideoDownloadModel(const JRVideoDownloadModel &m)
{
    QSqlDatabase db = videoDb();
    QSqlQuery q = run(db, QStringLiteral("select * from t_videoDownloads where courseId = ?"), {text(m.courseId)});
    if (nextRow(q)) {
        record(db,
            QStringLiteral("update t_videoDownloads set courseName = ?, videoId = ?, videoLocalPath = ?, videoType = ? "
                           "where courseId = ?"),
            {text(m.courseName), text(m.videoId), text(m.videoLocalPath), m.videoType, text(m.courseId)});
    } else {
        record(db,
            QStringLiteral("insert into t_videoDownloads (courseId, courseName, videoId, videoLocalPath, videoType) "
                           "values (?, ?, ?, ?, ?)"),
            {text(m.courseId), text(m.courseName), text(m.videoId), text(m.videoLocalPath), m.videoType});
    }
}

void JRVideoDownloadManagerTool::addVideoDownloadModels(const QList<JRVideoDownloadModel> &models)
{
    for (const auto &m : models)
        addVideoDownloadModel(m);
}

namespace {
JRVideoDownloadModel videoFromRow(const QSqlQuery &q)
{
    JRVideoDownloadModel m;
    m.courseId = q.value(QStringLiteral("courseId")).toString();
    m.courseName = q.value(QStringLiteral("courseName")).toString();
    m.videoId = q.value(QStringLiteral("videoId")).toString();
    m.videoLocalPath = q.value(QStringLiteral("videoLocalPath")).toString();
    m.videoType = q.value(QStringLiteral("videoType")).toInt();
    return m;
}
} // namespace

JRVideoDownloadModelPtr JRVideoDownloadManagerTool::videoDownloadModelWithCourseId(const QString &courseId)
{
    QSqlQuery q = run(videoDb(), QStringLiteral("select * from t_videoDownloads where courseId = ?"), {text(courseId)});
    return nextRow(q) ? std::make_shared<JRVideoDownloadModel>(videoFromRow(q)) : nullptr;
}

void JRVideoDownloadManagerTool::removeVedioDownloadModelWithCourseId(const QString &courseId)
{
    record(videoDb(), QStringLiteral("delete from t_videoDownloads where courseId = ?"), {text(courseId)});
}

QList<JRVideoDownloadModel> JRVideoDownloadManagerTool::getAllVedioDownloadModels()
{
    QSqlQuery q = run(videoDb(), QStringLiteral("select * from t_videoDownloads"), {});
    QList<JRVideoDownloadModel> out;
    while (nextRow(q))
        out.append(videoFromRow(q));
    return out;
}

void jrSetDownloadRecordWriteFailedNotice(std::function<void()> show)
{
    writeFailedNotice().setShow(std::move(show));
}

JRDownloadWriteWatch::JRDownloadWriteWatch()
    : m_before(g_writeFailures)
{
    ++g_writeWatchers;
}

JRDownloadWriteWatch::~JRDownloadWriteWatch()
{
    --g_writeWatchers;
}

int JRDownloadWriteWatch::failures() const
{
    return g_writeFailures - m_before;
}

JRDownloadTransaction::JRDownloadTransaction()
{
    OpenTransaction &t = transaction();
    m_outermost = t.depth == 0;
    if (m_outermost) {
        t = {};
        waitForWritesBehind();
        // Taken for writing at once: a transaction that began as a reader would fail,
        // not wait, on finding another connection's commit since.
        QSqlDatabase db = courseDb();
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            qWarning() << "downloads: no transaction for download records:" << begin.lastError().text();
            t.failed = true;
            tellWriteFailed();
        }
    }
    ++t.depth;
}

JRDownloadTransaction::~JRDownloadTransaction()
{
    if (m_ended)
        return;
    transaction().failed = true;
    commit();
}

bool JRDownloadTransaction::commit()
{
    OpenTransaction &t = transaction();
    if (m_ended)
        return !t.failed;
    m_ended = true;
    // An inner one that did not hold takes the outermost with it.
    if (!m_outermost) {
        --t.depth;
        return !t.failed;
    }
    bool committed = false;
    if (QSqlDatabase::contains(kConnection)) {
        QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        QSqlQuery q(db);
        if (!t.failed) {
            committed = q.exec(QStringLiteral("COMMIT"));
            if (!committed) {
                qWarning() << "downloads: download records could not be committed:" << q.lastError().text();
                tellWriteFailed();
            }
        }
        if (!committed)
            q.exec(QStringLiteral("ROLLBACK"));
    } else if (!t.failed) {
        tellWriteFailed();
    }
    const OpenTransaction done = std::exchange(t, {});
    if (!committed) {
        for (const char *table : done.tablesMade)
            opened().tables.remove(table);
    }
    if (committed) {
        for (const auto &work : done.afterCommit)
            work();
    }
    if (done.changed)
        JRDownloadChanges::instance()->post();
    return committed;
}

void jrTellDownloadFolderSetAside()
{
    setAsideNotice().tell();
}

void jrSetDownloadDatabaseSetAsideNotice(std::function<void()> show)
{
    setAsideNotice().setShow(std::move(show));
}

void jrCloseDownloadDatabase()
{
    closeAllStores();
    waitForWritesBehind();
    // The records' thread lets go of the file too.
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(g_recordsHome.object(), [] { closeConnection(kBehindConnection); },
                                  Qt::BlockingQueuedConnection);
    }
}
