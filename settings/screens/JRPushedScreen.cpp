#include "settings/screens/JRPushedScreen.h"

#include "platform/widgets/NavigationController.h"

void takeKeysOnClick(JRBaseController *screen)
{
    // A click on the screen gives it the keys, so Escape and Alt+Left reach its stack.
    // Not a Tab stop: the screen draws no focus and is no control a reader could use.
    screen->setFocusPolicy(Qt::ClickFocus);
}

void JRPushedScreen::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    takeKeysOnClick(this);
}

void JRPushedScreen::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRPushedScreen::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}
