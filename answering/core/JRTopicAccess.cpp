/*
 * Gives the screens null-tolerant access to papers, topics and options. Most functions return an
 * empty or default value for a null pointer instead of touching the model. Choice edits go through
 * the topic's currentOption set. kindTitle works from ConcreteType text, and analysisText feeds
 * the correct options' comments to joinedAnalysis.
 */
#include "answering/core/JRTopicAccess.h"

#include "answering/core/JRQuestionText.h"

namespace jr::answering {

PaperJsonPtr paperFromJson(const QJsonObject &record) { return PaperJson::initWithDict(record); }

TopicList layOutPaperTopics(const PaperJsonPtr &paper) { return paper ? paper->layOutTopics() : TopicList{}; }

TopicList paperSingleQuestions(const PaperJsonPtr &paper) { return paper ? paper->SingleQuestions : TopicList{}; }

TopicList paperMultiQuestions(const PaperJsonPtr &paper) { return paper ? paper->MultiQuestions : TopicList{}; }

QString paperItemName(const PaperItemPtr &item) { return item ? item->PaperName : QString(); }

OptionSet chosenOptions(const TopicPtr &t) { return t ? t->currentOption() : OptionSet{}; }

OptionSet correctOptions(const TopicPtr &t)
{
    // A null topic and a topic without a correct-option set both give an empty set; otherwise the
    // set is returned by value.
    if (!t || !t->correctOption())
        return {};
    return *t->correctOption();
}

void addChoice(const TopicPtr &t, const OptionPtr &o)
{
    // A null topic or option leaves the choices untouched.
    if (t && o)
        t->currentOption().insert(o);
}

void removeChoice(const TopicPtr &t, const OptionPtr &o)
{
    if (t && o)
        t->currentOption().remove(o);
}

void clearChoice(const TopicPtr &t)
{
    if (t)
        t->currentOption().clear();
}

void clearAllChoices(const TopicList &topics)
{
    for (const TopicPtr &t : topics) {
        // Null entries in the list are skipped.
        if (t)
            t->clearChoices();
    }
}

bool isAnsweredRight(const TopicPtr &t) { return t && t->isAnsweredRight(); }

QString kindTitle(const TopicPtr &t)
{
    // Matched on the ConcreteType text rather than kind(), so a case topic or a null topic gets an
    // empty title.
    const QString type = topicConcreteType(t);
    if (type == QLatin1String("Single"))
        return QString::fromUtf8("单选题");
    if (type == QLatin1String("Multi"))
        return QString::fromUtf8("多选题");
    if (type == QLatin1String("Judge"))
        return QString::fromUtf8("判断题");
    if (type == QLatin1String("Indefinite"))
        return QString::fromUtf8("不定项选题");
    return {};
}

QString analysisText(const TopicPtr &t)
{
    QStringList comments;
    // A topic with no correct options gives an empty list, so joinedAnalysis returns an empty
    // string.
    for (const OptionPtr &o : correctOptions(t).items())
        comments << o->Comment;
    return joinedAnalysis(comments);
}

void replaceTopicInPlace(TopicList &list, int index, const TopicPtr &t)
{
    // An index outside the list is ignored and the list keeps its size.
    if (index >= 0 && index < list.size())
        list[index] = t;
}

QSet<int> optionIndexes(const OptionSet &options)
{
    QSet<int> out;
    for (const OptionPtr &o : options.items()) {
        const QString code = optionCode(o);
        // Only the first character counts: "C" and "CD" both give 2. Options with an empty code
        // are left out, and equal rows collapse in the set.
        if (!code.isEmpty())
            out.insert(code.at(0).unicode() - 'A');
    }
    return out;
}

} // namespace jr::answering
