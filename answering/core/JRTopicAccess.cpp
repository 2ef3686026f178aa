#include "answering/core/JRTopicAccess.h"

#include "answering/core/JRQuestionText.h"

#include <QJsonArray>

namespace jr::answering {

namespace {
OptionPtr optionFrom(const QJsonObject &o)
{
    auto a = OptionPtr::create();
    a->AnswerId = o.value("AnswerId").toVariant().toLongLong();
    a->PointId = o.value("PointId").toVariant().toLongLong();
    a->Code = o.value("Code").toString();
    a->Content = o.value("Content").toString();
    a->Comment = o.value("Comment").toString();
    a->CorrectAnswer = o.value("CorrectAnswer").toString();
    return a;
}
void setAnswers(const TopicPtr &q, const QJsonArray &arr)
{
    for (const auto &v : arr) {
        const OptionPtr o = optionFrom(v.toObject());
        q->Answers << o;
        if (o->CorrectAnswer == QLatin1String("True"))
            q->correctOption.insert(o);
    }
}
TopicList questionsFrom(const QJsonArray &arr, TopicKind kind)
{
    TopicList out;
    for (const auto &v : arr) {
        const QJsonObject r = v.toObject();
        auto q = TopicPtr::create();
        q->kind = kind;
        q->QuestionId = r.value("QuestionId").toVariant().toLongLong();
        q->ConcreteType = r.value("ConcreteType").toString();
        q->Main = r.value("Main").toString();
        setAnswers(q, r.value("Answers").toArray());
        if (kind == TopicKind::Case) {
            for (const auto &cv : r.value("ChildQuestions").toArray()) {
                const QJsonObject c = cv.toObject();
                auto child = TopicPtr::create();
                child->QuestionId = c.value("ChildQuestionId").toVariant().toLongLong();
                child->ConcreteType = c.value("ChildConcreteType").toString();
                child->Main = c.value("ChildMain").toString();
                child->CaseMain = q->Main;
                setAnswers(child, c.value("ChildAnswers").toArray());
                q->ChildQuestions << child;
            }
        }
        out << q;
    }
    return out;
}
} // namespace

PaperJsonPtr paperFromJson(const QJsonObject &r)
{
    auto p = PaperJsonPtr::create();
    p->PaperName = r.value("PaperName").toString();
    p->SingleScore = float(r.value("SingleScore").toDouble());
    p->MultiScore = float(r.value("MultiScore").toDouble());
    p->JudgeScore = float(r.value("JudgeScore").toDouble());
    p->IndefiniteScore = float(r.value("IndefiniteScore").toDouble());
    p->CaseScore = float(r.value("CaseScore").toDouble());
    p->single = questionsFrom(r.value("SingleQuestions").toArray(), TopicKind::Single);
    p->multi = questionsFrom(r.value("MultiQuestions").toArray(), TopicKind::Multi);
    p->judge = questionsFrom(r.value("JudgeQuestions").toArray(), TopicKind::Judge);
    p->indefinite = questionsFrom(r.value("IndefiniteQuestions").toArray(), TopicKind::Indefinite);
    p->cases = questionsFrom(r.value("CaseQuestions").toArray(), TopicKind::Case);
    return p;
}

TopicList layOutPaperTopics(const PaperJsonPtr &paper)
{
    if (!paper)
        return {};
    TopicList list = paper->judge + paper->single + paper->multi + paper->indefinite;
    for (const TopicPtr &c : paper->cases) {
        int n = 0;
        for (const TopicPtr &child : c->ChildQuestions) {
            child->Score = paper->CaseScore;
            Q_UNUSED(++n);
        }
        list << c;
    }
    for (const TopicPtr &t : list) {
        switch (t->kind) {
        case TopicKind::Single: t->Score = paper->SingleScore; break;
        case TopicKind::Multi: t->Score = paper->MultiScore; break;
        case TopicKind::Judge: t->Score = paper->JudgeScore; break;
        case TopicKind::Indefinite: t->Score = paper->IndefiniteScore; break;
        case TopicKind::Case: t->Score = paper->CaseScore * float(t->ChildQuestions.size()); break;
        default: break;
        }
        t->PaperName = paper->PaperName;
    }
    return list;
}

QString paperItemName(const PaperItemPtr &item) { return item ? item->PaperName : QString(); }
TopicKind topicKind(const TopicPtr &t) { return t ? t->kind : TopicKind::Other; }
QString topicConcreteType(const TopicPtr &t) { return t ? t->ConcreteType : QString(); }
qint64 topicQuestionId(const TopicPtr &t) { return t ? t->QuestionId : 0; }
QString topicMain(const TopicPtr &t) { return t ? t->Main : QString(); }
QString topicCaseMain(const TopicPtr &t) { return t ? t->CaseMain : QString(); }
float topicScore(const TopicPtr &t) { return t ? t->Score : 0; }
int topicTempNumber(const TopicPtr &t) { return t ? t->tempNumber : 0; }
void setTopicTempNumber(const TopicPtr &t, int n) { if (t) t->tempNumber = n; }
bool topicClickedAnalysis(const TopicPtr &t) { return t && t->clickedAnalysis; }
QList<OptionPtr> topicAnswers(const TopicPtr &t) { return t ? t->Answers : QList<OptionPtr>{}; }
TopicList topicChildren(const TopicPtr &t) { return t ? t->ChildQuestions : TopicList{}; }
OptionSet chosenOptions(const TopicPtr &t) { return t ? t->currentOption : OptionSet{}; }
OptionSet correctOptions(const TopicPtr &t) { return t ? t->correctOption : OptionSet{}; }
void addChoice(const TopicPtr &t, const OptionPtr &o) { t->currentOption.insert(o); }
void removeChoice(const TopicPtr &t, const OptionPtr &o) { t->currentOption.remove(o); }
void clearChoice(const TopicPtr &t) { t->currentOption.clear(); }

void clearAllChoices(const TopicList &topics)
{
    for (const TopicPtr &t : topics) {
        if (topicKind(t) == TopicKind::Case) {
            for (const TopicPtr &c : topicChildren(t))
                clearChoice(c);
        } else {
            clearChoice(t);
        }
    }
}

bool isAnsweredRight(const TopicPtr &t) { return chosenOptions(t) == correctOptions(t); }

QString kindTitle(const TopicPtr &t)
{
    const QString type = topicConcreteType(t);
    if (type == QLatin1String("Single"))
        return QString::fromUtf8("单选题");
    if (type == QLatin1String("Multi"))
        return QString::fromUtf8("多选题");
    if (type == QLatin1String("Judge"))
        return QString::fromUtf8("判断题");
    if (type == QLatin1String("Indefinite"))
        return QString::fromUtf8("不定项选题");
    return {};
}

QString analysisText(const TopicPtr &t)
{
    QList<OptionPtr> right = correctOptions(t).values();
    std::sort(right.begin(), right.end(), [](const OptionPtr &a, const OptionPtr &b) { return optionCode(a) < optionCode(b); });
    QStringList comments;
    for (const OptionPtr &o : right)
        comments << o->Comment;
    return joinedAnalysis(comments);
}

TopicPtr caseCopy(const TopicPtr &t, const TopicList &children)
{
    auto c = TopicPtr::create(*t);
    c->ChildQuestions = children;
    return c;
}

void replaceTopicInPlace(TopicList &list, int index, const TopicPtr &t) { list[index] = t; }

QString optionCode(const OptionPtr &o) { return o ? o->Code : QString(); }
QString optionContent(const OptionPtr &o) { return o ? o->Content : QString(); }
void setOptionPointId(const OptionPtr &o, int index) { if (o) o->PointId = index; }

QSet<int> optionIndexes(const OptionSet &options)
{
    QSet<int> out;
    for (const OptionPtr &o : options) {
        const QString code = optionCode(o);
        if (!code.isEmpty())
            out.insert(code.at(0).unicode() - 'A');
    }
    return out;
}

} // namespace jr::answering
namespace jr::answering {
TopicList paperSingleQuestions(const PaperJsonPtr &paper) { return paper ? paper->single : TopicList{}; }
TopicList paperMultiQuestions(const PaperJsonPtr &paper) { return paper ? paper->multi : TopicList{}; }
}
