#include "exam/screens/JRExamController.h"

#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

JRExamController::JRExamController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("我的习题"));
}

void JRExamController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRExamController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupLeftItem();
    setupRightItem();
}

void JRExamController::onNetworkView()
{
    // Nothing to load yet: the cover just goes away.
    removeNetworkView();
}

void JRExamController::setupLeftItem()
{
    // No menu drawer yet: take away any left drawer left by another tab.
    JRBaseController::setupLeftItem();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
}

void JRExamController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}
