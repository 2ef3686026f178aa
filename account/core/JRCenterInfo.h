#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

// The logged-in user of the process. Fields are kept in jr::UserDefaults under
// keys equal to their names; they are loaded once, on first use, and written
// back only by saveUserInfo().
class JRCenterInfo : public QObject {
    Q_OBJECT
public:
    static JRCenterInfo &sharedInstance();

    // Readable from any thread: the web-service client reads the user on the caller's thread.
    bool isLogin() const { QMutexLocker l(&m_mutex); return m_isLogin; }
    void setIsLogin(bool isLogin);
    QString UserId() const { QMutexLocker l(&m_mutex); return m_userId; }
    void setUserId(const QString &userId) { QMutexLocker l(&m_mutex); m_userId = userId; }
    QString UserName() const { QMutexLocker l(&m_mutex); return m_userName; }
    void setUserName(const QString &userName) { QMutexLocker l(&m_mutex); m_userName = userName; }
    QString Avatar() const { QMutexLocker l(&m_mutex); return m_avatar; }
    void setAvatar(const QString &avatar) { QMutexLocker l(&m_mutex); m_avatar = avatar; }

    void saveUserInfo();
    // Reads the fields afresh from the user defaults (tests that change them underneath).
    void reload();

Q_SIGNALS:
    // Only when the value really changes.
    void isLoginChanged(bool isLogin);

private:
    JRCenterInfo();
    mutable QMutex m_mutex;
    bool m_isLogin = false;
    QString m_userId;
    QString m_userName;
    QString m_avatar;
};
