/*
 * Fetches a class's lessons and the user's learning record through the shared web client into
 * m_InfoList. The two paged fetches share fetchPage: it refuses pages past the known count, takes
 * a paging ticket for an owner text naming the login session and the list, and checks that ticket
 * again on reply before storing stamp, counts and items. Completions get an empty map on success,
 * a failure, or ignored().
 */
#include "course/core/JRCourseManger.h"

#include "account/core/JRCenterInfo.h"
#include "net/AFWebServiceClient.h"

#include <QPointer>

using namespace jr::course;

JRCourseManger::JRCourseManger(QObject *parent) : QObject(parent), m_Time(QStringLiteral("")) {}

void JRCourseManger::getCourseListsWithReturnBlock(Completion block)
{
    // If the manager is gone when the reply lands, the list is left alone but the completion still
    // runs.
    QPointer<JRCourseManger> self(this);
    AFWebServiceClient::sharedClient()->getCourseListWithClassId(
        m_ClassId, m_PackageId, m_OrgCode, [self, block](const jr::WebServiceResult &result) {
            std::optional<Result> fail = failureOf(result);
            if (!fail && self) {
                // A second fetch must not list every lesson twice.
                QList<JRCourseItemPtr> lessons;
                for (const QVariant &entry : dataList(replyMap(result))) {
                    if (entry.typeId() == QMetaType::QVariantMap)
                        lessons.append(JRCourseItem::courseItemWithDict(entry.toMap()));
                }
                self->m_InfoList = lessons;
            }
            if (block)
                block(fail.value_or(Result()));
        });
}

void JRCourseManger::getCourseWithPage(quint32 page, quint32 pageSize, Completion block)
{
    // The class keys are copied now, as the owner text is built now, so the request and its ticket
    // name the same list.
    const QString classId = m_ClassId, packageId = m_PackageId, orgCode = m_OrgCode;
    const QString pageText = QString::number(page), sizeText = QString::number(pageSize);
    fetchPage(&JRCourseManger::lessonsOwner, page, QStringLiteral("time"),
              [=](const QString &time, jr::WebServiceCompletion reply) {
                  AFWebServiceClient::sharedClient()->getCourseListWithClassId(classId, packageId, orgCode, pageText,
                                                                              sizeText, time, std::move(reply));
              },
              std::move(block));
}

void JRCourseManger::getCourseRecordWithPage(quint32 page, quint32 pageSize, Completion block)
{
    const QString pageText = QString::number(page), sizeText = QString::number(pageSize);
    // The learning record brings its stamp back under "Time".
    fetchPage(&JRCourseManger::recordOwner, page, QStringLiteral("Time"),
              [=](const QString &time, jr::WebServiceCompletion reply) {
                  AFWebServiceClient::sharedClient()->getCourseRecordListWithPage(pageText, sizeText, time,
                                                                                 std::move(reply));
              },
              std::move(block));
}

// The format is UserId#session, e.g. "42#3"; it is empty when logged out.
QString JRCourseManger::recordOwner() const
{
    // The client names the logged-in user in every request of these lists; a page asked
    // in an earlier login is not this one's, even of the same user.
    const JRCenterInfo &info = JRCenterInfo::sharedInstance();
    return info.isLogin() ? info.UserId() + u'#' + QString::number(info.loginSession()) : QString();
}

QString JRCourseManger::lessonsOwner() const
{
    // E.g. user 42 in session 3 on class C, package P, org O gives "42#3/C/P/O".
    return recordOwner() + u'/' + m_ClassId + u'/' + m_PackageId + u'/' + m_OrgCode;
}

void JRCourseManger::fetchPage(Owner owner, quint32 page, const QString &stampKey, const Sender &send,
                               Completion block)
{
    // This applies only once both counts are known and nonzero: with PageCount 3, asking for page
    // 4 fails at once with the no-more-data text. Before the first page lands both counts are 0,
    // so nothing is refused.
    if (m_PageCount != 0 && m_InfoCount != 0 && page > m_PageCount) {
        if (block)
            block(failure(kNoMoreDataText));
        return;
    }
    // The owner is set before asking, so the ticket belongs to the current user and list.
    m_paging.setOwner((this->*owner)());
    const jr::ListPaging::Ticket ticket = m_paging.ask(page);
    if (!ticket) {
        if (block)
            block(ignored());
        return;
    }
    // Page 1 starts the list afresh, without a stamp; the stamp held stays until it comes.
    const QString sentTime = page == 1 ? QStringLiteral("") : m_Time;
    QPointer<JRCourseManger> self(this);
    // The owner accessor is captured, not its text, so the owner is recomputed when the reply
    // lands.
    send(sentTime, [self, owner, page, stampKey, block, ticket](const jr::WebServiceResult &result) {
        // Another user (or class) since the ask: the page is not the list's any more.
        if (self)
            self->m_paging.setOwner((self.data()->*owner)());
        // A destroyed manager or a ticket that is no longer current gives ignored(), and nothing
        // is stored.
        if (!self || !self->m_paging.isCurrent(ticket)) {
            if (block)
                block(ignored());
            return;
        }
        std::optional<Result> fail = failureOf(result);
        const QVariantMap reply = replyMap(result);
        const auto data = jr::news::pagedData(reply);
        if (!fail && !data)
            fail = failure(QStringLiteral("")); // a "Data" that is no page is a damaged reply
        // The paging learns the outcome before the list changes.
        self->m_paging.landed(ticket, !fail);
        if (!fail) {
            const QString stamp = textOf(reply.value(stampKey));
            if (page == 1)
                self->m_Time = QStringLiteral("");
            // A missing stamp keeps the held one, except after page 1, which has just cleared it.
            if (!stamp.isNull())
                self->m_Time = stamp;
            const QList<JRCourseItemPtr> items = self->analysisDataFromArray(*data);
            // Page 0 also replaces the list rather than appending to it.
            if (page <= 1)
                self->clearInfoList();
            self->appendInfoListWithArray(items);
        }
        if (block)
            block(fail.value_or(Result()));
    });
}

QList<JRCourseItemPtr> JRCourseManger::analysisDataFromArray(const QVariantList &data)
{
    QList<JRCourseItemPtr> items;
    if (data.isEmpty())
        return items;
    // Counts and items come from the first element only; empty data leaves both counts as they
    // were.
    const QVariantMap first = data.first().toMap();
    // A missing count reads 0, which turns off the bound check in fetchPage.
    m_InfoCount = countOf(first.value(QStringLiteral("InfoCount")));
    m_PageCount = countOf(first.value(QStringLiteral("PageCount")));
    for (const QVariant &entry : first.value(QStringLiteral("InfoList")).toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            items.append(JRCourseItem::courseItemWithDict(entry.toMap()));
    }
    return items;
}

void JRCourseManger::appendInfoListWithArray(const QList<JRCourseItemPtr> &items) { m_InfoList.append(items); }

void JRCourseManger::clearInfoList() { m_InfoList.clear(); }

// m_Time and the counts stay as they are; the next page 1 clears the stamp.
void JRCourseManger::clearInfoData()
{
    // The user changed: a page still on its way is the last user's.
    m_InfoList.clear();
    m_paging.startOver();
}

JRCourseItemPtr JRCourseManger::getConsultingItemWithIndex(int index) const
{
    // The index is clamped: -1 gives the first item, and 99 on a list of 3 gives the last; only an
    // empty list gives null.
    if (m_InfoList.isEmpty())
        return nullptr;
    if (index < 0)
        return m_InfoList.first();
    if (index >= m_InfoList.size())
        return m_InfoList.last();
    return m_InfoList.at(index);
}
