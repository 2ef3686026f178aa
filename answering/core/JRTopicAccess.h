#pragma once

// TEMPORARY stand-in models until the question bank's models are merged.
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>

namespace jr::answering {

struct TmpOption {
    qint64 AnswerId = 0;
    qint64 PointId = 0;
    QString Code, Content, Comment, CorrectAnswer;
};
struct TmpQuestion;
using OptionPtr = QSharedPointer<TmpOption>;
using TopicPtr = QSharedPointer<TmpQuestion>;
using TopicList = QList<TopicPtr>;
using OptionSet = QSet<OptionPtr>;
enum class TopicKind { Other, Judge, Single, Multi, Indefinite, Case };
struct TmpQuestion {
    TopicKind kind = TopicKind::Other;
    qint64 QuestionId = 0;
    QString ConcreteType, Main, PaperName, CaseMain;
    QList<OptionPtr> Answers;
    int tempNumber = 0;
    OptionSet currentOption, correctOption;
    bool clickedAnalysis = false;
    float Score = 0;
    TopicList ChildQuestions;
};
struct TmpPaper {
    QString PaperName;
    float SingleScore = 0, MultiScore = 0, JudgeScore = 0, IndefiniteScore = 0, CaseScore = 0;
    TopicList single, multi, judge, indefinite, cases;
};
struct TmpPaperItem {
    QString PaperId, PaperName, IsAnswer;
};
using PaperJsonPtr = QSharedPointer<TmpPaper>;
using PaperItemPtr = QSharedPointer<TmpPaperItem>;

PaperJsonPtr paperFromJson(const QJsonObject &record);
TopicList layOutPaperTopics(const PaperJsonPtr &paper);
QString paperItemName(const PaperItemPtr &item);

TopicKind topicKind(const TopicPtr &t);
QString topicConcreteType(const TopicPtr &t);
qint64 topicQuestionId(const TopicPtr &t);
QString topicMain(const TopicPtr &t);
QString topicCaseMain(const TopicPtr &t);
float topicScore(const TopicPtr &t);
int topicTempNumber(const TopicPtr &t);
void setTopicTempNumber(const TopicPtr &t, int n);
bool topicClickedAnalysis(const TopicPtr &t);
QList<OptionPtr> topicAnswers(const TopicPtr &t);
TopicList topicChildren(const TopicPtr &t);
OptionSet chosenOptions(const TopicPtr &t);
OptionSet correctOptions(const TopicPtr &t);
void addChoice(const TopicPtr &t, const OptionPtr &o);
void removeChoice(const TopicPtr &t, const OptionPtr &o);
void clearChoice(const TopicPtr &t);
void clearAllChoices(const TopicList &topics);
bool isAnsweredRight(const TopicPtr &t);
QString kindTitle(const TopicPtr &t);
QString analysisText(const TopicPtr &t);
TopicPtr caseCopy(const TopicPtr &t, const TopicList &children);
void replaceTopicInPlace(TopicList &list, int index, const TopicPtr &t);

QString optionCode(const OptionPtr &o);
QString optionContent(const OptionPtr &o);
void setOptionPointId(const OptionPtr &o, int index);
QSet<int> optionIndexes(const OptionSet &options);

} // namespace jr::answering
namespace jr::answering {
TopicList paperSingleQuestions(const PaperJsonPtr &paper);
TopicList paperMultiQuestions(const PaperJsonPtr &paper);
}
