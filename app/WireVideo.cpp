#include "app/WireVideo.h"

#include "course/screens/CourseHooks.h"
#include "platform/widgets/NavigationController.h"
#include "video/screens/JRVideoPlayerController.h"

void wireVideo()
{
    jr::course::setOpenVideoHook([](jr::NavigationController *navigation, const JRVideoOpenRequest &request) {
        if (!navigation)
            return;
        navigation->pushViewController(JRVideoPlayerController::fromRequest(request), true);
    });
}
