#pragma once

#include "exam/core/JRExamResult.h"
#include "exam/core/JRPaperModels.h"
#include "exam/core/MyErrorQuestionCategory.h"
#include "ui/core/ListPaging.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class JRPaperCategory;
using JRPaperCategoryPtr = std::shared_ptr<JRPaperCategory>;

// One question-bank product with its paper list, paged ten at a time.
class JRPaperCategory : public std::enable_shared_from_this<JRPaperCategory> {
public:
    static JRPaperCategoryPtr initWithDict(const QJsonObject &dict);

    QString ProductId;
    QString ProductName; // encoded text
    QString ProductType;
    QList<PaperItemPtr> dataList;
    quint32 PageCount = 0;
    quint32 InfoCount = 0;
    quint32 currentPage = 1;
    QString time = QStringLiteral("");

    // Page 1 again, with an empty time stamp. Its papers take the list's place when they
    // come; a failed reload leaves the list and its paging as they were.
    void refreshCourseBoxListByUserId(const QString &userId, jr::exam::Completion completeBlock);
    // The next page, appended. Past the last page: "没有更多数据！" without a request.
    // Asked while a page is on its way: an ignored result, nothing sent.
    void infiniteScrollingCourseBoxListByUserId(const QString &userId, jr::exam::Completion completeBlock);
    // The papers of a page's "Data"; sets InfoCount and PageCount. Nothing for an empty "Data".
    QList<PaperItemPtr> analysisDataFromArray(const QJsonArray &data);

    QVariant archive() const;
    static JRPaperCategoryPtr unarchive(const QVariant &v);

    bool isLoading() const { return m_paging.isAwaiting(); }
    // The product is forgotten (a user change): a page on its way fills nothing.
    void dropPendingPages() { m_paging.drop(); }

private:
    // Asks for `currentPage`, or page 1 with an empty time stamp: that page's papers
    // replace the list when they come.
    void requestPage(const QString &userId, bool firstPage, jr::exam::Completion completeBlock);
    jr::ListPaging m_paging;
};

// The question-bank store of the "我的习题" tab: the user's products with their
// paper lists and error books. Offline, the products come from the catalogue file
// the tab writes, and a product lists only the papers the exam cache holds
// questions for. Main thread only.
class JRPaperProduct {
public:
    static JRPaperProduct &sharedInstance();

    // The products; offline read afresh from the logged-in user's catalogue file.
    QList<JRPaperCategoryPtr> &categoryListData();
    // The products in memory, without the network test.
    QList<JRPaperCategoryPtr> &categoriesInMemory() { return m_categoryListData; }
    QHash<QString, int> &paperItemShowFlags() { return m_paperItemShowFlags; }
    QList<MyErrorQuestionCategoryPtr> &ErrorCategoryListData() { return m_errorCategoryListData; }

    void GetPaperProductByUserId(const QString &userId, jr::exam::Completion completeBlock);
    // The products' latest read is on its way (one forgotten by a user change is not).
    bool isLoadingProducts() const { return m_productsAwaited; }
    void refreshCourseBoxListByUserId(const QString &userId, int categoryIndex, jr::exam::Completion completeBlock);
    void infiniteScrollingCourseBoxListByUserId(const QString &userId, int categoryIndex,
                                                jr::exam::Completion completeBlock);
    int countOfCategoryListDataByIndex(int categoryIndex);
    PaperItemPtr paperItemOfCategoryIndex(int categoryIndex, int courseIndex);

    void refreshMyErrorQuestionListByUserId(const QString &userId, int categoryIndex, jr::exam::Completion completeBlock);
    void refreshMyErrorQuestionListByNumberOfQuestions(int n, const QString &userId, int categoryIndex,
                                                       jr::exam::Completion completeBlock);
    int countOfMyErrorQuestionCategory() const { return int(m_errorCategoryListData.size()); }
    int countOfErrorCategoryListDataByIndex(int categoryIndex) const;
    MyErrorQuestionItemPtr errorQuestionOfCategoryIndex(int categoryIndex, int errorIndex) const;

    // The catalogue file of a user (one per user, so accounts sharing a device never
    // see each other's products offline).
    static QString catalogueFilePath(const QString &userId);
    static inline const QString kCatalogueFileName = QStringLiteral("categoryListData.txt");
    // Writes the products in memory to the logged-in user's catalogue; false when
    // nothing could be written (no user, no folder). Only products loaded or read for
    // that user are written: memory emptied by a user change never replaces a file.
    bool writeCatalogue();

    // Forgets the products, error books and offline counts (a user change).
    void clear();

private:
    JRPaperProduct() = default;
    QList<PaperItemPtr> rowsOf(int categoryIndex);

    QList<JRPaperCategoryPtr> m_categoryListData;
    QHash<QString, int> m_paperItemShowFlags;
    QList<MyErrorQuestionCategoryPtr> m_errorCategoryListData;
    quint64 m_productEpoch = 0;
    bool m_productsAwaited = false;
    // The user whose products memory holds, as loaded or read; empty when none.
    QString m_catalogueOwner;
};
