#include "exam/core/JRTopicSnapshot.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A word mixed into a running state (the finaliser of splitmix64, then a rotation):
// states of different words differ but by a chance of one in 2^64.
quint64 mixed(quint64 state, quint64 word)
{
    word = (word ^ (word >> 30)) * 0xbf58476d1ce4e5b9ULL;
    word = (word ^ (word >> 27)) * 0x94d049bb133111ebULL;
    word ^= word >> 31;
    return ((state ^ word) << 27 | (state ^ word) >> 37) * 0x9e3779b97f4a7c15ULL;
}

// A text by its data: the frozen copy shares it, so the data a live text had when it
// was frozen stays allocated and unchanged, and a live text that changed since has
// data of its own (a shared text is copied before it is written to).
quint64 mixedText(quint64 state, const QString &text)
{
    state = mixed(state, quint64(quintptr(text.constData())));
    return mixed(state, quint64(text.size()) << 1 | quint64(text.isNull()));
}

quint64 mixedOption(quint64 state, const AnswersOfQuestions &o)
{
    state = mixed(state, quint64(o.AnswerId));
    state = mixed(state, quint64(o.PointId));
    state = mixedText(state, o.Code);
    state = mixedText(state, o.Content);
    state = mixedText(state, o.Comment);
    return mixedText(state, o.CorrectAnswer);
}

qsizetype placeIn(const QList<AnswersOfQuestionsPtr> &answers, const AnswersOfQuestionsPtr &o)
{
    const auto it = std::find_if(answers.cbegin(), answers.cend(), [&](const auto &a) { return a.get() == o.get(); });
    return it == answers.cend() ? -1 : qsizetype(it - answers.cbegin());
}

// The archive keeps a set as the places of its members in the option list, in set
// order (a member outside the list by value).
quint64 mixedSet(quint64 state, const JROptionSet *set, const QList<AnswersOfQuestionsPtr> &answers)
{
    if (!set)
        return mixed(state, ~0ULL);
    state = mixed(state, quint64(set->size()));
    for (const AnswersOfQuestionsPtr &o : set->items()) {
        const qsizetype at = placeIn(answers, o);
        state = mixed(state, quint64(at));
        if (at < 0 && o)
            state = mixedOption(state, *o);
    }
    return state;
}

// Everything of a live topic that its stored form is made of.
quint64 stateOf(Questions &q)
{
    quint64 state = mixed(0, quint64(q.kind()));
    state = mixed(state, quint64(q.QuestionId));
    state = mixed(state, quint64(quint32(q.AnswerCount)) << 32 | quint32(q.tempNumber));
    state = mixed(state, quint64(quint32(q.CaseTotalNumber)) << 32 | quint32(q.CaseQuestionNumber));
    quint32 score = 0;
    std::memcpy(&score, &q.Score, sizeof score);
    state = mixed(state, quint64(score) << 2 | quint64(q.clickedAnalysis) << 1 | quint64(q.hasAnswers()));
    state = mixedText(state, q.ConcreteType);
    state = mixedText(state, q.Main);
    state = mixedText(state, q.PaperName);
    state = mixedText(state, q.CaseMain);
    const QList<AnswersOfQuestionsPtr> &answers = q.Answers();
    state = mixed(state, quint64(answers.size()));
    for (const AnswersOfQuestionsPtr &o : answers)
        state = o ? mixedOption(state, *o) : mixed(state, ~1ULL);
    // The archive reads the chosen set through the getter that makes an empty one.
    state = mixedSet(state, q.currentOptionPtr().get(), answers);
    state = mixedSet(state, q.correctOption().get(), answers);
    state = mixed(state, quint64(q.ChildQuestions.size()));
    for (const QuestionsPtr &child : q.ChildQuestions)
        state = child ? mixed(state, stateOf(*child)) : mixed(state, ~2ULL);
    return state;
}

JROptionSetPtr setInCopy(const JROptionSetPtr &live, const QList<AnswersOfQuestionsPtr> &liveAnswers,
                         const QList<AnswersOfQuestionsPtr> &copies)
{
    if (!live)
        return nullptr;
    auto set = std::make_shared<JROptionSet>();
    for (const AnswersOfQuestionsPtr &o : live->items()) {
        const qsizetype at = placeIn(liveAnswers, o);
        set->insert(at >= 0 ? copies.at(at) : std::make_shared<AnswersOfQuestions>(*o));
    }
    return set;
}

} // namespace

QuestionsPtr JRTopicSnapshot::freeze(Questions &live)
{
    QuestionsPtr copy = Questions::create(live.kind());
    // Every field first, so none is forgotten; then what must not be shared.
    *copy = live;
    // The live topic's sets and records stay its own.
    copy->setCurrentOption(nullptr);
    copy->setCorrectOption(nullptr);
    copy->JsonChildren.clear();
    QList<AnswersOfQuestionsPtr> options;
    options.reserve(live.Answers().size());
    for (const AnswersOfQuestionsPtr &o : live.Answers())
        options.append(o ? std::make_shared<AnswersOfQuestions>(*o) : nullptr);
    if (live.hasAnswers())
        copy->setAnswers(options);
    else
        copy->setAnswersDirectly(options);
    copy->setCurrentOption(setInCopy(live.currentOptionPtr(), live.Answers(), options));
    copy->setCorrectOption(setInCopy(live.correctOption(), live.Answers(), options));
    copy->ChildQuestions.clear();
    for (const QuestionsPtr &child : live.ChildQuestions)
        copy->ChildQuestions.append(child ? freeze(*child) : nullptr);
    return copy;
}

void JRTopicChanges::add(const JRTopicChanges &later)
{
    count = later.count;
    for (auto it = later.topics.cbegin(); it != later.topics.cend(); ++it)
        topics.insert(it.key(), it.value());
}

JRTopicSnapshot::JRTopicSnapshot(const QList<QuestionsPtr> &live)
    : m_live(live), m_frozen(live.size()), m_states(live.size()), m_isMarked(live.size(), false)
{
    for (qsizetype i = 0; i < live.size(); ++i) {
        const QuestionsPtr &t = live.at(i);
        if (!t)
            continue;
        m_places.insert(t.get(), i);
        for (const QuestionsPtr &child : t->ChildQuestions) {
            if (child)
                m_places.insert(child.get(), i);
        }
        m_frozen[i] = freeze(*t);
        m_states[i] = stateOf(*t);
    }
    m_pending.count = live.size();
    for (qsizetype i = 0; i < m_frozen.size(); ++i)
        m_pending.topics.insert(i, m_frozen.at(i));
}

void JRTopicSnapshot::mark(const Questions *topicOrSubQuestion)
{
    const qsizetype i = m_places.value(topicOrSubQuestion, -1);
    if (i < 0 || m_isMarked.at(i))
        return;
    m_isMarked[i] = true;
    m_marked.append(i);
}

JRTopicChanges JRTopicSnapshot::take()
{
    JRTopicChanges changes = std::exchange(m_pending, JRTopicChanges{m_live.size(), {}});
    for (const qsizetype i : std::as_const(m_marked)) {
        m_isMarked[i] = false;
        Questions &t = *m_live.at(i);
        const quint64 state = stateOf(t);
        if (m_states.at(i) == state)
            continue;
        m_frozen[i] = freeze(t);
        m_states[i] = state;
        changes.topics.insert(i, m_frozen.at(i));
    }
    m_marked.clear();
    return changes;
}
