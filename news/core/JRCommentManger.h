#pragma once

#include "net/WebServiceReply.h"
#include "news/core/ConsultingCommentItem.h"
#include "news/core/NewsResult.h"
#include "ui/core/ListPaging.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

// The comments of one article loaded so far, fetched ten at a time by the comment
// list. One per screen; main thread only. The class-comment manager derives from it,
// overrides analysisDataFromArray() and sends its own web method through fetchPage().
class JRCommentManger : public QObject {
    Q_OBJECT

public:
    explicit JRCommentManger(QObject *parent = nullptr);
    ~JRCommentManger() override;

    quint32 PageCount() const { return m_PageCount; }
    quint32 InfoCount() const { return m_InfoCount; }
    QString time() const { return m_time; }
    const QList<ConsultingCommentItemPtr> &InfoList() const { return m_InfoList; }
    void setPageCount(quint32 v) { m_PageCount = v; }
    void setInfoCount(quint32 v) { m_InfoCount = v; }
    void setTime(const QString &v) { m_time = v; }

    // One page of the article's comments. Page 1 sends an empty stamp and replaces
    // the list; later pages extend it. Past the last known page: "没有更多数据！"
    // without a request. Page 1 (or 0), or another article, supersedes whatever page
    // is still on its way (its reply is dropped, its completion gets an ignored
    // result); a later page asked for while one is on its way gets an ignored result
    // at once. Another article than the one the list holds starts afresh: whatever
    // page is asked, its page 1, the list emptied at once.
    void getInfoCommentListOfInfoId(const QString &infoId, quint32 page, quint32 pageSize,
                                    jr::news::Completion completeBlock);

    // Reads a reply's "Data": sets InfoCount and PageCount from its first element and
    // returns its comments; nothing, counts unchanged, for an empty "Data".
    virtual QList<ConsultingCommentItemPtr> analysisDataFromArray(const QVariantList &data);

    void appendInfoListWithArray(const QList<ConsultingCommentItemPtr> &items);
    void insertInfoListWithArray(const QList<ConsultingCommentItemPtr> &items);
    // Emptied: a page still on its way changes nothing, and the list goes on from page 1.
    void clearInfoList();
    quint32 numbersOfInfoCount() const { return quint32(m_InfoList.size()); }
    // Clamped like the article list; nothing on an empty list.
    ConsultingCommentItemPtr getConsultingItemWithIndex(int index) const;

    bool isLoading() const { return m_paging.isAwaiting(); }
    // The page the list goes on with, and the ask whose reply is awaited.
    const jr::ListPaging &paging() const { return m_paging; }

protected:
    // Sends the request of one page with the stamp to use and hands the client's answer on.
    using PageSender = std::function<void(quint32 page, const QString &time, jr::WebServiceCompletion reply)>;
    // The paging steps shared by article and class comments, for the list of `owner`
    // (an article, a class); failures without a server message give failedText.
    void fetchPage(const QString &owner, quint32 page, const PageSender &send, jr::news::Completion completeBlock,
                   const QString &failedText);

    // Builds one comment from a record of "InfoList".
    virtual ConsultingCommentItemPtr itemOfRecord(const QVariantMap &record) const;

private:
    quint32 m_PageCount = 0;
    quint32 m_InfoCount = 0;
    QString m_time;
    QList<ConsultingCommentItemPtr> m_InfoList;

    jr::ListPaging m_paging;
};
