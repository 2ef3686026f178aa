/*
 * Converts question-bank records to nested QVariant maps and back, and frames them in a versioned
 * QDataStream byte form for the exam cache. Each record is a map tagged with its class. A question
 * archives its options, its children recursively, and its chosen and correct sets as indices into
 * its own option list, which setOfRefs resolves back to those same option objects. Reading skips
 * entries that fail instead of failing the whole list. topicPart and topicsBlobOfParts make the
 * same bytes as topicsBlob piece by piece, so TopicsBlobMaker re-archives only the topics that
 * changed.
 */
#include "exam/core/JRQuestionArchive.h"

#include "platform/core/KeyedArchiver.h"

#include <QDataStream>
#include <QIODevice>

namespace JRQuestionArchive {
namespace {

constexpr quint32 kMagic = 0x4A524551; // "JREQ"
// fromBytes refuses any other version, so bytes of another layout come back as an invalid value
// rather than being misread.
constexpr quint32 kVersion = 1;
// One fixed stream version, so the bytes of toBytes, topicPart and the hand-written head in
// topicsBlobOfParts share one encoding whatever the running Qt's default is.
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

// Key of every record's class tag; the readers check it before reading any field.
const QString kClass = QStringLiteral("_class");

// Each member becomes its index in answers, found by pointer identity, not equal content: a set
// holding the second and fourth options gives [1, 3]. A null set gives an invalid QVariant, which
// unarchiveQuestion reads as absent.
QVariant optionRefs(const JROptionSetPtr &set, const QList<AnswersOfQuestionsPtr> &answers)
{
    if (!set)
        return {};
    QVariantList refs;
    for (const auto &o : set->items()) {
        const auto it = std::find_if(answers.cbegin(), answers.cend(), [&](const auto &a) { return a.get() == o.get(); });
        // A member outside the list (never made by the app) is kept by value.
        refs.append(it != answers.cend() ? QVariant(int(it - answers.cbegin())) : archiveOption(*o));
    }
    return refs;
}

// Inverse of optionRefs: an int picks that option of the already rebuilt list, so the set shares
// its objects; an index out of range is dropped and a map is rebuilt as a new option. A value that
// is no list yields an empty set, never null.
JROptionSetPtr setOfRefs(const QVariant &v, const QList<AnswersOfQuestionsPtr> &answers)
{
    auto set = std::make_shared<JROptionSet>();
    for (const QVariant &r : v.toList()) {
        if (r.typeId() == QMetaType::Int) {
            const int i = r.toInt();
            if (i >= 0 && i < answers.size())
                set->insert(answers.at(i));
        } else if (auto o = unarchiveOption(r)) {
            set->insert(o);
        }
    }
    return set;
}

} // namespace

QVariant archiveOption(const AnswersOfQuestions &o)
{
    return QVariantMap{{kClass, QStringLiteral("AnswersOfQuestions")},
                       {QStringLiteral("_AnswerId"), o.AnswerId},
                       {QStringLiteral("_PointId"), o.PointId},
                       {QStringLiteral("_Code"), o.Code},
                       {QStringLiteral("_Content"), o.Content},
                       {QStringLiteral("_Comment"), o.Comment},
                       {QStringLiteral("_CorrectAnswer"), o.CorrectAnswer}};
}

AnswersOfQuestionsPtr unarchiveOption(const QVariant &v)
{
    const QVariantMap m = v.toMap();
    // A value that is no map gives an empty map, whose missing tag also ends here.
    if (m.value(kClass).toString() != QLatin1String("AnswersOfQuestions"))
        return nullptr;
    auto o = std::make_shared<AnswersOfQuestions>();
    // Missing keys read as 0 or empty text instead of failing.
    o->AnswerId = m.value(QStringLiteral("_AnswerId")).toLongLong();
    o->PointId = m.value(QStringLiteral("_PointId")).toLongLong();
    o->Code = m.value(QStringLiteral("_Code")).toString();
    o->Content = m.value(QStringLiteral("_Content")).toString();
    o->Comment = m.value(QStringLiteral("_Comment")).toString();
    o->CorrectAnswer = m.value(QStringLiteral("_CorrectAnswer")).toString();
    return o;
}

// Takes a non-const question because currentOptionPtr creates the chosen set on first use.
QVariant archiveQuestion(Questions &q)
{
    QVariantList answers;
    for (const auto &o : q.Answers())
        answers.append(archiveOption(*o));
    QVariantList children;
    for (const auto &c : q.ChildQuestions)
        children.append(archiveQuestion(*c));
    // _Answers is invalid when options were never set, so reading skips setAnswers and the
    // question stays without options instead of getting an empty list.
    return QVariantMap{
        {kClass, q.className()},
        {QStringLiteral("_QuestionId"), q.QuestionId},
        {QStringLiteral("_ConcreteType"), q.ConcreteType},
        {QStringLiteral("_Main"), q.Main},
        {QStringLiteral("_AnswerCount"), q.AnswerCount},
        {QStringLiteral("_Answers"), q.hasAnswers() ? QVariant(answers) : QVariant()},
        {QStringLiteral("_tempNumber"), q.tempNumber},
        {QStringLiteral("_currentOption"), optionRefs(q.currentOptionPtr(), q.Answers())},
        {QStringLiteral("_correctOption"), optionRefs(q.correctOption(), q.Answers())},
        {QStringLiteral("_analysis"), q.analysis()},
        {QStringLiteral("_clickedAnalysis"), q.clickedAnalysis},
        {QStringLiteral("_Score"), double(q.Score)},
        {QStringLiteral("_PaperName"), q.PaperName},
        {QStringLiteral("_CaseMain"), q.CaseMain},
        {QStringLiteral("_CaseTotalNumber"), q.CaseTotalNumber},
        {QStringLiteral("_CaseQuestionNumber"), q.CaseQuestionNumber},
        {QStringLiteral("_ChildQuestions"), children},
    };
}

QuestionsPtr unarchiveQuestion(const QVariant &v)
{
    const QVariantMap m = v.toMap();
    // Both the tag and the id are needed; an unknown class name still succeeds and yields a plain
    // Questions.
    if (!m.contains(kClass) || !m.contains(QStringLiteral("_QuestionId")))
        return nullptr;
    QuestionsPtr q = Questions::create(Questions::kindOfClassName(m.value(kClass).toString()));
    q->QuestionId = m.value(QStringLiteral("_QuestionId")).toLongLong();
    q->ConcreteType = m.value(QStringLiteral("_ConcreteType")).toString();
    q->Main = m.value(QStringLiteral("_Main")).toString();
    q->AnswerCount = m.value(QStringLiteral("_AnswerCount")).toInt();
    const QVariant answers = m.value(QStringLiteral("_Answers"));
    // Options are rebuilt first: the chosen and correct sets below resolve their indices against
    // this list, and read earlier every index would be dropped.
    if (answers.typeId() == QMetaType::QVariantList) {
        QList<AnswersOfQuestionsPtr> list;
        for (const QVariant &a : answers.toList()) {
            if (auto o = unarchiveOption(a))
                list.append(o);
        }
        q->setAnswers(list);
    }
    q->tempNumber = m.value(QStringLiteral("_tempNumber")).toInt();
    q->setCurrentOption(setOfRefs(m.value(QStringLiteral("_currentOption")), q->Answers()));
    // The stored correct set wins over the one rebuilt from the options.
    const QVariant correct = m.value(QStringLiteral("_correctOption"));
    // When the key is absent, because a null set was archived, null is passed instead of the set
    // setAnswers built.
    q->setCorrectOption(correct.isValid() ? setOfRefs(correct, q->Answers()) : nullptr);
    q->clickedAnalysis = m.value(QStringLiteral("_clickedAnalysis")).toBool();
    // Stored as double, narrowed back to float.
    q->Score = m.value(QStringLiteral("_Score")).toFloat();
    q->PaperName = m.value(QStringLiteral("_PaperName")).toString();
    q->CaseMain = m.value(QStringLiteral("_CaseMain")).toString();
    q->CaseTotalNumber = m.value(QStringLiteral("_CaseTotalNumber")).toInt();
    q->CaseQuestionNumber = m.value(QStringLiteral("_CaseQuestionNumber")).toInt();
    // Children are rebuilt recursively; one that fails to read is dropped and the rest keep their
    // order.
    for (const QVariant &c : m.value(QStringLiteral("_ChildQuestions")).toList()) {
        if (auto child = unarchiveQuestion(c))
            q->ChildQuestions.append(child);
    }
    return q;
}

// Null topics are left out, so positions in the archive can differ from those in the input list.
QVariant archiveTopics(const QList<QuestionsPtr> &topics)
{
    QVariantList list;
    for (const auto &t : topics) {
        if (t)
            list.append(archiveQuestion(*t));
    }
    return list;
}

QList<QuestionsPtr> unarchiveTopics(const QVariant &v)
{
    QList<QuestionsPtr> out;
    for (const QVariant &e : v.toList()) {
        if (auto q = unarchiveQuestion(e))
            out.append(q);
    }
    return out;
}

QVariant archivePaperItem(const PaperItem &item)
{
    QVariantMap m{{kClass, QStringLiteral("PaperItem")}};
    // Each field listed by fieldNames is stored under an underscore key; unarchivePaperItem reads
    // them all back as text, a missing key as empty text.
    for (const QString &name : PaperItem::fieldNames())
        m.insert(u'_' + name, item.field(name));
    return m;
}

PaperItemPtr unarchivePaperItem(const QVariant &v)
{
    const QVariantMap m = v.toMap();
    if (m.value(kClass).toString() != QLatin1String("PaperItem"))
        return nullptr;
    auto p = std::make_shared<PaperItem>();
    for (const QString &name : PaperItem::fieldNames())
        p->setField(name, m.value(u'_' + name).toString());
    return p;
}

QByteArray toBytes(const QVariant &root)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kMagic << kVersion << root;
    return bytes;
}

QVariant fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    // A short stream, other magic or another version all give an invalid value.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return {};
    QVariant root;
    // Only the kinds of value records hold, nested a bounded depth: a crafted blob in
    // the cache must not overflow the stack.
    if (!jr::KeyedArchiver::readValue(in, &root) || in.status() != QDataStream::Ok)
        return {};
    return root;
}

QByteArray topicsBlob(const QList<QuestionsPtr> &topics) { return toBytes(archiveTopics(topics)); }
// Unreadable and empty blobs both come out as an empty list here; readTopicsBlob keeps the two
// apart.
QList<QuestionsPtr> topicsOfBlob(const QByteArray &blob) { return readTopicsBlob(blob).value_or(QList<QuestionsPtr>{}); }

std::optional<QList<QuestionsPtr>> readTopicsBlob(const QByteArray &blob)
{
    if (blob.isEmpty())
        return QList<QuestionsPtr>{};
    const QVariant root = fromBytes(blob);
    // A failed fromBytes gives an invalid QVariant, which fails this test too and returns nullopt.
    if (root.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return unarchiveTopics(root);
}

// Only the element's QVariant, without magic or version: exactly the bytes toBytes writes for one
// entry of the list.
QByteArray topicPart(Questions &question)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << archiveQuestion(question);
    return bytes;
}

QByteArray topicsBlobOfParts(const QList<QByteArray> &parts)
{
    // count skips empty parts, which add no bytes either: parts A, empty, B give a count of 2 and
    // head + A + B, as topicsBlob does for a list with a null in the middle.
    qsizetype size = 0;
    quint32 count = 0;
    for (const QByteArray &part : parts) {
        size += part.size();
        count += part.isEmpty() ? 0 : 1;
    }
    QByteArray bytes;
    // The head is 4+4+4+1+4 = 17 bytes, inside the 32 reserved.
    bytes.reserve(size + 32);
    {
        // What toBytes writes before the list's elements: the archive's head, the
        // value's type and null flag, the element count.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        // This has to match how QDataStream writes a QVariantList QVariant in kStreamVersion, or
        // fromBytes cannot read the result.
        out << kMagic << kVersion << quint32(QMetaType::QVariantList) << qint8(0) << count;
    }
    for (const QByteArray &part : parts)
        bytes += part;
    return bytes;
}

void TopicsBlobMaker::update(qsizetype count, const QMap<qsizetype, QuestionsPtr> &changed)
{
    // Shrinking drops trailing parts; growing adds empty parts, which stay out of the blob until a
    // change fills them.
    m_parts.resize(count);
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // Places outside the run are ignored; a null copy empties its place.
        if (it.key() >= 0 && it.key() < count)
            m_parts[it.key()] = it.value() ? topicPart(*it.value()) : QByteArray();
    }
}

QByteArray TopicsBlobMaker::blob() const { return topicsBlobOfParts(m_parts); }

QByteArray paperItemBlob(const PaperItem &item) { return toBytes(archivePaperItem(item)); }
// A blob that is no paper archive gives null through the class check.
PaperItemPtr paperItemOfBlob(const QByteArray &blob) { return unarchivePaperItem(fromBytes(blob)); }

} // namespace JRQuestionArchive
