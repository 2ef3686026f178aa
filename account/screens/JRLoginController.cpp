#include "account/screens/JRLoginController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRPlaceholder.h"

JRLoginController::JRLoginController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("登录"));
}

void JRLoginController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

// Pushed on stacks whose bar is hidden: the screen shows the bar only while it is up.
void JRLoginController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void JRLoginController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}
