#pragma once

namespace jr {
class NavigationController;
class TabBarController;
class DrawerController;
class ViewController;
} // namespace jr

// The root containers of the running app, registered by the app delegate at
// launch. Screens of every module reach the outer stack (full-screen pushes),
// the tab bar and the root drawer through here without linking the app itself.
class JRAppContext {
public:
    // The outer navigation stack, root of the window; full-screen screens go here.
    static jr::NavigationController *navigationController();
    static void setNavigationController(jr::NavigationController *controller);

    // The five-tab bar.
    static jr::TabBarController *tabBarController();
    static void setTabBarController(jr::TabBarController *controller);

    // The drawer that holds the tab bar as its centre (nullptr before launch).
    static jr::DrawerController *drawerController();
    static void setDrawerController(jr::DrawerController *controller);

    // Pushes on the outer stack; false when there is none yet.
    static bool pushOnOuterStack(jr::ViewController *controller, bool animated = true);
};
