#pragma once

#include "answering/core/JRRunRecorder.h"

#include <QObject>

#include <memory>

class JRTopicSnapshot;
namespace JRQuestionArchive {
class TopicsBlobMaker;
}

namespace jr::answering {

// Keeps an unsubmitted run in the exam cache as it is answered: each answer takes a
// snapshot of the topics (only the topics changed since the last one are copied),
// and a writer thread archives it (only those topics again) and writes it in one
// transaction. Answers made while a write is under way wait, and only the latest of
// them is written next. A kill then loses at most the answer whose write had not
// ended. Leaving and handing in write themselves: they drop what waits and wait for
// the write under way.
class RunAutosave : public QObject {
    Q_OBJECT
public:
    RunAutosave(RunKey key, TopicList topics, std::shared_ptr<JRQuestionTestManger> run, QObject *parent = nullptr);
    ~RunAutosave() override;

    void answerMade();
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
    TopicList m_topics;
    std::shared_ptr<JRQuestionTestManger> m_run;
    // The topics as last saved, and the writer's bytes of them.
    std::unique_ptr<JRTopicSnapshot> m_snapshot;
    std::shared_ptr<JRQuestionArchive::TopicsBlobMaker> m_blobs;
};

} // namespace jr::answering
