/*
 * Keeps one run's result. setAllTopics scores the topics once through JRRunScore, and the count
 * methods return sizes as strings. The start time is set at construction, and UsedExhausted stamps
 * the end. useTime prefers the stored seconds and turns them into minutes, at least 1.
 */
#include "answering/core/JRQuestionTestManger.h"

#include "exam/core/JRRunScore.h"

#include <QLocale>

using namespace jr::answering;

JRQuestionTestManger::JRQuestionTestManger() : m_startTestTime(QDateTime::currentDateTime()) {}

void JRQuestionTestManger::setAllTopics(const TopicList &topics)
{
    if (m_scored)
        return;
    m_scored = true;
    m_allTopics = topics;
    const JRRunScore scored = JRRunScore::of(topics);
    m_correctQuestions = scored.correctQuestions;
    m_errorQuestions = scored.errorQuestions;
    // Added to, never reset: a new run starts from 0.
    m_score += scored.score;
    m_totalScore += scored.totalScore;
}

QString JRQuestionTestManger::totalQuestionCountOfPaper() const { return QString::number(m_allTopics.size()); }
QString JRQuestionTestManger::correctCountOfPaper() const { return QString::number(m_correctQuestions.size()); }
QString JRQuestionTestManger::errorCountOfPaper() const { return QString::number(m_errorQuestions.size()); }

// The index is 1-based, so 0 can mean that no topic has this id.
int JRQuestionTestManger::indexOfQuestionInPaperByQuestionId(qint64 questionId) const
{
    for (int i = 0; i < m_allTopics.size(); ++i) {
        if (topicQuestionId(m_allTopics[i]) == questionId)
            return i + 1;
    }
    return 0;
}

// For example, m_exhausted 150 gives 2 minutes and 30 gives 0, shown as 1. When m_exhausted is 0
// the span from start to end is used, and with no end either the result is 1.
int JRQuestionTestManger::useTime() const
{
    qint64 minutes = 0;
    if (m_exhausted != 0)
        minutes = m_exhausted / 60;
    else if (m_endTestTime.isValid())
        minutes = m_startTestTime.secsTo(m_endTestTime) / 60;
    return minutes == 0 ? 1 : int(minutes);
}

QString JRQuestionTestManger::endTime() const
{
    // The hand-in date is preferred. With neither date set, the result is empty.
    const QDateTime when = m_finishTestDate.isValid() ? m_finishTestDate : m_endTestTime;
    if (!when.isValid())
        return {};
    return QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyy年MM月dd日 HH:mm"));
}

// Whole seconds since start, truncated. Under one second this gives 0, which is reported as 1.
int JRQuestionTestManger::UsedExhausted()
{
    m_endTestTime = QDateTime::currentDateTime();
    const qint64 seconds = m_startTestTime.msecsTo(m_endTestTime) / 1000;
    return seconds == 0 ? 1 : int(seconds);
}
