#include "answering/core/JRRunRecorder.h"

#include "answering/core/JRQuestionTestManger.h"
#include "exam/core/JRAnswerSheet.h"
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
        const QVariantMap stored = JRExaminationCacheTool::FinishTestDateWithProductId(key.productId, key.productType,
                                                                                       paperId, JRExamUser::userId());
        // A stored time no run takes is damage: it counts as none rather than
        // overflow the sum below.
        const qint64 seconds = stored.value(QStringLiteral("Exhausted")).toLongLong();
        run.setStoredExhausted(seconds >= 0 && seconds <= UserAnswerJson::kMaxExhaustedSeconds ? int(seconds) : 0);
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
