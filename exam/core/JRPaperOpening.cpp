/*
 * Decides how a tapped paper opens and rebuilds a run the server holds. cachedRoad consults the
 * exam cache and picks resume, cached result or fetch. readReply turns the server's reply into a
 * paper and an optional answer sheet. rebuild lays out the paper's topics and then applyAnswers
 * marks the sheet's choices on them. Because rebuild calls layOutTopics, it changes the paper's
 * own question objects.
 */
#include "exam/core/JRPaperOpening.h"

#include "exam/core/JRExaminationCacheTool.h"

#include <QJsonArray>

namespace JRPaperOpening {

QDateTime dateOf(const QString &text)
{
    // Text that does not match this format, an empty string included, gives an invalid QDateTime.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

CachedRoad cachedRoad(const QString &productId, const QString &productType, const PaperItem &paper,
                      const QString &userId)
{
    using Cache = JRExaminationCacheTool;
    CachedRoad road;
    road.topics = Cache::allTopicsWithProductId(productId, productType, paper.PaperId, userId);
    // No cached topics leaves kind at its default Fetch, and nothing else is read.
    if (road.topics.isEmpty())
        return road;
    const QString state = Cache::paperItemWithProductId(productId, productType, paper.PaperId, userId)->IsAnswer;
    const QVariantMap d = Cache::FinishTestDateWithProductId(productId, productType, paper.PaperId, userId);
    road.exhausted = d.value(QStringLiteral("Exhausted"), 0).toInt();
    // The cached item's IsAnswer picks the road: "0" resumes, "1" shows the cached result.
    if (state == QLatin1String("0")) {
        road.kind = CachedRoad::Resume;
    } else if (state == QLatin1String("1")) {
        road.kind = CachedRoad::CachedResult;
        // The time the user handed it in, not the server's time of a later upload.
        road.finishTestDate = dateOf(Cache::handedInWithProductId(productId, productType, paper.PaperId, userId));
    } else {
        // Any other state falls back to Fetch. Clearing the topics keeps them from being taken for
        // a cached run, although exhausted is already set.
        road.topics.clear();
    }
    return road;
}

Fetched readReply(const jr::WebServiceResult &result)
{
    Fetched f;
    if (!result.ok()) {
        f.reason = result.error().message;
        return f;
    }
    // "0" is a refusal. The reason is the server's trimmed ErrorMsg, or empty when that is not a
    // string.
    if (result.reply().result() == QLatin1String("0")) {
        const QJsonValue msg = result.reply().value(QStringLiteral("ErrorMsg"));
        f.reason = msg.isString() ? msg.toString().trimmed() : QString();
        return f;
    }
    // Only element 0 of each array is read. An empty array or a non-object leaves that pointer
    // null.
    const QJsonArray papers = result.reply().value(QStringLiteral("PaperJson")).toArray();
    if (!papers.isEmpty() && papers.first().isObject())
        f.paperJson = PaperJson::initWithDict(papers.first().toObject());
    const QJsonArray sheets = result.reply().value(QStringLiteral("UserAnswerJson")).toArray();
    if (!sheets.isEmpty() && sheets.first().isObject())
        f.userAnswerJson = UserAnswerJson::initWithDict(sheets.first().toObject());
    // The counts decide, not the lists: a paper whose five counts are all 0 is not ok even if it
    // has questions. The sheet may be null while ok is true.
    f.ok = f.paperJson && f.paperJson->countedQuestions() >= 1;
    if (!f.paperJson)
        f.reason = jr::WebServiceError::defaultMessage(jr::WebServiceError::BadEnvelope);
    else if (!f.ok)
        f.reason = kNoQuestionsText;
    return f;
}

namespace {
void choose(Questions &q, const QString &answer)
{
    // "A,C" is split into "A" and "C", and each option whose Code equals a part is added to the
    // choice. A part that matches no option adds nothing.
    for (const QString &part : answer.split(u',')) {
        for (const auto &o : q.Answers()) {
            if (o->Code == part)
                q.currentOption().insert(o);
        }
    }
}
} // namespace

void applyAnswers(const QList<QuestionsPtr> &topics, const UserAnswerJson &sheet)
{
    for (const QuestionsPtr &t : topics) {
        // Ids are compared as decimal text against the sheet's string ids.
        const QString key = QString::number(t->QuestionId);
        const QList<UserAnswerJson::Answer> *list = nullptr;
        switch (t->kind()) {
        case Questions::Kind::Single: list = &sheet.SingleAnswers; break;
        case Questions::Kind::Multi: list = &sheet.MultiAnswers; break;
        case Questions::Kind::Judge: list = &sheet.JudgeAnswers; break;
        case Questions::Kind::Indefinite: list = &sheet.IndefiniteAnswers; break;
        case Questions::Kind::Case:
            // Only entries for this case's id are used, then each child is matched to an answer by
            // its own id.
            for (const auto &c : sheet.CaseAnswers) {
                if (c.QuestionId != key)
                    continue;
                for (const QuestionsPtr &child : t->ChildQuestions) {
                    const QString childKey = QString::number(child->QuestionId);
                    for (const auto &a : c.ChildQuestions) {
                        if (a.ChildQuestionId == childKey)
                            choose(*child, a.ChildYourAnswer);
                    }
                }
            }
            // Case and Plain leave list null, so they must skip the shared loop below.
            continue;
        case Questions::Kind::Plain: continue;
        }
        // Every entry with a matching id is applied, so duplicates are chosen again.
        for (const auto &a : *list) {
            if (a.QuestionId == key)
                choose(*t, a.YourAnswer);
        }
    }
}

Rebuilt rebuild(PaperJson &paper, const UserAnswerJson &sheet)
{
    Rebuilt r;
    // Layout must come first: the case children that receive answers are only created here.
    r.topics = paper.layOutTopics();
    applyAnswers(r.topics, sheet);
    r.seconds = UserAnswerJson::secondsOfExhausted(sheet.Exhausted);
    r.finishTestDateText = sheet.FinishTestDate;
    r.finishTestDate = dateOf(sheet.FinishTestDate);
    return r;
}

} // namespace JRPaperOpening
