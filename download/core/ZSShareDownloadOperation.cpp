#include "download/core/ZSShareDownloadOperation.h"

#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/AppConfig.h"
#include "platform/core/SleepInhibitor.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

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

// Lessons that failed on the way and try again, by course id.
struct Retry {
    QString box; // the next of this box starts when the retry finishes
    int attempts = 0;
    qint64 bytesAtStall = -1;
    bool armed = false; // waiting for its time
    quint64 generation = 0;
};

QHash<QString, Retry> &retries()
{
    static QHash<QString, Retry> r;
    return r;
}

// Boxes whose run a kill cut off, until one of their lessons starts again: the lessons
// that waited in line behind the cut-off ones still wait.
QSet<QString> &cutOffBoxes()
{
    static QSet<QString> boxes;
    return boxes;
}

// The lessons a kill cut off, waiting for Wi-Fi to start again: course id -> box.
struct Resume {
    QString owner;
    QList<std::pair<QString, QString>> lessons;
};

Resume &pendingResume()
{
    static Resume resume;
    return resume;
}

QObject *resumeWatch()
{
    static QObject *owner = new QObject;
    return owner;
}

void dropFromResume(const QString &courseId)
{
    pendingResume().lessons.removeIf([&courseId](const auto &lesson) { return lesson.first == courseId; });
}

QHash<QString, QString> &stopReasons()
{
    static QHash<QString, QString> r;
    return r;
}

int g_retryFirstMs = 10000;
int g_retryMaxMs = 300000;
quint64 g_retryGeneration = 0;

ZSShareDownloadOperation::RetryScheduler &retryScheduler()
{
    static ZSShareDownloadOperation::RetryScheduler scheduler;
    return scheduler;
}

QObject *retryTimers()
{
    static QObject *owner = new QObject;
    return owner;
}

// The machine stays awake exactly while something downloads.
void registryChanged()
{
    jr::SleepInhibitor::shared()->setHeld(!ZSShareDownloadOperation::downloadTasks().isEmpty(),
                                          QString::fromUtf8("正在下载课程视频"));
    Q_EMIT JRDownloadChanges::instance()->runningChanged();
}

void unregister(const QString &key)
{
    QPointer<QObject> task = ZSShareDownloadOperation::downloadTasks().take(key);
    runningRecords().remove(key);
    if (task)
        task->deleteLater();
    registryChanged();
}

void pauseAndUnregister(const QString &key)
{
    if (auto *downloader = ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(key))
        downloader->pause();
    unregister(key);
}

void cancelRetry(const QString &key)
{
    retries().remove(key);
}

qint64 bytesOnDisk(const JRDownloadCourseModelPtr &model)
{
    return ZSShareDownloadOperation::bytesOnDisk(model);
}

// A lesson that failed on the way whose time to try again came while five downloads
// run: the way is clear again, so it waits in line as a lesson not yet started does
// (state 0), and says so; the next download of its box to end starts it.
void waitInLine(const QString &key)
{
    retries().remove(key);
    stopReasons().remove(key);
    const JRDownloadCourseModelPtr stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(key);
    if (stored && stored->downloadState() != JRDownloadCourseModel::Finished) {
        stored->setDownloadState(JRDownloadCourseModel::NotDownloaded);
        JRDownloadCourseCacheTool::updateDownloadDetailModel(stored);
    }
}

// A whole file is on disk: nothing of it is retried or resumed any more.
void finished(const QString &key)
{
    cancelRetry(key);
    JRDownloadFileVersionCacheTool::removeFileVersionBehind(key);
}

// One file per lesson: a lesson already on the device keeps the file its row names,
// and one whose name another lesson's row also holds (names once ran title and id
// together) moves to a name of its own before it writes a byte.
void settleFileName(const JRDownloadCourseModelPtr &model, const JRDownloadCourseModelPtr &stored)
{
    if (stored && !stored->storedFilePath().isEmpty())
        model->setFilePath(stored->storedFilePath());
    const QString name = JRDownloadPaths::fileNameFromStoredPath(model->storedFilePath());
    const QStringList holders = JRDownloadCourseCacheTool::courseIdsWithFileName(name);
    if (holders.size() < 2 && (holders.isEmpty() || holders.first() == model->courseId()))
        return;
    for (int variant = 1;; ++variant) {
        const QString own = JRDownloadPaths::fileNameForLesson(model->courseName(), model->courseId(), variant);
        if (own == name)
            continue; // the shared name itself
        const QStringList taken = JRDownloadCourseCacheTool::courseIdsWithFileName(own);
        if (taken.isEmpty() || taken == QStringList{model->courseId()}) {
            model->setFilePath(own);
            return;
        }
    }
}

// What the server said of the file the lesson's bytes on disk came from. Bytes of an
// older build have only the size it stored, and that only when it is more than is on
// disk: a failed transfer once stored the bytes it had as the size.
jr::download::FileVersion versionOnDisk(const JRDownloadCourseModelPtr &model, qint64 storedTotal)
{
    jr::download::FileVersion version = JRDownloadFileVersionCacheTool::fileVersionWithCourseId(model->courseId());
    if (version.length <= 0 && !version.hasValidator() && storedTotal > bytesOnDisk(model))
        version.length = storedTotal;
    return version;
}

VideoCloudDownloader *makeDownloader(const JRDownloadCourseModelPtr &model, qint64 storedTotal)
{
    auto *downloader = new VideoCloudDownloader(ZSShareDownloadOperation::accountUserId(), model->videoId(),
                                                ZSShareDownloadOperation::accountApiKey(), model->filePath());
    stopReasons().remove(model->courseId());
    // The bytes on disk continue only the file they came from, also after a kill.
    downloader->setKnownVersion(versionOnDisk(model, storedTotal));
    downloader->setVersionHandler([id = model->courseId()](const jr::download::FileVersion &version) {
        JRDownloadFileVersionCacheTool::setFileVersion(id, version);
    });
    // The size is stored as soon as it is known: after a kill the row still tells how
    // far the lesson got.
    downloader->setTotalHandler([model](qint64 total) {
        if (model->documentByte() == total)
            return;
        model->setDocumentByte(total);
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
    });
    return downloader;
}

void scheduleRetry(const JRDownloadCourseModelPtr &model);
void startByItself(const JRDownloadCourseModelPtr &record);

// After a failure has been handled by its owner: trouble on the way (a stall, a lost
// connection) waits and tries again, and its slot goes to the next lesson of the box.
// Other failures wait for the user.
void afterFailure(const JRDownloadCourseModelPtr &model, const JRDownloadError &error)
{
    stopReasons().insert(model->courseId(), JRDownloadError::reason(error.kind));
    if (!error.isPassing())
        return;
    scheduleRetry(model);
    ZSShareDownloadOperation::downloadNextWithPreviousDownloadDetailModel(model);
}

void installHandlers(VideoCloudDownloader *downloader, const JRDownloadCourseModelPtr &model,
                     ZSShareDownloadOperation::ProgressBlock progress, ZSShareDownloadOperation::FinishBlock finish,
                     ZSShareDownloadOperation::FailBlock fail)
{
    const QString key = model->courseId();
    // The record keeps what is on disk whoever listens, so a failure or a logout
    // stores it true.
    downloader->setProgressHandler([model, progress = std::move(progress)](float f, qint64 received, qint64 total) {
        model->setDownloadedByte(received);
        if (progress)
            progress(f, received, total);
    });
    downloader->setFailHandler([fail = std::move(fail), key, model](const JRDownloadError &error) {
        if (fail)
            fail(error);
        pauseAndUnregister(key);
        afterFailure(model, error);
    });
    downloader->setFinishHandler([finish = std::move(finish), key, model] {
        finished(key);
        unregister(key);
        ZSShareDownloadOperation::downloadNextWithPreviousDownloadDetailModel(model);
        if (finish)
            finish();
    });
}

// A download the queue starts on its own (the next of a box, a retry): it stores its
// own outcome, since no screen may be there to do it.
void startByItself(const JRDownloadCourseModelPtr &next)
{
    const QString key = next->courseId();
    cutOffBoxes().remove(next->classId());
    settleFileName(next, nullptr);
    VideoCloudDownloader *downloader = makeDownloader(next, next->documentByte());
    downloader->setProgressHandler([next](float, qint64 received, qint64) { next->setDownloadedByte(received); });
    downloader->setFinishHandler([next, key] {
        finished(key);
        ZSShareDownloadOperation::storeFinished(next);
        unregister(key);
        ZSShareDownloadOperation::downloadNextWithPreviousDownloadDetailModel(next);
    });
    // Without this a failed download would hold one of the five slots for good.
    downloader->setFailHandler([next, key](const JRDownloadError &error) {
        pauseAndUnregister(key);
        ZSShareDownloadOperation::storeFailure(next, error);
        afterFailure(next, error);
    });
    downloader->start();
    next->setDownloadState(JRDownloadCourseModel::Downloading);
    ZSShareDownloadOperation::downloadTasks().insert(key, downloader);
    runningRecords().insert(key, next);
    registryChanged();
    JRDownloadCourseCacheTool::updateDownloadDetailModel(next);
}

void retryNow(const QString &key, quint64 generation)
{
    const auto it = retries().find(key);
    if (it == retries().end() || it->generation != generation || !it->armed)
        return; // cancelled, or scheduled anew
    it->armed = false;
    const QString box = it->box;
    const JRDownloadCourseModelPtr stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(key);
    // Finished or deleted meanwhile: nothing to try.
    if (!stored || stored->downloadState() == JRDownloadCourseModel::Finished) {
        retries().remove(key);
        return;
    }
    if (ZSShareDownloadOperation::isDownloaddingWithCourseId(key)) {
        retries().remove(key);
        return;
    }
    if (ZSShareDownloadOperation::downloadTaskCount() >= ZSShareDownloadOperation::kMaxRunning) {
        waitInLine(key); // no slot
        registryChanged();
        return;
    }
    stored->courseItem()->setClassId(box);
    startByItself(stored);
}

void scheduleRetry(const JRDownloadCourseModelPtr &model)
{
    const QString key = model->courseId();
    Retry &retry = retries()[key];
    const qint64 bytes = bytesOnDisk(model);
    // A failure after some progress starts the waiting over.
    retry.attempts = bytes > retry.bytesAtStall ? 1 : retry.attempts + 1;
    retry.bytesAtStall = bytes;
    retry.box = model->classId();
    qint64 delay = g_retryFirstMs;
    for (int i = 1; i < retry.attempts && delay < g_retryMaxMs; ++i)
        delay *= 2;
    retry.armed = true;
    const quint64 generation = ++g_retryGeneration;
    retry.generation = generation;
    const int ms = int(qMin<qint64>(delay, g_retryMaxMs));
    auto fire = [key, generation] { retryNow(key, generation); };
    if (retryScheduler())
        retryScheduler()(key, ms, std::move(fire));
    else
        QTimer::singleShot(ms, retryTimers(), std::move(fire));
}

} // namespace

qint64 ZSShareDownloadOperation::bytesOnDisk(const JRDownloadCourseModelPtr &model)
{
    if (!model)
        return 0;
    struct stat st {};
    const QByteArray part = QFile::encodeName(model->filePath() + QStringLiteral(".part"));
    return ::lstat(part.constData(), &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

void ZSShareDownloadOperation::settleInterruptedRun(const QList<JRDownloadCourseModelPtr> &records)
{
    // Only a run cut off leaves a lesson stored as downloading that nothing runs.
    const auto cutOff = [](const JRDownloadCourseModelPtr &m) {
        return m->downloadState() == JRDownloadCourseModel::Downloading && !isDownloaddingWithCourseId(m->courseId());
    };
    if (std::none_of(records.begin(), records.end(), cutOff))
        return;
    for (const JRDownloadCourseModelPtr &m : records) {
        if (!cutOff(m)) {
            // Only waiting in line, it still waits: continuing the box takes it up.
            if (m->downloadState() == JRDownloadCourseModel::NotDownloaded && !m->classId().isEmpty())
                cutOffBoxes().insert(m->classId());
            continue;
        }
        m->setDownloadState(JRDownloadCourseModel::Paused);
        m->setDownloadedByte(bytesOnDisk(m));
        JRDownloadCourseCacheTool::updateDownloadDetailModel(m);
    }
}

namespace {
void resumeNow()
{
    jr::NotificationCenter::defaultCenter().removeObserver(resumeWatch());
    Resume &resume = pendingResume();
    const auto lessons = std::exchange(resume.lessons, {});
    if (!ZSShareDownloadOperation::isStillOwner(resume.owner))
        return;
    for (const auto &[courseId, box] : lessons) {
        if (ZSShareDownloadOperation::downloadTaskCount() >= ZSShareDownloadOperation::kMaxRunning)
            break; // the next step of a box takes it up, as any paused lesson
        if (ZSShareDownloadOperation::isDownloaddingWithCourseId(courseId))
            continue;
        const JRDownloadCourseModelPtr stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(courseId);
        // Deleted or finished meanwhile; or started and paused by the user, who
        // dropped it from here.
        if (!stored || stored->downloadState() == JRDownloadCourseModel::Finished)
            continue;
        stored->courseItem()->setClassId(box);
        startByItself(stored);
    }
}

bool onWiFi(const std::optional<JRReachabilityManger::NetworkStatus> &told = std::nullopt)
{
    const auto status = told ? *told : JRReachabilityManger::sharedInstance()->currentReachabilityStatus();
    return status == JRReachabilityManger::ReachableViaWiFi;
}
} // namespace

void ZSShareDownloadOperation::resumeInterruptedRuns()
{
    Resume &resume = pendingResume();
    resume.owner = owner();
    resume.lessons.clear();
    if (!JRCenterInfo::sharedInstance().isLogin())
        return;
    for (const JRDownloadCourseBoxModelPtr &box : JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels()) {
        bool cut = false;
        QList<JRDownloadCourseModelPtr> waiting;
        for (const JRDownloadCourseModelPtr &m : JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(box->classId)) {
            if (m->downloadState() == JRDownloadCourseModel::Downloading && !isDownloaddingWithCourseId(m->courseId())) {
                resume.lessons.append({m->courseId(), box->classId});
                cut = true;
            }
        }
        // Until its run goes on, what waited in line behind it still reads as waiting.
        if (cut)
            cutOffBoxes().insert(box->classId);
    }
    if (resume.lessons.isEmpty())
        return;
    if (onWiFi()) {
        resumeNow();
        return;
    }
    jr::NotificationCenter::defaultCenter().addObserver(
        resumeWatch(), jr::kReachabilityChangedNotification, [](const jr::Notification &note) {
            if (onWiFi(JRReachabilityManger::statusFromUserInfo(note.userInfo)))
                resumeNow();
        });
}

bool ZSShareDownloadOperation::finishedMeanwhile(const JRDownloadCourseModelPtr &model)
{
    if (!model)
        return false;
    const JRDownloadCourseModelPtr stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(model->courseId());
    if (!stored || stored->downloadState() != JRDownloadCourseModel::Finished)
        return false;
    model->setDownloadState(JRDownloadCourseModel::Finished);
    model->setDocumentByte(stored->documentByte());
    model->setDownloadedByte(stored->downloadedByte());
    model->setFilePath(stored->storedFilePath());
    return true;
}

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
    // and reports to the newest caller, whose record names the file being written.
    if (auto *running = getDownloadTaskWithWithCourseId(key)) {
        model->setFilePath(QFileInfo(running->destinationPath()).fileName());
        model->setDownloadState(JRDownloadCourseModel::Downloading);
        runningRecords().insert(key, model);
        installHandlers(running, model, std::move(progress), std::move(finish), std::move(fail));
        return;
    }
    if (downloadTaskCount() >= kMaxRunning)
        return;
    cancelRetry(key);
    dropFromResume(key);
    cutOffBoxes().remove(model->classId());
    settleFileName(model, stored);
    VideoCloudDownloader *downloader = makeDownloader(model, stored ? stored->documentByte() : model->documentByte());
    installHandlers(downloader, model, std::move(progress), std::move(finish), std::move(fail));
    model->setDownloadState(JRDownloadCourseModel::Downloading);
    downloadTasks().insert(key, downloader);
    runningRecords().insert(key, model);
    registryChanged();
    downloader->start();
}

void ZSShareDownloadOperation::addStoredDownloadTask(const JRDownloadCourseModelPtr &model)
{
    addDownloadTaskWithDownloadDetailModel(
        model, {},
        [model] { storeFinished(model); },
        [model](const JRDownloadError &error) { storeFailure(model, error); });
}

void ZSShareDownloadOperation::storeFinished(const JRDownloadCourseModelPtr &model, std::function<void()> shown)
{
    model->setDownloadState(JRDownloadCourseModel::Finished);
    JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(model, [model, shown = std::move(shown)](bool written) {
        if (!written) {
            // Not done while its record does not say so: a start finds the whole file
            // and finishes at once.
            if (model->downloadState() == JRDownloadCourseModel::Finished)
                model->setDownloadState(JRDownloadCourseModel::Paused);
            JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        }
        if (shown)
            shown();
    });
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
    if (!previous)
        return;
    const auto records = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(previous->classId());
    for (const JRDownloadCourseModelPtr &next : records) {
        const int state = next->downloadState();
        if (state == JRDownloadCourseModel::Downloading || state == JRDownloadCourseModel::Finished)
            continue;
        if (isDownloaddingWithCourseId(next->courseId()) || isWaitingToRetry(next->courseId())
            || downloadTaskCount() >= kMaxRunning)
            continue;
        startByItself(next);
        break;
    }
}

void ZSShareDownloadOperation::removeDownloadTaskWithCourseId(const QString &courseId)
{
    cancelRetry(courseId);
    dropFromResume(courseId);
    stopReasons().remove(courseId);
    pauseAndUnregister(courseId);
}

namespace {
quint64 g_drops = 0;
}

QString ZSShareDownloadOperation::owner()
{
    return JRCenterInfo::sharedInstance().UserId() + QLatin1Char('/') + QString::number(g_drops);
}

bool ZSShareDownloadOperation::isStillOwner(const QString &who)
{
    return who == owner();
}

void ZSShareDownloadOperation::removeAllDownloadTask()
{
    ++g_drops;
    const auto tasks = downloadTasks();
    const auto records = runningRecords();
    downloadTasks().clear();
    runningRecords().clear();
    retries().clear();
    stopReasons().clear();
    cutOffBoxes().clear();
    pendingResume().lessons.clear();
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
    registryChanged();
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
    // One word per outage: the lessons that stop after the first, and the same lesson
    // failing again on its retries, say nothing more.
    const bool told = error.isPassing() && !retries().isEmpty();
    if (model) {
        // Paused, not "not downloaded": what is on disk stays for a later start.
        model->setDownloadState(JRDownloadCourseModel::Paused);
        model->setDownloadedByte(bytesOnDisk(model));
        stopReasons().insert(model->courseId(), JRDownloadError::reason(error.kind));
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
    }
    if (notify && !told && failureNotifier())
        failureNotifier()(error.message);
}

void ZSShareDownloadOperation::setFailureNotifier(std::function<void(const QString &)> notifier)
{
    failureNotifier() = std::move(notifier);
}

void ZSShareDownloadOperation::setRetryBackoff(int firstMs, int maxMs)
{
    g_retryFirstMs = firstMs;
    g_retryMaxMs = maxMs;
}

void ZSShareDownloadOperation::setRetryScheduler(RetryScheduler scheduler)
{
    retryScheduler() = std::move(scheduler);
}

bool ZSShareDownloadOperation::isWaitingToRetry(const QString &courseId)
{
    const auto it = retries().constFind(courseId);
    return it != retries().constEnd() && it->armed;
}

bool ZSShareDownloadOperation::isRecovering(const QString &courseId)
{
    return retries().contains(courseId);
}

QString ZSShareDownloadOperation::stopReason(const QString &courseId)
{
    const QString reason = stopReasons().value(courseId);
    if (reason.isEmpty() || isDownloaddingWithCourseId(courseId))
        return QString();
    return isRecovering(courseId) ? reason + QString::fromUtf8("，稍后自动重试") : reason;
}

bool ZSShareDownloadOperation::isWaitingForSlot(const JRDownloadCourseModelPtr &model)
{
    if (!model || model->downloadState() != JRDownloadCourseModel::NotDownloaded
        || isDownloaddingWithCourseId(model->courseId()))
        return false;
    if (isWaitingToRetry(model->courseId()))
        return true;
    const QString box = model->classId();
    if (box.isEmpty())
        return false;
    if (cutOffBoxes().contains(box))
        return true;
    const auto &running = runningRecords();
    return std::any_of(running.begin(), running.end(),
                       [&box](const JRDownloadCourseModelPtr &r) { return r && r->classId() == box; });
}

bool ZSShareDownloadOperation::keepsMachineAwake()
{
    return jr::SleepInhibitor::shared()->isHeld();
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
