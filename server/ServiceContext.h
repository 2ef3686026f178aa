#pragma once

#include "server/ServerDb.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <map>

namespace jr::server {

// The form parameters of one call, in the order they arrived, percent-decoded.
class Params {
public:
    static Params parse(const QByteArray &formEncoded);
    void append(const QString &key, const QString &value) { m_pairs.append({key, value}); }

    bool has(const QString &key) const;
    QString value(const QString &key, const QString &fallback = QString()) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;

    // The wire encodings of the client, opened. Each gives an empty text when the
    // value is absent or cannot be opened.
    QString base64(const QString &key) const;          // base64 of UTF-8
    QByteArray base64Bytes(const QString &key) const;  // base64 of raw bytes
    QString sealed(const QString &key) const;          // base64 -> 3DES -> base64 -> swap
    QString sealedNoBase64(const QString &key) const;  // 3DES -> base64 -> swap
    QString tripleDes(const QString &key) const;       // 3DES -> base64
    QString base64TripleDes(const QString &key) const; // base64 -> 3DES -> base64

    const QList<QPair<QString, QString>> &pairs() const { return m_pairs; }

private:
    QList<QPair<QString, QString>> m_pairs;
};

// A form body read bit by bit as it arrives, so a big one is never held
// whole: each value is kept only while it stays within limitOf(key) characters
// (a negative limit: no limit); the first key past its limit is named in oversize().
class FormReader {
public:
    explicit FormReader(std::function<qsizetype(const QString &key)> limitOf) : m_limitOf(std::move(limitOf)) {}
    void feed(const char *data, size_t size);
    // Call once the body has ended.
    void finish();
    const Params &params() const { return m_params; }
    QString oversize() const { return m_oversize; }

private:
    void endPair();

    std::function<qsizetype(const QString &)> m_limitOf;
    Params m_params;
    QByteArray m_key;
    QByteArray m_value;
    bool m_inValue = false;
    bool m_dropping = false; // the value is past its limit: its bytes are not kept
    qsizetype m_limit = -1;
    QString m_oversize;
};

// Everything a web-method handler gets.
struct Context {
    QString service;   // "UsersManagement.asmx"
    QString method;    // "ValidateUser"
    QString verb;      // "GET" / "POST"
    Params params;
    QString baseUrl;   // "http://127.0.0.1:PORT", as the client addressed us
    QString dataDir;
    Db &db;
};

using Handler = std::function<QJsonObject(Context &)>;

// Web methods by "Service/Method".
class Registry {
public:
    void add(const QString &service, const QString &method, Handler handler);
    const Handler *find(const QString &service, const QString &method) const;
    QStringList methods() const;

private:
    std::map<QString, Handler> m_handlers;
};

void registerUserHandlers(Registry &registry);
void registerStoreHandlers(Registry &registry);
void registerNewsHandlers(Registry &registry);
void registerStudyHandlers(Registry &registry);

// Reply envelope fields.
namespace reply {
QJsonObject ok(const QJsonArray &data = QJsonArray(), const QString &message = QString());
QJsonObject okRecord(const QJsonObject &record, const QString &message = QString());
QJsonObject fail(const QString &message, const QJsonArray &data = QJsonArray());

// One page of a list: "Data" = [{InfoCount, PageCount, InfoList}], the stamp beside it.
QJsonObject paged(const QJsonArray &items, qint64 total, int pageSize,
                  const QString &stampKey, const QString &stamp);
} // namespace reply

// Page arguments, clamped to sane values (page >= 1, 1 <= size <= 100).
struct Page {
    int index = 1;
    int size = 10;
    qint64 offset() const { return qint64(index - 1) * size; }
};
Page pageOf(const Params &params, const QString &pageKey, const QString &sizeKey, int defaultSize = 10);

// A list's time stamp: the client's stamp from an earlier page when it is one of
// ours, else the current time. Records newer than it are left out, so pages stay
// stable while new records arrive.
QString listStamp(const Params &params, const QString &key);
// The time the service writes in its records and replies: its own clock, which a test
// may set off from the machine's (another server's clock, or time gone by).
QString nowStamp();
QDateTime serviceNow();
void setClockShiftSeconds(qint64 seconds);

// The newest app version the version check announces (tests change it).
void setLatestVersion(const QString &number, const QString &isUpdate);
QPair<QString, QString> latestVersion();

// Encodings of text fields in replies.
QString encoded(const QString &text);   // base64 + swap ("encoded text")
QString b64(const QString &text);       // plain base64 of UTF-8

} // namespace jr::server
