#include "app/WireAnswering.h"

#include "answering/core/JRQuestionTestManger.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "exam/screens/JRPaperHandOver.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"

namespace {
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
        if (h.road == Road::Resume)
            exercise->setAllTopics(h.allTopics);
        push(h, exercise);
        return;
    }
    case Road::CachedResult:
    case Road::ServerResult:
    case Road::ArchivedResult: {
        auto run = std::make_shared<JRQuestionTestManger>();
        run->setAllTopics(h.allTopics);
        run->setExhausted(h.exhausted);
        if (h.finishTestDate.isValid())
            run->setFinishTestDate(h.finishTestDate);
        auto *result = new ZSTestResultTwoViewController;
        result->setQuestionTestManger(run);
        result->setPaperItem(h.paperItem);
        result->setProductId(h.productId);
        result->setProductType(h.productType);
        push(h, result);
        return;
    }
    }
}
} // namespace

void wireAnswering() { JRPaperHandOverHooks::setHook(openPaper); }
