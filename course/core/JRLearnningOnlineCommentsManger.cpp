/*
 * Fetches pages of one class's comments through the base class's fetchPage and posts new comments.
 * fetchPage gets a key of course id and package id joined by '/', a sender that issues the request
 * with the page number and stamp fetchPage hands it, and the completion. Posting checks the length
 * here before sending and leaves held comments untouched. itemOfRecord turns each comment record
 * into an item through the online-lesson constructor of ConsultingCommentItem.
 */
#include "course/core/JRLearnningOnlineCommentsManger.h"

#include "net/AFWebServiceClient.h"

void JRLearnningOnlineCommentsManger::getInfoCommentListOfCourseId(const QString &courseId, const QString &packageId,
                                                                   quint32 page, quint32 pageSize,
                                                                   jr::course::Completion completeBlock)
{
    // Converted once; the sender captures the text.
    const QString sizeText = QString::number(pageSize);
    fetchPage(
        courseId + u'/' + packageId, page,
        [courseId, packageId, sizeText](quint32 asked, const QString &time, jr::WebServiceCompletion reply) {
            AFWebServiceClient::sharedClient()->getInfoCourseCommentListWithcourseId(
                courseId, packageId, QString::number(asked), sizeText, time, std::move(reply));
        },
        std::move(completeBlock), QStringLiteral(""));
}

void JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(const QString &userId, const QString &packageId,
                                                               const QString &courseId, const QString &content,
                                                               jr::course::Completion completeBlock)
{
    // The service refuses a longer comment; say so before sending it.
    if (QStringView(content).trimmed().toUcs4().size() > 500) {
        if (completeBlock)
            completeBlock(jr::course::failure(QString::fromUtf8("评论内容不能超过500字")));
        return;
    }
    AFWebServiceClient::sharedClient()->subInfoCourseCommentWithUserId(
        userId, packageId, courseId, content, [completeBlock](const jr::WebServiceResult &result) {
            // A failure is passed on; success gives an empty Result.
            if (completeBlock)
                completeBlock(jr::course::failureOf(result).value_or(jr::course::Result()));
        });
}

ConsultingCommentItemPtr JRLearnningOnlineCommentsManger::itemOfRecord(const QVariantMap &record) const
{
    return ConsultingCommentItem::initWithLearnningOnlineDict(record);
}
