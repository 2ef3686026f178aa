#pragma once

#include "exam/core/JRAnswerSheet.h"
#include "exam/core/JRPaperModels.h"
#include "net/WebServiceReply.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The opening of a paper: which road a tap takes (a run under way, a finished run
// from the exam cache, or the server), and the rebuild of a run the server holds.
namespace JRPaperOpening {

struct CachedRoad {
    enum Kind { Resume, CachedResult, Fetch };
    Kind kind = Fetch;
    QList<QuestionsPtr> topics; // the cached run (Resume, CachedResult)
    qint32 exhausted = 0;       // cached seconds
    QDateTime finishTestDate;   // CachedResult; invalid when unreadable
};

// Reads the exam cache for the paper of that product and user.
CachedRoad cachedRoad(const QString &productId, const QString &productType, const PaperItem &paper,
                      const QString &userId);

// Why a reply gave no paper to open, when its paper holds no question.
inline const QString kNoQuestionsText = QStringLiteral("试卷暂无题目");

struct Fetched {
    bool ok = false;
    PaperJsonPtr paperJson;
    UserAnswerJsonPtr userAnswerJson; // null when the server holds no run of the user
    // Not ok: what happened, in words for the user (the client's reason, the server's
    // text, a reply without a paper, kNoQuestionsText); empty for a refusal without a text.
    QString reason;
};
// A reply of GetQuestionListByPaperId. Not ok for a failure, "Result" "0", no paper,
// or a paper whose five counts add up to less than 1.
Fetched readReply(const jr::WebServiceResult &result);

// Puts the sheet's answers into the topics' choices (codes joined by ","; a code that
// names no option is skipped). Case answers go to the sub-questions by their id.
void applyAnswers(const QList<QuestionsPtr> &topics, const UserAnswerJson &sheet);

struct Rebuilt {
    QList<QuestionsPtr> topics;
    qint32 seconds = 0;
    QDateTime finishTestDate; // invalid when unreadable
    QString finishTestDateText; // as received, stored with the run
};
// The server's run laid out like a new run of the paper, with the sheet's answers.
Rebuilt rebuild(PaperJson &paper, const UserAnswerJson &sheet);

QDateTime dateOf(const QString &text);

} // namespace JRPaperOpening
