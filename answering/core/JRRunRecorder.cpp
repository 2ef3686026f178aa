#include "answering/core/JRRunRecorder.h"

#include "answering/core/JRQuestionTestManger.h"
#include "exam/core/JRExamUser.h"
#include "exam/core/JRExaminationCacheTool.h"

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

void finishRun(const RunKey &key, const TopicList &topics, JRQuestionTestManger &run)
{
    if (key.paperItem)
        key.paperItem->IsAnswer = QStringLiteral("1");
    run.setAllTopics(topics);
    const QDateTime now = QDateTime::currentDateTime();
    run.setExhausted(secondsSoFar(key, run));
    run.setFinishTestDate(now);
}

void storeFinished(const RunKey &key, const JRQuestionTestManger &run)
{
    if (!key.paperItem)
        return;
    const QString now = QLocale::c().toString(run.FinishTestDate(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    JRExaminationCacheTool::addStatusWithQuestionTestManger(run.allTopics(), run.errorQuestionsOfPaper(), key.productId,
                                                            key.productType, key.paperItem->PaperId, key.paperItem,
                                                            run.Exhausted(), now);
}

void resetForRedo(const RunKey &key)
{
    if (!key.paperItem)
        return;
    JRExaminationCacheTool::reAnswerWithProductId(key.productId, key.productType, key.paperItem->PaperId);
}

} // namespace jr::answering::RunRecorder
