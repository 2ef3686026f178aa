#include "course/core/JRCourseManger.h"

#include "net/AFWebServiceClient.h"

#include <QPointer>

using namespace jr::course;

JRCourseManger::JRCourseManger(QObject *parent) : QObject(parent), m_Time(QStringLiteral("")) {}

void JRCourseManger::getCourseListsWithReturnBlock(Completion block)
{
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
    const QString classId = m_ClassId, packageId = m_PackageId, orgCode = m_OrgCode;
    const QString pageText = QString::number(page), sizeText = QString::number(pageSize);
    fetchPage(page, QStringLiteral("time"),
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
    fetchPage(page, QStringLiteral("Time"),
              [=](const QString &time, jr::WebServiceCompletion reply) {
                  AFWebServiceClient::sharedClient()->getCourseRecordListWithPage(pageText, sizeText, time,
                                                                                 std::move(reply));
              },
              std::move(block));
}

void JRCourseManger::fetchPage(quint32 page, const QString &stampKey, const Sender &send, Completion block)
{
    if (m_PageCount != 0 && m_InfoCount != 0 && page > m_PageCount) {
        if (block)
            block(failure(kNoMoreDataText));
        return;
    }
    // Page 1 starts the list afresh, without a stamp; the stamp held stays until it comes.
    QPointer<JRCourseManger> self(this);
    const QString sentTime = page == 1 ? QStringLiteral("") : m_Time;
    send(sentTime, [self, page, stampKey, block, asked = m_clears](const jr::WebServiceResult &result) {
        std::optional<Result> fail = failureOf(result);
        const QVariantMap reply = replyMap(result);
        const auto data = jr::news::pagedData(reply);
        if (!fail && !data)
            fail = failure(QStringLiteral("")); // a "Data" that is no page is a damaged reply
        // Asked for before a user change: the page is the old user's.
        if (!fail && self && self->m_clears == asked) {
            const QString stamp = textOf(reply.value(stampKey));
            if (page == 1)
                self->m_Time = QStringLiteral("");
            if (!stamp.isNull())
                self->m_Time = stamp;
            const QList<JRCourseItemPtr> items = self->analysisDataFromArray(*data);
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
    const QVariantMap first = data.first().toMap();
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

void JRCourseManger::clearInfoData()
{
    m_InfoList.clear();
    ++m_clears;
}

JRCourseItemPtr JRCourseManger::getConsultingItemWithIndex(int index) const
{
    if (m_InfoList.isEmpty())
        return nullptr;
    if (index < 0)
        return m_InfoList.first();
    if (index >= m_InfoList.size())
        return m_InfoList.last();
    return m_InfoList.at(index);
}
