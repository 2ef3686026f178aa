#include "account/screens/JRPersonalCenterController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRPlaceholder.h"

JRPersonalCenterController::JRPersonalCenterController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("个人中心"));
}

void JRPersonalCenterController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRPersonalCenterController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void JRPersonalCenterController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}
