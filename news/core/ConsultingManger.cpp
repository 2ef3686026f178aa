/*
 * Keeps the news tab's article list and carousel, loaded from the archive files at construction
 * and refreshed through the shared web client. Each request sends one client call. Its callback
 * first checks that the manager still exists, then drops stale replies (a paging ticket for the
 * list, an epoch counter for the carousel). It then turns the reply into shared ConsultingItem
 * records and rewrites the first ten of each list to its archive. Body and push fetches fill a
 * record in place instead of adding to a list, and comment posting is static and guarded by one
 * file-level flag.
 */
#include "news/core/ConsultingManger.h"

#include "net/AFWebServiceClient.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/core/NewsText.h"

#include <QPointer>

using namespace jr::news;

namespace {

// Only this many leading articles of each list are archived: a list of 3 is written whole, a list
// of 40 gives its first 10.
constexpr int kArchivedCount = 10;
constexpr quint32 kDefaultFocusCount = 4;

// Lets every path end through the completion even when the caller passed none.
void finish(const Completion &done, const Result &result)
{
    if (done)
        done(result);
}

// Clamps instead of failing: for a list of 3, index -2 gives item 0, index 7 gives item 2 and
// index 1 gives item 1; only an empty list gives null.
ConsultingItemPtr clamped(const QList<ConsultingItemPtr> &list, int index)
{
    if (list.isEmpty())
        return nullptr;
    if (index < 0)
        return list.first();
    if (index >= list.size())
        return list.last();
    return list.at(index);
}

// Shared by every caller of the static comment post: set before the request goes out and cleared
// in its callback, so only one post is on its way at a time.
bool postingComment = false;

} // namespace

ConsultingManger::ConsultingManger(QObject *parent)
    : QObject(parent)
{
    m_InfoList.append(JRConsultingFileManger::initDataFromFile());
    m_InfoListAboutFocus.append(JRConsultingFocusFileManger::initDataFromFile());
    // An empty stamp, so the first page asked sends none.
    m_time = QStringLiteral("");
}

ConsultingManger::~ConsultingManger() = default;

ConsultingManger *ConsultingManger::sharedInstance()
{
    // Made once on first call and never deleted.
    static ConsultingManger *instance = new ConsultingManger;
    return instance;
}

QList<ConsultingItemPtr> ConsultingManger::itemsOfRecord(const QVariant &record)
{
    QList<ConsultingItemPtr> items;
    // A record without a list under InfoList gives no articles, and entries that are not maps are
    // skipped, so 5 entries of which 1 is a string yield 4 articles.
    const QVariant list = record.toMap().value(QStringLiteral("InfoList"));
    if (list.typeId() != QMetaType::QVariantList)
        return items;
    for (const QVariant &entry : list.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            items.append(ConsultingItem::initWithDict(entry.toMap()));
    }
    return items;
}

QList<ConsultingItemPtr> ConsultingManger::analysisDataFromArray(const QVariantList &data)
{
    if (data.isEmpty())
        return {};
    // Only the first element of Data is read; any later elements are ignored.
    const QVariantMap first = data.first().toMap();
    m_InfoCount = countOf(first.value(QStringLiteral("InfoCount")));
    m_PageCount = countOf(first.value(QStringLiteral("PageCount")));
    return itemsOfRecord(first);
}

void ConsultingManger::analysisDataFromArrayTo(const QVariantList &data, ConsultingItem &item)
{
    if (data.isEmpty())
        return;
    const QVariantMap first = data.first().toMap();
    item.setContent(textOf(first.value(QStringLiteral("Content"))));
    item.setShareContent(textOf(first.value(QStringLiteral("ShareContent"))));
    item.setShareLink(textOf(first.value(QStringLiteral("ShareLink"))));
}

void ConsultingManger::getInfomationListPage(quint32 page, quint32 pageSize, Completion completeBlock)
{
    // The check is skipped while either count is still 0, as before any list reply. With PageCount
    // 3 and InfoCount 25, page 4 fails here and no request is sent.
    if (m_PageCount != 0 && m_InfoCount != 0 && page > m_PageCount) {
        finish(completeBlock, failure(kNoMoreDataText));
        return;
    }
    // Two replies for the list must never both land: a later page while one is on
    // its way would come back twice, and a stale page after a reload would mix lists.
    const jr::ListPaging::Ticket ticket = m_listPaging.ask(page);
    if (!ticket) {
        finish(completeBlock, ignored());
        return;
    }
    // Page 1 forgets the stamp before sending, so it goes out empty, and a failed page 1 leaves
    // the stamp empty too.
    if (page == 1)
        m_time = QStringLiteral("");

    QPointer<ConsultingManger> self(this);
    AFWebServiceClient::sharedClient()->getInfomationListWithPage(
        QString::number(page), QString::number(pageSize), m_time,
        [self, ticket, page, completeBlock](const jr::WebServiceResult &result) {
            // A destroyed manager drops the reply, and the completion is never called.
            if (!self)
                return;
            if (!self->m_listPaging.isCurrent(ticket)) {
                finish(completeBlock, ignored());
                return;
            }
            auto fail = failureOf(result, kArticleListFailedText);
            const QVariantMap reply = fail ? QVariantMap() : replyMap(result);
            const auto data = fail ? std::nullopt : pagedData(reply);
            if (!fail && !data)
                fail = failure(kArticleListFailedText);
            // Told on failure as well as on success, before the completion runs.
            self->m_listPaging.landed(ticket, !fail);
            if (fail) {
                finish(completeBlock, *fail);
                return;
            }
            const QString stamp = textOf(reply.value(QStringLiteral("time")));
            // A reply without a time keeps the stamp of the last reply that had one.
            if (!stamp.isNull())
                self->m_time = stamp;
            // Parsing also updates InfoCount and PageCount. Pages 0 and 1 replace the list, later
            // pages append to it, and the archive is then rewritten from the new head.
            const QList<ConsultingItemPtr> items = self->analysisDataFromArray(*data);
            if (page < 2)
                self->m_InfoList.clear();
            self->appendInfoListWithArray(items);
            self->archiveConsultingData();
            finish(completeBlock, {});
        });
}

void ConsultingManger::dropListRequests()
{
    m_listPaging.drop();
}

void ConsultingManger::getInfoListAboutFocusShowCount(quint32 count, Completion completeBlock)
{
    if (count == 0)
        count = kDefaultFocusCount;
    // Each call bumps the epoch: with calls 1 and 2 both on their way, call 1's reply finds epoch
    // 2 and only completes as ignored.
    const quint64 epoch = ++m_focusEpoch;
    QPointer<ConsultingManger> self(this);
    AFWebServiceClient::sharedClient()->getInfoListAboutFocusWithShowCount(
        QString::number(count), [self, epoch, completeBlock](const jr::WebServiceResult &result) {
            if (!self)
                return;
            if (epoch != self->m_focusEpoch) {
                finish(completeBlock, ignored());
                return;
            }
            if (auto fail = failureOf(result, kArticleListFailedText)) {
                finish(completeBlock, *fail);
                return;
            }
            // The carousel's counts are not the list's: reading them would move the
            // list's last page and break its "no more data" check.
            const auto data = pagedData(replyMap(result));
            if (!data) {
                finish(completeBlock, failure(kArticleListFailedText));
                return;
            }
            // An empty Data empties the carousel instead of keeping the old rows.
            self->m_InfoListAboutFocus = data->isEmpty() ? QList<ConsultingItemPtr>() : itemsOfRecord(data->first());
            self->archiveConsultingFocusData();
            finish(completeBlock, {});
        });
}

void ConsultingManger::getInfoByItem(const ConsultingItemPtr &item, const QString &hits, Completion completeBlock)
{
    // A non-empty Content means the body was fetched already. A null item is also answered with
    // success, and neither case sends a request.
    if (!item || !item->Content().isEmpty()) {
        finish(completeBlock, {});
        return;
    }
    QPointer<ConsultingManger> self(this);
    AFWebServiceClient::sharedClient()->getInfoWithInfoId(
        item->InfoId(), hits, [self, item, completeBlock](const jr::WebServiceResult &result) {
            if (!self)
                return;
            if (auto fail = failureOf(result, kArticleFailedText)) {
                finish(completeBlock, *fail);
                return;
            }
            // Without a record there is no body: a "success" here would leave the page blank.
            const QVariantMap reply = replyMap(result);
            if (!firstDataRecord(reply)) {
                finish(completeBlock, failure(kArticleFailedText));
                return;
            }
            // The record is shared with the lists, so both archives are rewritten to keep the new
            // body wherever the article sits.
            self->analysisDataFromArrayTo(dataList(reply), *item);
            self->archiveConsultingData();
            self->archiveConsultingFocusData();
            finish(completeBlock, {});
        });
}

void ConsultingManger::updateInfoClick(const ConsultingItemPtr &item, Completion completeBlock)
{
    if (!item) {
        finish(completeBlock, {});
        return;
    }
    QPointer<ConsultingManger> self(this);
    AFWebServiceClient::sharedClient()->updateInfoClickWithInfoId(
        item->InfoId(), [self, completeBlock](const jr::WebServiceResult &result) {
            if (!self)
                return;
            // A failed reply completes with its failure; any other completes with an empty success
            // result.
            finish(completeBlock, failureOf(result, kReadCountFailedText).value_or(Result()));
        });
}

void ConsultingManger::getPushInfoItem(const ConsultingItemPtr &item, Completion completeBlock)
{
    if (!item || !item->Content().isEmpty()) {
        finish(completeBlock, {});
        return;
    }
    QPointer<ConsultingManger> self(this);
    AFWebServiceClient::sharedClient()->getPushInfoWithInfoId(
        item->InfoId(), [self, item, completeBlock](const jr::WebServiceResult &result) {
            if (!self)
                return;
            if (auto fail = failureOf(result, kArticleFailedText)) {
                finish(completeBlock, *fail);
                return;
            }
            const auto record = firstDataRecord(replyMap(result));
            if (!record) {
                finish(completeBlock, failure(kArticleFailedText));
                return;
            }
            // Replaces the record's fields in place, keeping shareLink and the local read count.
            // Nothing is archived, since a pushed article belongs to no list.
            item->reSetupWithDict(*record);
            finish(completeBlock, {});
        });
}

bool ConsultingManger::isPostingComment()
{
    return postingComment;
}

void ConsultingManger::SubInfoCommentFromUserID(const QString &userId, const QString &infoId, const QString &content,
                                                Completion completeBlock)
{
    // Only the blank character counts here; line breaks and other white space are text.
    if (QString(content).remove(QLatin1Char(' ')).isEmpty()) {
        // For example, "   " is refused here, while " \n" goes on to be sent.
        finish(completeBlock, failure(kCommentEmptyText));
        return;
    }
    // A second tap on send while the first post is on its way would post the comment twice.
    if (postingComment) {
        finish(completeBlock, failure(kCommentBusyText));
        return;
    }
    postingComment = true;
    AFWebServiceClient::sharedClient()->subInfoCommentWithUserId(
        userId, infoId, content, [completeBlock](const jr::WebServiceResult &result) {
            // Cleared before the completion runs, so a completion may post again at once.
            postingComment = false;
            finish(completeBlock, failureOf(result, kCommentPostFailedText).value_or(Result()));
        });
}

ConsultingItemPtr ConsultingManger::getConsultingItemWithIndex(int index) const
{
    return clamped(m_InfoList, index);
}

ConsultingItemPtr ConsultingManger::getAboutFocusConsultingItemWithIndex(int index) const
{
    return clamped(m_InfoListAboutFocus, index);
}

int ConsultingManger::getConsultingIndexWithItem(const ConsultingItemPtr &item) const
{
    // Matches by pointer, so a different record with the same InfoId is not found.
    if (!item)
        return -1;
    return int(m_InfoList.indexOf(item));
}

void ConsultingManger::appendInfoListWithArray(const QList<ConsultingItemPtr> &items)
{
    m_InfoList.append(items);
}

void ConsultingManger::insertInfoListWithArray(const QList<ConsultingItemPtr> &items)
{
    // The new items go in front in their own order: [c, d] into [a, b] gives [c, d, a, b].
    m_InfoList = items + m_InfoList;
}

void ConsultingManger::clearInfoList()
{
    m_InfoList.clear();
}

void ConsultingManger::archiveConsultingData()
{
    JRConsultingFileManger::saveConsultingData(m_InfoList.mid(0, kArchivedCount));
}

void ConsultingManger::archiveConsultingFocusData()
{
    JRConsultingFocusFileManger::saveConsultingFocusData(m_InfoListAboutFocus.mid(0, kArchivedCount));
}
