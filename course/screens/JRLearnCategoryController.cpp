/*
 * Lists the learning manager's package names in the drawer, reloaded each time it is about to
 * show; a chosen row goes to the grid, if set, then the drawer closes.
 */
#include "course/screens/JRLearnCategoryController.h"

#include "course/core/JRLearningManger.h"
#include "platform/widgets/DrawerController.h"
#include "ui/widgets/JRBaseController.h"

JRLearnCategoryController::JRLearnCategoryController(QWidget *parent)
    : JRCourseSideList(QString::fromUtf8("系列分类"), 1, 60, parent)
{
    onWillAppear = [this] { reloadData(); };
    onRowChosen = [this](int row) {
        if (categoryCurrentRow)
            categoryCurrentRow(row);
        if (auto *drawer = JRBaseController::drawerController())
            drawer->closeDrawerAnimated(true);
    };
}

void JRLearnCategoryController::reloadData()
{
    QStringList names;
    // Same order as the grid's sections, so a row number picks out a section there.
    for (const auto &package : JRLearningManger::sharedInstance().packages())
        names << package->ProductName();
    setRows(names);
}
