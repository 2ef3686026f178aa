#pragma once

// Text banks of the seed data: exam news, classes and questions about the
// financial-qualification exams.
namespace jr::server::seed {

struct ChoiceItem {
    const char *stem;
    const char *options[4];
    const char *answer;      // option codes of the right answer, e.g. "B" or "ACD"
    const char *explanation;
};

struct JudgeItem {
    const char *stem;
    bool right;
    const char *explanation;
};

struct CaseItem {
    const char *material;
    ChoiceItem children[3];
    const char *kinds[3];    // "Single" / "Multi" / "Indefinite"
};

extern const ChoiceItem kSingle[];
extern const int kSingleCount;
extern const ChoiceItem kMulti[];
extern const int kMultiCount;
extern const ChoiceItem kIndefinite[];
extern const int kIndefiniteCount;
extern const JudgeItem kJudge[];
extern const int kJudgeCount;
extern const CaseItem kCases[];
extern const int kCaseCount;

extern const char *const kExams[];        // exam names, one per area
extern const int kExamCount;
extern const char *const kTopics[];       // knowledge points
extern const int kTopicCount;
extern const char *const kSentences[];    // body sentences
extern const int kSentenceCount;
extern const char *const kComments[];     // reader comments
extern const int kCommentCount;
extern const char *const kNickNames[];
extern const int kNickNameCount;
extern const char *const kLecturers[];
extern const int kLecturerCount;

} // namespace jr::server::seed
