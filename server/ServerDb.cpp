/*
 * Wraps the SQLite C API for the server. Stmt owns one prepared statement and its bind, step and
 * column calls. Db owns one connection opened in WAL mode with full sync and foreign keys, and
 * Db::local gives each thread its own connection to the file named by setPath, reopening it when
 * that path changes. Transaction and UnsyncedWrites are scope guards that issue BEGIN IMMEDIATE,
 * COMMIT or ROLLBACK, and that lower and then restore the sync level; SQLite failures reach the
 * caller as a DbError.
 */
#include "server/ServerDb.h"

#include <sqlite3.h>

#include <mutex>

namespace jr::server {

namespace {
std::mutex g_pathMutex;
// Shared by every thread; the mutex guards it because setPath may run while other threads read it
// in local().
QString g_path;
}

Stmt::Stmt(sqlite3 *db, const char *sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        throw DbError(std::string("prepare failed: ") + sqlite3_errmsg(db) + " in " + sql);
}

Stmt::~Stmt()
{
    sqlite3_finalize(m_stmt);
}

Stmt &Stmt::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
    // this returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt &Stmt::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Stmt &Stmt::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Stmt &Stmt::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

Stmt &Stmt::bindAll(std::initializer_list<QVariant> values)
{
    int i = 1;
    for (const QVariant &v : values) {
        // Bool and integer types bind as int64 (true as 1) and floating types as double. An
        // invalid QVariant() binds NULL, while a null QString binds as empty text, not NULL.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            bind(i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            bind(i, v.toDouble());
            break;
        default:
            if (v.isNull() && v.typeId() != QMetaType::QString)
                bindNull(i);
            else
                bind(i, v.toString());
        }
        ++i;
    }
    return *this;
}

bool Stmt::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any code other than a row or the end throws, including a lock still held after the busy
    // timeout.
    throw DbError(std::string("step failed: ") + sqlite3_errmsg(m_db));
}

void Stmt::exec()
{
    while (step()) {
    }
    // reset() also clears the bindings, so the next run must bind every parameter again.
    reset();
}

void Stmt::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QString Stmt::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return QString();
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

qint64 Stmt::integer(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double Stmt::real(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

bool Stmt::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

Db::Db(const QString &file)
{
    const QByteArray name = file.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        const std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError("cannot open database: " + msg);
    }
    sqlite3_busy_timeout(m_db, 10000);
    exec("PRAGMA journal_mode=WAL");
    // Every acknowledged write survives a crash of the process or the machine.
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
}

Db::~Db()
{
    sqlite3_close(m_db);
}

void Db::exec(const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

qint64 Db::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Db::changes() const
{
    return sqlite3_changes(m_db);
}

void Db::setPath(const QString &file)
{
    std::lock_guard lock(g_pathMutex);
    g_path = file;
}

QString Db::path()
{
    std::lock_guard lock(g_pathMutex);
    return g_path;
}

Db &Db::local()
{
    thread_local std::unique_ptr<Db> db;
    thread_local QString openedPath;
    const QString want = path();
    if (!db || openedPath != want) {
        db.reset();
        db = std::make_unique<Db>(want);
        openedPath = want;
    }
    return *db;
}

Transaction::Transaction(Db &db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock at the start, so a competing writer waits here under the busy
    // timeout rather than failing partway through.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            // Errors are swallowed because a destructor that throws while unwinding ends the
            // process.
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    // Set only after COMMIT succeeds; a failed COMMIT leaves it false, so the destructor rolls
    // back.
    m_done = true;
}

UnsyncedWrites::UnsyncedWrites(Db &db)
    : m_db(db)
{
    m_db.exec("PRAGMA synchronous=NORMAL");
}

UnsyncedWrites::~UnsyncedWrites()
{
    try {
        m_db.exec("PRAGMA synchronous=FULL");
    } catch (...) {
    }
}

} // namespace jr::server
