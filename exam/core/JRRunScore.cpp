#include "exam/core/JRRunScore.h"

// Splits a run's topics into right and wrong lists and adds up the scores. A plain topic goes
// whole to one side, and a right one earns its Score. A case topic is judged per sub-question,
// earns only its right ones' Score and is copied once for each non-empty side.
JRRunScore JRRunScore::of(const QList<QuestionsPtr> &allTopics)
{
    JRRunScore r;
    for (const QuestionsPtr &topic : allTopics) {
        if (!topic)
            continue;
        if (topic->isCase()) {
            QList<QuestionsPtr> right, wrong;
            for (const QuestionsPtr &child : topic->ChildQuestions) {
                if (child->isAnsweredRight()) {
                    right.append(child);
                    r.score += child->Score;
                } else {
                    wrong.append(child);
                }
            }
            if (!right.isEmpty())
                r.correctQuestions.append(Questions::initWithQuestionItem(*topic, right));
            if (!wrong.isEmpty())
                r.errorQuestions.append(Questions::initWithQuestionItem(*topic, wrong));
        } else if (topic->isAnsweredRight()) {
            r.correctQuestions.append(topic);
            r.score += topic->Score;
        } else {
            r.errorQuestions.append(topic);
        }
        // totalScore takes the topic's own Score, even for a case whose earned points came from
        // its sub-questions.
        r.totalScore += topic->Score;
    }
    return r;
}
