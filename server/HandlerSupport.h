#pragma once

#include "server/ServiceContext.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <initializer_list>

namespace jr::server {

// The services' file names, as clients address them.
inline const QString kUsers = QStringLiteral("UsersManagement.asmx");
inline const QString kNews = QStringLiteral("NewsAndInfosManagement.asmx");
inline const QString kStudy = QStringLiteral("StudyAndTestManagement.asmx");

// Reply texts are written as UTF-8 literals.
inline QString msg(const char *text) { return QString::fromUtf8(text); }
inline QString num(qint64 v) { return QString::number(v); }

struct UserRow {
    qint64 id = 0;
    QString username, passwordHash, mobile, email, name, nickname, gender, cidtype, cidnum, birthday,
        fixphone, postcode, mailaddress, qqnum, msnnum, signature;
    qint64 avatarVersion = 0;
};

// Lookups; false when there is no such user.
bool userById(Db &db, qint64 id, UserRow *out);
bool userById(Db &db, const QString &idText, UserRow *out);
bool userByName(Db &db, const QString &name, UserRow *out);
bool userByMobile(Db &db, const QString &mobile, UserRow *out);
bool userByEmail(Db &db, const QString &email, UserRow *out);

// The record the app stores in its logged-in user: names, numbers and addresses sealed.
QJsonObject userRecord(const UserRow &u, const QString &baseUrl);
QString avatarUrl(const UserRow &u, const QString &baseUrl);
// The name shown beside a comment.
QString displayName(const UserRow &u);
// Absolute address of a server path such as "/images/news/1.png".
inline QString absolute(const QString &baseUrl, const QString &path) { return path.isEmpty() ? path : baseUrl + path; }
// The picture of a class (open class or package class) by its id.
inline QString classImageUrl(const QString &baseUrl, qint64 id)
{
    return QStringLiteral("%1/images/class/%2.png").arg(baseUrl).arg(id);
}
// The picture of a card of the package grid: a ".jpg" address whose size variants
// ("_ios@1x.jpg" to "_ios@3x.jpg") the server answers as well.
inline QString classCardImageUrl(const QString &baseUrl, qint64 id)
{
    return QStringLiteral("%1/images/class/%2.jpg").arg(baseUrl).arg(id);
}

// Verification codes: four digits, burnt after five misses, written to the log and the database (nothing is sent).
// Empty when key was sent too many codes lately (nothing is issued then).
QString issueCode(Db &db, const QString &key, const QString &purpose);
// True (and the code used up) when code is the newest unused code of key for purpose,
// issued within the last 30 minutes.
bool consumeCode(Db &db, const QString &key, const QString &purpose, const QString &code);

bool validMobile(const QString &mobile);
bool validEmail(const QString &email);
bool validPassword(const QString &password);

// The picture beside a comment: the writer's avatar, else a generated one.
QString commenterPicture(Db &db, const QVariant &userId, const QString &name, const QString &baseUrl);

// Open classes: the columns of kOpenClassSelect, as a list record.
inline constexpr const char *kOpenClassSelect =
    "SELECT id, subject_id, name, description, content, publish_date, hours, is_free, video_id, hits FROM open_classes ";
QJsonObject openClassRecord(const Stmt &q, const QString &baseUrl);

// A posted comment, trimmed; empty when nothing is left.
QString cleanComment(const QString &text);
// A comment longer than this many characters is refused, not cut.
inline constexpr int kMaxCommentChars = 500;
bool commentTooLong(const QString &cleaned);
inline QString commentTooLongMessage() { return QString::fromUtf8("评论内容不能超过500字"); }

// The first of `keys` the request does not carry. A client leaves out every pair
// from a missing value on, so a request that names no class is refused, not read
// as a class without comments.
QString missingKey(const Params &params, std::initializer_list<const char *> keys);
inline QString missingKeyMessage(const QString &key) { return QString::fromUtf8("缺少参数：") + key; }

} // namespace jr::server
