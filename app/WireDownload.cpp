#include "app/WireDownload.h"

#include "course/screens/CourseHooks.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "ui/widgets/JRHUDManager.h"

void wireDownloads()
{
    // A download that fails with no screen to show it still tells the user.
    ZSShareDownloadOperation::setFailureNotifier(
        [](const QString &message) { JRHUDManager::totastOnView(nullptr, message, JRHUDManager::kResultDelay); });
    jr::course::setLocalLessonFileHook([](const QString &courseId) { return jrDownloadedLessonFile(courseId); });
}
