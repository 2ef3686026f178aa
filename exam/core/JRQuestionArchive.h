#pragma once

#include "exam/core/JRPaperModels.h"
#include "exam/core/JRQuestionModels.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QVariant>

#include <optional>

// The archived form of the question-bank records: each field under "_" and its
// name, the record's class under "_class". A question's chosen and correct sets
// are stored as positions in its own option list, so after reading they hold the
// very option objects of that list again, and the kind class comes back.
namespace JRQuestionArchive {

QVariant archiveOption(const AnswersOfQuestions &option);
AnswersOfQuestionsPtr unarchiveOption(const QVariant &v);

QVariant archiveQuestion(Questions &question);
// Nothing for a value that is not an archived question.
QuestionsPtr unarchiveQuestion(const QVariant &v);

QVariant archiveTopics(const QList<QuestionsPtr> &topics);
QList<QuestionsPtr> unarchiveTopics(const QVariant &v);

QVariant archivePaperItem(const PaperItem &item);
// Nothing for a value that is not an archived paper record.
PaperItemPtr unarchivePaperItem(const QVariant &v);

// Bytes of an archive (magic, version, the value); an invalid QVariant for bytes
// that are not such an archive, or that hold other kinds of value or nest deeper
// than the records do.
QByteArray toBytes(const QVariant &root);
QVariant fromBytes(const QByteArray &bytes);

// The blobs of the exam cache.
QByteArray topicsBlob(const QList<QuestionsPtr> &topics);
QList<QuestionsPtr> topicsOfBlob(const QByteArray &blob);
// Nothing when the blob is there but cannot be read (an empty blob is an empty list).
std::optional<QList<QuestionsPtr>> readTopicsBlob(const QByteArray &blob);
QByteArray paperItemBlob(const PaperItem &item);
PaperItemPtr paperItemOfBlob(const QByteArray &blob);

// A topics blob in parts: the bytes of each topic as it lies in the blob, and the
// blob of such parts, the same bytes topicsBlob makes of those topics (an empty
// part, where there is no topic, is left out as topicsBlob leaves out a null one).
QByteArray topicPart(Questions &question);
QByteArray topicsBlobOfParts(const QList<QByteArray> &parts);

// The topics blob of a run made again and again as it is answered, of the changes
// of its frozen topics (JRTopicSnapshot): a changed topic is archived anew, every
// other one keeps its bytes. One thread at a time.
class TopicsBlobMaker {
public:
    // count: the run's topics; changed: frozen copies by place (null: no topic there).
    void update(qsizetype count, const QMap<qsizetype, QuestionsPtr> &changed);
    // The blob as updated.
    QByteArray blob() const;

private:
    // Empty where there is no topic (archiveTopics leaves such a place out).
    QList<QByteArray> m_parts;
};

} // namespace JRQuestionArchive
