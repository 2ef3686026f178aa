/*
 * Three value types describe open classes: one class as a list entry, one category holding the
 * entries loaded so far with its counters and paging, and the play details of one class. Apart
 * from the category's counters, flags, list and paging, every field is plain text. Each text field
 * has a getter that returns its value and a setter that replaces it. Each type is shared through a
 * std::shared_ptr alias. Each declares an encodeWithCoder/initWithCoder pair that turns it into a
 * QVariantMap and builds a shared instance back from one.
 */
#pragma once

#include "course/core/CourseArchive.h"
#include "ui/core/ListPaging.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// One open class as the class list shows it. Names and descriptions are held decoded.
class JROpenClassCourseInfoItem {
public:
    QString SubjectId() const { return m_SubjectId; }
    QString CourseId() const { return m_CourseId; }
    QString ImageUrl() const { return m_ImageUrl; }
    QString CourseName() const { return m_CourseName; }
    QString Description() const { return m_Description; }
    QString PublishDate() const { return m_PublishDate; }
    QString Hours() const { return m_Hours; }
    // IsFree is kept as text, and isMembersOnly compares it with "2" exactly, so an empty value or
    // any other code reads as not members-only.
    QString IsFree() const { return m_IsFree; }
    void setSubjectId(const QString &v) { m_SubjectId = v; }
    void setCourseId(const QString &v) { m_CourseId = v; }
    void setImageUrl(const QString &v) { m_ImageUrl = v; }
    void setCourseName(const QString &v) { m_CourseName = v; }
    void setDescription(const QString &v) { m_Description = v; }
    void setPublishDate(const QString &v) { m_PublishDate = v; }
    void setHours(const QString &v) { m_Hours = v; }
    void setIsFree(const QString &v) { m_IsFree = v; }

    // "2" marks a class for members only.
    bool isMembersOnly() const { return m_IsFree == QLatin1String("2"); }

    // The map made here is what initWithCoder reads back; the static function hands back a shared
    // item instead of filling this one.
    QVariantMap encodeWithCoder() const;
    static std::shared_ptr<JROpenClassCourseInfoItem> initWithCoder(const QVariantMap &archive);

private:
    static std::span<const jr::course::ArchivedText<JROpenClassCourseInfoItem>> archivedTexts();
    // All eight fields start empty, and no setter checks or trims its value.
    QString m_SubjectId, m_CourseId, m_ImageUrl, m_CourseName, m_Description, m_PublishDate, m_Hours, m_IsFree;
};
using JROpenClassCourseInfoItemPtr = std::shared_ptr<JROpenClassCourseInfoItem>;

// One open-class category with the classes of it loaded so far and their paging state.
class JROpenClassCourseItem {
public:
    JROpenClassCourseItem();

    QString SubjectId() const { return m_SubjectId; }
    QString SubjectName() const { return m_SubjectName; }
    void setSubjectId(const QString &v) { m_SubjectId = v; }
    void setSubjectName(const QString &v) { m_SubjectName = v; }

    // Empty until the first records are added (hasOpenClassCourses() tells the two apart).
    const QList<JROpenClassCourseInfoItemPtr> &openClassCourses() const { return m_openClassCourses; }
    bool hasOpenClassCourses() const { return m_hasCourses; }
    // The list size is narrowed to int for callers that index rows with int.
    int courseCount() const { return int(m_openClassCourses.size()); }

    // Both counters are unsigned 32-bit values starting at 0; this class only stores them and
    // never derives either one from the list.
    quint32 PageCount() const { return m_PageCount; }
    quint32 InfoCount() const { return m_InfoCount; }
    QString time() const { return m_time; }
    bool isSelected() const { return m_isSelected; }
    void setPageCount(quint32 v) { m_PageCount = v; }
    void setInfoCount(quint32 v) { m_InfoCount = v; }
    void setTime(const QString &v) { m_time = v; }
    void setIsSelected(bool v) { m_isSelected = v; }

    // Appends one class per record, in order, under the given subject.
    void addOpenClassCoursesWithSubjectId(const QString &subjectId, const QVariantList &courseInfo);
    void clearPreData();
    // The category's paging: it outlives the list screens that show it.
    jr::ListPaging &paging() { return m_paging; }
    const jr::ListPaging &paging() const { return m_paging; }

    QVariantMap encodeWithCoder() const;
    static std::shared_ptr<JROpenClassCourseItem> initWithCoder(const QVariantMap &archive);

private:
    QString m_SubjectId;
    QString m_SubjectName;
    // Entries are held by shared pointer, so an entry handed to another screen stays alive while
    // that screen keeps its pointer, even if this list drops it.
    QList<JROpenClassCourseInfoItemPtr> m_openClassCourses;
    bool m_hasCourses = false;
    quint32 m_PageCount = 0;
    quint32 m_InfoCount = 0;
    QString m_time;
    bool m_isSelected = false;
    // Held by value: the references returned by paging() reach this member itself, so changes made
    // through them persist in the category.
    jr::ListPaging m_paging;
};
using JROpenClassCourseItemPtr = std::shared_ptr<JROpenClassCourseItem>;

// The play information of one open class.
class JROpenClassCoursewareItem {
public:
    QString CourseId() const { return m_CourseId; }
    QString CourseName() const { return m_CourseName; }
    QString Description() const { return m_Description; }
    QString Content() const { return m_Content; }
    QString CCUserId() const { return m_CCUserId; }
    QString CCVideoId() const { return m_CCVideoId; }
    QString CCVideoUrl() const { return m_CCVideoUrl; }
    QString ShareContent() const { return m_ShareContent; }
    QString ShareLink() const { return m_ShareLink; }
    void setCourseId(const QString &v) { m_CourseId = v; }
    void setCourseName(const QString &v) { m_CourseName = v; }
    void setDescription(const QString &v) { m_Description = v; }
    void setContent(const QString &v) { m_Content = v; }
    void setCCUserId(const QString &v) { m_CCUserId = v; }
    void setCCVideoId(const QString &v) { m_CCVideoId = v; }
    void setCCVideoUrl(const QString &v) { m_CCVideoUrl = v; }
    void setShareContent(const QString &v) { m_ShareContent = v; }
    void setShareLink(const QString &v) { m_ShareLink = v; }

    // Overwrites every field from the record; a missing key empties its field.
    void setOpenClassCoursewareWithInfo(const QVariantMap &info);

    QVariantMap encodeWithCoder() const;
    static std::shared_ptr<JROpenClassCoursewareItem> initWithCoder(const QVariantMap &archive);

private:
    static std::span<const jr::course::ArchivedText<JROpenClassCoursewareItem>> archivedTexts();
    // Nine text fields, all empty until set one by one or filled from a record.
    QString m_CourseId, m_CourseName, m_Description, m_Content, m_CCUserId, m_CCVideoId, m_CCVideoUrl,
        m_ShareContent, m_ShareLink;
};
using JROpenClassCoursewareItemPtr = std::shared_ptr<JROpenClassCoursewareItem>;
