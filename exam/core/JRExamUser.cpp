/*
 * Reads the account's user id, or a null QString when nobody is logged in.
 */
#include "exam/core/JRExamUser.h"

#include "account/core/JRCenterInfo.h"

namespace JRExamUser {
QString userId()
{
    const JRCenterInfo &info = JRCenterInfo::sharedInstance();
    return info.isLogin() ? info.UserId() : QString();
}
} // namespace JRExamUser
