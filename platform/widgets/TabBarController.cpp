/*
 * Hosts child ViewControllers in one area and shows only the selected one, above a dark strip
 * holding one TabBarButton per child. m_controllers holds guarded pointers and m_buttons holds the
 * buttons; rebuildButtons keeps the two aligned by index. m_selected indexes both and is -1 when
 * there are no children. Mouse clicks, shortcuts and userTappedTab ask the delegate before calling
 * setSelectedIndex, which sends the children appearance calls that match this controller's own
 * appearance state. layoutTabs gives the selected child the area above the strip, or the whole
 * area when its navigation stack hides the bar.
 */
#include "platform/widgets/TabBarController.h"

#include "platform/widgets/DrawerController.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/TabBarButton.h"

#include <QApplication>
#include <QPainter>
#include <QShortcut>

namespace jr {

namespace {

class TabBarStrip : public QWidget {
public:
    explicit TabBarStrip(QWidget *parent)
        : QWidget(parent)
    {
        // The strip's paintEvent fills all of it, so no erase is needed.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x44, 0x44, 0x44));
    }
};

} // namespace

TabBarController::TabBarController(QWidget *parent)
    : ViewController(parent)
{
    m_tabBar = new TabBarStrip(this);
    // Ctrl+1 ... Ctrl+9 and Ctrl+(Shift+)Tab act as a tap on that tab, gating included;
    // also under a request's HUD, which a tab left behind does not hold.
    auto addShortcut = [this](const QList<QKeySequence> &keys, std::function<int()> target) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        ProgressHUD::leadsAway(shortcut);
        // target() runs at activation, so Ctrl+Tab reads the selection current at that moment.
        connect(shortcut, &QShortcut::activated, this, [this, target] { tapFromKeyboard(target()); });
    };
    for (int i = 0; i < 9; ++i)
        addShortcut({QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i))}, [i] { return i; });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [this] {
        const int n = int(m_controllers.size());
        // Wraps around: with 3 tabs and tab 2 selected it gives 0. With no tabs it gives -1, which
        // is ignored.
        return n > 0 ? (m_selected + 1) % n : -1;
    });
    addShortcut({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
                [this] {
                    const int n = int(m_controllers.size());
                    // Adding n before subtracting keeps the result non-negative: tab 0 of 3 gives
                    // 2.
                    return n > 0 ? (m_selected + n - 1) % n : -1;
                });
}

TabBarController::~TabBarController() = default;

QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> out;
    for (const auto &p : m_controllers) {
        // A QPointer becomes null when its child is deleted; such entries are skipped here, so
        // this list can be shorter than the tab count.
        if (p)
            out.append(p);
    }
    return out;
}

ViewController *TabBarController::selectedViewController() const
{
    if (m_selected < 0 || m_selected >= m_controllers.size())
        return nullptr;
    return m_controllers.at(m_selected);
}

QList<ViewController *> TabBarController::appearanceChildren() const
{
    if (ViewController *vc = selectedViewController())
        return {vc};
    return {};
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers)
{
    // Children get begin and end appearance calls here only while this controller has fully
    // appeared.
    const bool live = appearanceState() == AppearanceState::Appeared;
    ViewController *old = selectedViewController();
    for (const auto &p : std::as_const(m_controllers)) {
        if (p && !controllers.contains(p)) {
            // A selected child that is dropped finishes a disappear transition before it is
            // detached.
            if (p == old && live) {
                p->beginAppearanceTransition(false, false);
                p->endAppearanceTransition();
            }
            // Drops the titleChanged and willShowViewController connections made below.
            disconnect(p, nullptr, this, nullptr);
            p->hide();
            p->setParent(nullptr);
            p->setParentViewController(nullptr);
        }
    }
    m_controllers.clear();
    for (ViewController *vc : controllers) {
        if (!vc)
            continue;
        m_controllers.append(vc);
        vc->setParentViewController(this);
        if (vc->parentWidget() != this)
            vc->setParent(this);
        vc->hide();
        // Disconnecting before connecting keeps a child that is passed again from gaining
        // duplicate connections.
        disconnect(vc, nullptr, this, nullptr);
        if (auto *nav = qobject_cast<NavigationController *>(vc))
            connect(nav, &NavigationController::willShowViewController, this, [this] { updateBarVisibility(); });
        connect(vc, &ViewController::titleChanged, this, [this] { rebuildButtons(); });
    }
    // m_selected still holds the old index at this point; the loop after the selection is chosen
    // resets every button's selected state.
    rebuildButtons();
    m_selected = -1;
    if (!m_controllers.isEmpty()) {
        // Keeps the old selection if it is still in the list; otherwise indexOf gives -1, which
        // becomes tab 0.
        const int index = qMax(0, m_controllers.indexOf(old));
        m_selected = index;
        ViewController *vc = m_controllers.at(index);
        vc->loadViewIfNeeded();
        vc->show();
        // A child that was already selected is already shown, so only a new one gets an appear
        // transition.
        if (live && vc != old) {
            vc->beginAppearanceTransition(true, false);
            vc->endAppearanceTransition();
        }
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setSelected(i == m_selected);
    updateBarVisibility();
    layoutTabs();
}

void TabBarController::rebuildButtons()
{
    // Buttons are recreated only when the count changes; otherwise the existing ones are refilled
    // in place.
    if (m_buttons.size() != m_controllers.size()) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (int i = 0; i < m_controllers.size(); ++i) {
            TabBarButton *button = m_factory ? m_factory() : new TabBarButton;
            button->setParent(m_tabBar);
            // The index is looked up at click time from the button's position in m_buttons.
            connect(button, &QAbstractButton::clicked, this, [this, button] { tapByMouse(int(m_buttons.indexOf(button))); });
            button->show();
            m_buttons.append(button);
        }
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        fillButton(m_buttons.at(i), m_controllers.at(i));
        m_buttons.at(i)->setSelected(i == m_selected);
    }
    layoutTabs();
}

void TabBarController::fillButton(TabBarButton *button, ViewController *controller)
{
    if (!controller)
        return;
    button->tabImageWithName = controller->tabImageName();
    button->activeImageWithName = controller->activeTabImageName();
    button->tabTitle = controller->tabTitle();
    button->tabTitleFont = m_font;
    button->hasTabTitleFont = m_hasFont;
    button->textColor = m_textColor;
    button->selectedTextColor = m_selectedTextColor;
    // The image is loaded again for each button on every refill.
    button->selectedBackgroundImage = m_selectedBackgroundName.isEmpty() ? QImage() : imageNamed(m_selectedBackgroundName);
    button->tabBarHeight = m_tabBarHeight;
    button->minimumHeightToDisplayTitle = m_minimumTitleHeight;
    button->titleIsHidden = m_titlesHidden;
    button->setAccessibleName(button->tabTitle);
    button->update();
}

TabBarButton *TabBarController::tabButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void TabBarController::setSelectedIndex(int index)
{
    // Out-of-range indices and the current index do nothing, so selectedIndexChanged fires only on
    // a real change.
    if (index < 0 || index >= m_controllers.size() || index == m_selected)
        return;
    ViewController *from = selectedViewController();
    ViewController *to = m_controllers.at(index);
    to->loadViewIfNeeded();
    const AppearanceState state = appearanceState();
    const bool live = state == AppearanceState::Appeared;
    if (live) {
        if (from)
            from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    } else {
        // The tab bar is itself sliding in or out (a screen over it leaving or coming):
        // the tab left is gone now, and the one picked appears with the bar, else its
        // calls, and with them its first load, would never come.
        if (from)
            from->followAppearance(AppearanceState::Disappeared, false);
        to->followAppearance(state == AppearanceState::Appearing ? AppearanceState::Appearing
                                                                 : AppearanceState::Disappeared,
                             false);
    }
    // m_selected is set before layoutTabs so the new child gets the content geometry before it
    // shows.
    m_selected = index;
    layoutTabs();
    to->show();
    if (from)
        from->hide();
    // The end calls come after show and hide, once both children have their final visibility.
    if (live) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setSelected(i == m_selected);
    updateBarVisibility();
    // Also emitted for programmatic changes, not only for taps.
    Q_EMIT selectedIndexChanged(index);
}

void TabBarController::userTappedTab(int index)
{
    if (index < 0 || index >= m_controllers.size())
        return;
    ViewController *vc = m_controllers.at(index);
    // On refusal the delegate is told, the selection stays, and didSelectViewController is not
    // called.
    if (m_delegate && !m_delegate->shouldSelectViewController(this, vc)) {
        m_delegate->shouldNotSelectViewController(this, vc);
        return;
    }
    // Tapping the selected tab pops a navigation stack to its root; any other controller is left
    // as it is.
    if (index == m_selected) {
        if (auto *nav = qobject_cast<NavigationController *>(vc))
            nav->popToRootViewControllerAnimated(true);
    } else {
        setSelectedIndex(index);
    }
    if (m_delegate)
        m_delegate->didSelectViewController(this, vc);
}

void TabBarController::tapByMouse(int index)
{
    ViewController *before = selectedViewController();
    QWidget *focus = QApplication::focusWidget();
    // A click leaves the keys where they were, unless that is the screen it hides (there
    // they would be nowhere) or the tab left (a screen reader would name the tab that
    // no longer shows): they go to the screen shown, or to the tab clicked.
    const bool keysInTheTabLeft = !focus || (before && (before == focus || before->isAncestorOf(focus)));
    const bool keysOnATab = focus && m_buttons.contains(focus);
    userTappedTab(index);
    ViewController *now = selectedViewController();
    // Focus stays put when the tap was refused, hit the tab already shown, or did not end on the
    // clicked tab.
    if (!now || now == before || m_selected != index)
        return;
    if (keysInTheTabLeft)
        giveKeysToScreen(now->shownScreen());
    else if (keysOnATab)
        m_buttons.at(index)->setFocus(Qt::MouseFocusReason);
}

void TabBarController::tapFromKeyboard(int index)
{
    if (index < 0 || index >= m_controllers.size())
        return;
    ViewController *before = selectedViewController();
    DrawerController *drawer = DrawerController::enclosing(this);
    // The drawer state is taken before the tap; the drawer is closed below only if the tap leaves
    // tab `index` selected.
    const bool drawerOpen = drawer && drawer->openSide() != DrawerController::SideNone;
    userTappedTab(index);
    ViewController *now = selectedViewController();
    if (!now || m_selected != index)
        return;
    // The shortcut goes to the tab: a drawer open beside it closes (the same tab's
    // shortcut closes it as Escape does, the keys going back where they were).
    if (drawerOpen)
        drawer->closeDrawerAnimated(true);
    // Tapping the tab already shown only closes the drawer; the keys stay where they are.
    if (now == before)
        return;
    // The keys follow into the tab now shown (its screen's first control, or the first
    // to show while it loads), from wherever they were: the tab bar, the drawer, the
    // screen left.
    giveKeysToScreen(now->shownScreen());
}

bool TabBarController::isTabBarHidden() const
{
    auto *nav = qobject_cast<NavigationController *>(selectedViewController());
    if (!nav)
        return false;
    const auto stack = nav->viewControllers();
    for (ViewController *vc : stack) {
        // Any controller in the stack, not only the top one, can hide the bar.
        if (vc->hidesBottomBarWhenPushed())
            return true;
    }
    return false;
}

void TabBarController::updateBarVisibility()
{
    m_tabBar->setVisible(!isTabBarHidden());
    layoutTabs();
}

void TabBarController::layoutTabs()
{
    const int barH = qRound(m_tabBarHeight);
    const bool hidden = isTabBarHidden();
    // With a height of 600 and a 49 px bar the child gets 551 px. While hidden it gets the full
    // height, and the strip keeps its place unseen.
    const QRect content(0, 0, width(), hidden ? height() : qMax(0, height() - barH));
    if (ViewController *vc = selectedViewController())
        vc->setGeometry(content);
    m_tabBar->setGeometry(0, height() - barH, width(), barH);
    // The strip shares its parent with the children, so it is raised to stay above them.
    m_tabBar->raise();
    const int n = int(m_buttons.size());
    for (int i = 0; i < n; ++i) {
        // The integer split leaves no gaps: 320 px over 3 tabs gives edges 0, 106, 213 and 320.
        const int x0 = width() * i / n;
        const int x1 = width() * (i + 1) / n;
        m_buttons.at(i)->setGeometry(x0, 0, x1 - x0, barH);
    }
}

void TabBarController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutTabs();
}

void TabBarController::setTabBarHeight(qreal height)
{
    m_tabBarHeight = height;
    // This setter and each one after it calls rebuildButtons, which refills every button and lays
    // them out again.
    rebuildButtons();
}

void TabBarController::setMinimumHeightToDisplayTitle(qreal height)
{
    m_minimumTitleHeight = height;
    rebuildButtons();
}

void TabBarController::setTitlesHidden(bool hidden)
{
    m_titlesHidden = hidden;
    rebuildButtons();
}

void TabBarController::setSelectedTabBackgroundImageName(const QString &name)
{
    m_selectedBackgroundName = name;
    rebuildButtons();
}

void TabBarController::setTabTitleFont(const QFont &font)
{
    m_font = font;
    // m_hasFont records that a font was chosen; without it the buttons draw in 12 px bold.
    m_hasFont = true;
    rebuildButtons();
}

void TabBarController::setTextColor(const QColor &color)
{
    m_textColor = color;
    rebuildButtons();
}

void TabBarController::setSelectedTextColor(const QColor &color)
{
    m_selectedTextColor = color;
    rebuildButtons();
}

} // namespace jr
