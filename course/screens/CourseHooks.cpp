/*
 * Holds the three hooks the app installs, each in a function-local static built on first use;
 * every caller tests its hook first and falls back to null, false or empty text when unset.
 */
#include "course/screens/CourseHooks.h"

#include "ui/widgets/JRAppContext.h"

namespace jr::course {

namespace {
OpenVideoHook &videoHook()
{
    static OpenVideoHook hook;
    return hook;
}
LocalLessonFileHook &fileHook()
{
    static LocalLessonFileHook hook;
    return hook;
}
DownloadsPageFactory &pageFactory()
{
    static DownloadsPageFactory factory;
    return factory;
}
} // namespace

void setDownloadsPageFactory(DownloadsPageFactory factory) { pageFactory() = std::move(factory); }

jr::ViewController *makeDownloadsPage() { return pageFactory() ? pageFactory()() : nullptr; }

void setOpenVideoHook(OpenVideoHook hook) { videoHook() = std::move(hook); }
const OpenVideoHook &openVideoHook() { return videoHook(); }

bool openVideo(const JRVideoOpenRequest &request)
{
    if (!videoHook())
        return false;
    // The video screen goes on the app's outer stack, not on the caller's.
    videoHook()(JRAppContext::navigationController(), request);
    return true;
}

void setLocalLessonFileHook(LocalLessonFileHook hook) { fileHook() = std::move(hook); }

QString localLessonFile(const QString &courseId)
{
    return fileHook() ? fileHook()(courseId) : QString();
}

} // namespace jr::course
