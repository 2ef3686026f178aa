#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace jr::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement. Binds are 1-based, columns 0-based.
class Stmt {
public:
    Stmt(sqlite3 *db, const char *sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &bind(int index, const QString &value);
    Stmt &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Stmt &bind(int index, qint64 value);
    Stmt &bind(int index, int value) { return bind(index, qint64(value)); }
    Stmt &bind(int index, double value);
    Stmt &bindNull(int index);
    // Binds values 1..n in order.
    Stmt &bindAll(std::initializer_list<QVariant> values);

    // True while a row is available.
    bool step();
    // Runs to completion, then resets for reuse.
    void exec();
    void reset();

    QString text(int col) const;
    qint64 integer(int col) const;
    double real(int col) const;
    bool isNull(int col) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// A connection to the server's database. Each worker thread gets its own
// (SQLite connections must not be shared across threads without care); WAL
// mode lets readers run beside the one writer, and a busy timeout makes
// concurrent writers wait instead of failing.
class Db {
public:
    explicit Db(const QString &file);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *handle() const { return m_db; }
    void exec(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;

    // The calling thread's connection to the process's database file.
    static Db &local();
    static void setPath(const QString &file);
    static QString path();

private:
    sqlite3 *m_db = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() ran.
class Transaction {
public:
    explicit Transaction(Db &db);
    ~Transaction();
    void commit();

private:
    Db &m_db;
    bool m_done = false;
};

// Writes made while it lives reach the log without waiting for the disk: they
// survive the process dying, not the machine. For counts no reply reports.
class UnsyncedWrites {
public:
    explicit UnsyncedWrites(Db &db);
    ~UnsyncedWrites();
    UnsyncedWrites(const UnsyncedWrites &) = delete;
    UnsyncedWrites &operator=(const UnsyncedWrites &) = delete;

private:
    Db &m_db;
};

} // namespace jr::server
