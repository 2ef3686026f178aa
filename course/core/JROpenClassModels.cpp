/*
 * Builds the open-class models from service records and archives them as string-keyed maps. Class
 * rows and courseware each keep one static table of archive key and member pairs that serves both
 * encodeWithCoder and initWithCoder. A category item archives its identity, counts and stamp, and
 * a nested list of encoded rows only when rows were ever added; restoring it reads these back,
 * with an empty stamp when the archive has none. Rows are appended by
 * addOpenClassCoursesWithSubjectId from a page's InfoList, each tagged with the category's subject
 * id.
 */
#include "course/core/JROpenClassModels.h"

#include "course/core/CourseResult.h"

using jr::course::decodedOf;
using jr::course::textOf;

using jr::course::archivedText;

// ---- JROpenClassCourseInfoItem ------------------------------------------------

std::span<const jr::course::ArchivedText<JROpenClassCourseInfoItem>> JROpenClassCourseInfoItem::archivedTexts()
{
    // These keys are archive keys; ImageUrl is read from the record's "Image", so the archive and
    // the record differ there.
    static const jr::course::ArchivedText<JROpenClassCourseInfoItem> fields[] = {
        {"SubjectId", &JROpenClassCourseInfoItem::m_SubjectId},
        {"CourseId", &JROpenClassCourseInfoItem::m_CourseId},
        {"ImageUrl", &JROpenClassCourseInfoItem::m_ImageUrl},
        {"CourseName", &JROpenClassCourseInfoItem::m_CourseName},
        {"Description", &JROpenClassCourseInfoItem::m_Description},
        {"PublishDate", &JROpenClassCourseInfoItem::m_PublishDate},
        {"Hours", &JROpenClassCourseInfoItem::m_Hours},
        {"IsFree", &JROpenClassCourseInfoItem::m_IsFree},
    };
    return fields;
}

QVariantMap JROpenClassCourseInfoItem::encodeWithCoder() const
{
    return jr::course::archiveTexts(*this, archivedTexts());
}

JROpenClassCourseInfoItemPtr JROpenClassCourseInfoItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JROpenClassCourseInfoItem>();
    jr::course::restoreTexts(*item, a, archivedTexts());
    return item;
}

// ---- JROpenClassCourseItem ----------------------------------------------------

JROpenClassCourseItem::JROpenClassCourseItem() : m_time(QStringLiteral("")) {}

// Appends, so page 1 relies on clearPreData() being called first; entries that are not maps are
// skipped, and the has-classes flag is set even when none is added.
void JROpenClassCourseItem::addOpenClassCoursesWithSubjectId(const QString &subjectId, const QVariantList &courseInfo)
{
    m_hasCourses = true;
    for (const QVariant &entry : courseInfo) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap r = entry.toMap();
        auto item = std::make_shared<JROpenClassCourseInfoItem>();
        // The subject id comes from the argument, not from the record.
        item->setSubjectId(subjectId);
        item->setCourseId(textOf(r.value(QStringLiteral("CourseId"))));
        item->setImageUrl(textOf(r.value(QStringLiteral("Image"))));
        item->setCourseName(decodedOf(r.value(QStringLiteral("CourseName"))));
        item->setDescription(decodedOf(r.value(QStringLiteral("Description"))));
        item->setPublishDate(textOf(r.value(QStringLiteral("PublishDate"))));
        item->setHours(textOf(r.value(QStringLiteral("Hours"))));
        item->setIsFree(textOf(r.value(QStringLiteral("IsFree"))));
        m_openClassCourses.append(item);
    }
}

// Keeps the has-classes flag, so an emptied category still archives an empty row list.
void JROpenClassCourseItem::clearPreData() { m_openClassCourses.clear(); }

QVariantMap JROpenClassCourseItem::encodeWithCoder() const
{
    QVariantList courses;
    for (const auto &c : m_openClassCourses)
        courses.append(c->encodeWithCoder());
    // The counts go in as qint32 and come back through toInt and quint32; every count up to 2^31 -
    // 1 round-trips unchanged.
    QVariantMap a{{"SubjectId", m_SubjectId},
                  {"SubjectName", m_SubjectName},
                  {"PageCount", qint32(m_PageCount)},
                  {"InfoCount", qint32(m_InfoCount)},
                  {"time", m_time}};
    if (m_hasCourses)
        a.insert(QStringLiteral("openClassCourses"), courses);
    return a;
}

JROpenClassCourseItemPtr JROpenClassCourseItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JROpenClassCourseItem>();
    item->m_SubjectId = archivedText(a, "SubjectId");
    item->m_SubjectName = archivedText(a, "SubjectName");
    // A missing count key reads as 0.
    item->m_PageCount = quint32(a.value(QStringLiteral("PageCount")).toInt());
    item->m_InfoCount = quint32(a.value(QStringLiteral("InfoCount")).toInt());
    // A missing "time" key gives the same empty stamp the constructor sets.
    item->m_time = a.contains(QStringLiteral("time")) ? archivedText(a, "time") : QStringLiteral("");
    // Presence of the key, not its content, restores the has-classes flag.
    if (a.contains(QStringLiteral("openClassCourses"))) {
        item->m_hasCourses = true;
        for (const QVariant &c : a.value(QStringLiteral("openClassCourses")).toList())
            item->m_openClassCourses.append(JROpenClassCourseInfoItem::initWithCoder(c.toMap()));
    }
    return item;
}

// ---- JROpenClassCoursewareItem --------------------------------------------------

void JROpenClassCoursewareItem::setOpenClassCoursewareWithInfo(const QVariantMap &r)
{
    // Every field is overwritten, including those whose keys the record lacks; ShareContent and
    // ShareLink go through textOf, and the text fields after CourseId through decodedOf.
    m_CourseId = textOf(r.value(QStringLiteral("CourseId")));
    m_CourseName = decodedOf(r.value(QStringLiteral("CourseName")));
    m_Description = decodedOf(r.value(QStringLiteral("Description")));
    m_Content = decodedOf(r.value(QStringLiteral("Content")));
    m_CCUserId = decodedOf(r.value(QStringLiteral("CCUserId")));
    m_CCVideoId = decodedOf(r.value(QStringLiteral("CCVideoId")));
    m_CCVideoUrl = decodedOf(r.value(QStringLiteral("CCVideoUrl")));
    m_ShareContent = textOf(r.value(QStringLiteral("ShareContent")));
    m_ShareLink = textOf(r.value(QStringLiteral("ShareLink")));
}

std::span<const jr::course::ArchivedText<JROpenClassCoursewareItem>> JROpenClassCoursewareItem::archivedTexts()
{
    static const jr::course::ArchivedText<JROpenClassCoursewareItem> fields[] = {
        {"CourseId", &JROpenClassCoursewareItem::m_CourseId},
        {"CourseName", &JROpenClassCoursewareItem::m_CourseName},
        {"Description", &JROpenClassCoursewareItem::m_Description},
        {"Content", &JROpenClassCoursewareItem::m_Content},
        {"CCUserId", &JROpenClassCoursewareItem::m_CCUserId},
        {"CCVideoId", &JROpenClassCoursewareItem::m_CCVideoId},
        {"CCVideoUrl", &JROpenClassCoursewareItem::m_CCVideoUrl},
        {"ShareContent", &JROpenClassCoursewareItem::m_ShareContent},
        {"ShareLink", &JROpenClassCoursewareItem::m_ShareLink},
    };
    return fields;
}

QVariantMap JROpenClassCoursewareItem::encodeWithCoder() const
{
    return jr::course::archiveTexts(*this, archivedTexts());
}

JROpenClassCoursewareItemPtr JROpenClassCoursewareItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JROpenClassCoursewareItem>();
    // Restores the nine fields from the keys of archivedTexts().
    jr::course::restoreTexts(*item, a, archivedTexts());
    return item;
}
