#include "app/WireDownload.h"

#include "course/screens/CourseHooks.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailController.h"
#include "download/screens/JRDownloadManagerController.h"
#include "download/screens/JRLearnDownloadView.h"
#include "net/AFWebServiceClient.h"
#include "platform/core/AppConfig.h"
#include "ui/widgets/JRHUDManager.h"
#include "video/screens/JRVideoPlayerOffLineController.h"
#include "video/screens/VideoScreenHooks.h"

void wireDownloads()
{
    // Lessons download from the video cloud, in its default quality.
    VideoCloudDownloader::setMediaUrlBuilder([](const QString &videoId) {
        QString base = jr::AppConfig::string(QStringLiteral("videocloud/baseUrl"));
        if (base.isEmpty())
            base = AFWebServiceClient::sharedClient()->baseUrl().toString(QUrl::StripTrailingSlash);
        return QUrl(base + QStringLiteral("/videocloud/media/")
                    + QString::fromLatin1(QUrl::toPercentEncoding(videoId)) + QStringLiteral("/20.webm"));
    });
    // Download records that could not be read are said to be gone wherever the user is.
    JRDownloadManagerController::tellWhenRecordsAreSetAside();
    // A download that fails with no screen to show it still tells the user.
    ZSShareDownloadOperation::setFailureNotifier(
        [](const QString &message) { JRHUDManager::totastOnView(nullptr, message, JRHUDManager::kResultDelay); });
    jr::course::setLocalLessonFileHook([](const QString &courseId) { return jrDownloadedLessonFile(courseId); });
    jr::course::setDownloadsPageFactory([]() -> jr::ViewController * { return new JRDownloadManagerController; });
    jr::video::setDownloadChooserHook([](QWidget *videoScreen, const JRCourseMangerPtr &courseManager) -> QWidget * {
        return JRLearnDownloadView::showForCourse(videoScreen, courseManager);
    });
    JRDownloadDetailController::setOfflinePlayerHook(
        [](const JRDownloadCourseModelPtr &model, std::function<void()> didDismiss) -> jr::ViewController * {
            return JRVideoPlayerOffLineController::create(model->filePath(), model->courseName(), std::move(didDismiss));
        });
}
