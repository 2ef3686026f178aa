/*
 * Loads the open-class categories into m_CategoryArray and each category's classes, page by page,
 * into the category item itself. A category reply rebuilds the whole array, dropping the classes
 * held in the old items. A page reply is first checked against the category's ListPaging ticket;
 * only then is it reported as landed, and page 1 empties the item's classes and stamp before the
 * new rows and stamp go in. analysisDataFromArray is the last step of each page: it copies the
 * counts and appends the rows.
 */
#include "course/core/JROpenClassManger.h"

#include "net/AFWebServiceClient.h"

#include <QPointer>

using namespace jr::course;

JROpenClassManger::JROpenClassManger(QObject *parent) : QObject(parent) {}

void JROpenClassManger::getPublicCategoryListWithcompleteBlock(Completion completeBlock)
{
    // If the manager is gone when the reply comes, nothing is stored but the completion still
    // runs.
    QPointer<JROpenClassManger> self(this);
    AFWebServiceClient::sharedClient()->getPublicCategoryListWithBlock(
        [self, completeBlock](const jr::WebServiceResult &result) {
            if (auto fail = failureOf(result)) {
                if (completeBlock)
                    completeBlock(*fail);
                return;
            }
            if (self) {
                // Cleared first, so a successful reply with an empty Data leaves no categories; a
                // page request still on its way keeps its own category item alive through its
                // capture.
                self->m_CategoryArray.clear();
                for (const QVariant &entry : dataList(replyMap(result))) {
                    const QVariantMap r = entry.toMap();
                    auto item = std::make_shared<JROpenClassCourseItem>();
                    item->setSubjectId(textOf(r.value(QStringLiteral("SubjectId"))));
                    item->setSubjectName(decodedOf(r.value(QStringLiteral("SubjectName"))));
                    self->m_CategoryArray.append(item);
                }
            }
            if (completeBlock)
                completeBlock({});
        });
}

void JROpenClassManger::getPublicCourseListWithCategoryItem(const JROpenClassCourseItemPtr &item, quint32 page,
                                                            quint32 pageSize, Completion completeBlock)
{
    // No category: a failure with an empty message, and no request.
    if (!item) {
        if (completeBlock)
            completeBlock(failure(QStringLiteral("")));
        return;
    }
    // A later page while one is on its way: that stretch of the list is coming already.
    const jr::ListPaging::Ticket ticket = item->paging().ask(page);
    if (!ticket) {
        if (completeBlock)
            completeBlock(ignored());
        return;
    }
    // Page 1 starts the list afresh, without a stamp; the stamp and the rows held stay
    // until it comes.
    AFWebServiceClient::sharedClient()->getPublicCourseListWithSubjectId(
        item->SubjectId(), QString::number(page), QString::number(pageSize),
        page <= 1 ? QStringLiteral("") : item->time(),
        [item, page, ticket, completeBlock](const jr::WebServiceResult &result) {
            // Asked for a list the category no longer has (a pull since, or another
            // screen took the category over): it would land among the new rows.
            if (!item->paging().isCurrent(ticket)) {
                if (completeBlock)
                    completeBlock(ignored());
                return;
            }
            if (auto fail = failureOf(result)) {
                // The ticket is closed either way, so the next page can be asked for.
                item->paging().landed(ticket, false);
                if (completeBlock)
                    completeBlock(*fail);
                return;
            }
            item->paging().landed(ticket, true);
            const QVariantMap reply = replyMap(result);
            const QString stamp = textOf(reply.value(QStringLiteral("time")));
            // Page 0 and page 1 both restart the list.
            if (page <= 1) {
                item->setTime(QStringLiteral(""));
                item->clearPreData();
            }
            // A null stamp leaves the time as it is: empty after a first page, the previous stamp
            // on a later one.
            if (!stamp.isNull())
                item->setTime(stamp);
            analysisDataFromArray(dataList(reply), item.get());
            if (completeBlock)
                completeBlock({});
        });
}

void JROpenClassManger::analysisDataFromArray(const QVariantList &data, JROpenClassCourseItem *item)
{
    // An empty Data or a null item changes nothing, counts included.
    if (data.isEmpty() || !item)
        return;
    // Only the first element is read; any others are ignored.
    const QVariantMap first = data.first().toMap();
    item->setInfoCount(countOf(first.value(QStringLiteral("InfoCount"))));
    item->setPageCount(countOf(first.value(QStringLiteral("PageCount"))));
    item->addOpenClassCoursesWithSubjectId(item->SubjectId(), first.value(QStringLiteral("InfoList")).toList());
}
