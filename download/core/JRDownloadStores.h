#pragma once

#include "download/core/JRByteRange.h"
#include "download/core/JRDownloadModels.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>

// The stores of the download database "downloadDB.sqlite" in the Downloads folder.
// Each store opens its own connection to the file on first use and creates its table;
// operations are synchronous but those named "Behind", which write on a thread of their
// own and are seen by reads at once. Boxes and links belong to the logged-in user (read
// when the statement runs); course rows are shared by every user of the device.
// A failed read answers as if nothing matched. A failed write of the user's records (a
// link, a box, a lesson's row added or removed) leaves the table as it was, answers
// false where the operation answers, and is told (see JRDownloadWriteWatch); a course
// row's new values that cannot be written are kept and written later.

// t_course: one row per lesson video on the device.
class JRDownloadCourseCacheTool {
public:
    // Links the lesson to the user's box (once) and inserts its row when the device has
    // none, in one transaction. False when the link or the row could not be written:
    // then neither is.
    static bool addDownloadDetailModel(const JRDownloadCourseModelPtr &model);
    static void addDownloadDetailModels(const QList<JRDownloadCourseModelPtr> &models);
    // A row that cannot be written (no room on the volume) keeps its new values in
    // memory: reads see them, and they are written as soon as there is room again (to
    // the same file: records set aside or started again in its place drop them).
    static void updateDownloadDetailModel(const JRDownloadCourseModelPtr &model);
    // The same written on the records' thread: reads see the new values at once. With
    // `done` (on the main thread, after the write), a write that failed is told and
    // nothing is kept of it; without, it is kept and tried again as above. A write whose
    // records were replaced meanwhile (set aside, removed and started again) goes with
    // them: nothing of it reaches the file there now, nothing is told, and `done` is told
    // true (nothing is left to write of it).
    static void writeDownloadDetailModelBehind(const JRDownloadCourseModelPtr &model,
                                               std::function<void(bool written)> done = {});
    static bool hasUnsavedChanges();
    // How often unsaved rows are tried again (5 s).
    static void setUnsavedRetryMs(int ms);
    // The stored record of a lesson (ClassId empty), or null. The id is kept as stored.
    static JRDownloadCourseModelPtr downloadDetailModelWithCourseId(const QString &courseId);
    // The user's record of a lesson in a box, ClassId set; null without the link.
    static JRDownloadCourseModelPtr downloadDetailModelWithCourseId(const QString &courseId,
                                                                    const QString &courseBoxId);
    // The user's records of a box in the order they were added.
    static QList<JRDownloadCourseModelPtr> downloadDetailModelsWithClassId(const QString &classId);
    // How many of them there are, without reading them.
    static int downloadDetailModelCountWithClassId(const QString &classId);
    // The lessons whose rows name this file (its name in the Downloads folder).
    static QStringList courseIdsWithFileName(const QString &fileName);
    // Drops the user's link; the running download and the row go with the last link,
    // and the file too unless another lesson's row names it. The download stops and the
    // file goes only once the change is committed (with the transaction it is part of).
    // False when the records could not be changed: they, the download and the file stay.
    static bool removeDownloadDetailModel(const JRDownloadCourseModelPtr &model);
    static bool removeDownloadWithCourseBoxId(const QString &courseBoxId);
    // Lesson files (".pcm", ".pcm.part") in the Downloads folder that no lesson's row
    // names and nothing writes, as records set aside leave them: a lesson chosen again
    // takes its file back; until then they take room, and clearing all removes them.
    // Only regular files of the folder itself count: no link is followed, nor a folder
    // that is a link.
    static QStringList orphanedFiles();
    static qint64 orphanedBytes();
    static void removeOrphanedFiles();
};

// t_courseIDAndCourseBoxID: one row per lesson, box and user.
class JRDownloadCourseAndCourseBoxCacheTool {
public:
    static bool addCourseAndCourseBoxModel(const JRDownloadCourseAndCourseBoxModel &link);
    static bool removeWithCourseId(const QString &courseId, const QString &courseBoxId);
    static void removeWithCourseBoxId(const QString &courseBoxId);
    static QList<JRDownloadCourseAndCourseBoxModel> courseAndCourseBoxModelsWithCourseId(const QString &courseId);
    static QList<JRDownloadCourseAndCourseBoxModel> courseAndCourseBoxModelsWithCourseId(const QString &courseId,
                                                                                        const QString &userId);
    static QList<JRDownloadCourseAndCourseBoxModel> courseAndCourseBoxModelsWithCourseBoxId(const QString &courseBoxId);
    static QList<JRDownloadCourseAndCourseBoxModel> courseAndCourseBoxModelsWithCourseBoxId(const QString &courseBoxId,
                                                                                           const QString &userId);
    // The user's link of a lesson in a box (the last matching row); false when none.
    static bool courseAndCourseBoxModelWithCourseId(const QString &courseId, const QString &courseBoxId,
                                                    JRDownloadCourseAndCourseBoxModel *out = nullptr);
};

// t_courseBox: one row per box and user.
class JRDownloadCourseBoxCacheTool {
public:
    static bool addDownloadManagerModel(const JRDownloadCourseBoxModel &box);
    static void addDownloadManagerModels(const QList<JRDownloadCourseBoxModel> &boxes);
    static bool updateDownloadManagerModel(const JRDownloadCourseBoxModel &box);
    static JRDownloadCourseBoxModelPtr downloadManagerModelWithClassId(const QString &classId);
    static bool removeDownloadMangerModelWithClassId(const QString &classId);
    // Deletes the logged-in user's boxes only.
    static bool removeAll();
    // The user's boxes in insertion order; empty when there are none.
    static QList<JRDownloadCourseBoxModelPtr> getAllDownloadManagerModels();
};

// t_courseFileVersion: per lesson, the version of the file on the server (validator and
// length, as its reply named it) that the bytes of its unfinished download came from,
// so a resume continues only that version. A table of its own, which older builds of
// the app never open; the course row's columns stay as they were.
class JRDownloadFileVersionCacheTool {
public:
    // Empty (no validator, length -1) when none is kept.
    static jr::download::FileVersion fileVersionWithCourseId(const QString &courseId);
    static void setFileVersion(const QString &courseId, const jr::download::FileVersion &version);
    static void removeFileVersionWithCourseId(const QString &courseId);
    // The same written on the records' thread; reads see it at once.
    static void removeFileVersionBehind(const QString &courseId);
};

// t_videoDownloads: a plain per-lesson list of downloaded videos.
class JRVideoDownloadModel {
public:
    QString courseId;
    QString courseName;
    QString videoId;
    QString videoLocalPath;
    int videoType = 0;
};
using JRVideoDownloadModelPtr = std::shared_ptr<JRVideoDownloadModel>;

class JRVideoDownloadManagerTool {
public:
    static void addVideoDownloadModel(const JRVideoDownloadModel &model);
    static void addVideoDownloadModels(const QList<JRVideoDownloadModel> &models);
    static JRVideoDownloadModelPtr videoDownloadModelWithCourseId(const QString &courseId);
    static void removeVedioDownloadModelWithCourseId(const QString &courseId);
    static QList<JRVideoDownloadModel> getAllVedioDownloadModels();
};

// The path of the database file in this run's Downloads folder.
QString jrDownloadDatabasePath();

// Told (on the main thread, once per turn of the event loop) when a write of the
// user's download records failed and nobody watches the writes.
void jrSetDownloadRecordWriteFailedNotice(std::function<void()> show);

// The writes of the stores made while one lives are one transaction: all are kept, or
// none. A write that fails makes the whole of it fail (told as one failed write); files
// the writes let go are removed only once it is committed, and the change is posted
// then. Nested ones join the outermost. Main thread only.
class JRDownloadTransaction {
public:
    JRDownloadTransaction();
    // Rolled back unless committed.
    ~JRDownloadTransaction();
    JRDownloadTransaction(const JRDownloadTransaction &) = delete;
    JRDownloadTransaction &operator=(const JRDownloadTransaction &) = delete;
    // True when every write so far held and, for the outermost, the commit did too.
    bool commit();

private:
    bool m_outermost = false;
    bool m_ended = false;
};

// While one lives, the stores count their failed writes for its holder, which tells the
// user itself, instead of telling them on their own.
class JRDownloadWriteWatch {
public:
    JRDownloadWriteWatch();
    ~JRDownloadWriteWatch();
    JRDownloadWriteWatch(const JRDownloadWriteWatch &) = delete;
    JRDownloadWriteWatch &operator=(const JRDownloadWriteWatch &) = delete;
    int failures() const;

private:
    int m_before = 0;
};

// Called on the main thread each time the database file could not be used (no
// database, no regular file, tables of the app's names without the app's columns, or
// a page a statement read found damaged), was set aside ("downloadDB.sqlite.unreadable")
// and a fresh one started; at once for one set aside before it was given.
void jrSetDownloadDatabaseSetAsideNotice(std::function<void()> show);
// The same notice, for the Downloads folder (the database in it) set aside.
void jrTellDownloadFolderSetAside();
// Closes every store's connection; the next operation opens the file again, as a new
// start of the app does.
void jrCloseDownloadDatabase();
