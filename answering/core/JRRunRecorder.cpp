#include "answering/core/JRRunRecorder.h"

#include "answering/core/JRQuestionTestManger.h"
#include "exam/core/JRExamUser.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRRunScore.h"

#include <QLocale>

namespace jr::answering::RunRecorder {

int secondsSoFar(const RunKey &key, JRQuestionTestManger &run)
{
    // Read at the visit's first save: a redo has reset the row by then, and the
    // visit's own saves do not add to what it started from.
    if (!run.hasStoredExhausted()) {
        const QString paperId = key.paperItem ? key.paperItem->PaperId : QString();
        // The cache reads a damaged time as none, so the sum below cannot overflow.
        run.setStoredExhausted(JRExaminationCacheTool::storedExhaustedWithProductId(key.productId, key.productType,
                                                                                   paperId, JRExamUser::userId()));
    }
    return run.storedExhausted() + run.UsedExhausted();
}

void storeProgress(const RunKey &key, const TopicList &topics, JRQuestionTestManger &run)
{
    if (!key.paperItem)
        return;
    const int seconds = secondsSoFar(key, run);
    JRExaminationCacheTool::addStatusWithAllTopics(topics, key.productId, key.productType, key.paperItem->PaperId,
                                                   key.paperItem, seconds);
}

bool handIn(const RunKey &key, const TopicList &topics, JRQuestionTestManger &run)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int seconds = secondsSoFar(key, run);
    if (key.paperItem) {
        // Stored first: a hand-in that did not reach the disk is not shown as one.
        auto answered = std::make_shared<PaperItem>(*key.paperItem);
        answered->IsAnswer = QStringLiteral("1");
        const QString date = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!JRExaminationCacheTool::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions,
                                                                     key.productId, key.productType,
                                                                     key.paperItem->PaperId, answered, seconds, date,
                                                                     true))
            return false;
        key.paperItem->IsAnswer = QStringLiteral("1");
    }
    run.setAllTopics(topics);
    run.setExhausted(seconds);
    run.setFinishTestDate(now);
    return true;
}

void resetForRedo(const RunKey &key)
{
    if (!key.paperItem)
        return;
    JRExaminationCacheTool::reAnswerWithProductId(key.productId, key.productType, key.paperItem->PaperId);
}

} // namespace jr::answering::RunRecorder
