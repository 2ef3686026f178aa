#include "download/core/ZSShareDownloadOperation.h"

#include "download/core/JRDownloadStores.h"
#include "platform/core/AppConfig.h"

#include <QFileInfo>

namespace {

QHash<QString, JRDownloadCourseModelPtr> &runningRecords()
{
    static QHash<QString, JRDownloadCourseModelPtr> records;
    return records;
}

std::function<void(const QString &)> &failureNotifier()
{
    static std::function<void(const QString &)> notifier;
    return notifier;
}

std::function<void(bool)> &idleTimerHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

void unregister(const QString &key)
{
    QPointer<QObject> task = ZSShareDownloadOperation::downloadTasks().take(key);
    runningRecords().remove(key);
    if (task)
        task->deleteLater();
}

void installHandlers(VideoCloudDownloader *downloader, const JRDownloadCourseModelPtr &model,
                     ZSShareDownloadOperation::ProgressBlock progress, ZSShareDownloadOperation::FinishBlock finish,
                     ZSShareDownloadOperation::FailBlock fail)
{
    const QString key = model->courseId();
    downloader->setProgressHandler(progress ? std::move(progress) : [](float, qint64, qint64) {});
    downloader->setFailHandler([fail = std::move(fail), key](const JRDownloadError &error) {
        if (fail)
            fail(error);
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(key);
    });
    downloader->setFinishHandler([finish = std::move(finish), key, model] {
        unregister(key);
        ZSShareDownloadOperation::downloadNextWithPreviousDownloadDetailModel(model);
        if (finish)
            finish();
    });
}

VideoCloudDownloader *makeDownloader(const JRDownloadCourseModelPtr &model)
{
    return new VideoCloudDownloader(ZSShareDownloadOperation::accountUserId(), model->videoId(),
                                    ZSShareDownloadOperation::accountApiKey(), model->filePath());
}

} // namespace

QHash<QString, QPointer<QObject>> &ZSShareDownloadOperation::downloadTasks()
{
    static QHash<QString, QPointer<QObject>> tasks;
    return tasks;
}

int ZSShareDownloadOperation::downloadTaskCount()
{
    return int(downloadTasks().size());
}

QString ZSShareDownloadOperation::accountUserId()
{
    return jr::AppConfig::string(QStringLiteral("videocloud/lessonUserId"));
}

QString ZSShareDownloadOperation::accountApiKey()
{
    return jr::AppConfig::string(QStringLiteral("videocloud/lessonApiKey"));
}

void ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(const JRDownloadCourseModelPtr &model,
                                                                       ProgressBlock progress, FinishBlock finish,
                                                                       FailBlock fail)
{
    if (!model)
        return;
    const JRDownloadCourseModelPtr stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(model->courseId());
    if (stored && stored->downloadState() == JRDownloadCourseModel::Finished)
        return;
    const QString key = model->courseId();
    // A second writer on the same file would interleave bytes: the running one stays
    // and reports to the newest caller.
    if (auto *running = getDownloadTaskWithWithCourseId(key)) {
        model->setDownloadState(JRDownloadCourseModel::Downloading);
        runningRecords().insert(key, model);
        installHandlers(running, model, std::move(progress), std::move(finish), std::move(fail));
        return;
    }
    if (downloadTaskCount() >= kMaxRunning)
        return;
    VideoCloudDownloader *downloader = makeDownloader(model);
    installHandlers(downloader, model, std::move(progress), std::move(finish), std::move(fail));
    model->setDownloadState(JRDownloadCourseModel::Downloading);
    downloadTasks().insert(key, downloader);
    runningRecords().insert(key, model);
    downloader->start();
}

void ZSShareDownloadOperation::setupDownloadTaskWithDownloadDetailModel(const JRDownloadCourseModelPtr &model,
                                                                         ProgressBlock progress, FinishBlock finish,
                                                                         FailBlock fail)
{
    if (!model || model->downloadState() != JRDownloadCourseModel::Downloading)
        return;
    auto *running = getDownloadTaskWithWithCourseId(model->courseId());
    if (!running)
        return;
    runningRecords().insert(model->courseId(), model);
    installHandlers(running, model, std::move(progress), std::move(finish), std::move(fail));
}

void ZSShareDownloadOperation::downloadNextWithPreviousDownloadDetailModel(const JRDownloadCourseModelPtr &previous)
{
    bool started = false;
    if (previous) {
        const auto records = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(previous->classId());
        for (const JRDownloadCourseModelPtr &next : records) {
            const int state = next->downloadState();
            if (state == JRDownloadCourseModel::Downloading || state == JRDownloadCourseModel::Finished)
                continue;
            if (isDownloaddingWithCourseId(next->courseId()) || downloadTaskCount() >= kMaxRunning)
                continue;
            const QString key = next->courseId();
            VideoCloudDownloader *downloader = makeDownloader(next);
            downloader->setProgressHandler([next](float, qint64 received, qint64 total) {
                next->setDownloadedByte(received);
                next->setDocumentByte(total);
            });
            downloader->setFinishHandler([next, key] {
                next->setDownloadState(JRDownloadCourseModel::Finished);
                JRDownloadCourseCacheTool::updateDownloadDetailModel(next);
                unregister(key);
                downloadNextWithPreviousDownloadDetailModel(next);
            });
            // Without this a failed download would hold one of the five slots for good.
            downloader->setFailHandler([next, key](const JRDownloadError &error) {
                unregister(key);
                storeFailure(next, error);
            });
            downloader->start();
            next->setDownloadState(JRDownloadCourseModel::Downloading);
            downloadTasks().insert(key, downloader);
            runningRecords().insert(key, next);
            JRDownloadCourseCacheTool::updateDownloadDetailModel(next);
            started = true;
            break;
        }
    }
    if (!started)
        setIdleTimerDisabled(false);
}

void ZSShareDownloadOperation::removeDownloadTaskWithCourseId(const QString &courseId)
{
    if (auto *downloader = getDownloadTaskWithWithCourseId(courseId))
        downloader->pause();
    unregister(courseId);
}

void ZSShareDownloadOperation::removeAllDownloadTask()
{
    const auto tasks = downloadTasks();
    const auto records = runningRecords();
    downloadTasks().clear();
    runningRecords().clear();
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        auto *downloader = qobject_cast<VideoCloudDownloader *>(it.value().data());
        if (!downloader)
            continue;
        downloader->pause();
        if (const JRDownloadCourseModelPtr model = records.value(it.key())) {
            model->setDownloadState(JRDownloadCourseModel::Paused);
            model->setDownloadedByte(downloader->receivedBytes());
            if (downloader->totalBytes() > 0)
                model->setDocumentByte(downloader->totalBytes());
            JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        }
        downloader->deleteLater();
    }
}

bool ZSShareDownloadOperation::isDownloaddingWithCourseId(const QString &courseId)
{
    return downloadTasks().contains(courseId);
}

VideoCloudDownloader *ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(const QString &courseId)
{
    return qobject_cast<VideoCloudDownloader *>(downloadTasks().value(courseId).data());
}

void ZSShareDownloadOperation::storeFailure(const JRDownloadCourseModelPtr &model, const JRDownloadError &error,
                                            bool notify)
{
    if (model) {
        if (error.isStorage()) {
            model->setDownloadState(JRDownloadCourseModel::Paused);
            const qint64 onDisk = QFileInfo(model->filePath() + QStringLiteral(".part")).size();
            model->setDownloadedByte(onDisk);
        } else {
            model->setDownloadState(JRDownloadCourseModel::NotDownloaded);
        }
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
    }
    if (notify && failureNotifier())
        failureNotifier()(error.message);
}

void ZSShareDownloadOperation::setFailureNotifier(std::function<void(const QString &)> notifier)
{
    failureNotifier() = std::move(notifier);
}

void ZSShareDownloadOperation::setIdleTimerHandler(std::function<void(bool)> handler)
{
    idleTimerHandler() = std::move(handler);
}

void ZSShareDownloadOperation::setIdleTimerDisabled(bool disabled)
{
    if (idleTimerHandler())
        idleTimerHandler()(disabled);
}

QString jrDownloadedLessonFile(const QString &courseId)
{
    const JRDownloadCourseModelPtr model = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(courseId);
    if (!model || model->downloadState() != JRDownloadCourseModel::Finished)
        return QString();
    const QString path = model->filePath();
    return QFileInfo(path).isFile() ? path : QString();
}

JRDownloadChanges *JRDownloadChanges::instance()
{
    static JRDownloadChanges changes;
    return &changes;
}
