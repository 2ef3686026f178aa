/*
 * Each time the tab root appears, the base class sets up its bar first; then the left item is
 * replaced by an empty one and the shared drawer is installed on the right.
 */
#include "settings/screens/JRTabRootController.h"

#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/NavBarButtonItem.h"

void JRTabRootController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupLeftItem();
    setupRightItem();
}

void JRTabRootController::setupLeftItem()
{
    JRBaseController::setupLeftItem();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
}

void JRTabRootController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}
