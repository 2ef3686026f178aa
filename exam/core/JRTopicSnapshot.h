#pragma once

#include "exam/core/JRQuestionModels.h"

#include <QList>

// A run's topics as the archive would store them at one moment, taken on the main
// thread in little time so another thread can archive them while the user goes on
// answering. The copies are frozen: nobody changes them, so any thread may read
// them. A topic whose stored form has not changed since the last snapshot is the
// very copy of that snapshot, so only what changed is copied (and archived again,
// JRQuestionArchive::TopicsBlobMaker). Texts are shared, not copied.
class JRTopicSnapshot {
public:
    // Main thread (the live topics are the screens').
    QList<QuestionsPtr> take(const QList<QuestionsPtr> &live);

    // A frozen copy of one live topic (its options and sub-questions copied, its
    // chosen and correct sets pointing into the copy's options).
    static QuestionsPtr freeze(Questions &live);

private:
    QList<QuestionsPtr> m_frozen;
    // What each frozen topic was taken from, in a few words per topic (see stateOf),
    // so that telling the unchanged topics reads the live ones only.
    QList<quint64> m_states;
};
