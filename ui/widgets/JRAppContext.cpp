#include "ui/widgets/JRAppContext.h"

#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarController.h"

#include <QPointer>

namespace {
QPointer<jr::NavigationController> g_navigation;
QPointer<jr::TabBarController> g_tabBar;
QPointer<jr::DrawerController> g_drawer;
} // namespace

jr::NavigationController *JRAppContext::navigationController() { return g_navigation; }
void JRAppContext::setNavigationController(jr::NavigationController *c) { g_navigation = c; }

jr::TabBarController *JRAppContext::tabBarController() { return g_tabBar; }
void JRAppContext::setTabBarController(jr::TabBarController *c) { g_tabBar = c; }

jr::DrawerController *JRAppContext::drawerController()
{
    // The drawer is whichever one holds the tab bar; fall back to the registered one
    // while the tab bar is not inside it yet.
    if (g_tabBar) {
        if (auto *drawer = jr::DrawerController::enclosing(g_tabBar))
            return drawer;
    }
    return g_drawer;
}
void JRAppContext::setDrawerController(jr::DrawerController *c) { g_drawer = c; }

bool JRAppContext::pushOnOuterStack(jr::ViewController *controller, bool animated)
{
    if (!g_navigation || !controller)
        return false;
    g_navigation->pushViewController(controller, animated);
    return true;
}
