/*
 * Registers openPaper as the paper hand-over hook, and gives the error-book review screen a count
 * and a loader over JRPaperProduct's error category lists. openPaper picks a screen by the
 * hand-over's road, fills it from the hand-over and pushes it through push.
 */
#include "app/WireAnswering.h"

#include "answering/core/JRQuestionTestManger.h"
#include "answering/screens/JRDailyExerciseViewController.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/JRReportController.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "exam/core/JRExamUser.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/MyErrorQuestionCategory.h"
#include "exam/screens/JRPaperHandOver.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"

namespace {
// Pushes onto the hand-over's navigation, otherwise onto the outer stack; if neither takes the
// screen, it is deleted because nothing owns it.
void push(const JRPaperHandOver &h, jr::ViewController *screen)
{
    if (h.navigation)
        h.navigation->pushViewController(screen, true);
    else if (!JRAppContext::pushOnOuterStack(screen, true))
        delete screen;
}

void openPaper(const JRPaperHandOver &h)
{
    using Road = JRPaperHandOver::Road;
    switch (h.road) {
    case Road::NewRun:
    case Road::Resume:
    case Road::ExerciseWithoutPaper: {
        auto *exercise = new JRMainExerciseViewController;
        exercise->setPaperJson(h.paperJson);
        exercise->setPaperItem(h.paperItem);
        exercise->setProductId(h.productId);
        exercise->setProductType(h.productType);
        // Only a resumed run carries the topics already answered.
        if (h.road == Road::Resume)
            exercise->setAllTopics(h.allTopics);
        push(h, exercise);
        return;
    }
    case Road::DailyExercise:
        push(h, new JRDailyExerciseViewController);
        return;
    case Road::ErrorBook: {
        auto *review = new JRErrorAnalysisViewController;
        review->setCurrentCategoryIndex(h.categoryIndex);
        review->setPaperAnalysisStartIndex(0);
        review->setAllTopics(h.allTopics);
        push(h, review);
        return;
    }
    case Road::CachedResult:
    case Road::ServerResult:
    case Road::ArchivedResult: {
        // The run is shared with the result screen through forRun; the date is set only when
        // valid, otherwise the run keeps its own default.
        auto run = std::make_shared<JRQuestionTestManger>();
        run->setAllTopics(h.allTopics);
        run->setExhausted(h.exhausted);
        if (h.finishTestDate.isValid())
            run->setFinishTestDate(h.finishTestDate);
        push(h, ZSTestResultTwoViewController::forRun(run, h.paperItem, h.productId, h.productType));
        return;
    }
    }
}

QList<MyErrorQuestionItemPtr> bookEntries(int categoryIndex)
{
    auto &books = JRPaperProduct::sharedInstance().ErrorCategoryListData();
    // An out-of-range index or a null book gives an empty list; with 3 books, index 3 gives empty.
    if (categoryIndex < 0 || categoryIndex >= books.size() || !books[categoryIndex])
        return {};
    return books[categoryIndex]->dataList;
}
} // namespace

void wireAnswering()
{
    JRPaperHandOverHooks::setHook(openPaper);
    // The error-book review reads and reloads the store's books.
    JRErrorAnalysisViewController::setBookCount([](int categoryIndex) { return int(bookEntries(categoryIndex).size()); });
    // Asks the store to reload n questions for the user and category. On failure, done receives an
    // empty list, 0 and false. On success, the list is rebuilt from the reloaded entries and its
    // size is passed as the count.
    JRErrorAnalysisViewController::setBookLoader([](int n, int categoryIndex, auto done) {
        JRPaperProduct::sharedInstance().refreshMyErrorQuestionListByNumberOfQuestions(
            n, JRExamUser::userId(), categoryIndex, [categoryIndex, done](const jr::exam::Result &r) {
                if (!jr::exam::isSuccess(r)) {
                    done({}, 0, false);
                    return;
                }
                QList<QuestionsPtr> loaded;
                // Reads the entries only after the refresh callback, so it sees the store's
                // reloaded book.
                for (const MyErrorQuestionItemPtr &item : bookEntries(categoryIndex))
                    loaded << Questions::initWithErrorQuestionItem(*item);
                done(loaded, int(loaded.size()), true);
            });
    });
}
