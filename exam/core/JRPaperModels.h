#pragma once

#include "exam/core/JRQuestionModels.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class PaperItem;
class PaperJson;
using PaperItemPtr = std::shared_ptr<PaperItem>;
using PaperJsonPtr = std::shared_ptr<PaperJson>;

// One row of a product's paper list. Every field is text as the server sends it.
// The object is shared by the list, the row, the exercise and result screens: a
// change of IsAnswer made by one shows in all.
class PaperItem {
public:
    static PaperItemPtr initWithDict(const QJsonObject &dict);
    QJsonObject toDict() const;

    QString PaperInstanceId;
    QString PaperId;
    QString PaperName;
    QString TimeSet;
    QString TotalCount;
    QString TotalScore;
    QString ProductName;
    QString PaperCrateDate;
    QString IsAnswer;   // "1" handed in, "0" not
    QString AnswerDate; // "yyyy-MM-dd HH:mm:ss", "" when none
    QString GetScore;

    static const QStringList &fieldNames();
    QString field(const QString &name) const;
    void setField(const QString &name, const QString &value);
};

// A paper with its questions, as element 0 of "PaperJson".
class PaperJson {
public:
    static PaperJsonPtr initWithDict(const QJsonObject &dict);

    qint64 PaperId = 0;
    QString PaperCategory;
    QString PaperName;
    qint32 TimeSet = 0;
    float SingleScore = 0;
    float MultiScore = 0;
    float IndefiniteScore = 0;
    float JudgeScore = 0;
    float CaseScore = 0;
    float TotalScore = 0;
    qint32 SingleCount = 0;
    qint32 MultiCount = 0;
    qint32 IndefiniteCount = 0;
    qint32 JudgeCount = 0;
    qint32 CaseCount = 0;
    qint32 TotalCount = 0;
    qint32 Difficulty = 0;
    QString PublishPerson;
    QString PublishDate;
    QList<QuestionsPtr> SingleQuestions;
    QList<QuestionsPtr> MultiQuestions;
    QList<QuestionsPtr> JudgeQuestions;
    QList<QuestionsPtr> IndefiniteQuestions;
    QList<QuestionsPtr> CaseQuestions;

    // The counts decide whether a paper can be opened, not the lists.
    int countedQuestions() const { return SingleCount + JudgeCount + MultiCount + IndefiniteCount + CaseCount; }

    // The run's topic list in paper order (judgement, single, multiple, indefinite,
    // case), each with its points and the paper's name; case sub-questions laid out
    // as plain questions. Lays the paper's own question objects out: call once per paper.
    QList<QuestionsPtr> layOutTopics();
};
