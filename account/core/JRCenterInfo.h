#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class JRPasswordStore;

// The logged-in user of the process. Every field is kept in jr::UserDefaults
// under a key equal to its name; the fields are loaded once, on first use, and
// written back only by saveUserInfo().
//
// The password is the exception: it never goes to the settings file. It lives in
// memory and, while "remember" is on, in the system keychain (nothing is kept
// where no keychain service runs).
//
// Every getter and setter may be called from any thread. Change signals are
// emitted on the thread that made the change, and only for real changes.
class JRCenterInfo : public QObject {
    Q_OBJECT
public:
    static JRCenterInfo &sharedInstance();

    // The 18 text fields in their order (17 profile fields, then "PassWord"), and the 4 flags.
    static const QStringList &textFieldNames();
    static const QStringList &profileFieldNames();
    static const QStringList &flagNames();
    // The keychain entry of the remembered password.
    static inline const QString kPasswordKey = QStringLiteral("PassWord");

    // Generic access; a null QString is "no value".
    QString text(const QString &field) const;
    void setText(const QString &field, const QString &value);
    bool flag(const QString &field) const;
    void setFlag(const QString &field, bool value);

    QString Avatar() const { return text(QStringLiteral("Avatar")); }
    void setAvatar(const QString &v) { setText(QStringLiteral("Avatar"), v); }
    QString Birthday() const { return text(QStringLiteral("Birthday")); }
    void setBirthday(const QString &v) { setText(QStringLiteral("Birthday"), v); }
    QString CIDNum() const { return text(QStringLiteral("CIDNum")); }
    void setCIDNum(const QString &v) { setText(QStringLiteral("CIDNum"), v); }
    QString CIDType() const { return text(QStringLiteral("CIDType")); }
    void setCIDType(const QString &v) { setText(QStringLiteral("CIDType"), v); }
    QString Email() const { return text(QStringLiteral("Email")); }
    void setEmail(const QString &v) { setText(QStringLiteral("Email"), v); }
    QString FixPhone() const { return text(QStringLiteral("FixPhone")); }
    void setFixPhone(const QString &v) { setText(QStringLiteral("FixPhone"), v); }
    QString Gender() const { return text(QStringLiteral("Gender")); }
    void setGender(const QString &v) { setText(QStringLiteral("Gender"), v); }
    QString MSNNum() const { return text(QStringLiteral("MSNNum")); }
    void setMSNNum(const QString &v) { setText(QStringLiteral("MSNNum"), v); }
    QString MailAddress() const { return text(QStringLiteral("MailAddress")); }
    void setMailAddress(const QString &v) { setText(QStringLiteral("MailAddress"), v); }
    QString Mobile() const { return text(QStringLiteral("Mobile")); }
    void setMobile(const QString &v) { setText(QStringLiteral("Mobile"), v); }
    QString Name() const { return text(QStringLiteral("Name")); }
    void setName(const QString &v) { setText(QStringLiteral("Name"), v); }
    QString NickName() const { return text(QStringLiteral("NickName")); }
    void setNickName(const QString &v) { setText(QStringLiteral("NickName"), v); }
    QString PersonalSignature() const { return text(QStringLiteral("PersonalSignature")); }
    void setPersonalSignature(const QString &v) { setText(QStringLiteral("PersonalSignature"), v); }
    QString PostCode() const { return text(QStringLiteral("PostCode")); }
    void setPostCode(const QString &v) { setText(QStringLiteral("PostCode"), v); }
    QString QQNum() const { return text(QStringLiteral("QQNum")); }
    void setQQNum(const QString &v) { setText(QStringLiteral("QQNum"), v); }
    QString UserId() const { return text(QStringLiteral("UserId")); }
    void setUserId(const QString &v) { setText(QStringLiteral("UserId"), v); }
    QString UserName() const { return text(QStringLiteral("UserName")); }
    void setUserName(const QString &v) { setText(QStringLiteral("UserName"), v); }
    QString PassWord() const { return text(QStringLiteral("PassWord")); }
    void setPassWord(const QString &v) { setText(QStringLiteral("PassWord"), v); }

    bool wifiEnable() const { return flag(QStringLiteral("wifiEnable")); }
    void setWifiEnable(bool v) { setFlag(QStringLiteral("wifiEnable"), v); }
    bool PSHEnable() const { return flag(QStringLiteral("PSHEnable")); }
    void setPSHEnable(bool v) { setFlag(QStringLiteral("PSHEnable"), v); }
    bool rememberPass() const { return flag(QStringLiteral("rememberPass")); }
    void setRememberPass(bool v) { setFlag(QStringLiteral("rememberPass"), v); }
    bool isLogin() const { return flag(QStringLiteral("isLogin")); }
    void setIsLogin(bool v) { setFlag(QStringLiteral("isLogin"), v); }

    // Writes every field but the password to the user defaults and synchronises them;
    // the password goes to the keychain while "remember" is on and is removed from it otherwise.
    // False when the settings file could not take them (a full disk): the fields hold
    // in memory for this run only, unless a later save gets through.
    bool saveUserInfo();
    // Fills the 17 profile fields from a server user record (sealed fields opened) and saves.
    // The password and the flags are left alone. False as for saveUserInfo().
    bool setUserInfosWithDict(const QJsonObject &record);
    // The profile fields that hold a non-empty text, keyed by name (never the password):
    // fields the user does not have are left out, so sending the map cannot wipe them.
    QVariantMap getUserInfoDict() const;
    // Empties the 17 profile fields in memory, without signals and without saving.
    void resetUser();
    // The opened value of one sealed field of a record; "" when absent, empty or unreadable.
    static QString analyseDic(const QJsonObject &record, const QString &key);

    // The logout: not logged in any more; without "remember" the password is forgotten
    // (memory and keychain). The profile stays until the next login overwrites it.
    void logout();

    // The login in force: a new number at every log-in and log-out and at every change of
    // the user's id, so a reply can tell the login it was asked in from any later one,
    // the same user logging out and in again included.
    quint64 loginSession() const;
    // A login or registration goes out: a new number as well, so that whatever was asked
    // before it, an earlier login the user walked away from included, can tell it came too late.
    void beginLogin();

    // Tells the observers of the whole profile (the drawer's header) that it changed:
    // after a refresh or an avatar upload. Emitted once per call.
    void notifyProfileChanged();

    // Reads the fields afresh from the user defaults (and the password from the keychain).
    void reload();

    // The keychain by default; tests may put another store in. Main thread.
    static void setPasswordStore(std::shared_ptr<JRPasswordStore> store);
    static std::shared_ptr<JRPasswordStore> passwordStore();

Q_SIGNALS:
    // A field's value really changed (text fields carry QString, flags bool).
    void fieldChanged(const QString &field, const QVariant &value);
    void isLoginChanged(bool isLogin);
    void profileChanged();
    // The remembered password arrived from the keychain (after a load).
    void passwordRestored();
    // "Remember" is on and the keychain kept nothing (no keychain service): said once a run.
    void passwordNotKept();

private:
    JRCenterInfo();
    void storePassword();
    void restorePassword();

    mutable QMutex m_mutex;
    QHash<QString, QString> m_texts;
    QHash<QString, bool> m_flags;
    quint64 m_passwordGeneration = 0;
    quint64 m_loginSession = 0;
    bool m_keychainMayHold = true; // main thread only
    bool m_saidNotKept = false;    // main thread only
};
