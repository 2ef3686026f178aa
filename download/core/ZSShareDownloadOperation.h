#pragma once

#include "download/core/JRDownloadModels.h"
#include "download/core/VideoCloudDownloader.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The one place where lesson videos download: a registry of the running downloaders,
// at most five at once, keyed by the exact course id text. A finished download starts
// the next waiting lesson of its box. Main thread only.
class ZSShareDownloadOperation {
public:
    using ProgressBlock = VideoCloudDownloader::ProgressHandler;
    using FinishBlock = std::function<void()>;
    using FailBlock = VideoCloudDownloader::FailHandler;

    static constexpr int kMaxRunning = 5;

    // The registry itself (course id -> downloader).
    static QHash<QString, QPointer<QObject>> &downloadTasks();

    static int downloadTaskCount();
    // Starts the lesson unless it is stored as finished or five run. A lesson that
    // already runs is not started again: its running download takes the new handlers.
    static void addDownloadTaskWithDownloadDetailModel(const JRDownloadCourseModelPtr &model, ProgressBlock progress,
                                                       FinishBlock finish, FailBlock fail);
    // The same for a start no row watches: its handlers only store how it ends
    // (finished, or its failure), so the lesson never stays "downloading" unattended.
    static void addStoredDownloadTask(const JRDownloadCourseModelPtr &model);
    // Gives a running download (record in state 1, registered) new handlers.
    static void setupDownloadTaskWithDownloadDetailModel(const JRDownloadCourseModelPtr &model,
                                                         ProgressBlock progress, FinishBlock finish, FailBlock fail);
    // Starts at most one waiting or paused lesson of the finished lesson's box.
    static void downloadNextWithPreviousDownloadDetailModel(const JRDownloadCourseModelPtr &previous);
    // Pauses and unregisters the lesson's download; a retry it waited for is dropped.
    static void removeDownloadTaskWithCourseId(const QString &courseId);
    // Logout: every download stops writing and its lesson is stored paused with its
    // counts, so it resumes from its bytes on disk when started again.
    static void removeAllDownloadTask();
    // Who a step deferred on behalf of the user acts for: the logged-in user, and how
    // many logouts dropped the downloads so far. A step whose owner is not the current
    // one does nothing.
    static QString owner();
    static bool isStillOwner(const QString &owner);
    static bool isDownloaddingWithCourseId(const QString &courseId);
    static VideoCloudDownloader *getDownloadTaskWithWithCourseId(const QString &courseId);

    // A failed download is stored paused with the bytes that are on disk, and the
    // message goes to the failure notifier: once for trouble on the way (the first
    // lesson it stops), always for trouble that needs the user.
    // The lesson finished: its record is written (off the main thread), then `shown` runs
    // on the main thread. A record that could not be written is told and the lesson
    // reads paused, never done.
    static void storeFinished(const JRDownloadCourseModelPtr &model, std::function<void()> shown = {});
    static void storeFailure(const JRDownloadCourseModelPtr &model, const JRDownloadError &error,
                             bool notify = true);
    // Why the lesson last stopped by itself, for its row ("网络连接失败，稍后自动重试"),
    // or empty: cleared when it starts again.
    static QString stopReason(const QString &courseId);
    // Set by the app to show a message when no screen is there to show it.
    static void setFailureNotifier(std::function<void(const QString &message)> notifier);

    // A download that stalls or loses its connection frees its slot for the next lesson
    // of its box and tries again by itself: first after `firstMs`, then twice as long
    // each time it fails again without getting further, at most `maxMs` (10 s and 5 min).
    static void setRetryBackoff(int firstMs, int maxMs);
    // Where the waits are timed: `fire` is to be called once `delayMs` have passed.
    // Unset, a timer of the event loop does it.
    using RetryScheduler = std::function<void(const QString &courseId, int delayMs, std::function<void()> fire)>;
    static void setRetryScheduler(RetryScheduler scheduler);
    // The lesson failed on the way and waits to try again.
    static bool isWaitingToRetry(const QString &courseId);
    // The lesson failed on the way and has not finished since (waiting, or trying again).
    static bool isRecovering(const QString &courseId);
    // A lesson in state 0 that the queue starts without the user: it stalled and waits
    // to try again, or a lesson of its box runs (or ran when the app was killed) and it
    // is next in line for a slot.
    static bool isWaitingForSlot(const JRDownloadCourseModelPtr &model);
    // While any download runs, the machine is kept from sleeping.
    static bool keepsMachineAwake();

    // The records of a box as the app left them when it was killed: lessons stored as
    // downloading that nothing runs are stored paused with their bytes on disk; the
    // lessons that waited in line behind them stay waiting (state 0, told as waiting)
    // until a lesson of the box starts again, and continue-all takes them all up.
    // Records are changed in place.
    static void settleInterruptedRun(const QList<JRDownloadCourseModelPtr> &records);

    // At a start: the lessons of the logged-in user that a kill cut off (stored as
    // downloading, nothing runs them) start again by themselves from their bytes on
    // disk, and those that waited in line behind them follow one by one as slots free.
    // Only over Wi-Fi (a wired desktop counts), as the user's own starts go without a
    // question: over another link, or none, the run waits for Wi-Fi. A lesson the user
    // starts, pauses or deletes meanwhile is the user's; a logout ends the wait.
    static void resumeInterruptedRuns();

    // Whether the stored record says the lesson is finished (the queue may finish it
    // while a screen holds an older copy): the record then takes the stored state and
    // counts. A state written from the older copy would mark it unfinished again.
    static bool finishedMeanwhile(const JRDownloadCourseModelPtr &model);

    // What a later start of the lesson continues from: the size of its .part file itself
    // (never of what a link there points at), 0 without one.
    static qint64 bytesOnDisk(const JRDownloadCourseModelPtr &model);

    // The video-service account of every downloader (from the configuration).
    static QString accountUserId();
    static QString accountApiKey();
};

// Tells screens that the stored download list changed (a lesson or box added,
// stored, removed), so a list on screen can follow it.
class JRDownloadChanges : public QObject {
    Q_OBJECT
public:
    static JRDownloadChanges *instance();
    void post() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
    // A download started or stopped.
    void runningChanged();
};

// The file of a lesson that is downloaded and on disk, or empty. Course and video
// screens use it to play a lesson offline.
QString jrDownloadedLessonFile(const QString &courseId);
