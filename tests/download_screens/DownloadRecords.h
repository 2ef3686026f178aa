/*
 * Builds lesson records and course boxes for the download tests: record makes a lesson model from
 * a course item with its file path, state and byte counts, and addBox writes a named box into the
 * box store.
 */
#pragma once

// Download records and course boxes laid in the store as the app leaves them.
#include "download/core/JRDownloadStores.h"

inline JRDownloadCourseModelPtr record(const QString &id, const QString &box, int state, qint64 total = 0, qint64 done = 0)
{
    auto item = std::make_shared<JRCourseItem>();
    item->setCourseId(id);
    item->setCourseName(QStringLiteral("第%1讲 基金概述").arg(id));
    item->setCCVideoId(QStringLiteral("vid%1").arg(id));
    item->setClassId(box);
    auto model = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
    // The file name is built from the course name set above, so that name must be set first.
    model->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), id));
    model->setDownloadState(state);
    model->setDocumentByte(total);
    model->setDownloadedByte(done);
    return model;
}

inline void addBox(const QString &classId, int count)
{
    JRDownloadCourseBoxModel box;
    box.classId = classId;
    box.className = QStringLiteral("证券从业 精讲班 %1").arg(classId);
    box.iconURL = QStringLiteral("http://127.0.0.1:1/p_ios@2x.jpg");
    box.courseCount = count;
    JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box);
}
