#pragma once

#include "course/core/CourseResult.h"
#include "course/core/JROpenClassModels.h"

#include <QList>
#include <QObject>

// The data of the open-class tab: the categories, and inside each category the
// classes loaded page by page. Made by the tab screen; main thread only.
class JROpenClassManger : public QObject {
    Q_OBJECT
public:
    explicit JROpenClassManger(QObject *parent = nullptr);

    const QList<JROpenClassCourseItemPtr> &CategoryArray() const { return m_CategoryArray; }
    void setCategoryArray(const QList<JROpenClassCourseItemPtr> &list) { m_CategoryArray = list; }

    // A successful reply replaces every category (and the classes loaded into them);
    // a failure leaves them as they were.
    void getPublicCategoryListWithcompleteBlock(jr::course::Completion completeBlock);

    // One page of a category's classes into the category, through the category's
    // paging. Page 0 or 1 restarts the stamp and, on success, replaces the held
    // classes; a request of the category still on its way then changes nothing and
    // its completion gets an ignored result, as does a later page asked for while one
    // is on its way (nothing is sent). No end-of-list rule.
    void getPublicCourseListWithCategoryItem(const JROpenClassCourseItemPtr &item, quint32 page, quint32 pageSize,
                                             jr::course::Completion completeBlock);

    // Copies the counts of the first element of "Data" and appends its classes.
    static void analysisDataFromArray(const QVariantList &data, JROpenClassCourseItem *item);

private:
    QList<JROpenClassCourseItemPtr> m_CategoryArray;
};
