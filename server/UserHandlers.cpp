// Account web methods of UsersManagement.asmx.
#include "server/HandlerSupport.h"
#include "server/ServerSchema.h"
#include "server/Throttle.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

namespace jr::server {

namespace {

QJsonObject notFound() { return reply::fail(msg("用户不存在")); }
QJsonObject codeLimited() { return reply::fail(msg("验证码发送过于频繁，请稍后再试")); }

// Refuses a password check while the account waits out its failed tries.
bool tooManyTries(const QString &account, bool known, QJsonObject *refusal)
{
    const int wait = throttle::loginWaitSeconds(account, known);
    // Zero means no wait and leaves refusal untouched; only a positive wait fills it and returns
    // true.
    if (wait <= 0)
        return false;
    *refusal = reply::fail(msg("密码错误次数过多，请%1秒后再试").replace(QStringLiteral("%1"), QString::number(wait)));
    return true;
}

// Only the hash is stored. Each caller checks validPassword before calling, and changePassword and
// resetWithCode first prove the user by old password or by code.
void storePassword(Db &db, qint64 userId, const QString &password)
{
    Stmt up(db.handle(), "UPDATE users SET password = ? WHERE id = ?");
    up.bindAll({hashPassword(password), userId});
    up.exec();
}

QJsonObject validateUser(Context &c)
{
    // The name is trimmed before lookup, so surrounding spaces neither miss the account nor make a
    // separate throttle key.
    const QString name = c.params.sealed(QStringLiteral("username")).trimmed();
    // The POST form seals the password without its inner base64.
    const QString pwd = c.verb == QLatin1String("POST") ? c.params.sealedNoBase64(QStringLiteral("pwd"))
                                                        : c.params.sealed(QStringLiteral("pwd"));
    UserRow u;
    // The text is tried first as a login name. Only if that fails and it passes validMobile is it
    // tried as a phone number, so a name shaped like a mobile still matches its own account first.
    const bool found = userByName(c.db, name, &u) || (validMobile(name) && userByMobile(c.db, name, &u));
    // Counted per account, whichever of its names is typed.
    const QString account = found ? u.username : name;
    QJsonObject refusal;
    // The wait is checked before the password is verified. During a wait, even the right password
    // gets the refusal and no new miss is counted. A name with no account is braked in the made-up
    // tables, apart from real accounts.
    if (tooManyTries(account, found, &refusal))
        return refusal;
    // A missing user, an empty password and a wrong one all get the same reply and each counts one
    // miss, so the reply does not tell which case it was.
    if (!found || pwd.isEmpty() || !verifyPassword(pwd, u.passwordHash)) {
        throttle::loginFailed(account, found);
        return reply::fail(msg("用户名或密码错误"));
    }
    // A correct password clears the account's count, so the doubling starts over from the free
    // misses.
    throttle::loginSucceeded(account);
    return reply::okRecord(userRecord(u, c.baseUrl), msg("登录成功"));
}

QJsonObject createUser(Context &c)
{
    // Every registration field comes from one sealed JSON text. A text that does not parse gives
    // an empty object, so every field reads empty and the name check below refuses it.
    const QString json = c.params.sealed(QStringLiteral("userJson"));
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString name = o.value(QStringLiteral("UserName")).toString().trimmed();
    const QString password = o.value(QStringLiteral("Password")).toString();
    const QString email = o.value(QStringLiteral("Email")).toString().trimmed();
    const QString mobile = o.value(QStringLiteral("Mobile")).toString().trimmed();
    const QString code = o.value(QStringLiteral("Code")).toString().trimmed();
    const QString realName = o.value(QStringLiteral("Name")).toString().trimmed();

    // These checks need no database and run first: a name of at most 30 characters with no space,
    // validPassword, a valid mobile (required here) and an e-mail only when one is given.
    if (name.isEmpty())
        return reply::fail(msg("用户名不能为空"));
    if (name.size() > 30 || name.contains(u' '))
        return reply::fail(msg("用户名格式不正确"));
    if (!validPassword(password))
        return reply::fail(msg("密码长度应为6-20位"));
    if (!validMobile(mobile))
        return reply::fail(msg("手机号格式不正确"));
    if (!email.isEmpty() && !validEmail(email))
        return reply::fail(msg("邮箱格式不正确"));

    // The uniqueness checks, the code check and the insert share one transaction; an early return
    // below leaves without calling commit.
    Transaction tx(c.db);
    UserRow existing;
    if (userByName(c.db, name, &existing))
        return reply::fail(msg("用户名已存在"));
    if (userByMobile(c.db, mobile, &existing))
        return reply::fail(msg("手机号已被注册"));
    if (!email.isEmpty() && userByEmail(c.db, email, &existing))
        return reply::fail(msg("邮箱已被绑定"));
    // The code must have been issued to this mobile for the register purpose, as registerSms does.
    // It is checked only once every uniqueness check has passed.
    if (!consumeCode(c.db, mobile, QStringLiteral("register"), code)) {
        tx.commit(); // keeps the miss counted
        return reply::fail(msg("验证码错误或已过期"));
    }
    Stmt ins(c.db.handle(),
             "INSERT INTO users (username, password, mobile, email, name, created) VALUES (?,?,?,?,?,?)");
    ins.bindAll({name, hashPassword(password), mobile, email, realName, nowStamp()});
    ins.exec();
    // The new row is read back by its id, so the reply carries the stored record, shaped as the
    // login reply is.
    const qint64 id = c.db.lastInsertId();
    tx.commit();
    UserRow u;
    userById(c.db, id, &u);
    return reply::okRecord(userRecord(u, c.baseUrl), msg("注册成功"));
}

QJsonObject registerSms(Context &c)
{
    // The number is read with plain value(), not sealed(), unlike the login and reset fields.
    const QString mobile = c.params.value(QStringLiteral("mobile")).trimmed();
    if (!validMobile(mobile))
        return reply::fail(msg("手机号格式不正确"));
    UserRow u;
    if (userByMobile(c.db, mobile, &u))
        return reply::fail(msg("手机号已被注册"));
    // Keyed by the mobile with purpose register, the same pair createUser hands to consumeCode. An
    // empty result means the per-target limit refused another code.
    if (issueCode(c.db, mobile, QStringLiteral("register")).isEmpty())
        return codeLimited();
    return reply::ok(QJsonArray(), msg("验证码已发送"));
}

QJsonObject bindMobileSms(Context &c)
{
    const QString mobile = c.params.value(QStringLiteral("mobile")).trimmed();
    const QString userName = c.params.value(QStringLiteral("userName")).trimmed();
    if (!validMobile(mobile))
        return reply::fail(msg("手机号格式不正确"));
    UserRow owner;
    // A number already held by the named user (compared without case) may get a new code; any
    // other holder refuses it. A free number always qualifies.
    if (userByMobile(c.db, mobile, &owner) && owner.username.compare(userName, Qt::CaseInsensitive) != 0)
        return reply::fail(msg("手机号已被注册"));
    if (issueCode(c.db, mobile, QStringLiteral("bindMobile")).isEmpty())
        return codeLimited();
    return reply::ok(QJsonArray(), msg("验证码已发送"));
}

QJsonObject changePassword(Context &c)
{
    UserRow u;
    // The user comes from the id, so the throttle key is the stored username, the same key
    // validateUser uses; misses here and at login add up.
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    const QString oldPwd = c.params.sealed(QStringLiteral("oldPassword"));
    const QString newPwd = c.params.sealed(QStringLiteral("newPassword"));
    QJsonObject refusal;
    // The wait is checked before the old password, so a waiting account cannot use this method to
    // keep guessing.
    if (tooManyTries(u.username, true, &refusal))
        return refusal;
    if (!verifyPassword(oldPwd, u.passwordHash)) {
        throttle::loginFailed(u.username, true);
        return reply::fail(msg("原密码错误"));
    }
    // The count is cleared as soon as the old password matches, even if the new password is then
    // refused.
    throttle::loginSucceeded(u.username);
    if (!validPassword(newPwd))
        return reply::fail(msg("密码长度应为6-20位"));
    storePassword(c.db, u.id, newPwd);
    return reply::ok(QJsonArray(), msg("修改成功"));
}

QJsonObject getUserHeadImage(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    const QString avatar = avatarUrl(u, c.baseUrl);
    // Avatar is put both inside the record and at the top level of the reply.
    QJsonObject r = reply::okRecord(QJsonObject{{"Avatar", avatar}});
    r.insert(QStringLiteral("Avatar"), avatar);
    return r;
}

QJsonObject upUserHeadImage(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    const QByteArray image = c.params.base64Bytes(QStringLiteral("headImg"));
    // An empty decoded value is refused before the format checks.
    if (image.isEmpty())
        return reply::fail(msg("头像数据为空"));
    // Only the PNG signature or the JPEG start bytes pass. Both checks and the 5 MiB cap (5242880
    // bytes) run before anything is written.
    const bool png = image.startsWith("\x89PNG\r\n\x1a\n");
    const bool jpeg = image.startsWith("\xFF\xD8\xFF");
    if (!png && !jpeg)
        return reply::fail(msg("头像格式不正确"));
    if (image.size() > 5 * 1024 * 1024)
        return reply::fail(msg("头像文件过大"));

    // The file is named by user id, so each upload replaces the last. QSaveFile writes aside and
    // only commit puts the file in place, so a failed open, permission change or short write
    // leaves the previous avatar whole.
    QSaveFile file(QDir(c.dataDir).filePath(QStringLiteral("avatars/%1.png").arg(u.id)));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(image) != image.size() || !file.commit())
        return reply::fail(msg("头像保存失败"));
    // The version is bumped only after the file is committed, and the row is read again so the
    // returned URL is built from the new version.
    Stmt up(c.db.handle(), "UPDATE users SET avatar_version = avatar_version + 1 WHERE id = ?");
    up.bind(1, u.id);
    up.exec();
    userById(c.db, u.id, &u);
    QJsonObject r = reply::ok(QJsonArray(), msg("上传成功"));
    r.insert(QStringLiteral("Avatar"), avatarUrl(u, c.baseUrl));
    return r;
}

QString maskedMobile(const QString &m)
{
    // Only the last four characters go into the reply text; a shorter value is shown whole. For
    // example, a number ending in 5678 yields 5678.
    return m.size() >= 4 ? m.right(4) : m;
}

QJsonObject smsByUserName(Context &c)
{
    UserRow u;
    if (!userByName(c.db, c.params.sealed(QStringLiteral("userName")).trimmed(), &u))
        return notFound();
    if (u.mobile.isEmpty())
        return reply::fail(msg("该用户未绑定手机号"));
    // The reset code is keyed by the username, not by the phone, so it pairs with resetPassword,
    // which passes u.username to resetWithCode.
    if (issueCode(c.db, u.username, QStringLiteral("reset")).isEmpty())
        return codeLimited();
    return reply::ok(QJsonArray(), msg("验证码已发送至尾号%1的手机").replace(QStringLiteral("%1"), maskedMobile(u.mobile)));
}

QJsonObject smsByMobile(Context &c)
{
    const QString mobile = c.params.sealed(QStringLiteral("mobilePhone")).trimmed();
    if (!validMobile(mobile))
        return reply::fail(msg("手机号格式不正确"));
    UserRow u;
    if (!userByMobile(c.db, mobile, &u))
        return reply::fail(msg("该手机号未注册"));
    // Keyed by the mobile, so only resetPasswordByMobile accepts this code.
    if (issueCode(c.db, mobile, QStringLiteral("reset")).isEmpty())
        return codeLimited();
    return reply::ok(QJsonArray(), msg("验证码已发送"));
}

// The reset by user name and by mobile differ only in whose code is asked for.
QJsonObject resetWithCode(Context &c, const UserRow &u, const QString &codeKey)
{
    // The new password is checked before consumeCode runs, so a bad password returns without
    // touching the code.
    const QString newPwd = c.params.sealed(QStringLiteral("newPassword"));
    if (!validPassword(newPwd))
        return reply::fail(msg("密码长度应为6-20位"));
    Transaction tx(c.db);
    if (!consumeCode(c.db, codeKey, QStringLiteral("reset"), c.params.value(QStringLiteral("codeStr")))) {
        tx.commit(); // keeps the miss counted
        return reply::fail(msg("验证码错误或已过期"));
    }
    // The password is written in the same transaction as the code check, so it changes only after
    // a code passed.
    storePassword(c.db, u.id, newPwd);
    tx.commit();
    return reply::ok(QJsonArray(), msg("密码重置成功"));
}

QJsonObject resetPassword(Context &c)
{
    UserRow u;
    if (!userByName(c.db, c.params.sealed(QStringLiteral("userName")).trimmed(), &u))
        return notFound();
    return resetWithCode(c, u, u.username);
}

QJsonObject resetPasswordByMobile(Context &c)
{
    // Unlike smsByMobile, the number is not put through validMobile here; an unregistered or
    // malformed one simply fails the lookup.
    const QString mobile = c.params.sealed(QStringLiteral("mobilePhone")).trimmed();
    UserRow u;
    if (!userByMobile(c.db, mobile, &u))
        return reply::fail(msg("该手机号未注册"));
    return resetWithCode(c, u, mobile);
}

// Passwords are stored hashed and never sent back: a match of user name and
// address mails a reset code instead.
QJsonObject getPassword(Context &c)
{
    // Both values arrive through tripleDes rather than sealed.
    const QString name = c.params.tripleDes(QStringLiteral("username")).trimmed();
    const QString email = c.params.tripleDes(QStringLiteral("email")).trimmed();
    UserRow u;
    // An unknown name, an empty address and a differing one (compared without case) all get the
    // same reply, so it does not reveal whether the name exists.
    if (!userByName(c.db, name, &u) || email.isEmpty() || u.email.compare(email, Qt::CaseInsensitive) != 0)
        return reply::fail(msg("用户名与邮箱不匹配"));
    // Keyed by username and purpose reset, the same as smsByUserName, so resetPassword accepts a
    // code from either route.
    if (issueCode(c.db, u.username, QStringLiteral("reset")).isEmpty())
        return codeLimited();
    return reply::ok(QJsonArray(), msg("重置密码的验证码已发送到您的邮箱"));
}

QJsonObject bindMobile(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    const QString mobile = c.params.value(QStringLiteral("mobile")).trimmed();
    if (!validMobile(mobile))
        return reply::fail(msg("手机号格式不正确"));
    Transaction tx(c.db);
    UserRow owner;
    // Refused only when another account holds the number; binding the number one already holds
    // passes.
    if (userByMobile(c.db, mobile, &owner) && owner.id != u.id)
        return reply::fail(msg("手机号已被注册"));
    // This needs the code that bindMobileSms sent to this mobile for the bindMobile purpose.
    if (!consumeCode(c.db, mobile, QStringLiteral("bindMobile"), c.params.value(QStringLiteral("code")))) {
        tx.commit(); // keeps the miss counted
        return reply::fail(msg("验证码错误或已过期"));
    }
    Stmt up(c.db.handle(), "UPDATE users SET mobile = ? WHERE id = ?");
    up.bindAll({mobile, u.id});
    up.exec();
    tx.commit();
    return reply::ok(QJsonArray(), msg("绑定成功"));
}

QJsonObject isBindMobile(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    // IsBind is the string 0 or 1, not a number or a boolean.
    return reply::okRecord(QJsonObject{{"IsBind", u.mobile.isEmpty() ? "0" : "1"}}, u.mobile.isEmpty() ? msg("未绑定手机") : msg("已绑定手机"));
}

QJsonObject mailSendCode(Context &c)
{
    const QString email = c.params.value(QStringLiteral("email")).trimmed();
    if (!validEmail(email))
        return reply::fail(msg("邮箱格式不正确"));
    // Any well-formed address gets a code, whoever holds it; bindEmail checks ownership when the
    // code is used.
    if (issueCode(c.db, email, QStringLiteral("bindEmail")).isEmpty())
        return codeLimited();
    return reply::ok(QJsonArray(), msg("验证码已发送到您的邮箱"));
}

QJsonObject isBindEmail(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    return reply::okRecord(QJsonObject{{"IsBind", u.email.isEmpty() ? "0" : "1"}}, u.email.isEmpty() ? msg("未绑定邮箱") : msg("已绑定邮箱"));
}

QJsonObject bindEmail(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    const QString email = c.params.value(QStringLiteral("email")).trimmed();
    if (!validEmail(email))
        return reply::fail(msg("邮箱格式不正确"));
    Transaction tx(c.db);
    UserRow owner;
    // As in bindMobile, only a different holder of the address refuses the binding.
    if (userByEmail(c.db, email, &owner) && owner.id != u.id)
        return reply::fail(msg("邮箱已被绑定"));
    if (!consumeCode(c.db, email, QStringLiteral("bindEmail"), c.params.value(QStringLiteral("code")))) {
        tx.commit(); // keeps the miss counted
        return reply::fail(msg("验证码错误或已过期"));
    }
    Stmt up(c.db.handle(), "UPDATE users SET email = ? WHERE id = ?");
    up.bindAll({email, u.id});
    up.exec();
    tx.commit();
    return reply::ok(QJsonArray(), msg("绑定成功"));
}

QJsonObject getUserExtInfo(Context &c)
{
    UserRow u;
    if (!userById(c.db, c.params.value(QStringLiteral("userId")), &u))
        return notFound();
    return reply::okRecord(userRecord(u, c.baseUrl));
}

// The profile update never changes the login name, the phone or the e-mail
// address: those change only through their own verified methods.
QJsonObject updateUser(Context &c)
{
    QJsonObject o;
    QString idText;
    if (c.verb == QLatin1String("POST")) {
        // POST carries the JSON sealed and the id plain; other verbs carry both through tripleDes.
        o = QJsonDocument::fromJson(c.params.sealed(QStringLiteral("userJson")).toUtf8()).object();
        idText = c.params.value(QStringLiteral("userId"));
    } else {
        o = QJsonDocument::fromJson(c.params.tripleDes(QStringLiteral("userJson")).toUtf8()).object();
        idText = c.params.tripleDes(QStringLiteral("userId"));
        // Four members travel as base64 inside the text.
        for (const char *key : {"Name", "NickName", "MailAddress", "PersonalSignature"}) {
            // Only keys that are present are decoded: the value is read as Latin-1 base64 and the
            // bytes taken as UTF-8.
            const QString k = QString::fromLatin1(key);
            if (o.contains(k))
                o.insert(k, QString::fromUtf8(QByteArray::fromBase64(o.value(k).toString().toLatin1())));
        }
    }
    // Text that is unparsable or an empty object is refused before the user lookup.
    if (o.isEmpty())
        return reply::fail(msg("用户信息格式不正确"));
    UserRow u;
    if (!userById(c.db, idText, &u))
        return notFound();

    // This table is the only source of column names spliced into the SQL, and the values are
    // always bound. Keys outside it are ignored, among them the login name, the phone and the
    // e-mail.
    struct Field { const char *key; const char *column; int limit; };
    static const Field fields[] = {
        {"Name", "name", 30}, {"NickName", "nickname", 30}, {"Gender", "gender", 4},
        {"CIDType", "cidtype", 20}, {"CIDNum", "cidnum", 30}, {"Birthday", "birthday", 20},
        {"FixPhone", "fixphone", 30}, {"PostCode", "postcode", 10}, {"MailAddress", "mailaddress", 100},
        {"QQNum", "qqnum", 20}, {"MSNNum", "msnnum", 60}, {"PersonalSignature", "signature", 100},
    };
    Transaction tx(c.db);
    for (const Field &f : fields) {
        const QJsonValue v = o.value(QString::fromLatin1(f.key));
        // Only string values are written; a missing key or a number leaves the column as it was.
        if (!v.isString())
            continue;
        const QString text = v.toString().trimmed();
        // The limit counts QString units after trimming, so a 31-character Name is refused. This
        // return comes before commit, after earlier fields in the table have run their updates.
        if (text.size() > f.limit)
            return reply::fail(msg("%1过长").replace(QStringLiteral("%1"), QString::fromLatin1(f.key)));
        const std::string sql = std::string("UPDATE users SET ") + f.column + " = ? WHERE id = ?";
        Stmt up(c.db.handle(), sql.c_str());
        up.bindAll({text, u.id});
        up.exec();
    }
    tx.commit();
    // The row is read again so the reply shows the stored values after trimming.
    userById(c.db, u.id, &u);
    return reply::okRecord(userRecord(u, c.baseUrl), msg("修改成功"));
}

} // namespace

// Binds each web method name, spelled as clients send it, to its handler under kUsers.
void registerUserHandlers(Registry &r)
{
    r.add(kUsers, QStringLiteral("ValidateUser"), validateUser);
    r.add(kUsers, QStringLiteral("CreateUser"), createUser);
    r.add(kUsers, QStringLiteral("RegisterUserSmsCodeSend"), registerSms);
    r.add(kUsers, QStringLiteral("smsSend"), bindMobileSms);
    r.add(kUsers, QStringLiteral("ChangePassword"), changePassword);
    r.add(kUsers, QStringLiteral("GetUserHeadImage"), getUserHeadImage);
    r.add(kUsers, QStringLiteral("UpUserHeadImage"), upUserHeadImage);
    r.add(kUsers, QStringLiteral("smsSendByUserName"), smsByUserName);
    r.add(kUsers, QStringLiteral("SMSSendByMobile"), smsByMobile);
    r.add(kUsers, QStringLiteral("ResetPassword"), resetPassword);
    r.add(kUsers, QStringLiteral("ResetPasswordByMobile"), resetPasswordByMobile);
    r.add(kUsers, QStringLiteral("GetPassword"), getPassword);
    r.add(kUsers, QStringLiteral("BindMobile"), bindMobile);
    r.add(kUsers, QStringLiteral("IsBindMobile"), isBindMobile);
    r.add(kUsers, QStringLiteral("mailSendCode"), mailSendCode);
    r.add(kUsers, QStringLiteral("IsBindEmail"), isBindEmail);
    r.add(kUsers, QStringLiteral("BindEmail"), bindEmail);
    r.add(kUsers, QStringLiteral("GetUserExtInfo"), getUserExtInfo);
    r.add(kUsers, QStringLiteral("UpdateUser"), updateUser);
}

} // namespace jr::server
