/*
 * User lookups, the user record sent to clients, verification codes and small input checks, shared
 * by the service handlers. Each lookup builds one SELECT from kUserColumns plus a WHERE clause,
 * and readUser copies the first row into a UserRow by column position. issueCode writes codes to
 * the codes table, and consumeCode checks them and uses them up. consumeCode only ever looks at
 * the newest unused code for a key and purpose.
 */
#include "server/HandlerSupport.h"
#include "server/Throttle.h"

#include "ui/core/JRStringCipher.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cstdio>

namespace jr::server {

namespace {

// Column order is the contract with readUser, which reads by index. The trailing "FROM users "
// lets a WHERE clause be appended directly.
const char *const kUserColumns =
    "id, username, password, mobile, email, name, nickname, gender, cidtype, cidnum, birthday, fixphone, "
    "postcode, mailaddress, qqnum, msnnum, signature, avatar_version FROM users ";

// Only the first row is copied, and any further matches are ignored. With no row, the UserRow is
// left untouched and false is returned.
bool readUser(Stmt &q, UserRow *out)
{
    if (!q.step())
        return false;
    out->id = q.integer(0);
    out->username = q.text(1);
    out->passwordHash = q.text(2);
    out->mobile = q.text(3);
    out->email = q.text(4);
    out->name = q.text(5);
    out->nickname = q.text(6);
    out->gender = q.text(7);
    out->cidtype = q.text(8);
    out->cidnum = q.text(9);
    out->birthday = q.text(10);
    out->fixphone = q.text(11);
    out->postcode = q.text(12);
    out->mailaddress = q.text(13);
    out->qqnum = q.text(14);
    out->msnnum = q.text(15);
    out->signature = q.text(16);
    out->avatarVersion = q.integer(17);
    return true;
}

bool userWhere(Db &db, const char *where, const QString &value, UserRow *out)
{
    // An empty value never reaches the database, so a user with an empty mobile or email cannot be
    // found by it.
    if (value.isEmpty())
        return false;
    const std::string sql = std::string("SELECT ") + kUserColumns + where;
    Stmt q(db.handle(), sql.c_str());
    q.bind(1, value);
    return readUser(q, out);
}

// Empty fields go out empty, not sealed.
QString sealOrEmpty(const QString &v)
{
    return v.isEmpty() ? QString() : JRStringCipher::seal(v);
}

} // namespace

bool userById(Db &db, qint64 id, UserRow *out)
{
    const std::string sql = std::string("SELECT ") + kUserColumns + "WHERE id = ?";
    Stmt q(db.handle(), sql.c_str());
    q.bind(1, id);
    return readUser(q, out);
}

bool userById(Db &db, const QString &idText, UserRow *out)
{
    bool ok = false;
    // Surrounding spaces are allowed. Text that does not parse, and ids of 0 or below, fail
    // without a query: " 12 " finds user 12, while "0" and "abc" find none.
    const qint64 id = idText.trimmed().toLongLong(&ok);
    return ok && id > 0 && userById(db, id, out);
}

bool userByName(Db &db, const QString &name, UserRow *out)
{
    return userWhere(db, "WHERE username = ?", name, out);
}

bool userByMobile(Db &db, const QString &mobile, UserRow *out)
{
    // Several users may share a mobile, so the lowest id wins.
    return userWhere(db, "WHERE mobile = ? ORDER BY id LIMIT 1", mobile, out);
}

bool userByEmail(Db &db, const QString &email, UserRow *out)
{
    // The match ignores case, and again the lowest id wins.
    return userWhere(db, "WHERE email = ? COLLATE NOCASE ORDER BY id LIMIT 1", email, out);
}

QString avatarUrl(const UserRow &u, const QString &baseUrl)
{
    // No avatar gives an empty address. Otherwise the version goes into the query: id 7 with
    // version 3 gives baseUrl + "/avatars/7.png?v=3", and a new version gives a new address.
    if (u.avatarVersion <= 0)
        return QString();
    return QStringLiteral("%1/avatars/%2.png?v=%3").arg(baseUrl).arg(u.id).arg(u.avatarVersion);
}

QString displayName(const UserRow &u)
{
    return u.nickname.isEmpty() ? u.username : u.nickname;
}

QJsonObject userRecord(const UserRow &u, const QString &baseUrl)
{
    // Birthday, CIDType, Gender, UserId and Avatar go out in clear, and every other text field is
    // sealed. The password hash is never included.
    return QJsonObject{
        {"Avatar", avatarUrl(u, baseUrl)},
        {"Birthday", u.birthday},
        {"CIDNum", sealOrEmpty(u.cidnum)},
        {"CIDType", u.cidtype},
        {"Email", sealOrEmpty(u.email)},
        {"FixPhone", sealOrEmpty(u.fixphone)},
        {"Gender", u.gender},
        {"MSNNum", sealOrEmpty(u.msnnum)},
        {"MailAddress", sealOrEmpty(u.mailaddress)},
        {"Mobile", sealOrEmpty(u.mobile)},
        {"Name", sealOrEmpty(u.name)},
        {"NickName", sealOrEmpty(u.nickname)},
        {"PersonalSignature", sealOrEmpty(u.signature)},
        {"PostCode", sealOrEmpty(u.postcode)},
        {"QQNum", sealOrEmpty(u.qqnum)},
        {"UserId", QString::number(u.id)},
        {"UserName", sealOrEmpty(u.username)},
    };
}

QString issueCode(Db &db, const QString &key, const QString &purpose)
{
    // A refused key gets an empty string, and no row is written.
    if (!throttle::mayIssueCode(db, key))
        return QString();
    // Four digits, as the app's code fields accept; consumeCode() burns a code after a few misses.
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(10000), 4, 10, QLatin1Char('0'));
    // The code is stored with its issue time for consumeCode's 30-minute window. bounded(10000)
    // gives 0 to 9999, padded to four digits, so 42 becomes "0042".
    Stmt ins(db.handle(), "INSERT INTO codes (key, purpose, code, created) VALUES (?,?,?,?)");
    ins.bindAll({key, purpose, code, QDateTime::currentSecsSinceEpoch()});
    ins.exec();
    // No SMS or mail leaves this machine: the log is the recipient.
    std::fprintf(stderr, "[jrserver] verification code for %s (%s): %s\n", qPrintable(key), qPrintable(purpose),
                 qPrintable(code));
    std::fflush(stderr);
    return code;
}

bool consumeCode(Db &db, const QString &key, const QString &purpose, const QString &code)
{
    // An empty key, or a code of only spaces, never matches.
    if (key.isEmpty() || code.trimmed().isEmpty())
        return false;
    Stmt q(db.handle(),
           "SELECT id, code, created FROM codes WHERE key = ? AND purpose = ? AND used = 0 ORDER BY id DESC LIMIT 1");
    q.bind(1, key).bind(2, purpose);
    // Only the newest unused code for this key and purpose is checked, so issuing a new code makes
    // any older one unusable.
    if (!q.step())
        return false;
    const qint64 id = q.integer(0);
    // An expired code fails without being marked used.
    if (QDateTime::currentSecsSinceEpoch() - q.integer(2) > 30 * 60)
        return false;
    if (q.text(1) != code.trimmed()) {
        // A short code must not be guessable: five misses and it is gone.
        Stmt miss(db.handle(), "UPDATE codes SET failures = failures + 1, used = (failures + 1 >= 5) WHERE id = ?");
        // Both right-hand sides read the old failures. On the fifth miss (old 4, new 5) used is
        // set, and the code can no longer match.
        miss.bind(1, id);
        miss.exec();
        return false;
    }
    // A match uses the code up, so each code works once.
    Stmt use(db.handle(), "UPDATE codes SET used = 1 WHERE id = ?");
    use.bind(1, id);
    use.exec();
    return true;
}

bool validMobile(const QString &mobile)
{
    // Eleven digits: a 1, then a digit from 3 to 9, then nine more.
    static const QRegularExpression re(QStringLiteral("^1[3-9]\\d{9}$"));
    return re.match(mobile).hasMatch();
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
    return email.size() <= 100 && re.match(email).hasMatch();
}

bool validPassword(const QString &password)
{
    // Only the length is checked: 6 to 20 UTF-16 units.
    return password.size() >= 6 && password.size() <= 20;
}

QString commenterPicture(Db &db, const QVariant &userId, const QString &name, const QString &baseUrl)
{
    UserRow u;
    // The writer's own avatar is used only when an id was given, the user still exists and its
    // avatar version is above 0.
    if (userId.isValid() && !userId.isNull() && userById(db, userId.toLongLong(), &u) && u.avatarVersion > 0)
        return avatarUrl(u, baseUrl);
    // Otherwise one of a thousand numbered pictures is chosen by the hash of the name, so within a
    // run one name always maps to the same picture.
    return QStringLiteral("%1/images/avatar/%2.png").arg(baseUrl).arg(qHash(name) % 1000);
}

QString cleanComment(const QString &text)
{
    return text.trimmed();
}

bool commentTooLong(const QString &cleaned)
{
    // The size in UTF-16 units is checked first, and code points are counted only when it is over
    // the limit, since they never outnumber the units. For example, 300 emoji are 600 units but
    // 300 characters, so they pass.
    return cleaned.size() > kMaxCommentChars && QStringView(cleaned).toUcs4().size() > kMaxCommentChars;
}

QString missingKey(const Params &params, std::initializer_list<const char *> keys)
{
    // Keys are checked in the order given, and the first absent one is returned.
    for (const char *key : keys) {
        if (!params.has(QLatin1String(key)))
            return QLatin1String(key);
    }
    return QString();
}

} // namespace jr::server
