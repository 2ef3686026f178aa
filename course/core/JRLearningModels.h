/*
 * Declares the study-tab models: a class card, a bought package that holds a list of cards, a
 * paged-menu entry that holds a list of packages, and a named category of packages. Each is
 * handled through a shared_ptr alias, so a list copied from one holder to another points at the
 * same card and package objects. Cards and packages round-trip through QVariantMap archives; a
 * package separately records whether it was ever given classes, and that flag decides whether its
 * archive carries a class list at all.
 */
#pragma once

#include "course/core/CourseArchive.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// One class of a bought package, as the package grid shows it as a card.
class JRLearningClassCourseInfoItem {
public:
    JRLearningClassCourseInfoItem() = default;
    // Fills six of the nine fields from a service record; the other three stay empty.
    static std::shared_ptr<JRLearningClassCourseInfoItem> initWithDict(const QVariantMap &dict);

    QString productId() const { return m_productId; }
    QString className() const { return m_className; }
    QString classId() const { return m_classId; }
    QString classImageUrl() const { return m_classImageUrl; }
    QString classCount() const { return m_classCount; }
    QString hasLearn() const { return m_hasLearn; }
    QString hours() const { return m_hours; }
    QString lastLearnTime() const { return m_lastLearnTime; }
    QString imageUnit() const { return m_imageUnit; }
    void setProductId(const QString &v) { m_productId = v; }
    void setClassName(const QString &v) { m_className = v; }
    void setClassId(const QString &v) { m_classId = v; }
    void setClassImageUrl(const QString &v) { m_classImageUrl = v; }
    void setClassCount(const QString &v) { m_classCount = v; }
    void setHasLearn(const QString &v) { m_hasLearn = v; }
    void setHours(const QString &v) { m_hours = v; }
    void setLastLearnTime(const QString &v) { m_lastLearnTime = v; }
    void setImageUnit(const QString &v) { m_imageUnit = v; }

    // Writes all nine fields under the keys of archivedTexts().
    QVariantMap encodeWithCoder() const;
    // Reads the same keys back into a new card.
    static std::shared_ptr<JRLearningClassCourseInfoItem> initWithCoder(const QVariantMap &archive);

private:
    // One table of archive key and member pairs, walked by both archive directions.
    static std::span<const jr::course::ArchivedText<JRLearningClassCourseInfoItem>> archivedTexts();
    // Every field is text, even the class count and the learned flag, as they come from the
    // record.
    QString m_productId, m_className, m_classId, m_classImageUrl, m_classCount, m_hasLearn, m_hours,
        m_lastLearnTime, m_imageUnit;
};
using JRLearningClassCourseInfoItemPtr = std::shared_ptr<JRLearningClassCourseInfoItem>;

// One bought class package with its classes.
class JRLearningClassItem {
public:
    QString ProductId() const { return m_ProductId; }
    QString ProductName() const { return m_ProductName; }
    QString ValidateDate() const { return m_ValidateDate; }
    QString OrgCode() const { return m_OrgCode; }
    void setProductId(const QString &v) { m_ProductId = v; }
    void setProductName(const QString &v) { m_ProductName = v; }
    void setValidateDate(const QString &v) { m_ValidateDate = v; }
    void setOrgCode(const QString &v) { m_OrgCode = v; }

    // A reference to the package's own list; it stays valid only while the package lives.
    const QList<JRLearningClassCourseInfoItemPtr> &learningClassCourses() const { return m_courses; }
    // True after any call to add classes, even one that added none, and still true after
    // clearInfoData().
    bool hasLearningClassCourses() const { return m_hasCourses; }

    // Appends one class per record; the name is not stored (ProductName holds it).
    void addlearningClassCoursesWithProductName(const QString &productName, const QVariantList &courseInfo);
    // Nothing outside the list.
    JRLearningClassCourseInfoItemPtr learningClassCourseInfoItemAtIndex(int index) const;
    // The classes of the range, clipped to the list.
    QList<JRLearningClassCourseInfoItemPtr> learningClassCourseInfoItemInRange(int location, int length) const;
    // Empties the classes but keeps the has-classes flag.
    void clearInfoData();

    // The organisation code is not archived.
    QVariantMap encodeWithCoder() const;
    // Restores identity fields and, when the archive has a class list, the classes and the flag;
    // OrgCode comes back empty.
    static std::shared_ptr<JRLearningClassItem> initWithCoder(const QVariantMap &archive);

private:
    // m_OrgCode is set from the bought-products reply but not archived.
    QString m_ProductId, m_ProductName, m_ValidateDate, m_OrgCode;
    QList<JRLearningClassCourseInfoItemPtr> m_courses;
    // Decides whether encodeWithCoder writes the class list key.
    bool m_hasCourses = false;
};
using JRLearningClassItemPtr = std::shared_ptr<JRLearningClassItem>;

// One page of a paged menu: its title, the name of the screen class that shows it,
// and its data.
class JRLearnClassIndex {
public:
    // Makes an entry with the given title and screen class name and an empty package list.
    static std::shared_ptr<JRLearnClassIndex> controllerIndexWithTitle(const QString &title,
                                                                       const QString &controllerClass);

    QString title() const { return m_title; }
    QString controllerClass() const { return m_controllerClass; }
    void setTitle(const QString &v) { m_title = v; }
    void setControllerClass(const QString &v) { m_controllerClass = v; }

    // Non-const access lets holders clear and refill the list in place; the study manager does so
    // when packages arrive.
    QList<JRLearningClassItemPtr> &dataSourceArray() { return m_dataSourceArray; }
    const QList<JRLearningClassItemPtr> &dataSourceArray() const { return m_dataSourceArray; }
    void setDataSourceArray(const QList<JRLearningClassItemPtr> &v) { m_dataSourceArray = v; }

private:
    QString m_title;
    QString m_controllerClass;
    QList<JRLearningClassItemPtr> m_dataSourceArray;
};
using JRLearnClassIndexPtr = std::shared_ptr<JRLearnClassIndex>;

// A named list of packages.
class JRLearningCategory {
public:
    QString categoryName() const { return m_categoryName; }
    void setCategoryName(const QString &v) { m_categoryName = v; }
    // Non-const reference: callers may edit the category's list directly.
    QList<JRLearningClassItemPtr> &categoryData() { return m_categoryData; }
    void setCategoryData(const QList<JRLearningClassItemPtr> &v) { m_categoryData = v; }
    // Null for an index outside the list.
    JRLearningClassItemPtr learningClassItemOfCategoryIndex(int index) const;

private:
    QString m_categoryName;
    QList<JRLearningClassItemPtr> m_categoryData;
};
