#pragma once

#include "course/core/JROpenClassModels.h"
#include "course/screens/JRCourseSideList.h"

#include <functional>

// The left drawer of the open-class tab: the categories, the shown one marked.
class JROpenClassCategoryController : public JRCourseSideList {
    Q_OBJECT
public:
    explicit JROpenClassCategoryController(QWidget *parent = nullptr);

    void setCategory(const QList<JROpenClassCourseItemPtr> &category) { m_category = category; }
    const QList<JROpenClassCourseItemPtr> &category() const { return m_category; }
    int preSelectIndex() const { return m_preSelectIndex; }
    void reloadData();

    // The tab screen, told of every chosen row.
    std::function<void(int row)> categoryCurrentRow;

private:
    void chooseRow(int row);
    QList<JROpenClassCourseItemPtr> m_category;
    int m_preSelectIndex = 0;
};
