#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// One lesson of a class (the server calls it a course). Only CourseName is decoded;
// Content and Lecturer stay server text until shown.
class JRCourseItem {
public:
    JRCourseItem() = default;
    explicit JRCourseItem(const QVariantMap &dict) { initWithDict(dict); }
    void initWithDict(const QVariantMap &dict);
    static std::shared_ptr<JRCourseItem> courseItemWithDict(const QVariantMap &dict);

    // The encoded form of the lecturer shown when a lesson names none.
    static QString defaultLecturer();

    QString CourseId() const { return m_CourseId; }
    QString CourseName() const { return m_CourseName; }
    QString StudyDate() const { return m_StudyDate; }
    QString PackageId() const { return m_PackageId; }
    QString ClassId() const { return m_ClassId; }
    QString OrgCode() const { return m_OrgCode; }
    // "1" studied, "0" not; "2" on the lesson being opened.
    QString IsStudy() const { return m_IsStudy; }
    QString Content() const { return m_Content; }
    QString CCVideoId() const { return m_CCVideoId; }
    // The stored lecturer, or defaultLecturer() when there is none.
    QString Lecturer() const;
    QString Hours() const { return m_Hours; }
    // "1" while the lesson may be played.
    QString IsExpired() const { return m_IsExpired; }

    void setCourseId(const QString &v) { m_CourseId = v; }
    void setCourseName(const QString &v) { m_CourseName = v; }
    void setStudyDate(const QString &v) { m_StudyDate = v; }
    void setPackageId(const QString &v) { m_PackageId = v; }
    void setClassId(const QString &v) { m_ClassId = v; }
    void setOrgCode(const QString &v) { m_OrgCode = v; }
    void setIsStudy(const QString &v) { m_IsStudy = v; }
    void setContent(const QString &v) { m_Content = v; }
    void setCCVideoId(const QString &v) { m_CCVideoId = v; }
    void setLecturer(const QString &v) { m_Lecturer = v; }
    void setHours(const QString &v) { m_Hours = v; }
    void setIsExpired(const QString &v) { m_IsExpired = v; }

    bool isPlayable() const { return m_IsExpired == QLatin1String("1"); }

private:
    QString m_CourseId, m_CourseName, m_StudyDate, m_PackageId, m_ClassId, m_OrgCode, m_IsStudy, m_Content,
        m_CCVideoId, m_Lecturer, m_Hours, m_IsExpired;
};
using JRCourseItemPtr = std::shared_ptr<JRCourseItem>;
