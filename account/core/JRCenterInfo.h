#pragma once

#include <QObject>
#include <QString>

// The logged-in user of the process. Fields are kept in jr::UserDefaults under
// keys equal to their names; they are loaded once, on first use, and written
// back only by saveUserInfo().
class JRCenterInfo : public QObject {
    Q_OBJECT
public:
    static JRCenterInfo &sharedInstance();

    bool isLogin() const { return m_isLogin; }
    void setIsLogin(bool isLogin);
    QString UserId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }
    QString UserName() const { return m_userName; }
    void setUserName(const QString &userName) { m_userName = userName; }
    QString Avatar() const { return m_avatar; }
    void setAvatar(const QString &avatar) { m_avatar = avatar; }

    void saveUserInfo();
    // Reads the fields afresh from the user defaults (tests that change them underneath).
    void reload();

Q_SIGNALS:
    // Only when the value really changes.
    void isLoginChanged(bool isLogin);

private:
    JRCenterInfo();
    bool m_isLogin = false;
    QString m_userId;
    QString m_userName;
    QString m_avatar;
};
