#pragma once

#include "answering/core/JRRunRecorder.h"
#include "exam/core/JRTopicSnapshot.h"

#include <QObject>

#include <memory>

namespace JRQuestionArchive {
class TopicsBlobMaker;
}

namespace jr::answering {

// Keeps an unsubmitted run in the exam cache as it is answered: each answer hands
// the topics changed since the last save, frozen, to a writer thread, which archives
// those again and writes the run in one transaction. What changed is known from the
// topics the screens say they touched, not looked for in the whole paper, so an
// answer costs the same on a long paper as on a short one. Answers made while a write
// is under way wait, and only the latest of them is written next. A kill then loses
// at most the answer whose write had not ended. Leaving and handing in write
// themselves: they drop what waits and wait for the write under way.
class RunAutosave : public QObject {
    Q_OBJECT
public:
    // Takes a frozen copy of every topic, the run's first save.
    RunAutosave(RunKey key, TopicList topics, std::shared_ptr<JRQuestionTestManger> run, QObject *parent = nullptr);
    ~RunAutosave() override;

    // A screen may have changed this topic (or sub-question): it is looked at on the next save.
    void topicTouched(const TopicPtr &topic);
    // A choice was made or taken back in this topic (or sub-question): saved.
    void answerMade(const TopicPtr &topic);
    // Drops this run's write that waits; one under way still ends.
    void cancel();
    // A write of this run handed to the writer and not ended.
    bool isPending() const;

    // Waits until every write handed to the writer thread has ended.
    static void flush();
    // Writes started so far (all runs).
    static int savesStarted();

private:
    RunKey m_key;
    std::shared_ptr<JRQuestionTestManger> m_run;
    // The topics as last saved, and the writer's bytes of them.
    JRTopicSnapshot m_snapshot;
    std::shared_ptr<JRQuestionArchive::TopicsBlobMaker> m_blobs;
    // The changes of writes dropped before they began, to go with the next one.
    JRTopicChanges m_unsent;
};

} // namespace jr::answering
