/*
 * Builds the study-tab models from service records and turns them into and out of string-keyed
 * archive maps. A class card lists its archived text fields in one static table that both
 * encodeWithCoder and initWithCoder walk, so the two directions cannot drift apart. A package
 * archives its identity fields and, only once it has been given classes, a nested list of encoded
 * cards; restoring it uses the presence of that list to set the same flag again. The other two
 * types add a page entry made from a title and screen class, and a bounds-checked lookup into a
 * category's packages.
 */
#include "course/core/JRLearningModels.h"

#include "course/core/CourseResult.h"

using jr::course::decodedOf;
using jr::course::textOf;

using jr::course::archivedText;

// Only six fields come from the record; hours, lastLearnTime and imageUnit stay empty until set.
JRLearningClassCourseInfoItemPtr JRLearningClassCourseInfoItem::initWithDict(const QVariantMap &d)
{
    auto item = std::make_shared<JRLearningClassCourseInfoItem>();
    item->m_productId = textOf(d.value(QStringLiteral("ProductId")));
    item->m_className = decodedOf(d.value(QStringLiteral("ClassName")));
    item->m_classId = textOf(d.value(QStringLiteral("ClassId")));
    item->m_classImageUrl = textOf(d.value(QStringLiteral("Image")));
    item->m_classCount = textOf(d.value(QStringLiteral("CourseCount")));
    item->m_hasLearn = textOf(d.value(QStringLiteral("hasLearn")));
    return item;
}

// The first string of each pair is the archive key; a field left out of this table is neither
// written nor restored, and renaming a key leaves archives written before without a value under
// the new name.
std::span<const jr::course::ArchivedText<JRLearningClassCourseInfoItem>> JRLearningClassCourseInfoItem::archivedTexts()
{
    static const jr::course::ArchivedText<JRLearningClassCourseInfoItem> fields[] = {
        {"productId", &JRLearningClassCourseInfoItem::m_productId},
        {"className", &JRLearningClassCourseInfoItem::m_className},
        {"classId", &JRLearningClassCourseInfoItem::m_classId},
        {"classImageUrl", &JRLearningClassCourseInfoItem::m_classImageUrl},
        {"classCount", &JRLearningClassCourseInfoItem::m_classCount},
        {"hasLearn", &JRLearningClassCourseInfoItem::m_hasLearn},
        {"hours", &JRLearningClassCourseInfoItem::m_hours},
        {"lastLearnTime", &JRLearningClassCourseInfoItem::m_lastLearnTime},
        {"imageUnit", &JRLearningClassCourseInfoItem::m_imageUnit},
    };
    return fields;
}

QVariantMap JRLearningClassCourseInfoItem::encodeWithCoder() const
{
    return jr::course::archiveTexts(*this, archivedTexts());
}

JRLearningClassCourseInfoItemPtr JRLearningClassCourseInfoItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JRLearningClassCourseInfoItem>();
    jr::course::restoreTexts(*item, a, archivedTexts());
    return item;
}

// Appends rather than replaces, so a second call adds the classes again; entries that are not maps
// are skipped. The flag is set even when no entry is added.
void JRLearningClassItem::addlearningClassCoursesWithProductName(const QString &, const QVariantList &courseInfo)
{
    m_hasCourses = true;
    for (const QVariant &entry : courseInfo) {
        if (entry.typeId() == QMetaType::QVariantMap)
            m_courses.append(JRLearningClassCourseInfoItem::initWithDict(entry.toMap()));
    }
}

JRLearningClassCourseInfoItemPtr JRLearningClassItem::learningClassCourseInfoItemAtIndex(int index) const
{
    if (index < 0 || index >= m_courses.size())
        return nullptr;
    return m_courses.at(index);
}

// Example with 5 classes: location 3, length 4 gives from 3, to 5, so two classes; location -2,
// length 3 gives from 0, to 1, one class; a negative length gives nothing.
QList<JRLearningClassCourseInfoItemPtr> JRLearningClassItem::learningClassCourseInfoItemInRange(int location,
                                                                                                int length) const
{
    const int from = qBound(0, location, int(m_courses.size()));
    const int to = qBound(from, location + qMax(0, length), int(m_courses.size()));
    return m_courses.mid(from, to - from);
}

// The has-classes flag stays set, so the package still archives an empty class list afterwards.
void JRLearningClassItem::clearInfoData() { m_courses.clear(); }

QVariantMap JRLearningClassItem::encodeWithCoder() const
{
    QVariantList courses;
    for (const auto &c : m_courses)
        courses.append(c->encodeWithCoder());
    // OrgCode is left out, so a restored package has an empty one.
    QVariantMap a{{"ProductId", m_ProductId}, {"PackageName", m_ProductName}, {"ValidateDate", m_ValidateDate}};
    // The key is written only when classes were ever added, so a package never given classes and
    // one with an emptied list restore differently.
    if (m_hasCourses)
        a.insert(QStringLiteral("learningClassCourses"), courses);
    return a;
}

JRLearningClassItemPtr JRLearningClassItem::initWithCoder(const QVariantMap &a)
{
    auto item = std::make_shared<JRLearningClassItem>();
    item->m_ProductId = archivedText(a, "ProductId");
    item->m_ProductName = archivedText(a, "PackageName");
    item->m_ValidateDate = archivedText(a, "ValidateDate");
    // Presence of the key, not its content, restores the has-classes flag.
    if (a.contains(QStringLiteral("learningClassCourses"))) {
        item->m_hasCourses = true;
        for (const QVariant &c : a.value(QStringLiteral("learningClassCourses")).toList())
            item->m_courses.append(JRLearningClassCourseInfoItem::initWithCoder(c.toMap()));
    }
    return item;
}

JRLearnClassIndexPtr JRLearnClassIndex::controllerIndexWithTitle(const QString &title, const QString &controllerClass)
{
    // A new entry starts with an empty package list.
    auto entry = std::make_shared<JRLearnClassIndex>();
    entry->m_title = title;
    entry->m_controllerClass = controllerClass;
    return entry;
}

JRLearningClassItemPtr JRLearningCategory::learningClassItemOfCategoryIndex(int index) const
{
    // Out of range gives null, which the caller must check.
    if (index < 0 || index >= m_categoryData.size())
        return nullptr;
    return m_categoryData.at(index);
}
