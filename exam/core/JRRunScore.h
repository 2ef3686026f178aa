#pragma once

#include "exam/core/JRQuestionModels.h"

#include <QList>

// The device's scoring of a run: a topic is right when its chosen set equals its
// correct set, no partial credit; a case question is judged per sub-question and
// split into a copy with its right and a copy with its wrong sub-questions.
struct JRRunScore {
    QList<QuestionsPtr> correctQuestions;
    QList<QuestionsPtr> errorQuestions;
    float score = 0;
    float totalScore = 0;

    static JRRunScore of(const QList<QuestionsPtr> &allTopics);
};
