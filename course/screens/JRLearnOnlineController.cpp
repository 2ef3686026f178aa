#include "course/screens/JRLearnOnlineController.h"

#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

JRLearnOnlineController::JRLearnOnlineController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("在线学习"));
}

void JRLearnOnlineController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRLearnOnlineController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupLeftItem();
    setupRightItem();
}

void JRLearnOnlineController::onNetworkView()
{
    // Nothing to load yet: the cover just goes away.
    removeNetworkView();
}

void JRLearnOnlineController::setupLeftItem()
{
    // No menu drawer yet: take away any left drawer left by another tab.
    JRBaseController::setupLeftItem();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
}

void JRLearnOnlineController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}
