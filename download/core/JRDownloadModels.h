#pragma once

#include "course/core/JRCourseItem.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class JRDownloadCourseModel;
using JRDownloadCourseModelPtr = std::shared_ptr<JRDownloadCourseModel>;

// Where downloads live: "Downloads" in the app data folder, beside downloadDB.sqlite.
class JRDownloadPaths {
public:
    static QString downloadsDirectory();
    // Creates the one folder when nothing, or a non-folder, stands at its path; the
    // outcome is not looked at (a later write reports the trouble). A non-folder (a
    // link) goes aside with the records the folder holds, and is told as they are.
    static void ensureDownloadsDirectory();
    // The file name of a lesson's video: its title made safe, "_", its id, ".pcm"
    // ("第1讲_23.pcm"). Path separators, "..", control characters and overlong titles
    // never reach the file system, and no two lessons get the same name. A variant
    // above 1 gives another name of the same lesson, for when a file of the earlier
    // naming (title and id run together) already stands under the first one.
    static QString fileNameForLesson(const QString &courseName, const QString &courseId, int variant = 1);
    // The folder entry a stored name or path stands for: only its last component counts,
    // and a component that would leave the folder ("", ".", "..") is replaced.
    static QString fileNameFromStoredPath(const QString &stored);
};

// One lesson video that the user queued, is downloading, paused or has finished.
// Shared: the queue, the handlers of its downloader and the rows hold the same object.
class JRDownloadCourseModel {
public:
    enum State { NotDownloaded = 0, Downloading = 1, Paused = 2, Finished = 3 };

    explicit JRDownloadCourseModel(JRCourseItemPtr courseItem);
    static JRDownloadCourseModelPtr downloadDetailModelWithCourseItem(JRCourseItemPtr courseItem);

    const JRCourseItemPtr &courseItem() const { return m_courseItem; }
    void setCourseItem(JRCourseItemPtr item) { m_courseItem = std::move(item); }

    // Rebuilt on every call: the Downloads folder of this run plus the stored file name,
    // so a path written under another data folder still finds the file here.
    QString filePath() const;
    void setFilePath(const QString &path) { m_filePath = path; }
    // The text as stored, without rebuilding.
    QString storedFilePath() const { return m_filePath; }

    int downloadState() const { return m_downloadState; }
    void setDownloadState(int state) { m_downloadState = state; }
    qint64 documentByte() const { return m_documentByte; }
    void setDocumentByte(qint64 bytes) { m_documentByte = bytes; }
    qint64 downloadedByte() const { return m_downloadedByte; }
    void setDownloadedByte(qint64 bytes) { m_downloadedByte = bytes; }

    // Shorthands for the lesson's fields that this subsystem reads.
    QString courseId() const { return m_courseItem ? m_courseItem->CourseId() : QString(); }
    QString courseName() const { return m_courseItem ? m_courseItem->CourseName() : QString(); }
    QString videoId() const { return m_courseItem ? m_courseItem->CCVideoId() : QString(); }
    QString classId() const { return m_courseItem ? m_courseItem->ClassId() : QString(); }

private:
    JRCourseItemPtr m_courseItem;
    QString m_filePath;
    int m_downloadState = NotDownloaded;
    qint64 m_documentByte = 0;
    qint64 m_downloadedByte = 0;
};

// One course box (class package) in a user's download list.
class JRDownloadCourseBoxModel {
public:
    QString classId;
    QString iconURL;
    QString className;
    int courseCount = 0;
    double courseSize = 0; // megabytes
    QString publishDate;
};
using JRDownloadCourseBoxModelPtr = std::shared_ptr<JRDownloadCourseBoxModel>;

// Ties one lesson to one box; the user is added by the link store.
class JRDownloadCourseAndCourseBoxModel {
public:
    QString courseId;
    QString courseBoxId;
};
