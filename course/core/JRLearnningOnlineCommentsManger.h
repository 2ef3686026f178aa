#pragma once

#include "course/core/CourseResult.h"
#include "news/core/JRCommentManger.h"

// The comments of one class (a lesson with its package, or an open class with its
// category), page by page, and the posting of a new one. One per video screen.
class JRLearnningOnlineCommentsManger : public JRCommentManger {
    Q_OBJECT
public:
    using JRCommentManger::JRCommentManger;

    // Page 1 restarts the stamp and, on success, replaces the comments. Past the last
    // known page: "没有更多数据！" without a request.
    void getInfoCommentListOfCourseId(const QString &courseId, const QString &packageId, quint32 page,
                                      quint32 pageSize, jr::course::Completion completeBlock);

    // Posts a comment; the held list is not touched (the screen reloads it).
    static void subInfoCommentFromUserID(const QString &userId, const QString &packageId, const QString &courseId,
                                         const QString &content, jr::course::Completion completeBlock);

protected:
    ConsultingCommentItemPtr itemOfRecord(const QVariantMap &record) const override;
};
