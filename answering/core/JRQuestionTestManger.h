#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QDateTime>
#include <QString>

// The result of one run of a paper: its topics scored on the device (all or
// nothing per question, case questions per sub-question), the right and the wrong
// topics, and the time the user spent.
class JRQuestionTestManger {
public:
    JRQuestionTestManger();

    // Scores the run on the first call with a list; later calls change nothing.
    void setAllTopics(const jr::answering::TopicList &topics);
    void setAllTopics(std::nullptr_t) {}
    jr::answering::TopicList allTopics() const { return m_allTopics; }
    bool isScored() const { return m_scored; }

    jr::answering::TopicList correctQuestionsOfPaper() const { return m_correctQuestions; }
    jr::answering::TopicList errorQuestionsOfPaper() const { return m_errorQuestions; }
    float UserScoreOfPaper() const { return m_score; }
    // The paper's total, despite the name.
    float totalUserScoreOfPaper() const { return m_totalScore; }
    QString totalQuestionCountOfPaper() const;
    QString correctCountOfPaper() const;
    QString errorCountOfPaper() const;
    int countOfPaperQuestions() const { return int(m_allTopics.size()); }
    jr::answering::TopicPtr questionOfPaperAtIndex(int index) const { return m_allTopics.value(index); }
    // 1-based place of the first top-level topic with that id; 0 when none has it.
    int indexOfQuestionInPaperByQuestionId(qint64 questionId) const;

    // Minutes used, at least 1.
    int useTime() const;
    // "yyyy年MM月dd日 HH:mm" of the hand-in (or of the last measure).
    QString endTime() const;
    // Seconds of this visit, at least 1; moves endTestTime to now.
    int UsedExhausted();

    // The seconds the exam cache held for the run when this visit began; read once,
    // so the saves made during the visit are not counted again.
    bool hasStoredExhausted() const { return m_storedExhausted >= 0; }
    int storedExhausted() const { return qMax(0, m_storedExhausted); }
    void setStoredExhausted(int seconds) { m_storedExhausted = seconds; }

    int Exhausted() const { return m_exhausted; }
    void setExhausted(int seconds) { m_exhausted = seconds; }
    QDateTime FinishTestDate() const { return m_finishTestDate; }
    void setFinishTestDate(const QDateTime &date) { m_finishTestDate = date; }
    QDateTime startTestTime() const { return m_startTestTime; }
    void setStartTestTime(const QDateTime &date) { m_startTestTime = date; }
    QDateTime endTestTime() const { return m_endTestTime; }
    void setEndTestTime(const QDateTime &date) { m_endTestTime = date; }
    float score() const { return m_score; }
    float TotalScore() const { return m_totalScore; }

private:
    jr::answering::TopicList m_allTopics;
    bool m_scored = false;
    int m_exhausted = 0;
    int m_storedExhausted = -1;
    QDateTime m_finishTestDate;
    QDateTime m_startTestTime;
    QDateTime m_endTestTime;
    jr::answering::TopicList m_correctQuestions;
    jr::answering::TopicList m_errorQuestions;
    float m_score = 0;
    float m_totalScore = 0;
};
