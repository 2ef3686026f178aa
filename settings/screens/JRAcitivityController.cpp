#include "settings/screens/JRAcitivityController.h"

#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

JRAcitivityController::JRAcitivityController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("发现"));
}

void JRAcitivityController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRAcitivityController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupLeftItem();
    setupRightItem();
}

void JRAcitivityController::setupLeftItem()
{
    JRBaseController::setupLeftItem();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
}

void JRAcitivityController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}

void JRAcitivityController::runScript(const QString &script)
{
    m_scripts.append(script);
}
