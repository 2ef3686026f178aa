#pragma once

#include "exam/core/JRPaperModels.h"
#include "exam/core/JRQuestionModels.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// What the answering screens read and change on the question bank's models, in
// one place: kinds, texts, options and choices of a topic.
namespace jr::answering {

using OptionPtr = AnswersOfQuestionsPtr;
using TopicPtr = QuestionsPtr;
using TopicList = QList<QuestionsPtr>;
using OptionSet = JROptionSet;
using TopicKind = Questions::Kind;
using PaperJsonPtr = ::PaperJsonPtr;
using PaperItemPtr = ::PaperItemPtr;

PaperJsonPtr paperFromJson(const QJsonObject &record);
// The run's topics in paper order with their points (lays the paper's own questions out).
TopicList layOutPaperTopics(const PaperJsonPtr &paper);
TopicList paperSingleQuestions(const PaperJsonPtr &paper);
TopicList paperMultiQuestions(const PaperJsonPtr &paper);
QString paperItemName(const PaperItemPtr &item);

inline TopicKind topicKind(const TopicPtr &t) { return t ? t->kind() : TopicKind::Plain; }
inline QString topicConcreteType(const TopicPtr &t) { return t ? t->ConcreteType : QString(); }
inline qint64 topicQuestionId(const TopicPtr &t) { return t ? t->QuestionId : 0; }
inline QString topicMain(const TopicPtr &t) { return t ? t->Main : QString(); }
inline QString topicCaseMain(const TopicPtr &t) { return t ? t->CaseMain : QString(); }
inline float topicScore(const TopicPtr &t) { return t ? t->Score : 0; }
inline int topicTempNumber(const TopicPtr &t) { return t ? t->tempNumber : 0; }
inline void setTopicTempNumber(const TopicPtr &t, int n) { if (t) t->tempNumber = n; }
inline bool topicClickedAnalysis(const TopicPtr &t) { return t && t->clickedAnalysis; }
inline QList<OptionPtr> topicAnswers(const TopicPtr &t) { return t ? t->Answers() : QList<OptionPtr>{}; }
inline TopicList topicChildren(const TopicPtr &t) { return t ? t->ChildQuestions : TopicList{}; }

OptionSet chosenOptions(const TopicPtr &t);
OptionSet correctOptions(const TopicPtr &t);
void addChoice(const TopicPtr &t, const OptionPtr &o);
void removeChoice(const TopicPtr &t, const OptionPtr &o);
void clearChoice(const TopicPtr &t);
// Every choice of the run, case sub-questions included, emptied in place.
void clearAllChoices(const TopicList &topics);
// All or nothing: the chosen set equals the correct set.
bool isAnsweredRight(const TopicPtr &t);
// "单选题", "多选题", "判断题", "不定项选题" by the kind's text; empty for others.
QString kindTitle(const TopicPtr &t);
// The comments of the correct options, each decoded on its own, then joined.
QString analysisText(const TopicPtr &t);
void replaceTopicInPlace(TopicList &list, int index, const TopicPtr &t);

inline QString optionCode(const OptionPtr &o) { return o ? o->Code : QString(); }
inline QString optionContent(const OptionPtr &o) { return o ? o->Content : QString(); }
inline void setOptionPointId(const OptionPtr &o, int index) { if (o) o->PointId = index; }
// The rows of these options: the code's first letter minus "A".
QSet<int> optionIndexes(const OptionSet &options);

} // namespace jr::answering
