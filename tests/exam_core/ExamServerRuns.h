#pragma once

// The runs of the stand-in's papers as the exam tests hand them in and read them back.
#include "ExamFixtures.h"

#include "exam/core/JRExamCellItem.h"
#include "tests/support/TestServer.h"

#include <QJsonDocument>

#include <memory>

namespace examtest {

// The stand-in's product 1 (type "1"); user 1 is "demo".
inline const QString kRunsProduct = QStringLiteral("1");
inline const QString kRunsType = QStringLiteral("1");

// The runs of a paper the stand-in holds for user 1.
inline int runsOnServer(const jr::test::TestServer &server, const QString &paper)
{
    return server.dbValue(QStringLiteral("select count(*) from submissions where user_id = 1 and paper_id = ?"),
                          {paper.toLongLong()})
        .toInt();
}

// The newest run of the paper the stand-in holds: its time and its sheet.
inline QString lastRunOnServer(const jr::test::TestServer &server, const QString &paper, const char *column)
{
    return server.dbValue(QStringLiteral("select %1 from submissions where user_id = 1 and paper_id = ? order by id desc "
                                         "limit 1")
                              .arg(QLatin1String(column)),
                          {paper.toLongLong()})
        .toString();
}

// The fixture paper's run with its judgement question (the first laid out) answered `code`.
inline QList<QuestionsPtr> runAnswering(const QString &code)
{
    QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
    choose(*topics.at(0), code);
    return topics;
}

inline QString judgementSent(const QString &sheet)
{
    return QJsonDocument::fromJson(sheet.toUtf8())
        .object()
        .value(QStringLiteral("JudgeAnswers"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("YourAnswer"))
        .toString();
}

// A paper row built for the logged-in user, as the exam tab builds it.
inline std::unique_ptr<JRExamCellItem> shownRow(const PaperItemPtr &listed)
{
    auto item = std::make_unique<JRExamCellItem>();
    item->ProductId = kRunsProduct;
    item->ProductType = kRunsType;
    item->setPaperItem(listed);
    return item;
}

} // namespace examtest
