#include "account/core/JRCenterInfo.h"

#include "platform/core/UserDefaults.h"

JRCenterInfo &JRCenterInfo::sharedInstance()
{
    static JRCenterInfo *info = new JRCenterInfo; // never released, like the user it stands for
    return *info;
}

JRCenterInfo::JRCenterInfo() { reload(); }

void JRCenterInfo::reload()
{
    auto &d = jr::UserDefaults::standard();
    setAvatar(d.objectForKey(QStringLiteral("Avatar")).toString());
    setUserId(d.objectForKey(QStringLiteral("UserId")).toString());
    setUserName(d.objectForKey(QStringLiteral("UserName")).toString());
    setIsLogin(d.boolForKey(QStringLiteral("isLogin")));
}

void JRCenterInfo::setIsLogin(bool isLogin)
{
    {
        QMutexLocker l(&m_mutex);
        if (m_isLogin == isLogin)
            return;
        m_isLogin = isLogin;
    }
    Q_EMIT isLoginChanged(isLogin);
}

void JRCenterInfo::saveUserInfo()
{
    auto &d = jr::UserDefaults::standard();
    d.setObject(QStringLiteral("Avatar"), Avatar());
    d.setObject(QStringLiteral("UserId"), UserId());
    d.setObject(QStringLiteral("UserName"), UserName());
    d.setBool(QStringLiteral("isLogin"), isLogin());
    d.synchronize();
}
