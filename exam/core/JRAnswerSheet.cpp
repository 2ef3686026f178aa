/*
 * Converts the answer sheet of one exam run between three forms: the scored question objects of a
 * run, a JSON object, and the compact text that is uploaded. initwithAllTopic walks the topics
 * once and fills the answer lists, the score sums and a Tally for each question kind. initWithDict
 * and toDict both go through kTextFields and textField to handle the fourteen text fields by name,
 * while answersOf and arrayOf handle the answer arrays. uploadText is toDict with the two dates
 * removed.
 */
#include "exam/core/JRAnswerSheet.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace jr::exam;

namespace {

// Reading and writing both use this list, so they handle the same keys in the same order. Each
// name here needs its own branch in textField.
const char *const kTextFields[] = {"PaperId", "StartTestDate", "FinishTestDate", "IsAnswer", "Score", "Exhausted",
                                   "QuestionCount", "TotalScore", "ScoreRate", "SingleRate", "MultiRate",
                                   "IndefiniteRate", "JudgeRate", "CaseRate"};

// Any name that matches no branch falls through to CaseRate. A name added to kTextFields without a
// branch here would therefore read and overwrite CaseRate.
QString *textField(UserAnswerJson &s, const char *name)
{
    const QLatin1String n(name);
    if (n == QLatin1String("PaperId")) return &s.PaperId;
    if (n == QLatin1String("StartTestDate")) return &s.StartTestDate;
    if (n == QLatin1String("FinishTestDate")) return &s.FinishTestDate;
    if (n == QLatin1String("IsAnswer")) return &s.IsAnswer;
    if (n == QLatin1String("Score")) return &s.Score;
    if (n == QLatin1String("Exhausted")) return &s.Exhausted;
    if (n == QLatin1String("QuestionCount")) return &s.QuestionCount;
    if (n == QLatin1String("TotalScore")) return &s.TotalScore;
    if (n == QLatin1String("ScoreRate")) return &s.ScoreRate;
    if (n == QLatin1String("SingleRate")) return &s.SingleRate;
    if (n == QLatin1String("MultiRate")) return &s.MultiRate;
    if (n == QLatin1String("IndefiniteRate")) return &s.IndefiniteRate;
    if (n == QLatin1String("JudgeRate")) return &s.JudgeRate;
    return &s.CaseRate;
}

struct Tally {
    int count = 0;
    int right = 0;
    QString rate() const
    {
        // Gives four decimals, for example 3 right of 4 gives "0.7500". When no question of that
        // kind was seen it gives "--", so there is no division by zero.
        return count ? QString::asprintf("%.4f", double(float(right) / float(count))) : QStringLiteral("--");
    }
};

QString idText(qint64 id) { return QString::number(id); }

// Yields an empty but non-null string when nothing is chosen or the first code is null, so the
// answer is empty rather than null.
QString oneCode(Questions &q)
{
    const auto &items = q.currentOption().items();
    return items.isEmpty() || items.first()->Code.isNull() ? QString(QStringLiteral("")) : items.first()->Code;
}

// A value that is not an array gives an empty list. An element that is not an object is read as an
// empty object.
QList<UserAnswerJson::Answer> answersOf(const QJsonValue &v)
{
    QList<UserAnswerJson::Answer> out;
    for (const QJsonValue &e : v.toArray()) {
        const QJsonObject o = e.toObject();
        out.append({textOf(o.value(QStringLiteral("QuestionId"))), textOf(o.value(QStringLiteral("YourAnswer")))});
    }
    return out;
}

QJsonArray arrayOf(const QList<UserAnswerJson::Answer> &list)
{
    QJsonArray out;
    for (const auto &a : list)
        out.append(QJsonObject{{QStringLiteral("QuestionId"), a.QuestionId}, {QStringLiteral("YourAnswer"), a.YourAnswer}});
    return out;
}

} // namespace

QString UserAnswerJson::exhaustedText(qint64 s)
{
    if (s < 0)
        s = 0;
    // Negative input is clamped to zero first. For example, 3725 gives 1 hour, 125/60 = 2 minutes
    // and 5 seconds, so "01:02:05". Hours are not capped at two digits.
    return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, (s % 3600) % 60);
}

int UserAnswerJson::secondsOfExhausted(const QString &text)
{
    const QStringList parts = text.split(u':');
    // Only the first three parts are read; any part after them is ignored.
    if (parts.size() < 3)
        return 0;
    // In 64 bits: from 596524 hours on, the seconds no longer fit an int and came out
    // negative. A part past the bound is refused before it can overflow even those.
    constexpr qint64 kScale[] = {3600, 60, 1};
    qint64 total = 0;
    for (int i = 0; i < 3; ++i) {
        const QString t = parts[i].trimmed();
        // Each part may have one sign, and only the digits right after it are read, so " 12abc"
        // counts as 12. A part with no digits is skipped and counts as zero.
        qsizetype end = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
        const qsizetype digitsFrom = end;
        while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
            ++end;
        if (end == digitsFrom)
            continue;
        bool ok = false;
        const qint64 value = t.left(end).toLongLong(&ok);
        // Refusing any part above the one-year bound keeps value * 3600 inside qint64. A negative
        // part such as "-5" makes the whole text 0.
        if (!ok || value < 0 || value > kMaxExhaustedSeconds)
            return 0;
        total += value * kScale[i];
    }
    // The sum is checked as well. For example, "100000:0:0" is 360,000,000 seconds, which is past
    // 31,622,400, so the result is 0.
    return plausibleSeconds(total);
}

UserAnswerJsonPtr UserAnswerJson::initwithAllTopic(const QList<QuestionsPtr> &allTopics, qint32 exhausted,
                                                   const QString &paperId)
{
    auto s = std::make_shared<UserAnswerJson>();
    s->PaperId = paperId;
    s->Exhausted = exhaustedText(exhausted);
    s->IsAnswer = QStringLiteral("1");
    // This counts every list entry, including null and Plain topics. A Case topic counts once
    // here, although each of its children is tallied separately.
    s->QuestionCount = QString::number(allTopics.size());
    // total adds the Score of every non-null topic, Case topics included. The points for a Case
    // topic come only from the Scores of its children.
    float total = 0, points = 0;
    Tally single, multi, indefinite, judge, cases;
    for (const QuestionsPtr &q : allTopics) {
        if (!q)
            continue;
        total += q->Score;
        switch (q->kind()) {
        case Questions::Kind::Single:
        case Questions::Kind::Judge: {
            // Single and Judge questions score the same way. Their answer is the one code chosen.
            Tally &t = q->kind() == Questions::Kind::Single ? single : judge;
            ++t.count;
            if (q->isAnsweredRight()) {
                points += q->Score;
                ++t.right;
            }
            (q->kind() == Questions::Kind::Single ? s->SingleAnswers : s->JudgeAnswers)
                .append({idText(q->QuestionId), oneCode(*q)});
            break;
        }
        case Questions::Kind::Multi:
        case Questions::Kind::Indefinite: {
            Tally &t = q->kind() == Questions::Kind::Multi ? multi : indefinite;
            ++t.count;
            if (q->isAnsweredRight()) {
                points += q->Score;
                ++t.right;
            }
            (q->kind() == Questions::Kind::Multi ? s->MultiAnswers : s->IndefiniteAnswers)
                .append({idText(q->QuestionId), q->currentOption().sortedCodes()});
            break;
        }
        case Questions::Kind::Case: {
            CaseAnswer c{idText(q->QuestionId), {}};
            for (const QuestionsPtr &child : q->ChildQuestions) {
                // Each child of a Case topic counts as one question in the cases tally.
                ++cases.count;
                if (child->isAnsweredRight()) {
                    points += child->Score;
                    ++cases.right;
                }
                c.ChildQuestions.append({idText(child->QuestionId), child->currentOption().sortedCodes()});
            }
            s->CaseAnswers.append(c);
            break;
        }
        // A Plain topic still adds to total, but it records no answer and no tally.
        case Questions::Kind::Plain:
            break;
        }
    }
    s->Score = QString::asprintf("%.1f", double(points));
    s->TotalScore = QString::asprintf("%.1f", double(total));
    // When total is zero, ScoreRate stays null, and toDict then leaves it out.
    if (total != 0)
        s->ScoreRate = QString::asprintf("%.4f", double(points / total));
    s->SingleRate = single.rate();
    s->MultiRate = multi.rate();
    s->IndefiniteRate = indefinite.rate();
    s->JudgeRate = judge.rate();
    s->CaseRate = cases.rate();
    return s;
}

UserAnswerJsonPtr UserAnswerJson::initWithDict(const QJsonObject &d)
{
    auto s = std::make_shared<UserAnswerJson>();
    for (const char *name : kTextFields) {
        const QJsonValue v = d.value(QLatin1String(name));
        // Only keys that are present and non-null are set. The rest stay null and are left out
        // again by toDict.
        if (!v.isUndefined() && !v.isNull())
            *textField(*s, name) = textOf(v);
    }
    s->SingleAnswers = answersOf(d.value(QStringLiteral("SingleAnswers")));
    s->MultiAnswers = answersOf(d.value(QStringLiteral("MultiAnswers")));
    s->IndefiniteAnswers = answersOf(d.value(QStringLiteral("IndefiniteAnswers")));
    s->JudgeAnswers = answersOf(d.value(QStringLiteral("JudgeAnswers")));
    for (const QJsonValue &e : d.value(QStringLiteral("CaseAnswers")).toArray()) {
        const QJsonObject o = e.toObject();
        CaseAnswer c{textOf(o.value(QStringLiteral("QuestionId"))), {}};
        for (const QJsonValue &ce : o.value(QStringLiteral("ChildQuestions")).toArray()) {
            const QJsonObject co = ce.toObject();
            c.ChildQuestions.append({textOf(co.value(QStringLiteral("ChildQuestionId"))),
                                     textOf(co.value(QStringLiteral("ChildYourAnswer")))});
        }
        s->CaseAnswers.append(c);
    }
    return s;
}

QJsonObject UserAnswerJson::toDict() const
{
    QJsonObject d;
    // The cast exists only so that textField can be reused here. The pointers it returns are only
    // read.
    auto &self = const_cast<UserAnswerJson &>(*this);
    for (const char *name : kTextFields) {
        const QString *v = textField(self, name);
        // A null field is omitted, while an empty non-null field is written.
        if (!v->isNull())
            d.insert(QLatin1String(name), *v);
    }
    // The four answer arrays and CaseAnswers are always written, even when empty.
    d.insert(QStringLiteral("SingleAnswers"), arrayOf(SingleAnswers));
    d.insert(QStringLiteral("MultiAnswers"), arrayOf(MultiAnswers));
    d.insert(QStringLiteral("IndefiniteAnswers"), arrayOf(IndefiniteAnswers));
    d.insert(QStringLiteral("JudgeAnswers"), arrayOf(JudgeAnswers));
    QJsonArray cases;
    for (const auto &c : CaseAnswers) {
        QJsonArray children;
        for (const auto &ch : c.ChildQuestions)
            children.append(QJsonObject{{QStringLiteral("ChildQuestionId"), ch.ChildQuestionId},
                                        {QStringLiteral("ChildYourAnswer"), ch.ChildYourAnswer}});
        cases.append(QJsonObject{{QStringLiteral("QuestionId"), c.QuestionId}, {QStringLiteral("ChildQuestions"), children}});
    }
    d.insert(QStringLiteral("CaseAnswers"), cases);
    return d;
}

QString UserAnswerJson::uploadText() const
{
    QJsonObject d = toDict();
    // Both dates are removed before the object is serialised as compact UTF-8 JSON.
    d.remove(QStringLiteral("FinishTestDate"));
    d.remove(QStringLiteral("StartTestDate"));
    return QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact));
}
