#include "exam/core/JRExaminationCacheTool.h"

#include "exam/core/JRAnswerSheet.h"
#include "exam/core/JRExamUser.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/JRQuestionArchive.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/HeldNotice.h"
#include "platform/core/PrivateDatabase.h"
#include "platform/core/PrivateFiles.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <QMutex>
#include <QThread>
#include <QCoreApplication>

namespace {

const QString kConnection = QStringLiteral("jr_exam_cache");

const char *const kCreate =
    "create table if not exists t_examinationCache (id integer primary key autoincrement,userId text,PaperId text,"
    "ProductId text,ProductType text, paperItem blob,allTopics blob,errorQuestions blob,Exhausted integer,"
    "FinishTestDate text);";
const char *const kSelect = "select * from t_examinationCache where userId = ? and PaperId = ? and ProductId = ? "
                            "and ProductType = ?  order by id ;";

struct Key {
    QString userId, paperId, productId, productType;
    bool valid() const { return !userId.isEmpty() && !paperId.isNull() && !productId.isNull() && !productType.isNull(); }
    QString text() const { return userId + u'\x1f' + paperId + u'\x1f' + productId + u'\x1f' + productType; }
};

// An upload on its way: the saved state of the run it carries, and whether another
// was asked for meanwhile (the paper record it is to mark when it goes).
struct Upload {
    QVariant revision;
    bool again = false;
    PaperItemPtr paperItem;
    // Non-zero while it waits for a run of unknown outcome to land: that wait's own number.
    quint64 waiting = 0;
};

QHash<QString, Upload> &uploads()
{
    static QHash<QString, Upload> uploads;
    return uploads;
}

// A wait of a paper's run of unknown outcome for the moment it can no longer reach the
// server, kept apart from the uploads: nothing of the paper is on its way meanwhile.
// The paper record is the one to mark when the run then settled is accepted.
struct DueWait {
    quint64 id = 0;
    PaperItemPtr paperItem;
};

QHash<QString, DueWait> &dueWaits()
{
    static QHash<QString, DueWait> waits;
    return waits;
}

// Due runs that found no way to the server (no network, the server down, a read-back
// that failed) are tried again after a while, twice as long each time up to a minute,
// once the app sends due runs by itself (sendDueRunsFromNowOn).
constexpr int kFirstRetryMs = 15000;
constexpr int kLastRetryMs = 60000;
struct DueRetry {
    bool on = false;
    int backoffMs = kFirstRetryMs;
    QPointer<QTimer> timer;
};

DueRetry &dueRetry()
{
    static DueRetry retry;
    return retry;
}

void sendDueRunsLater()
{
    DueRetry &r = dueRetry();
    if (!r.on)
        return;
    if (!r.timer) {
        r.timer = new QTimer(qApp);
        r.timer->setSingleShot(true);
        QObject::connect(r.timer, &QTimer::timeout, [] { JRExaminationCacheTool::sendDueRuns(); });
    }
    if (r.timer->isActive())
        return;
    r.timer->start(r.backoffMs);
    r.backoffMs = qMin(r.backoffMs * 2, kLastRetryMs);
}

// Runs the server (or a hop before it) turned away, by their saved state: a row shown
// again does not send the same run again at once and have it turned away and told
// twice. The network coming back, a pull of the list and the next start send it.
QHash<QString, QVariant> &turnedAway()
{
    static QHash<QString, QVariant> runs;
    return runs;
}

// A null QString binds as NULL, which matches nothing: keys are bound as text.
QString keyText(const QString &s) { return s.isNull() ? QString(QStringLiteral("")) : s; }

// Told once (on the main thread) that an unreadable cache was set aside.
jr::HeldNotice &notice()
{
    static jr::HeldNotice n;
    return n;
}

// What a screen is to say of one run (a damaged run set aside, a run not stored),
// kept until a screen gives the way to say it. A run that keeps failing to be stored
// is said once, until it is stored again. Runs are told apart by their whole key: two
// accounts of the device, or two products, may hold the same paper.
struct ToldRun {
    JRExaminationCacheTool::RunNotice what;
    QString paperId;
    QString run;
    bool operator==(const ToldRun &o) const { return what == o.what && run == o.run; }
};

struct RunNotices {
    QMutex mutex;
    QList<ToldRun> pending;
    QSet<QString> notStored;
    std::function<void(JRExaminationCacheTool::RunNotice, const QString &)> show;
    jr::HeldNotice wake;
};

RunNotices &runNotices()
{
    static RunNotices n;
    return n;
}

void tellRun(JRExaminationCacheTool::RunNotice what, const Key &k)
{
    RunNotices &n = runNotices();
    {
        const QMutexLocker lock(&n.mutex);
        if (what == JRExaminationCacheTool::RunNotice::NotStored && !n.notStored.contains(k.text()))
            n.notStored.insert(k.text());
        else if (what == JRExaminationCacheTool::RunNotice::NotStored)
            return;
        const ToldRun notice{what, k.paperId, k.text()};
        if (n.pending.contains(notice))
            return;
        n.pending.append(notice);
    }
    n.wake.tell();
}

// A save's outcome: a failed one is said (or was, by a caller that says it itself), a
// stored one lets the next failure be said.
bool tellIfNotStored(bool ok, const Key &k, bool callerTells = false)
{
    if (ok || callerTells) {
        RunNotices &n = runNotices();
        const QMutexLocker lock(&n.mutex);
        if (ok)
            n.notStored.remove(k.text());
        else
            n.notStored.insert(k.text());
    } else {
        tellRun(JRExaminationCacheTool::RunNotice::NotStored, k);
    }
    return ok;
}

// SQLite's own word for a file that is no database, or a damaged one.
bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

// SQLite's words for a write the file could not take now (busy, locked, no memory,
// read-only, an I/O error, a full disk, no journal): no word on what the file holds.
bool isWriteRefused(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 5 || code == 6 || code == 7 || code == 8 || code == 10 || code == 13 || code == 14);
}

// A write takes the file's write lock as it begins: a plain transaction starts as a
// reader and, finding another connection's commit since, fails at once without
// waiting its turn.
bool beginWrite(QSqlDatabase &db)
{
    return QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
}

// The statements of one change in one transaction: a statement refused, or the app
// ending between them, leaves the rows as they were, never half of the change.
// `statements` answers false when one of them failed.
bool writeTogether(QSqlDatabase &db, const std::function<bool(QSqlQuery &)> &statements)
{
    if (!db.isOpen() || !beginWrite(db))
        return false;
    QSqlQuery q(db);
    if (statements(q) && db.commit())
        return true;
    db.rollback();
    return false;
}

// Raised whenever a cache file goes aside: another thread's connection to the file
// that went opens the fresh one before its next statement.
QAtomicInt g_generation;
thread_local int t_generation = 0;

// The cache file and what SQLite keeps beside it go aside together.
void setCacheAside(const QString &path)
{
    g_generation.fetchAndAddOrdered(1);
    qWarning() << "exam cache: an unreadable cache was set aside; a fresh one is started";
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo(path + suffix).exists() || QFileInfo(path + suffix).isSymLink())
            jr::PrivateFiles::setAside(path + suffix);
    }
    jr::PrivateFiles::setAside(path);
    // A folder moves under a name of its own (an older one is never emptied).
    if (QFileInfo(path).isDir())
        QDir().rename(path, path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch()));
    notice().tell();
}

// The columns of a run's row, as the statements name them.
const QStringList &rowColumns()
{
    static const QStringList columns{
        QStringLiteral("id"),           QStringLiteral("userId"),         QStringLiteral("PaperId"),
        QStringLiteral("ProductId"),    QStringLiteral("ProductType"),    QStringLiteral("paperItem"),
        QStringLiteral("allTopics"),    QStringLiteral("errorQuestions"), QStringLiteral("Exhausted"),
        QStringLiteral("FinishTestDate"), QStringLiteral("Uploaded"),     QStringLiteral("Revision"),
        QStringLiteral("Accepted"),     QStringLiteral("Unsure"),         QStringLiteral("SentAt"),
        QStringLiteral("LandsBy"),      QStringLiteral("SentRuns"),       QStringLiteral("HandedIn")};
    return columns;
}

QStringList columnsOf(QSqlDatabase &db, const QString &table)
{
    QStringList names;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        while (q.next())
            names << q.value(1).toString();
    }
    return names;
}

// What the file holds under a name: "table", "view", ... or empty when nothing.
QString kindOf(QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select type from sqlite_master where name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// The runs' table with every column, and the table of set-aside rows (when there is
// one) with every column too, so a row can move there. A view of those names takes
// no write, whatever columns it shows.
bool hasTheAppsColumns(QSqlDatabase &db)
{
    if (kindOf(db, QStringLiteral("t_examinationCache")) != QLatin1String("table"))
        return false;
    const QString asideKind = kindOf(db, QStringLiteral("t_examinationCacheAside"));
    if (!asideKind.isEmpty() && asideKind != QLatin1String("table"))
        return false;
    const QStringList runs = columnsOf(db, QStringLiteral("t_examinationCache"));
    const QStringList aside = columnsOf(db, QStringLiteral("t_examinationCacheAside"));
    for (const QString &column : rowColumns()) {
        if (!runs.contains(column, Qt::CaseInsensitive))
            return false;
        if (!aside.isEmpty() && !aside.contains(column, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Opens the file and makes the table; false when SQLite finds no database there.
bool prepare(QSqlDatabase &db, const QString &path, bool *damaged)
{
    *damaged = false;
    // Named through its folder held open: a link planted in the folder's path, as the
    // file or as what SQLite keeps beside it is never followed.
    db.setDatabaseName(jr::PrivateDatabase::name(path));
    // The main thread, the writer thread and another start of the app share the
    // file: one that finds it locked (a fresh file being made, a write under way)
    // waits its turn instead of failing and losing what it was to write.
    db.setConnectOptions(jr::PrivateDatabase::connectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")));
    if (!db.open()) {
        qWarning() << "exam cache: cannot open" << db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master")) || !q.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
        *damaged = isDamage(q.lastError());
        db.close();
        return false;
    }
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (!q.exec(QString::fromLatin1(kCreate))) {
        *damaged = isDamage(q.lastError());
        db.close();
        return false;
    }
    // What the server's replies told of its clock, against this device's (ms): its times
    // are texts of its own zone and clock, and this device's are turned into them.
    q.exec(QStringLiteral("create table if not exists t_serverClock (id integer primary key, offsetMs integer)"));
    // Whether the server accepted the row's run; which save of the run the row holds
    // (a reply marks only the run it carried); the time the server gave this device's
    // last accepted run of the paper (the server's record may name that run, which is
    // then no later run made elsewhere). The table of set-aside rows follows, so rows
    // keep going there.
    // The upload text of a run sent whose outcome never came: the server may hold it or
    // get it still, so it goes again before any later run.
    // When that run went and until when it may still reach the server (wall clock, ms),
    // so a start after a kill waits as long as the one that sent it would have.
    // What identifies each run sent from here (its answers, when it went, the server's
    // time once known, whether an answer ever said what became of it): a run of this
    // device's that lands late is told from a later run made elsewhere.
    // When the run was handed in, which its upload does not change: the result shows it.
    bool refused = false;
    for (const char *column : {"Uploaded integer", "Revision integer", "Accepted text", "Unsure text",
                               "SentAt integer", "LandsBy integer", "SentRuns text", "HandedIn text"}) {
        for (const char *table : {"t_examinationCache", "t_examinationCacheAside"}) {
            if (!q.exec(QStringLiteral("alter table %1 add column ").arg(QLatin1String(table)) + QLatin1String(column)))
                refused = refused || isWriteRefused(q.lastError());
        }
    }
    // A file the disk had no room to bring up to date (a full disk, say) is the
    // user's all the same: left as it is, and brought up to date by a later use.
    if (refused) {
        qWarning() << "exam cache: the file could not be brought up to date now";
        db.close();
        return false;
    }
    // A table of another shape takes no write the app makes: the file is set aside as
    // a damaged one is.
    if (!hasTheAppsColumns(db)) {
        qWarning() << "exam cache: the file's tables are not the app's";
        *damaged = true;
        db.close();
        return false;
    }
    // Older files may hold several rows of one run (their topics came back doubled):
    // the newest row stays, then a unique index keeps it one row per run.
    writeTogether(db, [](QSqlQuery &w) {
        return w.exec(QStringLiteral("delete from t_examinationCache where id not in (select max(id) from "
                                     "t_examinationCache group by userId, PaperId, ProductId, ProductType)"))
            && w.exec(QStringLiteral("create unique index if not exists t_examinationCache_run on t_examinationCache "
                                     "(userId, PaperId, ProductId, ProductType)"));
    });
    return true;
}

// One connection per thread on the file at `path`: the main thread's for every
// operation, a writer thread's for the progress saves. Whatever lies there that is
// not a readable database (random bytes, a link, a FIFO, a folder) is set aside and
// a fresh cache started, as the other caches do.
QSqlDatabase databaseAt(const QString &path)
{
    const bool main = QThread::currentThread() == qApp->thread();
    // A name of the thread's own for its lifetime: a thread id comes back for a later
    // thread, which would find the connection an ended thread made and may not use it.
    static QAtomicInt threads;
    thread_local const QString own = kConnection + QStringLiteral("_") + QString::number(threads.fetchAndAddRelaxed(1));
    const QString name = main ? kConnection : own;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && jr::PrivateDatabase::pathOf(db.databaseName()) == path && t_generation == g_generation.loadAcquire())
            return db;
        db.close();
    }
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // One thread at a time makes or checks the file: the switch to WAL of a new file
    // fails, not waits, while another connection is opening it.
    static QMutex opening;
    const QMutexLocker one(&opening);
    jr::PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    // What SQLite keeps beside the file is read as part of it: a FIFO there would hold
    // the open for ever, another user's log would write into the runs.
    bool theirs = !jr::PrivateFiles::isAbsentOrOwn(path);
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        theirs = theirs || !jr::PrivateFiles::isAbsentOrOwn(path + suffix);
    if (theirs)
        setCacheAside(path);
    // Created owner-only, so what SQLite puts beside it is too; not opened here, as the
    // other threads' connections hold it.
    jr::PrivateFiles::makeDatabaseFile(path);
    bool damaged = false;
    if (!prepare(db, path, &damaged) && damaged) {
        setCacheAside(path);
        jr::PrivateFiles::makeDatabaseFile(path);
        prepare(db, path, &damaged);
    }
    t_generation = g_generation.loadAcquire();
    return db;
}

// A statement that finds the file damaged after it was opened: the next use starts afresh.
void checkDamage(QSqlDatabase &db, const QSqlQuery &q)
{
    if (!isDamage(q.lastError()))
        return;
    const QString path = jr::PrivateDatabase::pathOf(db.databaseName());
    db.close();
    setCacheAside(path);
}

QSqlDatabase database() { return databaseAt(JRExaminationCacheTool::databasePath()); }

bool bindKey(QSqlQuery &q, const Key &k)
{
    q.addBindValue(keyText(k.userId));
    q.addBindValue(keyText(k.paperId));
    q.addBindValue(keyText(k.productId));
    q.addBindValue(keyText(k.productType));
    return true;
}

// The key in the order of the update statements: PaperId, userId, ProductId, ProductType.
void bindKeyForUpdate(QSqlQuery &q, const Key &k)
{
    q.addBindValue(keyText(k.paperId));
    q.addBindValue(keyText(k.userId));
    q.addBindValue(keyText(k.productId));
    q.addBindValue(keyText(k.productType));
}

struct Row {
    QByteArray paperItem, allTopics, errorQuestions;
    QVariant exhausted;
    QVariant finishTestDate;
    bool uploaded = false;
    QVariant revision;
    QString unsure;
    QString accepted;
    qint64 sentAt = 0;
    qint64 landsBy = 0;
    QString sentRuns;
};

void setRowAside(const Key &k, bool withBlobs = true);

// No run is near this size (a 500-question run takes under 2 MB): a bigger blob was
// put there by something else, and loading it would take several times its size.
constexpr qint64 kMaxBlobBytes = 32 * 1024 * 1024;

// Whether every blob of the run's rows is within the bound, looked at without loading them.
bool blobsWithinBound(QSqlDatabase &db, const Key &k)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select max(ifnull(length(paperItem), 0), ifnull(length(allTopics), 0), "
                             "ifnull(length(errorQuestions), 0)) from t_examinationCache where userId = ? and "
                             "PaperId = ? and ProductId = ? and ProductType = ?"));
    bindKey(q, k);
    if (!q.exec()) {
        checkDamage(db, q);
        return false;
    }
    while (q.next()) {
        if (q.value(0).toLongLong() > kMaxBlobBytes)
            return false;
    }
    return true;
}

QList<Row> selectRows(const Key &k)
{
    QList<Row> rows;
    if (!k.valid())
        return rows;
    QSqlDatabase db = database();
    if (!db.isOpen())
        return rows;
    if (!blobsWithinBound(db, k)) {
        if (db.isOpen())
            setRowAside(k, false);
        return rows;
    }
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(kSelect));
    bindKey(q, k);
    if (!q.exec()) {
        checkDamage(db, q);
        return rows;
    }
    while (q.next()) {
        rows.append({q.value(QStringLiteral("paperItem")).toByteArray(), q.value(QStringLiteral("allTopics")).toByteArray(),
                     q.value(QStringLiteral("errorQuestions")).toByteArray(), q.value(QStringLiteral("Exhausted")),
                     q.value(QStringLiteral("FinishTestDate")), q.value(QStringLiteral("Uploaded")).toInt() == 1,
                     q.value(QStringLiteral("Revision")), q.value(QStringLiteral("Unsure")).toString(),
                     q.value(QStringLiteral("Accepted")).toString(), q.value(QStringLiteral("SentAt")).toLongLong(),
                     q.value(QStringLiteral("LandsBy")).toLongLong(), q.value(QStringLiteral("SentRuns")).toString()});
    }
    return rows;
}

// A row whose blobs cannot be read (a crafted or damaged file) leaves the table for
// a table of its own: it is kept to look at, and no screen trips over it again. An
// oversized one is kept without its blobs, which are never loaded.
void setRowAside(const Key &k, bool withBlobs)
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return;
    qWarning() << "exam cache: an unreadable run was set aside";
    beginWrite(db);
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table if not exists t_examinationCacheAside as select * from t_examinationCache "
                          "where 0"));
    const QString columns = rowColumns().join(u',');
    q.prepare(withBlobs ? QStringLiteral("insert into t_examinationCacheAside (%1) select %1 from t_examinationCache "
                                         "where userId = ? and PaperId = ? and ProductId = ? and ProductType = ?")
                              .arg(columns)
                        : QStringLiteral("insert into t_examinationCacheAside (id, userId, PaperId, ProductId, "
                                         "ProductType, Exhausted, FinishTestDate) select id, userId, PaperId, "
                                         "ProductId, ProductType, Exhausted, FinishTestDate from t_examinationCache "
                                         "where userId = ? and PaperId = ? and ProductId = ? and ProductType = ?"));
    bindKey(q, k);
    bool ok = q.exec();
    q.prepare(QStringLiteral("delete from t_examinationCache where userId = ? and PaperId = ? and ProductId = ? and "
                             "ProductType = ?"));
    bindKey(q, k);
    ok = ok && q.exec();
    if (ok)
        db.commit();
    else
        db.rollback();
    // The paper shows as never answered now: the user hears why.
    tellRun(JRExaminationCacheTool::RunNotice::SetAside, k);
}

// The topics of a stored blob; one that cannot be read sets its row aside.
QList<QuestionsPtr> topicsOfRow(const Key &k, const QByteArray &blob)
{
    const std::optional<QList<QuestionsPtr>> topics = JRQuestionArchive::readTopicsBlob(blob);
    if (!topics) {
        setRowAside(k);
        return {};
    }
    return *topics;
}

// The paper record of a stored blob; one that cannot be read sets its row aside.
PaperItemPtr paperItemOfRow(const Key &k, const QByteArray &blob)
{
    if (blob.isEmpty())
        return nullptr;
    PaperItemPtr item = JRQuestionArchive::paperItemOfBlob(blob);
    if (!item)
        setRowAside(k);
    return item;
}

// What an upload of the run stored under `k` sends as "yourAnswerString".
QString uploadTextOf(const Key &k)
{
    const QList<QuestionsPtr> topics =
        JRExaminationCacheTool::allTopicsWithProductId(k.productId, k.productType, k.paperId, k.userId);
    const int seconds = JRExaminationCacheTool::FinishTestDateWithProductId(k.productId, k.productType, k.paperId, k.userId)
                            .value(QStringLiteral("Exhausted"), 0)
                            .toInt();
    return UserAnswerJson::initwithAllTopic(topics, seconds, k.paperId)->uploadText();
}

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

QString JRExaminationCacheTool::databasePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(kFileName);
}

void JRExaminationCacheTool::close()
{
    if (!QSqlDatabase::contains(kConnection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}

namespace {

// One save in one transaction: the update of the run's row, or the insert of the row
// when there is none (so a blob is written once). `update` holds the statement's
// leading values; the key follows them.
// `afterSql` (its values, then the key) runs last, in the same transaction.
bool saveRun(QSqlDatabase db, const Key &k, const QString &updateSql, const QVariantList &update,
             const QVariantList &insert, const QString &afterSql = QString(), const QVariantList &after = {},
             bool again = true)
{
    if (!db.isOpen())
        return false;
    beginWrite(db);
    QSqlQuery q(db);
    q.prepare(updateSql);
    for (const QVariant &v : update)
        q.addBindValue(v);
    bindKeyForUpdate(q, k);
    bool ok = q.exec();
    if (ok && q.numRowsAffected() == 0) {
        q.prepare(QStringLiteral("insert into t_examinationCache (userId , PaperId,ProductId,ProductType,paperItem,"
                                 "allTopics,errorQuestions,Exhausted,FinishTestDate) values(?,?,?,?,?,?,?,?,?)"));
        bindKey(q, k);
        for (const QVariant &v : insert)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (ok && !afterSql.isEmpty()) {
        q.prepare(afterSql);
        for (const QVariant &v : after)
            q.addBindValue(v);
        bindKeyForUpdate(q, k);
        ok = q.exec();
    }
    if (ok)
        ok = db.commit();
    else
        db.rollback();
    // A file found damaged only now: the save goes into the fresh cache started instead.
    if (!ok && again && isDamage(q.lastError())) {
        const QString path = jr::PrivateDatabase::pathOf(db.databaseName());
        checkDamage(db, q);
        return saveRun(databaseAt(path), k, updateSql, update, insert, afterSql, after, false);
    }
    return ok;
}

} // namespace

void JRExaminationCacheTool::setUnreadableNotice(std::function<void()> show)
{
    notice().setShow(std::move(show));
}

void JRExaminationCacheTool::setRunNotice(std::function<void(RunNotice, const QString &)> show)
{
    RunNotices &n = runNotices();
    n.show = std::move(show);
    if (!n.show) {
        n.wake.setShow({});
        return;
    }
    n.wake.setShow([] {
        RunNotices &n = runNotices();
        QList<ToldRun> told;
        {
            const QMutexLocker lock(&n.mutex);
            told.swap(n.pending);
        }
        for (const ToldRun &notice : told) {
            if (n.show)
                n.show(notice.what, notice.paperId);
        }
    });
}

JRExaminationCacheTool::Unsure JRExaminationCacheTool::unsureRunWithProductId(const QString &ProductId,
                                                                              const QString &ProductType,
                                                                              const QString &PaperId,
                                                                              const QString &userId)
{
    // The one column first: a row without such a run (nearly all) needs no blob read.
    const Key k{userId, PaperId, ProductId, ProductType};
    QSqlDatabase db = database();
    if (!k.valid() || !db.isOpen())
        return Unsure::None;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select Unsure from t_examinationCache where userId = ? and PaperId = ? and ProductId = ? "
                             "and ProductType = ? order by id"));
    bindKey(q, k);
    QString unsure;
    if (q.exec()) {
        while (q.next())
            unsure = q.value(0).toString();
    }
    if (unsure.isEmpty())
        return Unsure::None;
    return unsure == uploadTextOf(k) ? Unsure::ThisRun : Unsure::EarlierRun;
}

bool JRExaminationCacheTool::addStatusWithQuestionTestManger(const QList<QuestionsPtr> &allTopics,
                                                             const QList<QuestionsPtr> &errorQuestions,
                                                             const QString &ProductId, const QString &ProductType,
                                                             const QString &PaperId, const PaperItemPtr &paperItem,
                                                             qint32 Exhausted, const QString &FinishTestDate,
                                                             bool callerTells)
{
    const Key k{JRExamUser::userId(), PaperId, ProductId, ProductType};
    if (!k.valid())
        return false;
    const QByteArray paper = JRQuestionArchive::paperItemBlob(paperItem ? *paperItem : PaperItem());
    const QByteArray topics = JRQuestionArchive::topicsBlob(allTopics);
    const QByteArray errors = JRQuestionArchive::topicsBlob(errorQuestions);
    const QVariant date = FinishTestDate.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(FinishTestDate);
    return tellIfNotStored(saveRun(database(), k,
                   QStringLiteral("update  t_examinationCache set allTopics = ?,errorQuestions = ?,Exhausted = ?,"
                                  "FinishTestDate = ?,paperItem = ?, Uploaded = 0, Revision = ifnull(Revision, 0) + 1 "
                                  "where  PaperId = ? and userId = ? and ProductId = ? and ProductType = ?;"),
                   {topics, errors, Exhausted, date, paper}, {paper, topics, errors, Exhausted, date},
                   QStringLiteral("update  t_examinationCache set HandedIn = ? where  PaperId = ? and userId = ? and "
                                  "ProductId = ? and ProductType = ?;"),
                   {date}),
           k, callerTells);
}

bool JRExaminationCacheTool::addServerRunWithQuestionTestManger(const QList<QuestionsPtr> &allTopics,
                                                                const QList<QuestionsPtr> &errorQuestions,
                                                                const QString &ProductId, const QString &ProductType,
                                                                const QString &PaperId, const PaperItemPtr &paperItem,
                                                                qint32 Exhausted, const QString &FinishTestDate)
{
    const Key k{JRExamUser::userId(), PaperId, ProductId, ProductType};
    if (!k.valid())
        return false;
    const QByteArray paper = JRQuestionArchive::paperItemBlob(paperItem ? *paperItem : PaperItem());
    const QByteArray topics = JRQuestionArchive::topicsBlob(allTopics);
    const QByteArray errors = JRQuestionArchive::topicsBlob(errorQuestions);
    const QVariant date = FinishTestDate.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(FinishTestDate);
    // The server's own run: it has it, at that time, and a record at that time names it.
    return tellIfNotStored(
        saveRun(database(), k,
                QStringLiteral("update  t_examinationCache set allTopics = ?,errorQuestions = ?,Exhausted = ?,"
                               "FinishTestDate = ?,paperItem = ?, Uploaded = 0, Revision = ifnull(Revision, 0) + 1 "
                               "where  PaperId = ? and userId = ? and ProductId = ? and ProductType = ?;"),
                {topics, errors, Exhausted, date, paper}, {paper, topics, errors, Exhausted, date},
                QStringLiteral("update  t_examinationCache set Uploaded = 1, Accepted = ?, HandedIn = ? where  PaperId = ? "
                               "and userId = ? and ProductId = ? and ProductType = ?;"),
                {date, date}),
        k);
}

void JRExaminationCacheTool::addStatusWithAllTopics(const QList<QuestionsPtr> &allTopics, const QString &ProductId,
                                                    const QString &ProductType, const QString &PaperId,
                                                    const PaperItemPtr &paperItem, qint32 Exhausted)
{
    writeProgress(progressRecord(allTopics, ProductId, ProductType, PaperId, paperItem, Exhausted));
}

JRProgressRecord JRExaminationCacheTool::progressRecord(const QList<QuestionsPtr> &allTopics, const QString &ProductId,
                                                        const QString &ProductType, const QString &PaperId,
                                                        const PaperItemPtr &paperItem, qint32 Exhausted)
{
    JRProgressRecord r = progressRecordHead(ProductId, ProductType, PaperId, Exhausted);
    if (!r.isValid())
        return r;
    r.paperBlob = JRQuestionArchive::paperItemBlob(paperItem ? *paperItem : PaperItem());
    r.topicsBlob = JRQuestionArchive::topicsBlob(allTopics);
    return r;
}

JRProgressRecord JRExaminationCacheTool::progressRecordHead(const QString &ProductId, const QString &ProductType,
                                                            const QString &PaperId, qint32 Exhausted)
{
    JRProgressRecord r;
    const Key k{JRExamUser::userId(), PaperId, ProductId, ProductType};
    if (!k.valid())
        return r;
    r.databasePath = databasePath();
    r.userId = k.userId;
    r.paperId = k.paperId;
    r.productId = k.productId;
    r.productType = k.productType;
    r.exhausted = Exhausted;
    r.stamp = nowText();
    return r;
}

bool JRExaminationCacheTool::writeProgress(const JRProgressRecord &r)
{
    if (!r.isValid())
        return false;
    const Key k{r.userId, r.paperId, r.productId, r.productType};
    return tellIfNotStored(saveRun(databaseAt(r.databasePath), k,
                          QStringLiteral("update  t_examinationCache set allTopics = ?,Exhausted = ?,FinishTestDate = ?, "
                                         "Uploaded = 0, Revision = ifnull(Revision, 0) + 1 where  PaperId = ? and userId "
                                         "= ? and ProductId = ? and ProductType = ?;"),
                          {r.topicsBlob, r.exhausted, r.stamp},
                          {r.paperBlob, r.topicsBlob, QVariant(QMetaType::fromType<QByteArray>()), r.exhausted, r.stamp}),
                  k);
}

void JRExaminationCacheTool::reAnswerWithProductId(const QString &ProductId, const QString &ProductType,
                                                   const QString &PaperId)
{
    const Key k{JRExamUser::userId(), PaperId, ProductId, ProductType};
    const QList<Row> rows = selectRows(k);
    if (rows.isEmpty())
        return;
    const std::optional<QList<QuestionsPtr>> read = JRQuestionArchive::readTopicsBlob(rows.last().allTopics);
    PaperItemPtr paper = paperItemOfRow(k, rows.last().paperItem);
    if (!read) {
        setRowAside(k);
        return;
    }
    QList<QuestionsPtr> topics = *read;
    for (const QuestionsPtr &t : topics)
        t->clearChoices();
    if (!paper)
        paper = std::make_shared<PaperItem>();
    paper->IsAnswer = QStringLiteral("0");
    QSqlDatabase db = database();
    beginWrite(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update  t_examinationCache set allTopics = ?,errorQuestions = ?,Exhausted = ?,"
                             "paperItem = ?, Uploaded = 0, Revision = ifnull(Revision, 0) + 1 where  PaperId = ? and "
                             "userId = ? and ProductId = ? and ProductType = ?;"));
    q.addBindValue(JRQuestionArchive::topicsBlob(topics));
    q.addBindValue(QVariant(QMetaType::fromType<QByteArray>()));
    q.addBindValue(QVariant(QMetaType::fromType<int>()));
    q.addBindValue(JRQuestionArchive::paperItemBlob(*paper));
    q.addBindValue(keyText(k.paperId));
    q.addBindValue(keyText(k.userId));
    q.addBindValue(keyText(k.productId));
    q.addBindValue(keyText(k.productType));
    const bool ok = q.exec() && db.commit();
    if (!ok)
        db.rollback();
    tellIfNotStored(ok, k);
}

QList<QuestionsPtr> JRExaminationCacheTool::allTopicsWithProductId(const QString &ProductId, const QString &ProductType,
                                                                   const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    QList<QuestionsPtr> out;
    for (const Row &r : selectRows(k))
        out << topicsOfRow(k, r.allTopics);
    return out;
}

QList<QuestionsPtr> JRExaminationCacheTool::errorQuestionsWithProductId(const QString &ProductId,
                                                                        const QString &ProductType,
                                                                        const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    QList<QuestionsPtr> out;
    for (const Row &r : selectRows(k))
        out << topicsOfRow(k, r.errorQuestions);
    return out;
}

int JRExaminationCacheTool::storedExhaustedWithProductId(const QString &ProductId, const QString &ProductType,
                                                         const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    if (!k.valid())
        return 0;
    QSqlDatabase db = database();
    if (!db.isOpen())
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select Exhausted from t_examinationCache where userId = ? and PaperId = ? and "
                             "ProductId = ? and ProductType = ? order by id"));
    bindKey(q, k);
    if (!q.exec()) {
        checkDamage(db, q);
        return 0;
    }
    int seconds = 0;
    while (q.next())
        seconds = UserAnswerJson::plausibleSeconds(q.value(0).toLongLong());
    return seconds;
}

QVariantMap JRExaminationCacheTool::FinishTestDateWithProductId(const QString &ProductId, const QString &ProductType,
                                                                const QString &PaperId, const QString &userId)
{
    QVariantMap out;
    for (const Row &r : selectRows({userId, PaperId, ProductId, ProductType})) {
        out.insert(QStringLiteral("FinishTestDate"), r.finishTestDate.isNull() ? QString(QStringLiteral(""))
                                                                              : r.finishTestDate.toString());
        // A time no run takes (a damaged row, or one an older build wrote overflowed)
        // reads as none: it is then neither shown, added to, nor sent on.
        out.insert(QStringLiteral("Exhausted"), UserAnswerJson::plausibleSeconds(r.exhausted.toLongLong()));
    }
    return out;
}

bool JRExaminationCacheTool::deleteWithProductId(const QString &ProductId, const QString &ProductType,
                                                 const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from  t_examinationCache where userId = ? and PaperId = ? and ProductId = ? and "
                             "ProductType = ? ;"));
    bindKey(q, k);
    return q.exec();
}

PaperItemPtr JRExaminationCacheTool::paperItemWithProductId(const QString &ProductId, const QString &ProductType,
                                                            const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    PaperItemPtr item = std::make_shared<PaperItem>();
    for (const Row &r : selectRows(k)) {
        if (PaperItemPtr stored = paperItemOfRow(k, r.paperItem))
            item = stored;
    }
    return item;
}

bool JRExaminationCacheTool::isUploadedWithProductId(const QString &ProductId, const QString &ProductType,
                                                     const QString &PaperId, const QString &userId)
{
    const QList<Row> rows = selectRows({userId, PaperId, ProductId, ProductType});
    return !rows.isEmpty() && rows.last().uploaded;
}

bool JRExaminationCacheTool::isUploading(const QString &ProductId, const QString &ProductType, const QString &PaperId,
                                         const QString &userId)
{
    return uploads().contains(Key{userId, PaperId, ProductId, ProductType}.text());
}

QString JRExaminationCacheTool::acceptedTimeWithProductId(const QString &ProductId, const QString &ProductType,
                                                          const QString &PaperId, const QString &userId)
{
    // The one column alone: the row's blobs are not needed for it.
    const Key k{userId, PaperId, ProductId, ProductType};
    QSqlDatabase db = database();
    if (!k.valid() || !db.isOpen())
        return QString();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select Accepted from t_examinationCache where userId = ? and PaperId = ? and ProductId = ? "
                             "and ProductType = ? order by id"));
    bindKey(q, k);
    QString accepted;
    if (q.exec()) {
        while (q.next())
            accepted = q.value(0).toString();
    }
    return accepted;
}

namespace {

// What a sheet says of the run, as a server may give it back: each question's codes
// sorted (blank answers left out) and the time in seconds. Its dates, the paper id's
// form and the order of the lists are not the run's.
QString contentOf(const UserAnswerJson &sheet)
{
    QMap<QString, QString> answers;
    const auto add = [&answers](const QString &id, const QString &codes) {
        QStringList parts;
        for (const QString &part : codes.split(u',')) {
            if (!part.trimmed().isEmpty())
                parts << part.trimmed();
        }
        parts.removeDuplicates();
        parts.sort();
        if (!parts.isEmpty())
            answers.insert(id.trimmed(), parts.join(u','));
    };
    for (const auto *list : {&sheet.SingleAnswers, &sheet.MultiAnswers, &sheet.JudgeAnswers, &sheet.IndefiniteAnswers}) {
        for (const UserAnswerJson::Answer &a : *list)
            add(a.QuestionId, a.YourAnswer);
    }
    for (const UserAnswerJson::CaseAnswer &c : sheet.CaseAnswers) {
        for (const UserAnswerJson::ChildAnswer &a : c.ChildQuestions)
            add(c.QuestionId + u'/' + a.ChildQuestionId, a.ChildYourAnswer);
    }
    QString out = QString::number(UserAnswerJson::secondsOfExhausted(sheet.Exhausted));
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        out += u'\n' + it.key() + u'=' + it.value();
    return out;
}

bool sameRun(const UserAnswerJson &held, const QString &uploadText)
{
    const QJsonDocument sent = QJsonDocument::fromJson(uploadText.toUtf8());
    return sent.isObject() && contentOf(held) == contentOf(*UserAnswerJson::initWithDict(sent.object()));
}

// What identifies a run's answers, however a server gives them back.
QString runIdOf(const UserAnswerJson &sheet)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(contentOf(sheet).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString runIdOfText(const QString &uploadText)
{
    const QJsonDocument sent = QJsonDocument::fromJson(uploadText.toUtf8());
    return sent.isObject() ? runIdOf(*UserAnswerJson::initWithDict(sent.object())) : QString();
}

// One run sent from here.
struct SentRun {
    QString run;      // runIdOf its answers
    qint64 sent = 0;  // when it went (wall clock, ms)
    QStringList at;   // the server's times for it, as far as known
    bool answered = false; // settled: its run's outcome is known, nothing is waited for from it
    bool replied = false;  // its own reply, or the server found holding it, said what became of it;
                           // one settled without may still come late through a slow hop
};

// Past this many the oldest answered ones go first: they are only kept for their times.
constexpr int kSentRunsKept = 20;

QList<SentRun> sentRunsOf(const QString &text)
{
    QList<SentRun> runs;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        SentRun r;
        r.run = o.value(QStringLiteral("run")).toString();
        r.sent = qint64(o.value(QStringLiteral("sent")).toDouble());
        for (const QJsonValue &t : o.value(QStringLiteral("at")).toArray())
            r.at << t.toString();
        r.answered = o.value(QStringLiteral("answered")).toBool();
        // Older records settled a request only by its own answer.
        r.replied = o.value(QStringLiteral("replied")).toBool(r.answered);
        if (!r.run.isEmpty())
            runs.append(r);
    }
    return runs;
}

QString sentRunsText(QList<SentRun> runs)
{
    while (runs.size() > kSentRunsKept) {
        const auto answered = std::find_if(runs.begin(), runs.end(), [](const SentRun &r) { return r.answered; });
        runs.erase(answered != runs.end() ? answered : runs.begin());
    }
    QJsonArray list;
    for (const SentRun &r : runs) {
        list.append(QJsonObject{{QStringLiteral("run"), r.run},
                                {QStringLiteral("sent"), double(r.sent)},
                                {QStringLiteral("at"), QJsonArray::fromStringList(r.at)},
                                {QStringLiteral("answered"), r.answered},
                                {QStringLiteral("replied"), r.replied}});
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The one column, its blobs unread; "" without a row.
QString columnOf(const Key &k, const char *column)
{
    QSqlDatabase db = database();
    if (!k.valid() || !db.isOpen())
        return QString();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select %1 from t_examinationCache where userId = ? and PaperId = ? and ProductId = ? "
                             "and ProductType = ? order by id")
                  .arg(QLatin1String(column)));
    bindKey(q, k);
    QString value;
    if (q.exec()) {
        while (q.next())
            value = q.value(0).toString();
    }
    return value;
}

bool setSentRuns(QSqlQuery &q, const Key &k, const QList<SentRun> &runs)
{
    q.prepare(QStringLiteral("update  t_examinationCache set SentRuns = ? where  PaperId = ? and userId = ? and "
                             "ProductId = ? and ProductType = ?;"));
    q.addBindValue(sentRunsText(runs));
    bindKeyForUpdate(q, k);
    return q.exec();
}

// Every request of the run `run` is settled once one answer, a read-back or a give-up
// settles the run: nothing more is waited for from any of them (a run goes again only
// once its earlier requests were past their deadline and the server was found without
// it). The
// server's time for it, when it holds it, goes to the last of them still open, else the
// last sent, which `replied` marks as answered for itself. False when no request of the
// run is kept.
bool settleRequests(QList<SentRun> &runs, const QString &run, const QString &heldAt, bool replied = false)
{
    auto match = std::find_if(runs.rbegin(), runs.rend(), [&](const SentRun &r) { return r.run == run && !r.answered; });
    if (match == runs.rend())
        match = std::find_if(runs.rbegin(), runs.rend(), [&](const SentRun &r) { return r.run == run; });
    if (match == runs.rend())
        return false;
    if (!heldAt.isEmpty() && !match->at.contains(heldAt))
        match->at << heldAt;
    if (replied || !heldAt.isEmpty())
        match->replied = true;
    for (SentRun &r : runs) {
        if (r.run == run)
            r.answered = true;
    }
    return true;
}

// The one place a run sent from here is settled, whatever settled it: its reply, a read-back
// that found it, or found it overtaken. Its requests are settled (settleRequests), and the
// row's mark of a run of unknown outcome goes when that mark is `unsureText`. In the
// caller's write; `cleared` tells whether the mark went.
bool settleRun(QSqlQuery &q, const Key &k, const QString &run, const QString &heldAt,
               const QString &unsureText = QString(), bool *cleared = nullptr, bool replied = false)
{
    QList<SentRun> runs = sentRunsOf(columnOf(k, "SentRuns"));
    if (settleRequests(runs, run, heldAt, replied) && !setSentRuns(q, k, runs))
        return false;
    if (cleared)
        *cleared = false;
    if (unsureText.isEmpty())
        return true;
    q.prepare(QStringLiteral("update  t_examinationCache set Unsure = NULL, SentAt = NULL, LandsBy = NULL where  "
                             "PaperId = ? and userId = ? and ProductId = ? and ProductType = ? and Unsure is ?;"));
    bindKeyForUpdate(q, k);
    q.addBindValue(unsureText);
    if (!q.exec())
        return false;
    if (cleared)
        *cleared = q.numRowsAffected() > 0;
    return true;
}

// The row's run is the one the server holds: uploaded and accepted at the server's time,
// unless redone (another revision) or sent again since. A sheet given back without its
// time keeps the row's. `marked`: whether the row was the one.
bool markHeldRun(QSqlQuery &q, const Key &k, const QVariant &revision, const QString &heldAt, bool *marked)
{
    q.prepare(QStringLiteral("update  t_examinationCache set FinishTestDate = coalesce(nullif(?, ''), FinishTestDate), "
                             "Uploaded = 1, Accepted = coalesce(nullif(?, ''), Accepted) where  PaperId = ? and "
                             "userId = ? and ProductId = ? and ProductType = ? and Revision is ? and Unsure is null;"));
    q.addBindValue(heldAt);
    q.addBindValue(heldAt);
    bindKeyForUpdate(q, k);
    q.addBindValue(revision);
    if (!q.exec())
        return false;
    *marked = q.numRowsAffected() > 0;
    return true;
}

// Whether the server's run was sent from here: its answers are those of a run that went.
bool isOwn(const Row &row, const UserAnswerJson &held, const QString &heldAt)
{
    if (!heldAt.isEmpty() && heldAt == row.accepted)
        return true;
    const QString id = runIdOf(held);
    const QList<SentRun> runs = sentRunsOf(row.sentRuns);
    return std::any_of(runs.cbegin(), runs.cend(), [&](const SentRun &r) { return r.run == id; });
}

// How long until the run marked unsure can no longer reach the server: 0 once past, or
// for a row of an older build that kept no time. A clock set back since the send waits
// the run's whole span again, never longer.
qint64 msUntilLanded(const Row &row)
{
    if (row.landsBy <= 0)
        return 0;
    const qint64 span = qMax<qint64>(0, row.landsBy - row.sentAt);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < row.sentAt)
        return span;
    return qBound<qint64>(0, row.landsBy - now, span);
}

// Whether `later` names a time after `earlier`; not when either cannot be read.
bool isLater(const QString &later, const QString &earlier)
{
    const QDateTime a = QDateTime::fromString(later, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime b = QDateTime::fromString(earlier, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return a.isValid() && b.isValid() && b.secsTo(a) > 0;
}

// The server's clock less this device's (ms), as its last reply stamped with its time
// told it; none before any.
std::optional<qint64> serverClockOffset()
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return std::nullopt;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select offsetMs from t_serverClock where id = 1")) || !q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// A moment of this device's clock (ms) as the server writes its times, on the server's
// clock. Before the server ever told it, the server is taken to keep this device's time.
QString onServerClock(qint64 deviceMs)
{
    if (const std::optional<qint64> offset = serverClockOffset())
        return QDateTime::fromMSecsSinceEpoch(deviceMs + *offset, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime::fromMSecsSinceEpoch(deviceMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A time this device wrote (its zone and clock) on the server's clock; "" when unreadable.
QString deviceTextOnServerClock(const QString &text)
{
    const QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.isValid() ? onServerClock(at.toMSecsSinceEpoch()) : QString();
}

// When the row's run was last saved or handed in, on the server's clock: the server's own
// time once it accepted the run, else this device's time turned into the server's.
QString serverTimeOf(const Row &row)
{
    const QString text = row.finishTestDate.toString();
    return row.uploaded ? text : deviceTextOnServerClock(text);
}

bool isFinished(const Key &k, const Row &row)
{
    const PaperItemPtr stored = paperItemOfRow(k, row.paperItem);
    return stored && stored->IsAnswer == QLatin1String("1");
}

std::function<void(JRExaminationCacheTool::UploadNotice, const QString &)> &uploadNotice()
{
    static std::function<void(JRExaminationCacheTool::UploadNotice, const QString &)> show;
    return show;
}

void tellUpload(JRExaminationCacheTool::UploadNotice what, const QString &paperId)
{
    if (uploadNotice())
        uploadNotice()(what, paperId);
}

std::function<void(const QString &, const QString &)> &refusalNotice()
{
    static std::function<void(const QString &, const QString &)> show;
    return show;
}

using HeldRefusal = std::function<void(const QString &, const QString &, const QString &, const QString &)>;
HeldRefusal &heldRefusalNotice()
{
    static HeldRefusal keep;
    return keep;
}

// Why the server, or a hop before it (a proxy asking for its credentials), turned the
// run away, in the user's words; empty for a request that found no network to go out
// on: that run simply waits for one, as a run handed in offline does.
QString refusalReason(const jr::WebServiceResult &result)
{
    if (result.ok()) {
        const QString said = result.reply().errorMsg().trimmed();
        return said.isEmpty() ? QStringLiteral("服务器未接受") : said;
    }
    const jr::WebServiceError &e = result.error();
    const bool noNetwork = !e.sent && e.kind == jr::WebServiceError::Transport && e.httpStatus == 0
        && !e.detail.startsWith(QLatin1String("Proxy"));
    return noNetwork ? QString() : e.message;
}

void sendRun(const Key &k, const QString &text, const QVariant &revision, bool earlier, Upload pending);
// What a read-back is for when the row holds no run of unknown outcome (any more): a
// server record later than the run here, or a finished run due that is sent unless the
// server's run is later.
enum class ReadFor { Unsure, LaterRecord, Due };
void readBack(const Key &k, const Row &row, Upload pending, ReadFor why);

// The run goes on when the one before it is settled: the run then stored, once it is a
// finished one the server has not got.
void sendNext(const Key &k, const PaperItemPtr &paperItem)
{
    const QList<Row> now = selectRows(k);
    if (now.isEmpty() || now.last().uploaded || !isFinished(k, now.last()))
        return;
    JRExaminationCacheTool::submitPaperWithProductId(k.productId, k.productType, k.paperId, k.userId, paperItem);
}

// A run of unknown outcome is read back only once it can no longer reach the server,
// however the app that sent it ended: until then not finding it there proves nothing,
// and sending it again would store it twice. Its upload counts as on its way meanwhile.
void readBackOnceLanded(const Key &k, Upload pending)
{
    const QList<Row> rows = selectRows(k);
    if (rows.isEmpty() || rows.last().unsure.isEmpty()) {
        // Settled meanwhile (another start of the app): the run then stored goes as any would.
        sendNext(k, pending.paperItem);
        return;
    }
    const qint64 wait = msUntilLanded(rows.last());
    if (wait <= 0) {
        readBack(k, rows.last(), pending, ReadFor::Unsure);
        return;
    }
    static quint64 waits = 0;
    pending.waiting = ++waits;
    uploads().insert(k.text(), pending);
    QTimer::singleShot(int(qMin<qint64>(wait, std::numeric_limits<int>::max())), qApp, [k, waiting = pending.waiting] {
        const auto it = uploads().constFind(k.text());
        if (it == uploads().cend() || it->waiting != waiting)
            return;
        Upload due = uploads().take(k.text());
        due.waiting = 0;
        // The run waits for its own user to be back.
        if (k.userId != JRExamUser::userId())
            return;
        readBackOnceLanded(k, due);
    });
}

// The run of unknown outcome is read back at the moment it can no longer reach the
// server, with no one touching anything, and what was handed in after it follows. A
// row shown meanwhile, or an upload, takes the wait over.
void readBackWhenDue(const Key &k, const PaperItemPtr &paperItem)
{
    const QList<Row> rows = selectRows(k);
    if (rows.isEmpty() || rows.last().unsure.isEmpty())
        return;
    static quint64 waits = 0;
    const quint64 id = ++waits;
    dueWaits().insert(k.text(), DueWait{id, paperItem});
    const qint64 wait = msUntilLanded(rows.last());
    QTimer::singleShot(int(qMin<qint64>(wait, std::numeric_limits<int>::max())), Qt::PreciseTimer, qApp, [k, id] {
        const auto it = dueWaits().constFind(k.text());
        if (it == dueWaits().cend() || it->id != id)
            return;
        const DueWait due = dueWaits().take(k.text());
        if (k.userId != JRExamUser::userId() || uploads().contains(k.text()))
            return;
        readBackOnceLanded(k, Upload{QVariant(), false, due.paperItem});
    });
}

// The server's run read back is later than the run here and the row holds no run of
// unknown outcome. One of this device's that landed late never replaces the user's
// last run here: that stays, and goes again when it is finished and not the one the
// server holds. A run that is none of this device's was made elsewhere and replaces it.
void settleLaterRecord(const Key &k, const Row &row, const UserAnswerJsonPtr &held, Upload pending)
{
    const QString heldAt = held ? held->FinishTestDate : QString();
    if (!held || !isLater(heldAt, serverTimeOf(row)))
        return;
    // Read before any write begins: a row found unreadable is set aside in a write of its own.
    const bool finished = isFinished(k, row);
    if (!isOwn(row, *held, heldAt)) {
        if (!finished)
            return;
        const bool ok = JRExaminationCacheTool::deleteWithProductId(k.productId, k.productType, k.paperId, k.userId);
        qDebug() << (ok ? "删除成功" : "删除失败");
        if (ok)
            tellUpload(JRExaminationCacheTool::UploadNotice::Replaced, k.paperId);
        return;
    }
    const QString heldRun = runIdOf(*held);
    const bool thisRun = finished && runIdOfText(uploadTextOf(k)) == heldRun;
    QSqlDatabase db = database();
    bool marked = false;
    const bool written = writeTogether(db, [&](QSqlQuery &q) {
        if (!settleRun(q, k, heldRun, heldAt, QString(), nullptr, true))
            return false;
        return !thisRun || markHeldRun(q, k, row.revision, heldAt, &marked);
    });
    if (!written || !finished)
        return;
    if (thisRun) {
        if (marked && pending.paperItem)
            pending.paperItem->AnswerDate = heldAt;
        return;
    }
    tellUpload(JRExaminationCacheTool::UploadNotice::EarlierRunLanded, k.paperId);
    sendRun(k, uploadTextOf(k), row.revision, false, pending);
}

// A finished run that never reached the server (handed in offline, or turned away) goes
// once the server's run, read back, is not later than it; a later one is settled as any
// later record is.
void sendIfStillDue(const Key &k, const Row &row, const UserAnswerJsonPtr &held, Upload pending)
{
    const QString heldAt = held ? held->FinishTestDate : QString();
    if (held && isLater(heldAt, serverTimeOf(row))) {
        settleLaterRecord(k, row, held, pending);
        return;
    }
    if (row.uploaded || !isFinished(k, row))
        return;
    sendRun(k, uploadTextOf(k), row.revision, false, pending);
}

// What the server holds for the paper is read first. A run sent whose outcome never
// came (a reply lost, or the app ended before it) may be on the server: it goes again
// only when the server's latest run is not that one, nor later than it went. Without such
// a run the server's later run is told apart as this device's or another's, and a run
// due goes unless the server's is later.
void readBack(const Key &k, const Row &row, Upload pending, ReadFor why)
{
    // Read now: a wait for the run's deadline has nothing left to do.
    dueWaits().remove(k.text());
    QString instance = pending.paperItem ? pending.paperItem->PaperInstanceId : QString();
    if (instance.isEmpty()) {
        if (const PaperItemPtr stored = paperItemOfRow(k, row.paperItem))
            instance = stored->PaperInstanceId;
    }
    uploads().insert(k.text(), pending);
    auto read = [k, why](const jr::WebServiceResult &result) {
        const Upload pending = uploads().take(k.text());
        // The run waits for its own user to be back.
        if (k.userId != JRExamUser::userId())
            return;
        // Nothing learnt: the run stays as it was, looked at again at the next showing of its
        // row, and a while after when nothing else is to show it.
        const JRPaperOpening::Fetched fetched = JRPaperOpening::readReply(result);
        if (!fetched.ok) {
            if (why != ReadFor::LaterRecord)
                sendDueRunsLater();
            return;
        }
        const QList<Row> rows = selectRows(k);
        if (rows.isEmpty())
            return;
        const Row row = rows.last();
        const UserAnswerJsonPtr &held = fetched.userAnswerJson;
        if (row.unsure.isEmpty()) {
            if (why == ReadFor::LaterRecord)
                settleLaterRecord(k, row, held, pending);
            else if (why == ReadFor::Due)
                sendIfStillDue(k, row, held, pending);
            return;
        }
        const bool thisRun = row.unsure == uploadTextOf(k);
        const QString heldAt = held ? held->FinishTestDate : QString();
        QSqlDatabase db = database();
        if (!db.isOpen())
            return;
        // Read before the write begins: a row found unreadable is set aside in a write of its own.
        const bool finished = isFinished(k, row);
        if (held && sameRun(*held, row.unsure)) {
            // The server has it: settled as its reply would have settled it, in one
            // write. A sheet given back without its time keeps the times the row had.
            bool settled = false;
            bool marked = false;
            const bool written = writeTogether(db, [&](QSqlQuery &q) {
                if (!settleRun(q, k, runIdOf(*held), heldAt, row.unsure, &settled, true))
                    return false;
                if (!settled)
                    return true;
                q.prepare(QStringLiteral("update  t_examinationCache set Accepted = coalesce(nullif(?, ''), Accepted) "
                                         "where  PaperId = ? and userId = ? and ProductId = ? and ProductType = ?;"));
                q.addBindValue(heldAt);
                bindKeyForUpdate(q, k);
                if (!q.exec())
                    return false;
                return !thisRun || !finished || markHeldRun(q, k, row.revision, heldAt, &marked);
            });
            // Not written: the run stays of unknown outcome, read back at its next showing.
            if (!written || !settled)
                return;
            if (thisRun) {
                if (marked && pending.paperItem && !heldAt.isEmpty())
                    pending.paperItem->AnswerDate = heldAt;
                return;
            }
            // An earlier run that landed after the last one was handed in: the last one
            // stays and goes after it.
            if (finished && isLater(heldAt, serverTimeOf(row)))
                tellUpload(JRExaminationCacheTool::UploadNotice::EarlierRunLanded, k.paperId);
            sendNext(k, pending.paperItem);
            return;
        }
        // A later run that is none of this device's (not one it sent, not one the server
        // accepted from here) was handed in elsewhere: it replaces this one.
        if (held && !isOwn(row, *held, heldAt) && finished && isLater(heldAt, serverTimeOf(row))) {
            const bool ok = JRExaminationCacheTool::deleteWithProductId(k.productId, k.productType, k.paperId, k.userId);
            qDebug() << (ok ? "删除成功" : "删除失败");
            if (ok)
                tellUpload(JRExaminationCacheTool::UploadNotice::Replaced, k.paperId);
            return;
        }
        // The server's latest run came after this one went: whatever became of it, it is
        // older than what the server holds, and sent again it would stand over that run.
        // It is given up; a run handed in after it goes on as any would.
        if (held && row.sentAt > 0 && !isOwn(row, *held, heldAt) && isLater(heldAt, onServerClock(row.sentAt))) {
            bool cleared = false;
            const bool written = writeTogether(
                db, [&](QSqlQuery &q) { return settleRun(q, k, runIdOfText(row.unsure), QString(), row.unsure, &cleared); });
            if (written && cleared && !thisRun)
                sendNext(k, pending.paperItem);
            return;
        }
        sendRun(k, row.unsure, thisRun ? row.revision : QVariant(), !thisRun, pending);
    };
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(k.paperId, k.userId, instance, std::move(read));
}

// Sends one run's upload text. The run is marked as on its way first, with when it went
// and until when it may still reach the server, so an app that ends before the reply
// leaves it of unknown outcome and its next start knows how long to wait; only a reply
// that says what became of it takes the mark away.
void sendRun(const Key &k, const QString &text, const QVariant &revision, bool earlier, Upload pending)
{
    const qint64 sentAt = QDateTime::currentMSecsSinceEpoch();
    {
        QSqlDatabase db = database();
        if (!db.isOpen())
            return;
        // The run goes again only once its requests before could no longer land and the
        // server was found without it: they are settled.
        QList<SentRun> runs = sentRunsOf(columnOf(k, "SentRuns"));
        const QString run = runIdOfText(text);
        settleRequests(runs, run, QString());
        runs.append({run, sentAt, {}, false, false});
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update  t_examinationCache set Unsure = ?, SentAt = ?, LandsBy = ?, SentRuns = ? where  "
                                 "PaperId = ? and userId = ? and ProductId = ? and ProductType = ? and (Unsure is null "
                                 "or Unsure = ?);"));
        q.addBindValue(text);
        q.addBindValue(sentAt);
        q.addBindValue(sentAt + AFWebServiceClient::sharedClient()->changeDeadlineMs());
        q.addBindValue(sentRunsText(runs));
        bindKeyForUpdate(q, k);
        q.addBindValue(text);
        // Not marked, not sent: the run stays due.
        if (!q.exec() || q.numRowsAffected() == 0)
            return;
    }
    pending.revision = revision;
    uploads().insert(k.text(), pending);
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(
        k.userId, k.paperId, k.productId, k.productType, text,
        [k, revision, earlier, sent = text](const jr::WebServiceResult &result) {
            const Upload done = uploads().take(k.text());
            // Read by the one rule of every change; the mark stays until a reply says what
            // became of the run.
            const jr::ChangeOutcome outcome = jr::changeOutcome(result);
            // Read back at the run's deadline by itself; a run handed in meanwhile goes
            // after it is settled.
            if (outcome == jr::ChangeOutcome::Unknown) {
                readBackWhenDue(k, done.paperItem);
                return;
            }
            QSqlDatabase db = database();
            if (!db.isOpen())
                return;
            const QJsonValue time = outcome == jr::ChangeOutcome::Done
                                        ? result.reply().value(QStringLiteral("SubmitPaperTime"))
                                        : QJsonValue();
            const QString submitted = time.toString();
            bool marked = false;
            // What the reply says is kept whole or not at all: a run unmarked but not
            // marked as sent would go again as a new one.
            const bool written = writeTogether(db, [&](QSqlQuery &q) {
                if (!settleRun(q, k, runIdOfText(sent), submitted, sent, nullptr, true))
                    return false;
                if (!time.isString())
                    return true;
                // The reply belongs to the run it carried: a row redone or handed in again
                // since keeps its own date and stays due; it only learns the server's time.
                if (!earlier) {
                    q.prepare(QStringLiteral("update  t_examinationCache set FinishTestDate = ?, Uploaded = 1 where  "
                                             "PaperId = ? and userId = ? and ProductId = ? and ProductType = ? and "
                                             "Revision is ?;"));
                    q.addBindValue(submitted);
                    bindKeyForUpdate(q, k);
                    q.addBindValue(revision);
                    if (!q.exec())
                        return false;
                    marked = q.numRowsAffected() > 0;
                }
                q.prepare(QStringLiteral("update  t_examinationCache set Accepted = ? where  PaperId = ? and userId = ? "
                                         "and ProductId = ? and ProductType = ?;"));
                q.addBindValue(submitted);
                bindKeyForUpdate(q, k);
                return q.exec();
            });
            // Not written: the run stays of unknown outcome, read back at its next showing.
            if (!written)
                return;
            // Turned away: the run stays due and goes at its row's next showing; the runs
            // after it wait for that too. Its user hears it, no one else.
            if (outcome == jr::ChangeOutcome::Refused) {
                const QString reason = refusalReason(result);
                if (!reason.isEmpty() && !earlier)
                    turnedAway().insert(k.text(), revision);
                // No way to the server: tried again after a while.
                if (reason.isEmpty())
                    sendDueRunsLater();
                if (k.userId == JRExamUser::userId() && refusalNotice() && !reason.isEmpty())
                    refusalNotice()(k.paperId, reason);
                else if (k.userId != JRExamUser::userId() && heldRefusalNotice() && !reason.isEmpty())
                    heldRefusalNotice()(k.userId, k.paperId, done.paperItem ? done.paperItem->PaperName : QString(),
                                        reason);
                return;
            }
            turnedAway().remove(k.text());
            dueRetry().backoffMs = kFirstRetryMs;
            if (marked && done.paperItem)
                done.paperItem->AnswerDate = submitted;
            if (!done.again && !earlier)
                return;
            // Asked again while this one was out, or the earlier run it waited for is
            // settled: the run now stored goes.
            const QList<Row> now = selectRows(k);
            if (now.isEmpty() || (!earlier && now.last().revision == revision))
                return;
            sendNext(k, done.paperItem);
        });
}

} // namespace

void JRExaminationCacheTool::setUploadNotice(std::function<void(UploadNotice, const QString &)> show)
{
    uploadNotice() = std::move(show);
}

void JRExaminationCacheTool::setHeldRefusalNotice(
    std::function<void(const QString &, const QString &, const QString &, const QString &)> keep)
{
    heldRefusalNotice() = std::move(keep);
}

void JRExaminationCacheTool::setRefusalNotice(std::function<void(const QString &, const QString &)> show)
{
    refusalNotice() = std::move(show);
}

void JRExaminationCacheTool::submitPaperWithProductId(const QString &ProductId, const QString &ProductType,
                                                      const QString &PaperId, const QString &userId,
                                                      const PaperItemPtr &paperItem)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    if (!k.valid())
        return;
    // A run goes out as its own user's, and only while that user is logged in: the
    // run of a user who left waits in the cache until they are back.
    if (k.userId != JRExamUser::userId())
        return;
    // One upload of a paper at a time, so the server gets its runs in the order they
    // were handed in. One asked for meanwhile goes when the reply is in, if the row
    // then holds another run than the one sent.
    if (const auto out = uploads().find(k.text()); out != uploads().end()) {
        out->again = true;
        out->paperItem = paperItem;
        return;
    }
    const QList<Row> rows = selectRows(k);
    if (rows.isEmpty())
        return;
    const Row row = rows.last();
    // A run of unknown outcome, this one or an earlier one (which goes before any later
    // run): the server is asked what it holds first, once that run can no longer reach it.
    if (!row.unsure.isEmpty()) {
        readBackOnceLanded(k, Upload{QVariant(), false, paperItem});
        return;
    }
    sendRun(k, uploadTextOf(k), row.revision, false, Upload{QVariant(), false, paperItem});
}

void JRExaminationCacheTool::readBackLaterRunWithProductId(const QString &ProductId, const QString &ProductType,
                                                           const QString &PaperId, const QString &userId,
                                                           const PaperItemPtr &paperItem)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    if (!k.valid() || k.userId != JRExamUser::userId())
        return;
    // An upload on its way settles the row itself; the next showing looks again.
    if (uploads().contains(k.text()))
        return;
    const QList<Row> rows = selectRows(k);
    if (rows.isEmpty())
        return;
    if (!rows.last().unsure.isEmpty()) {
        readBackOnceLanded(k, Upload{QVariant(), false, paperItem});
        return;
    }
    readBack(k, rows.last(), Upload{QVariant(), false, paperItem}, ReadFor::LaterRecord);
}

QString JRExaminationCacheTool::handedInWithProductId(const QString &ProductId, const QString &ProductType,
                                                      const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    const QString handedIn = columnOf(k, "HandedIn");
    // Rows of older builds kept no such time.
    return handedIn.isEmpty()
               ? FinishTestDateWithProductId(ProductId, ProductType, PaperId, userId).value(QStringLiteral("FinishTestDate")).toString()
               : handedIn;
}

bool JRExaminationCacheTool::wasTurnedAwayWithProductId(const QString &ProductId, const QString &ProductType,
                                                        const QString &PaperId, const QString &userId)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    const auto it = turnedAway().constFind(k.text());
    return it != turnedAway().cend() && columnOf(k, "Revision") == it->toString();
}

namespace {
// The paper record the list shows for the run, to be marked when it is accepted; none
// when no list loaded holds it.
PaperItemPtr listedPaper(const Key &k)
{
    for (const JRPaperCategoryPtr &product : JRPaperProduct::sharedInstance().categoriesInMemory()) {
        if (!product || product->ProductId != k.productId || product->ProductType != k.productType)
            continue;
        for (const PaperItemPtr &paper : product->dataList) {
            if (paper && paper->PaperId == k.paperId)
                return paper;
        }
    }
    return nullptr;
}
} // namespace

void JRExaminationCacheTool::sendDueRuns()
{
    const QString user = JRExamUser::userId();
    QSqlDatabase db = database();
    if (user.isEmpty() || !db.isOpen())
        return;
    // Whatever was turned away goes again now, and a retry waiting has nothing left to do.
    turnedAway().clear();
    if (dueRetry().timer)
        dueRetry().timer->stop();
    // The runs' topics are not read for this: runs under way are many, those due few.
    struct Due {
        Key k;
        bool unsure;
        QByteArray paperItem;
    };
    QList<Due> due;
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select PaperId, ProductId, ProductType, Unsure is not null, paperItem from "
                                 "t_examinationCache where userId = ? and (Unsure is not null or ifnull(Uploaded, 0) = 0) "
                                 "and length(paperItem) <= ? order by id"));
        q.addBindValue(user);
        q.addBindValue(kMaxBlobBytes);
        if (!q.exec()) {
            checkDamage(db, q);
            return;
        }
        while (q.next()) {
            due.append({{user, q.value(0).toString(), q.value(1).toString(), q.value(2).toString()},
                        q.value(3).toBool(),
                        q.value(4).toByteArray()});
        }
    }
    for (const Due &d : std::as_const(due)) {
        if (!d.k.valid() || uploads().contains(d.k.text()))
            continue;
        if (d.unsure) {
            readBackWhenDue(d.k, listedPaper(d.k));
            continue;
        }
        const PaperItemPtr stored = paperItemOfRow(d.k, d.paperItem);
        if (!stored || stored->IsAnswer != QLatin1String("1"))
            continue;
        const QList<Row> rows = selectRows(d.k);
        if (!rows.isEmpty() && rows.last().unsure.isEmpty() && !rows.last().uploaded)
            readBack(d.k, rows.last(), Upload{QVariant(), false, listedPaper(d.k)}, ReadFor::Due);
    }
}

void JRExaminationCacheTool::sendTurnedAwayAtNextShowing() { turnedAway().clear(); }

void JRExaminationCacheTool::sendDueRunsFromNowOn()
{
    static bool watching = false;
    dueRetry().on = true;
    sendDueRuns();
    if (std::exchange(watching, true))
        return;
    // Only a network that comes back: the state is posted again at every tab shown.
    static bool reachable = JRReachabilityManger::sharedInstance()->hasNetWork();
    jr::NotificationCenter::defaultCenter().addObserver(
        qApp, jr::kReachabilityChangedNotification, [](const jr::Notification &note) {
            const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
            const bool now = status ? *status != JRReachabilityManger::NotReachable
                                    : JRReachabilityManger::sharedInstance()->hasNetWork();
            if (std::exchange(reachable, now) || !now)
                return;
            sendDueRuns();
        });
}

void JRExaminationCacheTool::sendDueRunsOfTheUserNow()
{
    DueRetry &r = dueRetry();
    if (!r.on)
        return;
    if (r.timer)
        r.timer->stop();
    r.backoffMs = kFirstRetryMs;
    // A wait of another user's run ends in nothing (each checks its user when it ends);
    // dropped here so that it cannot outlive a log-out and come back at that user's next
    // login besides the wait then set.
    const QString user = JRExamUser::userId();
    const QString mine = user + u'\x1f';
    for (auto it = dueWaits().begin(); it != dueWaits().end();) {
        if (user.isEmpty() || !it.key().startsWith(mine))
            it = dueWaits().erase(it);
        else
            ++it;
    }
    sendDueRuns();
}

bool JRExaminationCacheTool::isOwnRunTimeWithProductId(const QString &ProductId, const QString &ProductType,
                                                       const QString &PaperId, const QString &userId,
                                                       const QString &time)
{
    const Key k{userId, PaperId, ProductId, ProductType};
    if (time.isEmpty() || !k.valid())
        return false;
    if (columnOf(k, "Accepted") == time)
        return true;
    const QList<SentRun> runs = sentRunsOf(columnOf(k, "SentRuns"));
    return std::any_of(runs.cbegin(), runs.cend(), [&](const SentRun &r) { return r.at.contains(time); });
}

bool JRExaminationCacheTool::sentRunMayLandWithProductId(const QString &ProductId, const QString &ProductType,
                                                         const QString &PaperId, const QString &userId)
{
    // Only while the row still waits to learn what became of a run: once that is settled
    // nothing more is waited for from its requests. Records of older builds kept some
    // open for good.
    const Key k{userId, PaperId, ProductId, ProductType};
    if (columnOf(k, "Unsure").isEmpty())
        return false;
    const QList<SentRun> runs = sentRunsOf(columnOf(k, "SentRuns"));
    return std::any_of(runs.cbegin(), runs.cend(), [](const SentRun &r) { return !r.answered; });
}

bool JRExaminationCacheTool::sentRunMayComeLateWithProductId(const QString &ProductId, const QString &ProductType,
                                                              const QString &PaperId, const QString &userId)
{
    const QList<SentRun> runs = sentRunsOf(columnOf({userId, PaperId, ProductId, ProductType}, "SentRuns"));
    return std::any_of(runs.cbegin(), runs.cend(), [](const SentRun &r) { return !r.replied; });
}

void JRExaminationCacheTool::heardServerTime(const QString &serverNow)
{
    const QString text = serverNow.trimmed();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    QSqlDatabase db = database();
    if (text.size() != 19 || !date.isValid() || !time.isValid() || !db.isOpen())
        return;
    // Its text read as if it were UTC: only the difference to this device's clock counts.
    const qint64 offset = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    writeTogether(db, [offset](QSqlQuery &q) {
        q.prepare(QStringLiteral("insert or replace into t_serverClock (id, offsetMs) values (1, ?)"));
        q.addBindValue(offset);
        return q.exec();
    });
}

QString JRExaminationCacheTool::serverTimeWithProductId(const QString &ProductId, const QString &ProductType,
                                                        const QString &PaperId, const QString &userId)
{
    const QList<Row> rows = selectRows({userId, PaperId, ProductId, ProductType});
    return rows.isEmpty() ? QString() : serverTimeOf(rows.last());
}
