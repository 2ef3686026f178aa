#pragma once

#include "course/screens/JRCourseSideList.h"

// The series chooser, left drawer of the online-study tab: the bought packages by name.
class JRLearnCategoryController : public JRCourseSideList {
    Q_OBJECT
public:
    explicit JRLearnCategoryController(QWidget *parent = nullptr);

    // Rows follow the learning manager's packages.
    void reloadData();

    // The grid, told of the chosen package (unset: a choice only closes the drawer).
    std::function<void(int row)> categoryCurrentRow;
};
