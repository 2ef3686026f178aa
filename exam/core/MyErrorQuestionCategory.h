#pragma once

#include "exam/core/JRExamResult.h"
#include "exam/core/JRQuestionModels.h"
#include "ui/core/ListPaging.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class MyErrorQuestionCategory;
using MyErrorQuestionCategoryPtr = std::shared_ptr<MyErrorQuestionCategory>;

// The error-question book of one product: the questions the user got wrong, with
// the user's choice and the right answer, loaded in one page.
class MyErrorQuestionCategory : public std::enable_shared_from_this<MyErrorQuestionCategory> {
public:
    static MyErrorQuestionCategoryPtr initWithDict(const QJsonObject &dict);

    QString ProductId;
    QString ProductType;
    quint32 InfoCount = 0;
    QList<MyErrorQuestionItemPtr> dataList;
    quint32 PageCount = 0;
    quint32 currentPage = 1;
    QString time = QStringLiteral("");

    // Page 1, 20 entries.
    void refreshMyErrorQuestionListByUserId(const QString &userId, jr::exam::Completion completeBlock);
    // Page 1, n entries. The entries are replaced and the completion runs on the main
    // thread, like every other load.
    void refreshMyErrorQuestionListByNumberOfQuestions(int n, const QString &userId, jr::exam::Completion completeBlock);
    // The entries of the reply's "Data" (one object); sets the counts. Nothing when
    // "Data" has no keys.
    QList<MyErrorQuestionItemPtr> analysisDataFromDictionary(const QJsonObject &data);

    int countOfDataList() const { return int(dataList.size()); }
    MyErrorQuestionItemPtr errorQuestionWithIndex(int index) const;

private:
    void load(int pageSize, const QString &userId, jr::exam::Completion completeBlock);
    jr::ListPaging m_paging;
};
