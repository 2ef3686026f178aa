#pragma once

#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace coursetest {

// Turns the mouse wheel over the middle of a list, notch by notch: down, or up (at the
// top of a list that is a pull).
inline void wheelBy(QWidget *viewport, int notches, int step)
{
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    for (int i = 0; i < notches; ++i) {
        QWheelEvent e(pos, viewport->mapToGlobal(pos), QPoint(0, step), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    }
}
inline void wheelDown(QWidget *viewport, int notches) { wheelBy(viewport, notches, -120); }
inline void wheelUp(QWidget *viewport, int notches) { wheelBy(viewport, notches, 120); }

// The app's shape around one tab screen: an outer stack (bar hidden) over a tab bar of
// two stacks, the screen at the root of tab 0 and a plain screen at the root of tab 1.
struct TabStage {
    jr::Window window;
    jr::NavigationController *outer;
    jr::TabBarController *tabs;
    jr::NavigationController *tabStack;

    explicit TabStage(jr::ViewController *root, QSize size = QSize(375, 667))
    {
        JRUINavigationBar::setAppearanceBarTintGradientColors(
            QList<QColor>{QColor(0x26, 0x60, 0xac), QColor(0x26, 0x60, 0xac)});
        tabs = new jr::TabBarController;
        tabs->setTabBarHeight(45);
        tabStack = new jr::NavigationController(root, &JRUINavigationBar::create);
        auto *other = new jr::ViewController;
        other->setTitle(QString::fromUtf8("资讯"));
        tabs->setViewControllers({tabStack, new jr::NavigationController(other, &JRUINavigationBar::create)});
        outer = new jr::NavigationController(tabs, &JRUINavigationBar::create);
        outer->setNavigationBarHidden(true);
        window.setRootViewController(outer);
        window.resize(size);
        window.makeKeyAndVisible();
        JRAppContext::setNavigationController(outer);
        JRAppContext::setTabBarController(tabs);
    }
    ~TabStage()
    {
        JRAppContext::setNavigationController(nullptr);
        JRAppContext::setTabBarController(nullptr);
    }
};

} // namespace coursetest
