#include "answering/core/JRRunRecorder.h"

#include "answering/core/JRQuestionTestManger.h"

// TEMPORARY: the exam cache arrives with the question bank.
namespace jr::answering::RunRecorder {
int secondsSoFar(const RunKey &, JRQuestionTestManger &run) { return run.UsedExhausted(); }
void storeProgress(const RunKey &, const TopicList &, JRQuestionTestManger &) {}
void finishRun(const RunKey &key, const TopicList &topics, JRQuestionTestManger &run)
{
    if (key.paperItem)
        key.paperItem->IsAnswer = QStringLiteral("1");
    run.setAllTopics(topics);
    run.setExhausted(secondsSoFar(key, run));
    run.setFinishTestDate(QDateTime::currentDateTime());
}
void storeFinished(const RunKey &, const JRQuestionTestManger &) {}
void resetForRedo(const RunKey &) {}
} // namespace jr::answering::RunRecorder
