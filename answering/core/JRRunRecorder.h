#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QString>

class JRQuestionTestManger;

namespace jr::answering {

// The keys of a run in the exam cache (with the logged-in user's id).
struct RunKey {
    QString productId;
    QString productType;
    PaperItemPtr paperItem;
};

// How a visit of a paper ends in the exam cache: its time is added to the time
// stored before, and the run is kept either as progress or as finished.
namespace RunRecorder {

// The seconds stored for the run before this visit plus this visit's (at least 1).
int secondsSoFar(const RunKey &key, JRQuestionTestManger &run);
// Leaving unsubmitted: the topics with their choices and the time so far.
void storeProgress(const RunKey &key, const TopicList &topics, JRQuestionTestManger &run);
// Submitting: the run is stored as handed in, then the paper is marked answered and
// the run scored with its time and hand-in. False when it could not be stored: the
// paper, the run object and what was stored before are as they were, and the caller
// tells the user (the cache says nothing of it).
bool handIn(const RunKey &key, const TopicList &topics, JRQuestionTestManger &run);
// The redo: the stored run loses its choices, time and wrong questions.
void resetForRedo(const RunKey &key);

} // namespace RunRecorder
} // namespace jr::answering
