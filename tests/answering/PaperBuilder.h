/*
 * Builds JSON papers in the shape the study service sends, so tests can feed realistic payloads to
 * the answering code. Every text field is stored as Base64 of its UTF-8 bytes, options are
 * generated from a string of letters, and a case question wraps ordinary questions by copying
 * their fields under "Child"-prefixed keys. paper() draws all question ids from one counter, so
 * ids within a paper never repeat. chosenCodes() goes the other way, reading back the letters
 * selected on a topic so tests can compare them against strings such as "AC".
 */
#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Papers as the study service sends them, built in a few lines for the tests.
namespace jr::test {

// The bytes are taken from toUtf8(), so Chinese text survives, and the Base64 result is pure
// ASCII, hence fromLatin1.
inline QString b64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// codes: the option letters; right: the correct ones ("AC").
inline QJsonArray options(qint64 qid, const QString &codes, const QString &right,
                          const QString &comment = QStringLiteral("解析"))
{
    QJsonArray out;
    // Option ids are qid*10+i; for example, the third option of question 1002 gets 10022. They
    // stay distinct across questions only while a question has at most ten letters.
    for (int i = 0; i < codes.size(); ++i) {
        const QString code = codes.mid(i, 1);
        // Membership is tested per letter, so "AC" marks A and C correct. Only correct options
        // carry an explanation; the others get an empty Comment.
        const bool correct = right.contains(code);
        out.append(QJsonObject{{"AnswerId", qid * 10 + i},
                               {"PointId", i},
                               {"Code", code},
                               {"Content", b64(QStringLiteral("选项") + code)},
                               {"Comment", correct ? b64(comment + code) : QString()},
                               {"CorrectAnswer", correct ? "True" : "False"}});
    }
    return out;
}

inline QJsonObject question(qint64 qid, const QString &kind, const QString &codes, const QString &right,
                            const QString &stem = QString())
{
    return QJsonObject{{"QuestionId", qid},
                       {"ConcreteType", kind},
                       {"Main", b64(stem.isEmpty() ? QStringLiteral("第%1题的题干").arg(qid) : stem)},
                       {"AnswerCount", codes.size()},
                       {"Answers", options(qid, codes, right)}};
}

inline QJsonObject caseQuestion(qint64 qid, const QList<QJsonObject> &children)
{
    QJsonArray kids;
    for (const QJsonObject &c : children) {
        // Values are copied from question() output, so a child keeps its own Base64 stem and
        // options.
        kids.append(QJsonObject{{"ChildQuestionId", c.value("QuestionId")},
                                {"ChildConcreteType", c.value("ConcreteType")},
                                {"ChildMain", c.value("Main")},
                                {"ChildAnswerCount", c.value("AnswerCount")},
                                {"ChildAnswers", c.value("Answers")}});
    }
    // The case itself has no options, so AnswerCount is 0 and there is no Answers key.
    return QJsonObject{{"QuestionId", qid},
                       {"ConcreteType", "Case"},
                       {"Main", b64(QStringLiteral("案例材料：某公司年报摘要。"))},
                       {"AnswerCount", 0},
                       {"ChildQuestions", kids}};
}

struct PaperMix {
    int judge = 0, single = 0, multi = 0, indefinite = 0;
    QList<int> cases;  // sub-questions per case question
    float judgeScore = 1, singleScore = 1, multiScore = 2, indefiniteScore = 2, caseScore = 2;
};

// Every question has options A-D; the right ones: judge A, single B, multi AC, indefinite D,
// case children single B.
inline QJsonObject paper(const PaperMix &s, qint64 paperId = 77)
{
    QJsonArray j, si, m, in, c;
    // Ids are pre-incremented, so the first question is 1001. A case takes its id before its
    // children; for example, cases {2} alone yields case 1001 with children 1002 and 1003.
    qint64 id = 1000;
    for (int i = 0; i < s.judge; ++i)
        j.append(question(++id, "Judge", "AB", "A"));
    for (int i = 0; i < s.single; ++i)
        si.append(question(++id, "Single", "ABCD", "B"));
    for (int i = 0; i < s.multi; ++i)
        m.append(question(++id, "Multi", "ABCD", "AC"));
    for (int i = 0; i < s.indefinite; ++i)
        in.append(question(++id, "Indefinite", "ABCD", "D"));
    for (int n : s.cases) {
        QList<QJsonObject> kids;
        const qint64 caseId = ++id;
        for (int k = 0; k < n; ++k)
            kids << question(++id, "Single", "ABCD", "B");
        c.append(caseQuestion(caseId, kids));
    }
    // CaseCount counts case questions, not their children.
    return QJsonObject{{"PaperId", paperId}, {"PaperName", QStringLiteral("测试试卷")},
                       {"SingleScore", s.singleScore}, {"MultiScore", s.multiScore},
                       {"IndefiniteScore", s.indefiniteScore}, {"JudgeScore", s.judgeScore},
                       {"CaseScore", s.caseScore}, {"SingleCount", s.single}, {"MultiCount", s.multi},
                       {"IndefiniteCount", s.indefinite}, {"JudgeCount", s.judge}, {"CaseCount", int(s.cases.size())},
                       {"SingleQuestions", si}, {"MultiQuestions", m}, {"JudgeQuestions", j},
                       {"IndefiniteQuestions", in}, {"CaseQuestions", c}};
}

// The letters chosen on a topic, sorted ("AC").
inline QString chosenCodes(const jr::answering::TopicPtr &t)
{
    QStringList codes;
    // Held here: the loop would otherwise walk the rows of a set already gone.
    const auto chosen = jr::answering::chosenOptions(t);
    for (const jr::answering::OptionPtr &o : chosen.items())
        codes << jr::answering::optionCode(o);
    // Sorting makes the result independent of selection order; picking C and then A still gives
    // "AC".
    codes.sort();
    return codes.join(QString());
}

} // namespace jr::test
