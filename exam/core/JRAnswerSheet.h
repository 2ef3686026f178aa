#pragma once

#include "exam/core/JRQuestionModels.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class UserAnswerJson;
using UserAnswerJsonPtr = std::shared_ptr<UserAnswerJson>;

// The answer sheet of one finished run as the study service exchanges it: built
// from the scored topics for the upload, and read back from "UserAnswerJson".
class UserAnswerJson {
public:
    // The records "Answers", "ChildQuestions" and "CaseAnswers" of the sheet.
    struct Answer {
        QString QuestionId;
        QString YourAnswer; // codes joined by ","
    };
    struct ChildAnswer {
        QString ChildQuestionId;
        QString ChildYourAnswer;
    };
    struct CaseAnswer {
        QString QuestionId;
        QList<ChildAnswer> ChildQuestions;
    };

    // Builds the sheet from the laid-out topics of a run.
    static UserAnswerJsonPtr initwithAllTopic(const QList<QuestionsPtr> &allTopics, qint32 exhausted, const QString &paperId);
    static UserAnswerJsonPtr initWithDict(const QJsonObject &dict);

    // "yourAnswerString": compact JSON of every set field, without the two dates.
    QString uploadText() const;
    QJsonObject toDict() const;

    // "%02d:%02d:%02d" of hours, minutes and seconds.
    static QString exhaustedText(qint64 seconds);
    // Seconds of an "h:m:s" text; 0 when it has fewer than three parts, or when it says
    // a time no run takes (see plausibleSeconds).
    static int secondsOfExhausted(const QString &text);
    // No run of a paper lasts a year (366 days): a longer time is damage.
    static constexpr qint64 kMaxExhaustedSeconds = 366 * 24 * 3600;
    // `seconds` when a run can have taken them; 0 for a negative time or one past
    // kMaxExhaustedSeconds, which only damage gives.
    static int plausibleSeconds(qint64 seconds)
    {
        return seconds >= 0 && seconds <= kMaxExhaustedSeconds ? int(seconds) : 0;
    }

    QString PaperId;
    QString StartTestDate;
    QString FinishTestDate;
    QString IsAnswer;
    QString Score;
    QString Exhausted;
    QString QuestionCount;
    QString TotalScore;
    QString ScoreRate;
    QString SingleRate;
    QString MultiRate;
    QString IndefiniteRate;
    QString JudgeRate;
    QString CaseRate;
    QList<Answer> SingleAnswers;
    QList<Answer> MultiAnswers;
    QList<Answer> IndefiniteAnswers;
    QList<Answer> JudgeAnswers;
    QList<CaseAnswer> CaseAnswers;
};
