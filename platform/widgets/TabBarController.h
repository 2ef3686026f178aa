#pragma once

#include "platform/widgets/ViewController.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <functional>

namespace jr {

class TabBarButton;
class TabBarController;

struct TabBarControllerDelegate {
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController *, ViewController *) = 0;
    virtual void shouldNotSelectViewController(TabBarController *, ViewController *) = 0;
    virtual void didSelectViewController(TabBarController *, ViewController *) {}
};

// Screens side by side behind a tab bar at the bottom. A user tap asks the
// delegate first: a refusal keeps the current tab and then calls
// shouldNotSelectViewController; an allowed tap on the selected tab pops its
// stack to the root. Programmatic setSelectedIndex() does not ask. Ctrl+1 ... Ctrl+9,
// Ctrl+Tab and Ctrl+Shift+Tab tap a tab from the keyboard; the buttons take Tab focus.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    using ButtonFactory = std::function<TabBarButton *()>;

    explicit TabBarController(QWidget *parent = nullptr);
    ~TabBarController() override;

    void setViewControllers(const QList<ViewController *> &controllers);
    QList<ViewController *> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const;

    void setDelegate(TabBarControllerDelegate *delegate) { m_delegate = delegate; }
    TabBarControllerDelegate *delegate() const { return m_delegate; }

    void setTabBarHeight(qreal height);
    qreal tabBarHeight() const { return m_tabBarHeight; }
    void setMinimumHeightToDisplayTitle(qreal height);
    void setTitlesHidden(bool hidden);
    void setSelectedTabBackgroundImageName(const QString &name);
    void setTabTitleFont(const QFont &font);
    void setTextColor(const QColor &color);
    void setSelectedTextColor(const QColor &color);

    // Must be set before setViewControllers(); buttons are built there.
    void setButtonFactory(ButtonFactory factory) { m_factory = std::move(factory); }
    TabBarButton *tabButton(int index) const;
    QWidget *tabBar() const { return m_tabBar; }
    bool isTabBarHidden() const;

    // What a user's tap on tab `index` does (used by the buttons; public for tests and tools).
    void userTappedTab(int index);
    // The same from a shortcut; the keys then go to the tab shown.
    void tapFromKeyboard(int index);
    // The same from a click on its button; keys in the tab it hides go to the tab shown,
    // keys on another tab to the tab clicked.
    void tapByMouse(int index);

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    QList<ViewController *> appearanceChildren() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildButtons();
    void fillButton(TabBarButton *button, ViewController *controller);
    void layoutTabs();
    void updateBarVisibility();

    QList<QPointer<ViewController>> m_controllers;
    QList<TabBarButton *> m_buttons;
    QWidget *m_tabBar = nullptr;
    QWidget *m_content = nullptr;
    int m_selected = -1;
    TabBarControllerDelegate *m_delegate = nullptr;
    qreal m_tabBarHeight = 49.0;
    qreal m_minimumTitleHeight = 0.0;
    bool m_titlesHidden = false;
    QString m_selectedBackgroundName;
    QFont m_font;
    bool m_hasFont = false;
    QColor m_textColor, m_selectedTextColor;
    ButtonFactory m_factory;
};

} // namespace jr
