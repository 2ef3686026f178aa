#pragma once

#include "exam/core/JRQuestionModels.h"

#include <QHash>
#include <QList>
#include <QMap>

// What of a run's topics is to be archived again: frozen copies of the topics whose
// stored form changed, by their place in the run.
struct JRTopicChanges {
    qsizetype count = 0; // the run's topics
    // A null copy is a place without a topic.
    QMap<qsizetype, QuestionsPtr> topics;

    // Changes made after these: a place changed in both keeps the later copy.
    void add(const JRTopicChanges &later);
};

// A run's topics as the archive would store them, taken on the main thread in little
// time so another thread can archive them while the user goes on answering. The
// copies are frozen: nobody changes them, so any thread may read them. All topics
// are frozen once, when the snapshot is made; after that only the topics marked as
// touched are looked at, and of those only the ones whose stored form changed are
// copied (and archived) again: an answer costs the same on a paper of 1,000
// questions as on one of 10. Texts are shared, not copied.
class JRTopicSnapshot {
public:
    // Main thread (the live topics are the screens').
    explicit JRTopicSnapshot(const QList<QuestionsPtr> &live);

    // The topic, or the case question of this sub-question, may have changed since
    // the last take. Questions not of this run are ignored.
    void mark(const Questions *topicOrSubQuestion);
    // The marked topics that changed since they were last frozen, frozen anew; the
    // first take has every topic.
    JRTopicChanges take();

    // A frozen copy of one live topic (its options and sub-questions copied, its
    // chosen and correct sets pointing into the copy's options).
    static QuestionsPtr freeze(Questions &live);

private:
    QList<QuestionsPtr> m_live;
    // The last copy of each topic: it keeps the texts it shares alive, so a live text
    // whose data differs from the copy's has changed (see stateOf).
    QList<QuestionsPtr> m_frozen;
    // What each frozen topic was taken from, in a few words per topic, so that telling
    // a marked topic unchanged reads the live one only.
    QList<quint64> m_states;
    // Every topic and sub-question of the run, by the place of its topic.
    QHash<const Questions *, qsizetype> m_places;
    QList<qsizetype> m_marked;
    QList<bool> m_isMarked;
    // What the next take hands on besides the marked topics: at first, every topic.
    JRTopicChanges m_pending;
};
