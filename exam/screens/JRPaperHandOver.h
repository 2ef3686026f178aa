#pragma once

#include "exam/core/JRPaperModels.h"
#include "exam/core/JRQuestionModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace jr {
class NavigationController;
class ViewController;
} // namespace jr

// What the question bank hands to the answering screens when it opens a paper.
// The question bank decides the road (from the exam cache and the server); the
// answering side builds its screen and pushes it on `navigation`.
struct JRPaperHandOver {
    enum class Road {
        // A fresh run of `paperJson` (the exercise screen lays the topics out).
        NewRun,
        // An unsubmitted run from the exam cache: `allTopics` with the stored choices;
        // `exhausted` holds the seconds stored so far.
        Resume,
        // A finished run from the exam cache, shown without a request: `allTopics`,
        // `exhausted`, `finishTestDate` (results screen).
        CachedResult,
        // A run the server holds but this device did not: `allTopics` rebuilt from
        // `paperJson` with the server's answers, `exhausted`, `finishTestDate`
        // (results screen). The question bank stores the run after the hand-over.
        ServerResult,
        // The exercise menu's "随堂练习", or a sample-list row without the archived
        // topics: the exercise screen without any paper (it shows its empty state).
        ExerciseWithoutPaper,
        // A sample-list row with "test_submit.txt": `allTopics` read from it, to be
        // scored afresh and shown as a result; no paper record and no product.
        ArchivedResult,
        // The exercise menu's "每日一练习": the daily exercise list; nothing else is set.
        DailyExercise,
        // The review of a product's error book: `allTopics` holds the entries loaded
        // so far and plain place-holders up to the book's count; `categoryIndex` names
        // the book. Nothing of the app opens it.
        ErrorBook,
    };

    Road road = Road::NewRun;
    // The screen that opens the paper, and the stack to push on (the outer stack).
    jr::ViewController *from = nullptr;
    jr::NavigationController *navigation = nullptr;

    // NewRun and ServerResult: the fetched paper.
    PaperJsonPtr paperJson;
    // The listed paper record itself (not a copy): the answering screens' changes of
    // IsAnswer show in the list at once. Null for the two roads without a paper.
    PaperItemPtr paperItem;
    // Resume, CachedResult, ServerResult, ArchivedResult: the run's topics.
    QList<QuestionsPtr> allTopics;
    // Seconds used so far (Resume) or in all (results).
    qint32 exhausted = 0;
    // Hand-in time of a result; invalid when unknown or unreadable.
    QDateTime finishTestDate;
    // The product the paper was opened from (cache key with the paper id and user).
    QString productId;
    QString productType;
    // ErrorBook: the product's place in the store's error books.
    int categoryIndex = 0;
};

using JRPaperHandOverHook = std::function<void(const JRPaperHandOver &)>;

namespace JRPaperHandOverHooks {
// Set by app/ at launch: the answering screens take the hand-over.
void setHook(JRPaperHandOverHook hook);
const JRPaperHandOverHook &hook();
// Runs the hook; without one nothing opens.
void open(const JRPaperHandOver &handOver);
} // namespace JRPaperHandOverHooks
