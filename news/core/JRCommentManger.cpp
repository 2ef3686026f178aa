/*
 * Pages the comments of one owner (an article, or a class through a subclass) into a list, and
 * leaves sending the request to a sender supplied by the caller. fetchPage resets the list when
 * the owner changes, refuses pages past the known last one and takes a paging ticket. Its reply
 * handler drops stale tickets, updates the stamp and counts, and replaces or extends the list.
 */
#include "news/core/JRCommentManger.h"

#include "net/AFWebServiceClient.h"
#include "news/core/NewsText.h"

#include <QPointer>

using namespace jr::news;

JRCommentManger::JRCommentManger(QObject *parent)
    : QObject(parent)
    , m_time(QStringLiteral(""))
{
}

JRCommentManger::~JRCommentManger() = default;

void JRCommentManger::getInfoCommentListOfInfoId(const QString &infoId, quint32 page, quint32 pageSize,
                                                 Completion completeBlock)
{
    // The page size is fixed for this call. The sender receives the page that fetchPage settles
    // on, which differs from the asked page when the owner changed.
    const QString sizeText = QString::number(pageSize);
    fetchPage(
        infoId, page,
        [infoId, sizeText](quint32 asked, const QString &time, jr::WebServiceCompletion reply) {
            AFWebServiceClient::sharedClient()->getInfoCommentListWithInfoId(infoId, QString::number(asked), sizeText,
                                                                              time, std::move(reply));
        },
        std::move(completeBlock), kCommentListFailedText);
}

void JRCommentManger::fetchPage(const QString &owner, quint32 page, const PageSender &send,
                                Completion completeBlock, const QString &failedText)
{
    auto finish = [](const Completion &done, const Result &r) {
        if (done)
            done(r);
    };
    // No owner is recorded before the first call, so the first owner never triggers this reset.
    // With article A held at page 3, asking for B's page 3 clears everything and sends B's page 1.
    if (!m_paging.owner().isEmpty() && owner != m_paging.owner()) {
        // Another article or class (a lesson switched, even while offline): its list
        // starts afresh at page 1 with no stamp. Where the last one had got to, its
        // counts and its comments are not this one's, and what it asked for is stale.
        m_InfoList.clear();
        m_PageCount = 0;
        m_InfoCount = 0;
        m_time = QStringLiteral("");
        page = 1;
    }
    // Skipped while either count is 0; after a reset both are 0, so page 1 passes.
    if (m_PageCount != 0 && m_InfoCount != 0 && page > m_PageCount) {
        finish(completeBlock, failure(kNoMoreDataText));
        return;
    }
    // The owner is recorded before asking, so even an ask that is refused or ignored leaves this
    // owner as the list's.
    m_paging.setOwner(owner);
    // Two replies for the same stretch of the list would show its comments twice.
    const jr::ListPaging::Ticket ticket = m_paging.ask(page);
    if (!ticket) {
        finish(completeBlock, ignored());
        return;
    }

    QPointer<JRCommentManger> self(this);
    // Page 1 starts the list afresh, without a stamp; the stamp held stays until it comes.
    send(page, page == 1 ? QStringLiteral("") : m_time, [self, ticket, page, completeBlock, failedText, finish](const jr::WebServiceResult &result) {
        if (!self)
            return;
        if (!self->m_paging.isCurrent(ticket)) {
            finish(completeBlock, ignored());
            return;
        }
        auto fail = failureOf(result, failedText);
        const QVariantMap reply = fail ? QVariantMap() : replyMap(result);
        const auto data = fail ? std::nullopt : pagedData(reply);
        if (!fail && !data)
            fail = failure(failedText);
        self->m_paging.landed(ticket, !fail);
        if (fail) {
            finish(completeBlock, *fail);
            return;
        }
        const QString stamp = textOf(reply.value(QStringLiteral("time")));
        // On page 1 the old stamp is dropped even when the reply carries none, and later pages
        // then send an empty stamp.
        if (page == 1)
            self->m_time = QStringLiteral("");
        if (!stamp.isNull())
            self->m_time = stamp;
        // Virtual, so a subclass's parsing runs here; the base version also sets the counts.
        const QList<ConsultingCommentItemPtr> items = self->analysisDataFromArray(*data);
        if (page < 2)
            self->m_InfoList.clear();
        self->appendInfoListWithArray(items);
        finish(completeBlock, {});
    });
}

QList<ConsultingCommentItemPtr> JRCommentManger::analysisDataFromArray(const QVariantList &data)
{
    if (data.isEmpty())
        return {};
    const QVariantMap first = data.first().toMap();
    m_InfoCount = countOf(first.value(QStringLiteral("InfoCount")));
    m_PageCount = countOf(first.value(QStringLiteral("PageCount")));
    QList<ConsultingCommentItemPtr> items;
    const QVariant list = first.value(QStringLiteral("InfoList"));
    if (list.typeId() != QMetaType::QVariantList)
        return items;
    for (const QVariant &entry : list.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            items.append(itemOfRecord(entry.toMap()));
    }
    return items;
}

ConsultingCommentItemPtr JRCommentManger::itemOfRecord(const QVariantMap &record) const
{
    return ConsultingCommentItem::initWithDict(record);
}

void JRCommentManger::appendInfoListWithArray(const QList<ConsultingCommentItemPtr> &items)
{
    m_InfoList.append(items);
}

void JRCommentManger::insertInfoListWithArray(const QList<ConsultingCommentItemPtr> &items)
{
    m_InfoList = items + m_InfoList;
}

void JRCommentManger::clearInfoList()
{
    // A page on its way belongs to the list that was.
    m_InfoList.clear();
    m_paging.startOver();
}

// For 3 comments, -1 gives the first, 9 gives the last and 2 gives the third.
ConsultingCommentItemPtr JRCommentManger::getConsultingItemWithIndex(int index) const
{
    if (m_InfoList.isEmpty())
        return nullptr;
    if (index < 0)
        return m_InfoList.first();
    if (index >= m_InfoList.size())
        return m_InfoList.last();
    return m_InfoList.at(index);
}
