#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

// Questions and options of a paper as the study service sends them. Texts stay
// exactly as received (base64 of the HTML); the views decode them (JRQuestionText).
//
// Options are shared objects: a question's chosen and correct sets hold the very
// options of its list and compare them by identity, which the scoring relies on.
// Main thread only.

class AnswersOfQuestions;
class Questions;
class JsonChildQuestions;
class MyErrorQuestionItem;
using AnswersOfQuestionsPtr = std::shared_ptr<AnswersOfQuestions>;
using QuestionsPtr = std::shared_ptr<Questions>;
using JsonChildQuestionsPtr = std::shared_ptr<JsonChildQuestions>;
using MyErrorQuestionItemPtr = std::shared_ptr<MyErrorQuestionItem>;

namespace jr::exam {
// A number that may come as a JSON number or as decimal text; 0 otherwise.
qint64 int64Of(const QJsonValue &v);
double realOf(const QJsonValue &v);
// Text of a JSON string; a null QString for anything else (the field stays unset).
QString textOf(const QJsonValue &v);
}

// One option of a question.
class AnswersOfQuestions {
public:
    static AnswersOfQuestionsPtr initWithDict(const QJsonObject &dict);

    qint64 AnswerId = 0;
    // The option rows overwrite it with the option's position when they show it.
    qint64 PointId = 0;
    QString Code;          // "A", "B", ...
    QString Content;       // encoded
    QString Comment;       // encoded; the analysis is made of the correct options' comments
    QString CorrectAnswer; // "True" marks a correct option

    bool isCorrect() const { return CorrectAnswer == QLatin1String("True"); }
};

// A set of option objects, compared by identity, enumerated in insertion order.
class JROptionSet {
public:
    bool contains(const AnswersOfQuestionsPtr &o) const;
    void insert(const AnswersOfQuestionsPtr &o);
    void remove(const AnswersOfQuestionsPtr &o);
    void clear() { m_items.clear(); }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<AnswersOfQuestionsPtr> &items() const { return m_items; }
    // Same members, whatever the order.
    bool sameMembers(const JROptionSet &other) const;
    // The members' codes, sorted and joined by "," (the answer-sheet form).
    QString sortedCodes() const;

private:
    QList<AnswersOfQuestionsPtr> m_items;
};
using JROptionSetPtr = std::shared_ptr<JROptionSet>;

// One question. The kind of a top-level question is its class; a case sub-question
// (and a question made from an error-book entry) is a plain Questions whose kind is
// its ConcreteType text.
class Questions {
public:
    enum class Kind { Plain, Single, Multi, Judge, Indefinite, Case };

    Questions() = default;
    virtual ~Questions() = default;

    // The class named by a kind; Plain for anything else.
    static QuestionsPtr create(Kind kind);
    // Mapping of a reply record into a question of the given class.
    static QuestionsPtr initWithDict(const QJsonObject &dict, Kind kind);
    // A sub-question of a case laid out as a plain question (its options are the very
    // objects of the record). The caller sets Score and CaseQuestionNumber.
    static QuestionsPtr initWithChildQuestionItem(const JsonChildQuestionsPtr &child, const Questions &caseQuestion);
    // A question made from an error-book entry; the entry's own options are used.
    static QuestionsPtr initWithErrorQuestionItem(const MyErrorQuestionItem &item);
    // Case copy holding the given sub-questions; shares the option sets of the source.
    static QuestionsPtr initWithQuestionItem(const Questions &source, const QList<QuestionsPtr> &childArray);

    virtual Kind kind() const { return Kind::Plain; }
    // "SingleQuestions", ... or "Questions": the class name the archive keeps.
    QString className() const;
    static Kind kindOfClassName(const QString &name);
    bool isCase() const { return kind() == Kind::Case; }

    qint64 QuestionId = 0;
    QString ConcreteType;  // "Single", "Multi", "Judge", "Indefinite"
    QString Main;          // encoded; for a case question the shared material
    qint32 AnswerCount = 0;
    qint32 tempNumber = 0;
    bool clickedAnalysis = false;
    float Score = 0;
    QString PaperName;
    QString CaseMain;      // encoded; sub-questions only
    qint32 CaseTotalNumber = 0;
    qint32 CaseQuestionNumber = 0;

    const QList<AnswersOfQuestionsPtr> &Answers() const { return m_answers; }
    // Stores the list and adds its "True" options to correctOption (never emptied first).
    void setAnswers(const QList<AnswersOfQuestionsPtr> &answers);
    // Stores the list as it is, correctOption untouched.
    void setAnswersDirectly(const QList<AnswersOfQuestionsPtr> &answers) { m_answers = answers; }
    bool hasAnswers() const { return m_hasAnswers; }

    // Created empty on first read.
    JROptionSet &currentOption();
    const JROptionSetPtr &currentOptionPtr();
    // The chosen set as it is, absent when never made.
    const JROptionSetPtr &currentOptionIfMade() const { return m_current; }
    void setCurrentOption(JROptionSetPtr set) { m_current = std::move(set); }
    // Absent until setAnswers (or an error-book entry) creates it.
    JROptionSetPtr correctOption() const { return m_correct; }
    const JROptionSetPtr &correctOptionIfMade() const { return m_correct; }
    void setCorrectOption(JROptionSetPtr set) { m_correct = std::move(set); }

    // Five spaces, the Comment, two spaces, for every correct option (comments stay encoded).
    QString analysis() const;

    // Case questions: the parsed sub-question records, and the laid-out sub-questions.
    QList<JsonChildQuestionsPtr> JsonChildren;
    QList<QuestionsPtr> ChildQuestions;

    // Whether a question is right: its chosen set equals its correct set (an absent
    // correct set counts as empty).
    bool isAnsweredRight();
    // Empties the choices (of the sub-questions, for a case question).
    void clearChoices();

private:
    QList<AnswersOfQuestionsPtr> m_answers;
    bool m_hasAnswers = false;
    JROptionSetPtr m_current;
    JROptionSetPtr m_correct;
};

class SingleQuestions : public Questions {
public:
    Kind kind() const override { return Kind::Single; }
};
class MultiQuestions : public Questions {
public:
    Kind kind() const override { return Kind::Multi; }
};
class JudgeQuestions : public Questions {
public:
    Kind kind() const override { return Kind::Judge; }
};
class IndefiniteQuestions : public Questions {
public:
    Kind kind() const override { return Kind::Indefinite; }
};
class CaseQuestions : public Questions {
public:
    Kind kind() const override { return Kind::Case; }
};

// One sub-question of a case as the paper record holds it.
class JsonChildQuestions {
public:
    static JsonChildQuestionsPtr initWithDict(const QJsonObject &dict);

    qint64 ChildQuestionId = 0;
    QString ChildConcreteType;
    QString ChildMain; // encoded
    qint32 ChildAnswerCount = 0;
    QList<AnswersOfQuestionsPtr> ChildAnswers;
};

// One entry of an error-question book.
class MyErrorQuestionItem {
public:
    static MyErrorQuestionItemPtr initWithDict(const QJsonObject &dict);

    qint64 QuestionId = 0;
    QString ErrorDate;
    qint32 ErrorType = 0;
    QString Selection;   // the codes the user chose
    QString RightAnswer; // the codes of the right answer
    QString Main;        // encoded text
    qint64 SubjectId = 0;
    QList<AnswersOfQuestionsPtr> AnswerJson;
    QString ConcreteType;
};
