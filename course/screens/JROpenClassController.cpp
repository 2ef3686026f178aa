#include "course/screens/JROpenClassController.h"

#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

JROpenClassController::JROpenClassController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("公开课"));
}

void JROpenClassController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JROpenClassController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupLeftItem();
    setupRightItem();
}

void JROpenClassController::onNetworkView()
{
    // Nothing to load yet: the cover just goes away.
    removeNetworkView();
}

void JROpenClassController::setupLeftItem()
{
    // No menu drawer yet: take away any left drawer left by another tab.
    JRBaseController::setupLeftItem();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
}

void JROpenClassController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}
