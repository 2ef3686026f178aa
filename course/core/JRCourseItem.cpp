/*
 * Fills a lesson record from one reply map and supplies a fallback lecturer. Every field goes
 * through textOf, so a missing key leaves no value, and only CourseName is decoded.
 */
#include "course/core/JRCourseItem.h"

#include "course/core/CourseResult.h"
#include "ui/core/JRStringCipher.h"

using jr::course::decodedOf;
using jr::course::textOf;

void JRCourseItem::initWithDict(const QVariantMap &d)
{
    m_CourseId = textOf(d.value(QStringLiteral("CourseId")));
    m_CourseName = decodedOf(d.value(QStringLiteral("CourseName")));
    m_StudyDate = textOf(d.value(QStringLiteral("StudyDate")));
    m_PackageId = textOf(d.value(QStringLiteral("PackageId")));
    m_ClassId = textOf(d.value(QStringLiteral("ClassId")));
    m_OrgCode = textOf(d.value(QStringLiteral("OrgCode")));
    m_IsStudy = textOf(d.value(QStringLiteral("IsStudy")));
    m_Content = textOf(d.value(QStringLiteral("Content")));
    // The reply spells the key so.
    m_CCVideoId = textOf(d.value(QStringLiteral("CCVedioId")));
    m_Lecturer = textOf(d.value(QStringLiteral("Lecturer")));
    m_Hours = textOf(d.value(QStringLiteral("Hours")));
    m_IsExpired = textOf(d.value(QStringLiteral("IsExpired")));
}

std::shared_ptr<JRCourseItem> JRCourseItem::courseItemWithDict(const QVariantMap &dict)
{
    return std::make_shared<JRCourseItem>(dict);
}

QString JRCourseItem::defaultLecturer()
{
    // A fixed name is Base64-encoded from its UTF-8 bytes and passed through
    // JRStringEncodedReplace, giving the encoded form that server lecturer text also has.
    return JRStringEncodedReplace(QString::fromLatin1(QStringLiteral("Velmora").toUtf8().toBase64()));
}

QString JRCourseItem::Lecturer() const
{
    // An empty lecturer and a null one both fall back.
    return m_Lecturer.isEmpty() ? defaultLecturer() : m_Lecturer;
}
