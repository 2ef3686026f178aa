#pragma once

#include "answering/core/JRRunRecorder.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace jr::answering {

// Keeps an unsubmitted run in the exam cache while it is answered. About a second
// after an answer the topics are archived and written in one transaction on a
// writer thread; answers made meanwhile ride along in that write. A kill then loses
// at most the answer being made. Leaving and handing in write themselves: they
// cancel what is pending and wait for the writes under way first.
class RunAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 1000;

    RunAutosave(RunKey key, TopicList topics, std::shared_ptr<JRQuestionTestManger> run, QObject *parent = nullptr);
    ~RunAutosave() override;

    // While it answers true (a page sliding), the save waits a little longer.
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    void answerMade();
    bool isPending() const { return m_timer.isActive(); }
    void cancel() { m_timer.stop(); }

    // Waits until every write handed to the writer thread has ended.
    static void flush();
    // Saves handed to the writer thread so far (all runs).
    static int savesStarted();

private:
    void saveNow();

    RunKey m_key;
    TopicList m_topics;
    std::shared_ptr<JRQuestionTestManger> m_run;
    std::function<bool()> m_busy;
    QTimer m_timer;
};

} // namespace jr::answering
