#pragma once

#include "news/core/ConsultingItem.h"
#include "news/core/NewsResult.h"
#include "ui/core/ListPaging.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

// The article lists of the news tab: the pages loaded so far (InfoList) and the
// carousel (InfoListAboutFocus). A new manager starts from the archive files, so
// the tab has rows before the first reply and without network.
//
// Every server operation returns at once and ends in one jr::news::Completion on
// the main thread (or synchronously, for the answers that need no request).
// Main thread only.
class ConsultingManger : public QObject {
    Q_OBJECT

public:
    explicit ConsultingManger(QObject *parent = nullptr);
    ~ConsultingManger() override;

    // The process-wide manager, made on first use.
    static ConsultingManger *sharedInstance();

    quint32 PageCount() const { return m_PageCount; }
    quint32 InfoCount() const { return m_InfoCount; }
    QString time() const { return m_time; }
    const QList<ConsultingItemPtr> &InfoList() const { return m_InfoList; }
    const QList<ConsultingItemPtr> &InfoListAboutFocus() const { return m_InfoListAboutFocus; }

    // One page of the list. Page 1 sends an empty stamp and replaces the list when it
    // arrives; later pages send the stamp of the latest reply and extend it. A page
    // past the last known one answers "没有更多数据！" without a request.
    // Page 1 (or 0) supersedes every list request still on its way: their replies are
    // dropped and their completions get an ignored result. A later page asked for
    // while a list request is on its way gets an ignored result at once.
    void getInfomationListPage(quint32 page, quint32 pageSize, jr::news::Completion completeBlock);
    // Every list request still on its way is dropped: its reply changes nothing and
    // its completion gets an ignored result. Nothing is sent.
    void dropListRequests();
    // The carousel (0 asks for 4). Replaces InfoListAboutFocus; leaves the list's
    // page counts alone. A newer carousel request supersedes an older one.
    void getInfoListAboutFocusShowCount(quint32 count, jr::news::Completion completeBlock);
    // Fills the article's body (Content, ShareContent, shareLink) in place. An article
    // that has a body already, or none, is answered at once with success.
    void getInfoByItem(const ConsultingItemPtr &item, const QString &hits, jr::news::Completion completeBlock);
    // Counts one reading on the server.
    void updateInfoClick(const ConsultingItemPtr &item, jr::news::Completion completeBlock);
    // Fills an article known only by its id (from a push). It joins no list.
    void getPushInfoItem(const ConsultingItemPtr &item, jr::news::Completion completeBlock);
    // Posts a comment (the client sends the text as Base64). A text that is nothing
    // but spaces is refused with "请输入评论"; a post while another is on its way is
    // refused too. Nothing is sent in both cases.
    static void SubInfoCommentFromUserID(const QString &userId, const QString &infoId, const QString &content,
                                         jr::news::Completion completeBlock);
    static bool isPostingComment();

    // Reads a list reply's "Data": sets InfoCount and PageCount from its first element
    // and returns its articles. Nothing (and the counts unchanged) for an empty "Data".
    QList<ConsultingItemPtr> analysisDataFromArray(const QVariantList &data);
    // Copies "Content", "ShareContent" and "ShareLink" of "Data"[0] into the article.
    void analysisDataFromArrayTo(const QVariantList &data, ConsultingItem &item);

    int numbersOfInfoCount() const { return int(m_InfoList.size()); }
    // Clamped: a negative index gives the first article, one past the end the last;
    // nothing on an empty list.
    ConsultingItemPtr getConsultingItemWithIndex(int index) const;
    ConsultingItemPtr getAboutFocusConsultingItemWithIndex(int index) const;
    // The index of that very record in InfoList, or -1.
    int getConsultingIndexWithItem(const ConsultingItemPtr &item) const;
    void appendInfoListWithArray(const QList<ConsultingItemPtr> &items);
    void insertInfoListWithArray(const QList<ConsultingItemPtr> &items);
    void clearInfoList();

    // Writes the first ten articles of each list to its archive file.
    void archiveConsultingData();
    void archiveConsultingFocusData();

    // True while the current list request (the one whose reply will be applied) is on its way.
    bool isLoadingList() const { return m_listPaging.isAwaiting(); }

private:
    static QList<ConsultingItemPtr> itemsOfRecord(const QVariant &record);

    quint32 m_PageCount = 0;
    quint32 m_InfoCount = 0;
    QString m_time;
    QList<ConsultingItemPtr> m_InfoList;
    QList<ConsultingItemPtr> m_InfoListAboutFocus;

    jr::ListPaging m_listPaging;
    quint64 m_focusEpoch = 0;
};
