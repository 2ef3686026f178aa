/*
 * Reads the server's JSON records into option, question, sub-question and error-book models,
 * tolerating numbers sent as text, text sent as numbers and missing keys. The jr::exam helpers
 * convert single values, clamping out-of-range numbers, and readText and readInt apply them only
 * to keys that are present. Option sets hold options by pointer identity, so a question's chosen
 * and correct sets point into its own option list, which setAnswers fills and grades. The other
 * builders make a question of a given kind, flatten a case's sub-question, turn an error-book
 * entry into a question, and copy a question into a case that shares its sets.
 */
#include "exam/core/JRQuestionModels.h"

#include "ui/core/JRStringCipher.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace jr::exam {

// A number past what 64 bits hold is held at the nearer end, not left to chance.
static qint64 clampedInt64(double d)
{
    // NaN has no integer value, so it reads as 0.
    if (std::isnan(d))
        return 0;
    // This double is 2^63, one past qint64's max; casting it or anything larger to qint64 is
    // undefined, so 1e19 becomes max.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    // -2^63 and below give min.
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Text " 42 " gives 42; "3.7" fails the integer parse, parses as a double and truncates toward
// zero to 3; true gives 1; null, arrays and objects give 0.
qint64 int64Of(const QJsonValue &v)
{
    if (v.isDouble())
        return clampedInt64(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? clampedInt64(d) : 0;
    }
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return 0;
}

// Unlike int64Of, a bool reads as 0 here, as does unparsable text.
double realOf(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // A number where text belongs is still readable as the server meant it.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    // A bool, array or object gives empty text.
    return {};
}

} // namespace jr::exam

using namespace jr::exam;

namespace {

// A missing (or null) key leaves the field as it was.
void readText(const QJsonObject &d, const char *key, QString &field)
{
    const QJsonValue v = d.value(QLatin1String(key));
    // A present bool, array or object still overwrites the field, with the empty text textOf
    // returns.
    if (!v.isUndefined() && !v.isNull())
        field = textOf(v);
}

// The 64-bit value is narrowed to T by a plain cast, so a number past T's range does not keep its
// value.
template <typename T>
void readInt(const QJsonObject &d, const char *key, T &field)
{
    const QJsonValue v = d.value(QLatin1String(key));
    if (!v.isUndefined() && !v.isNull())
        field = T(int64Of(v));
}

// A value that is no array yields an empty list; elements that are not objects are skipped.
QList<AnswersOfQuestionsPtr> optionsOf(const QJsonValue &v)
{
    QList<AnswersOfQuestionsPtr> out;
    for (const QJsonValue &e : v.toArray()) {
        if (e.isObject())
            out.append(AnswersOfQuestions::initWithDict(e.toObject()));
    }
    return out;
}

} // namespace

AnswersOfQuestionsPtr AnswersOfQuestions::initWithDict(const QJsonObject &d)
{
    auto o = std::make_shared<AnswersOfQuestions>();
    readInt(d, "AnswerId", o->AnswerId);
    readInt(d, "PointId", o->PointId);
    readText(d, "Code", o->Code);
    readText(d, "Content", o->Content);
    readText(d, "Comment", o->Comment);
    readText(d, "CorrectAnswer", o->CorrectAnswer);
    return o;
}

// Membership is pointer identity: two options with equal fields are different members.
bool JROptionSet::contains(const AnswersOfQuestionsPtr &o) const
{
    return std::any_of(m_items.cbegin(), m_items.cend(), [&](const auto &m) { return m.get() == o.get(); });
}

// Null and already-held options are ignored, so insert never adds a pointer twice.
void JROptionSet::insert(const AnswersOfQuestionsPtr &o)
{
    if (o && !contains(o))
        m_items.append(o);
}

void JROptionSet::remove(const AnswersOfQuestionsPtr &o)
{
    m_items.removeIf([&](const auto &m) { return m.get() == o.get(); });
}

// Without duplicates, equal size plus every member found in the other means the same set, in any
// order.
bool JROptionSet::sameMembers(const JROptionSet &other) const
{
    if (size() != other.size())
        return false;
    return std::all_of(m_items.cbegin(), m_items.cend(), [&](const auto &m) { return other.contains(m); });
}

// Members coded C and A give "A,C", whatever order they were chosen in.
QString JROptionSet::sortedCodes() const
{
    QStringList codes;
    for (const auto &o : m_items)
        codes << o->Code;
    codes.sort();
    return codes.join(u',');
}

// Plain, or any value not listed, gives the base class.
QuestionsPtr Questions::create(Kind kind)
{
    switch (kind) {
    case Kind::Single: return std::make_shared<SingleQuestions>();
    case Kind::Multi: return std::make_shared<MultiQuestions>();
    case Kind::Judge: return std::make_shared<JudgeQuestions>();
    case Kind::Indefinite: return std::make_shared<IndefiniteQuestions>();
    case Kind::Case: return std::make_shared<CaseQuestions>();
    case Kind::Plain: break;
    }
    return std::make_shared<Questions>();
}

QString Questions::className() const
{
    switch (kind()) {
    case Kind::Single: return QStringLiteral("SingleQuestions");
    case Kind::Multi: return QStringLiteral("MultiQuestions");
    case Kind::Judge: return QStringLiteral("JudgeQuestions");
    case Kind::Indefinite: return QStringLiteral("IndefiniteQuestions");
    case Kind::Case: return QStringLiteral("CaseQuestions");
    case Kind::Plain: break;
    }
    return QStringLiteral("Questions");
}

// Names not listed map to Plain, so an unknown archived class still reads as a base question.
Questions::Kind Questions::kindOfClassName(const QString &name)
{
    if (name == QLatin1String("SingleQuestions"))
        return Kind::Single;
    if (name == QLatin1String("MultiQuestions"))
        return Kind::Multi;
    if (name == QLatin1String("JudgeQuestions"))
        return Kind::Judge;
    if (name == QLatin1String("IndefiniteQuestions"))
        return Kind::Indefinite;
    if (name == QLatin1String("CaseQuestions"))
        return Kind::Case;
    return Kind::Plain;
}

QuestionsPtr Questions::initWithDict(const QJsonObject &d, Kind kind)
{
    QuestionsPtr q = create(kind);
    readInt(d, "QuestionId", q->QuestionId);
    readText(d, "ConcreteType", q->ConcreteType);
    readText(d, "Main", q->Main);
    readInt(d, "AnswerCount", q->AnswerCount);
    if (kind == Kind::Case) {
        // A case carries its options in its sub-questions; options on the case itself
        // would count in no score, so they are left out.
        for (const QJsonValue &e : d.value(QStringLiteral("ChildQuestions")).toArray()) {
            if (e.isObject())
                q->JsonChildren.append(JsonChildQuestions::initWithDict(e.toObject()));
        }
    } else if (d.value(QStringLiteral("Answers")).isArray()) {
        // setAnswers runs only when Answers is an array, so a question without that key gets no
        // options.
        q->setAnswers(optionsOf(d.value(QStringLiteral("Answers"))));
    }
    return q;
}

// An existing correct set is kept and added to, so a second call widens it instead of replacing
// it; options flagged correct join it by pointer.
void Questions::setAnswers(const QList<AnswersOfQuestionsPtr> &answers)
{
    m_answers = answers;
    m_hasAnswers = true;
    if (!m_correct)
        m_correct = std::make_shared<JROptionSet>();
    for (const auto &o : answers) {
        if (o && o->isCorrect())
            m_correct->insert(o);
    }
}

JROptionSet &Questions::currentOption()
{
    return *currentOptionPtr();
}

// Created on first use, so currentOption can always be dereferenced and archiving or copying a
// question always finds a set.
const JROptionSetPtr &Questions::currentOptionPtr()
{
    if (!m_current)
        m_current = std::make_shared<JROptionSet>();
    return m_current;
}

// Each correct option's comment, with five spaces before and two after, in the set's order.
QString Questions::analysis() const
{
    QString text;
    if (m_correct) {
        for (const auto &o : m_correct->items())
            text += QStringLiteral("     %1  ").arg(o->Comment);
    }
    return text;
}

// Without a correct set the choice is compared with an empty one: right only when nothing is
// chosen.
bool Questions::isAnsweredRight()
{
    static const JROptionSet empty;
    return currentOption().sameMembers(m_correct ? *m_correct : empty);
}

void Questions::clearChoices()
{
    // A case keeps its choices in its sub-questions, so only theirs are cleared and its own set is
    // left as it is.
    if (isCase()) {
        for (const auto &child : ChildQuestions)
            child->currentOption().clear();
        return;
    }
    currentOption().clear();
}

// Builds a plain question from one sub-question; CaseTotalNumber is the larger of the case's JSON
// and built child counts, so 4 JSON children with none built yet gives 4. CaseQuestionNumber keeps
// its default.
QuestionsPtr Questions::initWithChildQuestionItem(const JsonChildQuestionsPtr &child, const Questions &caseQuestion)
{
    auto q = std::make_shared<Questions>();
    q->QuestionId = child->ChildQuestionId;
    q->ConcreteType = child->ChildConcreteType;
    q->Main = child->ChildMain;
    q->AnswerCount = child->ChildAnswerCount;
    q->setAnswers(child->ChildAnswers);
    q->CaseMain = caseQuestion.Main;
    q->CaseTotalNumber = qint32(std::max(caseQuestion.JsonChildren.size(), caseQuestion.ChildQuestions.size()));
    return q;
}

// The item's own option objects are run through JRStringDecodedReplace in place and shared with
// the question. Choice and correctness come from substring tests on each code: Selection "A,C"
// with codes A, B, C chooses A and C. setAnswers is bypassed, so correctness comes only from
// RightAnswer.
QuestionsPtr Questions::initWithErrorQuestionItem(const MyErrorQuestionItem &item)
{
    auto q = std::make_shared<Questions>();
    q->ConcreteType = item.ConcreteType;
    q->QuestionId = item.QuestionId;
    q->Main = JRStringDecodedReplace(item.Main);
    q->currentOptionPtr();
    q->m_correct = std::make_shared<JROptionSet>();
    QList<AnswersOfQuestionsPtr> list;
    for (const auto &o : item.AnswerJson) {
        o->Content = JRStringDecodedReplace(o->Content);
        o->Comment = JRStringDecodedReplace(o->Comment);
        // An empty code would be found in every answer text.
        if (!o->Code.isEmpty() && !item.Selection.isNull() && item.Selection.contains(o->Code))
            q->m_current->insert(o);
        if (!o->Code.isEmpty() && !item.RightAnswer.isNull() && item.RightAnswer.contains(o->Code))
            q->m_correct->insert(o);
        list.append(o);
    }
    q->m_answers = list;
    q->m_hasAnswers = true;
    return q;
}

QuestionsPtr Questions::initWithQuestionItem(const Questions &source, const QList<QuestionsPtr> &childArray)
{
    // Always a CaseQuestions, whatever the source's kind. The chosen and correct sets are the
    // source's own objects, so a choice made on either question shows on both; the const_cast lets
    // the source create its chosen set first so both hold the same one.
    auto q = std::make_shared<CaseQuestions>();
    q->QuestionId = source.QuestionId;
    q->ConcreteType = source.ConcreteType;
    q->Main = source.Main;
    q->AnswerCount = source.AnswerCount;
    if (source.m_hasAnswers)
        q->setAnswers(source.m_answers);
    q->tempNumber = source.tempNumber;
    q->m_current = const_cast<Questions &>(source).currentOptionPtr();
    // Replaces the set setAnswers built above with the source's.
    q->m_correct = source.m_correct;
    q->clickedAnalysis = source.clickedAnalysis;
    q->Score = source.Score;
    q->PaperName = source.PaperName;
    q->CaseMain = source.CaseMain;
    q->CaseTotalNumber = source.CaseTotalNumber;
    q->CaseQuestionNumber = source.CaseQuestionNumber;
    q->JsonChildren = source.JsonChildren;
    // Children are the given list, not the source's.
    q->ChildQuestions = childArray;
    return q;
}

JsonChildQuestionsPtr JsonChildQuestions::initWithDict(const QJsonObject &d)
{
    auto c = std::make_shared<JsonChildQuestions>();
    readInt(d, "ChildQuestionId", c->ChildQuestionId);
    readText(d, "ChildConcreteType", c->ChildConcreteType);
    readText(d, "ChildMain", c->ChildMain);
    readInt(d, "ChildAnswerCount", c->ChildAnswerCount);
    c->ChildAnswers = optionsOf(d.value(QStringLiteral("ChildAnswers")));
    return c;
}

// Keys missing from the record keep the defaults; AnswerJson becomes options as optionsOf reads
// them.
MyErrorQuestionItemPtr MyErrorQuestionItem::initWithDict(const QJsonObject &d)
{
    auto e = std::make_shared<MyErrorQuestionItem>();
    readInt(d, "QuestionId", e->QuestionId);
    readText(d, "ErrorDate", e->ErrorDate);
    readInt(d, "ErrorType", e->ErrorType);
    readText(d, "Selection", e->Selection);
    readText(d, "RightAnswer", e->RightAnswer);
    readText(d, "Main", e->Main);
    readInt(d, "SubjectId", e->SubjectId);
    e->AnswerJson = optionsOf(d.value(QStringLiteral("AnswerJson")));
    readText(d, "ConcreteType", e->ConcreteType);
    return e;
}
