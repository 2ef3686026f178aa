/*
 * Turns the server's JSON into paper models. PaperItem keeps every field as text, and one static
 * name list plus one table of member pointers drive its reading, writing and serializing.
 * PaperJson reads typed counts, scores and texts and five question lists; layOutTopics then
 * arranges those question objects into run order and sets their points and paper name.
 * layOutTopics reads the lists and scores that initWithDict fills, so it must come after it.
 */
#include "exam/core/JRPaperModels.h"

#include <QHash>
#include <QJsonArray>

using namespace jr::exam;

namespace {
// Builds one question of the given kind per object element. Elements that are not objects are
// skipped, and a value that is not an array gives an empty list, because toArray yields an empty
// array.
QList<QuestionsPtr> questionsOf(const QJsonValue &v, Questions::Kind kind)
{
    QList<QuestionsPtr> out;
    for (const QJsonValue &e : v.toArray()) {
        if (e.isObject())
            out.append(Questions::initWithDict(e.toObject(), kind));
    }
    return out;
}
} // namespace

const QStringList &PaperItem::fieldNames()
{
    // This order is the order initWithDict reads and toDict writes. A name missing from memberOf's
    // table is silently read as empty and never set.
    static const QStringList names{
        QStringLiteral("PaperInstanceId"), QStringLiteral("PaperId"),    QStringLiteral("PaperName"),
        QStringLiteral("TimeSet"),         QStringLiteral("TotalCount"), QStringLiteral("TotalScore"),
        QStringLiteral("ProductName"),     QStringLiteral("PaperCrateDate"), QStringLiteral("IsAnswer"),
        QStringLiteral("AnswerDate"),      QStringLiteral("GetScore")};
    return names;
}

namespace {
QString PaperItem::*memberOf(const QString &name)
{
    // Built once. It maps each server key to its QString member, so field and setField share a
    // single lookup.
    static const QHash<QString, QString PaperItem::*> members{
        {QStringLiteral("PaperInstanceId"), &PaperItem::PaperInstanceId},
        {QStringLiteral("PaperId"), &PaperItem::PaperId},
        {QStringLiteral("PaperName"), &PaperItem::PaperName},
        {QStringLiteral("TimeSet"), &PaperItem::TimeSet},
        {QStringLiteral("TotalCount"), &PaperItem::TotalCount},
        {QStringLiteral("TotalScore"), &PaperItem::TotalScore},
        {QStringLiteral("ProductName"), &PaperItem::ProductName},
        {QStringLiteral("PaperCrateDate"), &PaperItem::PaperCrateDate},
        {QStringLiteral("IsAnswer"), &PaperItem::IsAnswer},
        {QStringLiteral("AnswerDate"), &PaperItem::AnswerDate},
        {QStringLiteral("GetScore"), &PaperItem::GetScore}};
    // A null pointer means "no such field" to both callers.
    return members.value(name, nullptr);
}
} // namespace

QString PaperItem::field(const QString &name) const
{
    auto m = memberOf(name);
    // An unknown name reads as an empty string.
    return m ? this->*m : QString();
}

void PaperItem::setField(const QString &name, const QString &value)
{
    // An unknown name is ignored.
    if (auto m = memberOf(name))
        this->*m = value;
}

PaperItemPtr PaperItem::initWithDict(const QJsonObject &d)
{
    auto p = std::make_shared<PaperItem>();
    for (const QString &name : fieldNames()) {
        const QJsonValue v = d.value(name);
        // A missing or null key leaves the member as an empty string.
        if (!v.isUndefined() && !v.isNull())
            p->setField(name, textOf(v));
    }
    return p;
}

QJsonObject PaperItem::toDict() const
{
    QJsonObject d;
    // Every name is written, empty or not, so the object always holds all eleven keys.
    for (const QString &name : fieldNames())
        d.insert(name, field(name));
    return d;
}

PaperJsonPtr PaperJson::initWithDict(const QJsonObject &d)
{
    auto p = std::make_shared<PaperJson>();
    // Casts int64Of's result to the field's own type, qint64 for PaperId and qint32 for the rest.
    // A missing or null key keeps the default 0.
    auto i = [&](const char *k, auto &f) {
        const QJsonValue v = d.value(QLatin1String(k));
        if (!v.isUndefined() && !v.isNull())
            f = std::remove_reference_t<decltype(f)>(int64Of(v));
    };
    auto r = [&](const char *k, float &f) {
        const QJsonValue v = d.value(QLatin1String(k));
        if (!v.isUndefined() && !v.isNull())
            f = float(realOf(v));
    };
    auto t = [&](const char *k, QString &f) {
        const QJsonValue v = d.value(QLatin1String(k));
        if (!v.isUndefined() && !v.isNull())
            f = textOf(v);
    };
    i("PaperId", p->PaperId);
    t("PaperCategory", p->PaperCategory);
    t("PaperName", p->PaperName);
    i("TimeSet", p->TimeSet);
    r("SingleScore", p->SingleScore);
    r("MultiScore", p->MultiScore);
    r("IndefiniteScore", p->IndefiniteScore);
    r("JudgeScore", p->JudgeScore);
    r("CaseScore", p->CaseScore);
    r("TotalScore", p->TotalScore);
    i("SingleCount", p->SingleCount);
    i("MultiCount", p->MultiCount);
    i("IndefiniteCount", p->IndefiniteCount);
    i("JudgeCount", p->JudgeCount);
    i("CaseCount", p->CaseCount);
    i("TotalCount", p->TotalCount);
    i("Difficulty", p->Difficulty);
    t("PublishPerson", p->PublishPerson);
    t("PublishDate", p->PublishDate);
    using K = Questions::Kind;
    // A missing key gives an empty list.
    p->SingleQuestions = questionsOf(d.value(QStringLiteral("SingleQuestions")), K::Single);
    p->MultiQuestions = questionsOf(d.value(QStringLiteral("MultiQuestions")), K::Multi);
    p->JudgeQuestions = questionsOf(d.value(QStringLiteral("JudgeQuestions")), K::Judge);
    p->IndefiniteQuestions = questionsOf(d.value(QStringLiteral("IndefiniteQuestions")), K::Indefinite);
    p->CaseQuestions = questionsOf(d.value(QStringLiteral("CaseQuestions")), K::Case);
    return p;
}

QList<QuestionsPtr> PaperJson::layOutTopics()
{
    QList<QuestionsPtr> topics;
    topics << JudgeQuestions << SingleQuestions << MultiQuestions << IndefiniteQuestions;
    // Each case question gets fresh children built from its JsonChildren records. Each child is
    // worth CaseScore and numbered from 1 within its case.
    for (const QuestionsPtr &c : CaseQuestions) {
        QList<QuestionsPtr> children;
        int n = 0;
        for (const JsonChildQuestionsPtr &record : c->JsonChildren) {
            QuestionsPtr child = Questions::initWithChildQuestionItem(record, *c);
            child->Score = CaseScore;
            // Numbering restarts per case: a case with 3 records gives children 1, 2 and 3.
            child->CaseQuestionNumber = ++n;
            children.append(child);
        }
        // Replaces any earlier children. The children themselves do not enter topics; they are
        // reached only through their case.
        c->ChildQuestions = children;
        topics.append(c);
    }
    for (const QuestionsPtr &t : topics) {
        switch (t->kind()) {
        case Questions::Kind::Single: t->Score = SingleScore; break;
        case Questions::Kind::Multi: t->Score = MultiScore; break;
        case Questions::Kind::Judge: t->Score = JudgeScore; break;
        case Questions::Kind::Indefinite: t->Score = IndefiniteScore; break;
        // A case is worth CaseScore per child: CaseScore 2.5 with 4 children gives 10. A case with
        // no children scores 0.
        case Questions::Kind::Case: t->Score = CaseScore * float(t->ChildQuestions.size()); break;
        // Plain topics keep their score but still get the paper name.
        case Questions::Kind::Plain: break;
        }
        t->PaperName = PaperName;
    }
    return topics;
}
