/*
 * Builds each video-cloud account from the configuration: lessons and open classes each read their
 * own user-ID and API-key entries, with nothing kept between calls.
 */
#include "video/core/VideoCloudAccount.h"

#include "platform/core/AppConfig.h"

namespace jr::video {

VideoCloudAccount VideoCloudAccount::lessons()
{
    return {AppConfig::string(QStringLiteral("videocloud/lessonUserId")),
            AppConfig::string(QStringLiteral("videocloud/lessonApiKey"))};
}

VideoCloudAccount VideoCloudAccount::openClasses()
{
    return {AppConfig::string(QStringLiteral("videocloud/openClassUserId")),
            AppConfig::string(QStringLiteral("videocloud/openClassApiKey"))};
}

} // namespace jr::video
