#include "course/core/JROpenClassModels.h"

#include "course/core/CourseResult.h"

using jr::course::decodedOf;
using jr::course::textOf;

namespace {
QString str(const QVariantMap &m, const char *key) { return m.value(QLatin1String(key)).toString(); }
} // namespace

// ---- JROpenClassCourseInfoItem ------------------------------------------------

QVariantMap JROpenClassCourseInfoItem::encodeWithCoder() const
{
    return {{"SubjectId", m_SubjectId},     {"CourseId", m_CourseId},       {"ImageUrl", m_ImageUrl},
            {"CourseName", m_CourseName},   {"Description", m_Description}, {"PublishDate", m_PublishDate},
            {"Hours", m_Hours},             {"IsFree", m_IsFree}};
}

JROpenClassCourseInfoItemPtr JROpenClassCourseInfoItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JROpenClassCourseInfoItem>();
    item->m_SubjectId = str(a, "SubjectId");
    item->m_CourseId = str(a, "CourseId");
    item->m_ImageUrl = str(a, "ImageUrl");
    item->m_CourseName = str(a, "CourseName");
    item->m_Description = str(a, "Description");
    item->m_PublishDate = str(a, "PublishDate");
    item->m_Hours = str(a, "Hours");
    item->m_IsFree = str(a, "IsFree");
    return item;
}

// ---- JROpenClassCourseItem ----------------------------------------------------

JROpenClassCourseItem::JROpenClassCourseItem() : m_time(QStringLiteral("")) {}

void JROpenClassCourseItem::addOpenClassCoursesWithSubjectId(const QString &subjectId, const QVariantList &courseInfo)
{
    m_hasCourses = true;
    for (const QVariant &entry : courseInfo) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap r = entry.toMap();
        auto item = std::make_shared<JROpenClassCourseInfoItem>();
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

void JROpenClassCourseItem::clearPreData() { m_openClassCourses.clear(); }

QVariantMap JROpenClassCourseItem::encodeWithCoder() const
{
    QVariantList courses;
    for (const auto &c : m_openClassCourses)
        courses.append(c->encodeWithCoder());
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
    item->m_SubjectId = str(a, "SubjectId");
    item->m_SubjectName = str(a, "SubjectName");
    item->m_PageCount = quint32(a.value(QStringLiteral("PageCount")).toInt());
    item->m_InfoCount = quint32(a.value(QStringLiteral("InfoCount")).toInt());
    item->m_time = a.contains(QStringLiteral("time")) ? str(a, "time") : QStringLiteral("");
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

QVariantMap JROpenClassCoursewareItem::encodeWithCoder() const
{
    return {{"CourseId", m_CourseId},   {"CourseName", m_CourseName},     {"Description", m_Description},
            {"Content", m_Content},     {"CCUserId", m_CCUserId},         {"CCVideoId", m_CCVideoId},
            {"CCVideoUrl", m_CCVideoUrl}, {"ShareContent", m_ShareContent}, {"ShareLink", m_ShareLink}};
}

JROpenClassCoursewareItemPtr JROpenClassCoursewareItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JROpenClassCoursewareItem>();
    item->m_CourseId = str(a, "CourseId");
    item->m_CourseName = str(a, "CourseName");
    item->m_Description = str(a, "Description");
    item->m_Content = str(a, "Content");
    item->m_CCUserId = str(a, "CCUserId");
    item->m_CCVideoId = str(a, "CCVideoId");
    item->m_CCVideoUrl = str(a, "CCVideoUrl");
    item->m_ShareContent = str(a, "ShareContent");
    item->m_ShareLink = str(a, "ShareLink");
    return item;
}
