/*
 * Builds question-bank records as JSON objects, picks answers on parsed questions, sets the
 * logged-in user and makes paper list items for the exam tests. `question` and `caseQuestion` feed
 * `paperRecord`, which spreads `n` questions over five kinds by index. `optionWithCode` and
 * `choose` work on `Questions` parsed from those records. Text fields are stored as Base64 of
 * their UTF-8 bytes.
 */
#pragma once

// Small builders of question-bank records for the exam tests.
#include "account/core/JRCenterInfo.h"
#include "exam/core/JRPaperModels.h"
#include "exam/core/JRQuestionModels.h"

#include <QJsonArray>
#include <QJsonObject>

namespace examtest {

// Base64 output is pure ASCII, so reading it back as Latin-1 loses nothing.
inline QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// An option record; `right` marks it "True".
inline QJsonObject option(const QString &code, bool right, qint64 id = 0)
{
    return QJsonObject{{"AnswerId", id},
                       {"PointId", 0},
                       {"Code", code},
                       {"Content", b64(QStringLiteral("选项") + code)},
                       {"Comment", b64(QStringLiteral("解析") + code)},
                       {"CorrectAnswer", right ? "True" : "False"}};
}

// A choice question with options A.. and the given right codes.
inline QJsonObject question(qint64 id, const QString &kind, const QString &right, int options = 4)
{
    QJsonArray answers;
    for (int i = 0; i < options; ++i) {
        const QString code(QChar(u'A' + i));
        // Option ids are `id * 10 + i`, so question 7 gives 70 to 73. They stay distinct across
        // questions while there are at most ten options. `right.contains(code)` marks every listed
        // code, so "AC" makes A and C true.
        answers.append(option(code, right.contains(code), id * 10 + i));
    }
    return QJsonObject{{"QuestionId", id}, {"ConcreteType", kind}, {"Main", b64(QStringLiteral("题干%1").arg(id))},
                       {"AnswerCount", options}, {"Answers", answers}};
}

inline QJsonObject caseQuestion(qint64 id, const QStringList &childRights)
{
    QJsonArray children;
    for (int i = 0; i < childRights.size(); ++i) {
        // Child ids are `id * 100 + i`, so case 4 gives children 400, 401 and 402. Each child is a
        // four-option Single question whose fields are copied under the `Child*` keys.
        const QJsonObject q = question(id * 100 + i, QStringLiteral("Single"), childRights[i]);
        children.append(QJsonObject{{"ChildQuestionId", q.value("QuestionId")},
                                    {"ChildConcreteType", "Single"},
                                    {"ChildMain", q.value("Main")},
                                    {"ChildAnswerCount", 4},
                                    {"ChildAnswers", q.value("Answers")}});
    }
    return QJsonObject{{"QuestionId", id}, {"ConcreteType", "Case"}, {"Main", b64(QStringLiteral("材料%1").arg(id))},
                       {"AnswerCount", 0}, {"ChildQuestions", children}};
}

// A paper of `n` questions of every kind in turn (case questions of three children).
inline QJsonObject paperRecord(int n, qint64 paperId = 7)
{
    QJsonArray single, multi, judge, indefinite, cases;
    for (int i = 0; i < n; ++i) {
        // Ids are `paperId * 100000 + i`, so question 3 of paper 7 is 700003. `i % 5` picks the
        // kind: `n = 5` gives one of each kind, and `n = 10` gives two.
        const qint64 id = paperId * 100000 + i;
        switch (i % 5) {
        case 0: single.append(question(id, "Single", "B")); break;
        case 1: multi.append(question(id, "Multi", "AC")); break;
        case 2: judge.append(question(id, "Judge", "A", 2)); break;
        case 3: indefinite.append(question(id, "Indefinite", "BD")); break;
        default: cases.append(caseQuestion(id, {"A", "B", "C"})); break;
        }
    }
    // Each count is the size of its built array, so the counts always match the question lists.
    return QJsonObject{{"PaperId", paperId},  {"PaperName", "测试卷"},        {"SingleScore", 1},
                       {"MultiScore", 2},     {"JudgeScore", 0.5},          {"IndefiniteScore", 2},
                       {"CaseScore", 2},      {"SingleCount", single.size()}, {"MultiCount", multi.size()},
                       {"JudgeCount", judge.size()}, {"IndefiniteCount", indefinite.size()},
                       {"CaseCount", cases.size()},  {"SingleQuestions", single}, {"MultiQuestions", multi},
                       {"JudgeQuestions", judge},    {"IndefiniteQuestions", indefinite}, {"CaseQuestions", cases}};
}

inline AnswersOfQuestionsPtr optionWithCode(Questions &q, const QString &code)
{
    for (const auto &o : q.Answers()) {
        if (o->Code == code)
            return o;
    }
    // Returns nullptr when no option carries the code.
    return nullptr;
}

inline void choose(Questions &q, const QString &codes)
{
    // Each character is taken as one option code, so "BD" selects B and D.
    for (const QChar c : codes)
        q.currentOption().insert(optionWithCode(q, QString(c)));
}

inline void logIn(const QString &userId)
{
    JRCenterInfo::sharedInstance().setUserId(userId);
    // The login flag follows the id, so an empty id logs the user out.
    JRCenterInfo::sharedInstance().setIsLogin(!userId.isEmpty());
}

inline PaperItemPtr paperItem(const QString &paperId, const QString &isAnswer = QStringLiteral("0"),
                              const QString &answerDate = QStringLiteral(""))
{
    // By default the item is unanswered ("0") and has an empty answer date.
    auto p = std::make_shared<PaperItem>();
    p->PaperId = paperId;
    p->PaperName = QStringLiteral("试卷") + paperId;
    p->IsAnswer = isAnswer;
    p->AnswerDate = answerDate;
    return p;
}

} // namespace examtest
