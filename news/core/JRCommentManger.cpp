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
    const QString pageText = QString::number(page);
    const QString sizeText = QString::number(pageSize);
    fetchPage(
        page,
        [infoId, pageText, sizeText](const QString &time, jr::WebServiceCompletion reply) {
            AFWebServiceClient::sharedClient()->getInfoCommentListWithInfoId(infoId, pageText, sizeText, time,
                                                                              std::move(reply));
        },
        std::move(completeBlock), kCommentListFailedText);
}

void JRCommentManger::fetchPage(quint32 page, const PageSender &send, Completion completeBlock,
                                const QString &failedText)
{
    auto finish = [](const Completion &done, const Result &r) {
        if (done)
            done(r);
    };
    if (m_PageCount != 0 && m_InfoCount != 0 && page > m_PageCount) {
        finish(completeBlock, failure(kNoMoreDataText));
        return;
    }
    // The comment list advances its page on every success: two replies for the same
    // stretch of the list would show its comments twice.
    if (page > 1 && m_loading) {
        finish(completeBlock, ignored());
        return;
    }
    if (page <= 1)
        ++m_epoch;
    m_loading = true;

    const quint64 epoch = m_epoch;
    QPointer<JRCommentManger> self(this);
    // Page 1 starts the list afresh, without a stamp; the stamp held stays until it comes.
    send(page == 1 ? QStringLiteral("") : m_time, [self, epoch, page, completeBlock, failedText, finish](const jr::WebServiceResult &result) {
        if (!self)
            return;
        if (epoch != self->m_epoch) {
            finish(completeBlock, ignored());
            return;
        }
        self->m_loading = false;
        if (auto fail = failureOf(result, failedText)) {
            finish(completeBlock, *fail);
            return;
        }
        const QVariantMap reply = replyMap(result);
        const auto data = pagedData(reply);
        if (!data) {
            finish(completeBlock, failure(failedText));
            return;
        }
        const QString stamp = textOf(reply.value(QStringLiteral("time")));
        if (page == 1)
            self->m_time = QStringLiteral("");
        if (!stamp.isNull())
            self->m_time = stamp;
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
    m_InfoList.clear();
}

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
