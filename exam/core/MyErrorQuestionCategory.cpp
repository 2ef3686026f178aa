/*
 * Loads a product's error-question book from the study service as one page. Both refresh calls go
 * through load, which resets the page and the time stamp and then asks the web client for page 1.
 * When the reply is still the current one, load keeps the reply's time stamp and replaces dataList
 * with the entries parsed by analysisDataFromDictionary. errorQuestionWithIndex then reads those
 * entries by position.
 */
#include "exam/core/MyErrorQuestionCategory.h"

#include "net/AFWebServiceClient.h"

#include <QJsonArray>

using namespace jr::exam;

MyErrorQuestionCategoryPtr MyErrorQuestionCategory::initWithDict(const QJsonObject &d)
{
    auto c = std::make_shared<MyErrorQuestionCategory>();
    // A key that is missing leaves the field empty; a key present with a non-string value stores a
    // null QString through textOf.
    if (d.contains(QStringLiteral("ProductId")))
        c->ProductId = textOf(d.value(QStringLiteral("ProductId")));
    if (d.contains(QStringLiteral("ProductType")))
        c->ProductType = textOf(d.value(QStringLiteral("ProductType")));
    return c;
}

void MyErrorQuestionCategory::refreshMyErrorQuestionListByUserId(const QString &userId, Completion completeBlock)
{
    load(20, userId, std::move(completeBlock));
}

void MyErrorQuestionCategory::refreshMyErrorQuestionListByNumberOfQuestions(int n, const QString &userId,
                                                                            Completion completeBlock)
{
    load(n, userId, std::move(completeBlock));
}

void MyErrorQuestionCategory::load(int pageSize, const QString &userId, Completion completeBlock)
{
    currentPage = 1;
    // Cleared before the request, so every load sends an empty time; the reply's "Time" is stored
    // afterwards.
    time = QStringLiteral("");
    // The book is one page: a newer load makes the older one stale.
    const jr::ListPaging::Ticket ticket = m_paging.ask(1);
    // The callback holds a strong reference, so the book stays alive until its request has
    // answered.
    std::shared_ptr<MyErrorQuestionCategory> self = shared_from_this();
    auto done = [completeBlock](const Result &r) {
        if (completeBlock)
            completeBlock(r);
    };
    AFWebServiceClient::sharedClient()->getErrorQuestionListByUserId(
        userId, ProductId, ProductType, QStringLiteral("1"), QString::number(pageSize), time,
        [self, ticket, done](const jr::WebServiceResult &result) {
            // A reply overtaken by a newer load completes as ignored and leaves dataList and the
            // counts as they were.
            if (!self->m_paging.isCurrent(ticket)) {
                done(ignored());
                return;
            }
            auto fail = failureOf(result);
            // The paging learns whether this ticket succeeded before the failure, if any, goes to
            // the caller.
            self->m_paging.landed(ticket, !fail);
            if (fail) {
                done(*fail);
                return;
            }
            const jr::WebServiceReply &reply = result.reply();
            self->currentPage += 1;
            const QJsonValue stamp = reply.value(QStringLiteral("Time"));
            if (stamp.isString())
                self->time = stamp.toString();
            // Replaced here, on the main thread, where every reader of the book runs.
            self->dataList = self->analysisDataFromDictionary(reply.value(QStringLiteral("Data")).toObject());
            done({});
        });
}

QList<MyErrorQuestionItemPtr> MyErrorQuestionCategory::analysisDataFromDictionary(const QJsonObject &data)
{
    QList<MyErrorQuestionItemPtr> out;
    if (data.isEmpty())
        return out;
    // Negative or unreadable counts become 0: an InfoCount of -3 is stored as 0.
    InfoCount = quint32(qMax<qint64>(0, int64Of(data.value(QStringLiteral("InfoCount")))));
    PageCount = quint32(qMax<qint64>(0, int64Of(data.value(QStringLiteral("PageCount")))));
    for (const QJsonValue &e : data.value(QStringLiteral("InfoList")).toArray()) {
        // Elements that are not objects are skipped, so dataList can hold fewer entries than
        // InfoCount.
        if (e.isObject())
            out.append(MyErrorQuestionItem::initWithDict(e.toObject()));
    }
    return out;
}

MyErrorQuestionItemPtr MyErrorQuestionCategory::errorQuestionWithIndex(int index) const
{
    if (index < 0 || index >= dataList.size())
        return nullptr;
    return dataList.at(index);
}
