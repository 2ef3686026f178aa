/*
 * Sets the course open-video hook to push a player built from the request, doing nothing without a
 * navigation. Sets the open-class share hook to pass empty strings when the item is null.
 */
#include "app/WireVideo.h"

#include "course/screens/CourseHooks.h"
#include "platform/widgets/NavigationController.h"
#include "settings/screens/JRShare.h"
#include "video/screens/JRVideoPlayerController.h"
#include "video/screens/VideoScreenHooks.h"

void wireVideo()
{
    jr::course::setOpenVideoHook([](jr::NavigationController *navigation, const JRVideoOpenRequest &request) {
        if (!navigation)
            return;
        navigation->pushViewController(JRVideoPlayerController::fromRequest(request), true);
    });
    jr::video::setShareOpenClassHook([](JRVideoPlayerController *screen, const JROpenClassCoursewareItemPtr &item) {
        JRShare::shareOpenClass(screen, item ? item->Description() : QString(), item ? item->ShareLink() : QString());
    });
}
