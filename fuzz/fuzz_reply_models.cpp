// Feeds arbitrary JSON to the records the screens build from replies: lessons,
// open classes, class cards, papers, questions, articles and comments. Whatever a
// peer sends, building them never crashes, and what a record writes back it reads
// back the same.
#include "course/core/JRCourseItem.h"
#include "course/core/JRLearningModels.h"
#include "course/core/JROpenClassModels.h"
#include "exam/core/JRPaperModels.h"
#include "exam/core/JRQuestionModels.h"
#include "news/core/ConsultingCommentItem.h"
#include "news/core/ConsultingItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

// Every object of the document, outermost first, a bounded number of them.
void collect(const QJsonValue &value, int depth, QList<QJsonObject> *out)
{
    if (depth > 8 || out->size() >= 64)
        return;
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        out->append(o);
        for (auto it = o.begin(); it != o.end(); ++it)
            collect(it.value(), depth + 1, out);
    } else if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            collect(v, depth + 1, out);
    }
}

void build(const QJsonObject &o)
{
    const QVariantMap map = o.toVariantMap();

    (void)JRCourseItem::courseItemWithDict(map);
    (void)JRLearningClassCourseInfoItem::initWithDict(map);
    JROpenClassCoursewareItem courseware;
    courseware.setOpenClassCoursewareWithInfo(map);
    const QVariantMap archived = courseware.encodeWithCoder();
    if (JROpenClassCoursewareItem::initWithCoder(archived)->encodeWithCoder() != archived)
        abort(); // an open class must come back from its archive as it went in

    const PaperItemPtr paper = PaperItem::initWithDict(o);
    if (PaperItem::initWithDict(paper->toDict())->toDict() != paper->toDict())
        abort(); // a paper row must survive the list's own store
    (void)PaperJson::initWithDict(o);
    for (auto kind : {Questions::Kind::Plain, Questions::Kind::Single, Questions::Kind::Multi, Questions::Kind::Judge,
                      Questions::Kind::Indefinite, Questions::Kind::Case})
        (void)Questions::initWithDict(o, kind);
    (void)JsonChildQuestions::initWithDict(o);
    (void)MyErrorQuestionItem::initWithDict(o);
    (void)AnswersOfQuestions::initWithDict(o);

    if (const auto article = ConsultingItem::initWithDict(map)) {
        (void)article->Image();
        (void)article->HotImage();
        const QVariantMap stored = article->archiveDict();
        const auto back = ConsultingItem::fromArchiveDict(stored);
        if (!back || back->archiveDict() != stored)
            abort(); // an article must come back from the offline list as it was kept
        article->reSetupWithDict(map);
    }
    (void)ConsultingCommentItem::initWithDict(map);
    (void)ConsultingCommentItem::initWithLearnningOnlineDict(map);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QList<QJsonObject> objects;
    collect(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), 0, &objects);
    for (const QJsonObject &o : std::as_const(objects))
        build(o);
    return 0;
}
