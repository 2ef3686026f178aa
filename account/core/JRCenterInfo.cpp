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
    m_avatar = d.objectForKey(QStringLiteral("Avatar")).toString();
    m_userId = d.objectForKey(QStringLiteral("UserId")).toString();
    m_userName = d.objectForKey(QStringLiteral("UserName")).toString();
    setIsLogin(d.boolForKey(QStringLiteral("isLogin")));
}

void JRCenterInfo::setIsLogin(bool isLogin)
{
    if (m_isLogin == isLogin)
        return;
    m_isLogin = isLogin;
    Q_EMIT isLoginChanged(isLogin);
}

void JRCenterInfo::saveUserInfo()
{
    auto &d = jr::UserDefaults::standard();
    d.setObject(QStringLiteral("Avatar"), m_avatar);
    d.setObject(QStringLiteral("UserId"), m_userId);
    d.setObject(QStringLiteral("UserName"), m_userName);
    d.setBool(QStringLiteral("isLogin"), m_isLogin);
    d.synchronize();
}
