#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace jr {

class NavigationItem;
class NavigationController;
class TabBarController;

// Base of every screen. The widget is its own view. Containers (navigation,
// tab bar, drawer, window) drive the appearance calls; a screen only overrides
// the virtuals and must call the base version first.
class ViewController : public QWidget {
    Q_OBJECT
public:
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    QWidget *view() { return this; }

    QString title() const { return m_title; }
    // Also becomes the navigation item's title.
    void setTitle(const QString &title);

    NavigationItem *navigationItem();

    // The nearest container of that kind above this screen (not this screen itself).
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;
    ViewController *parentViewController() const { return m_parentViewController; }

    // What a tab-bar container shows for this screen.
    virtual QString tabTitle() const { return title(); }
    virtual QString tabImageName() const { return {}; }
    virtual QString activeTabImageName() const { return {}; }

    // A screen can forbid the drag-to-pop of its navigation stack while it is on top.
    void setDragBackEnabled(bool enabled) { m_dragBackEnabled = enabled; }
    bool dragBackEnabled() const { return m_dragBackEnabled; }

    // When pushed on a stack inside a tab-bar container, the tab bar hides while
    // this screen is anywhere in that stack.
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }

    // The innermost screen shown in this one: the top of a stack, the selected tab,
    // a drawer's centre, down to a screen that holds no other; this one when it holds none.
    ViewController *shownScreen();

    // The control that takes the keys when the screen is pushed, where the screen left
    // them on no control of its own (on itself, or on a part a click alone focuses):
    // none by default, and the first control of the screen has them.
    virtual QWidget *arrivalControl() { return nullptr; }

    // Runs viewDidLoad() once. Containers call it before a screen is first shown.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    // --- For containers ---------------------------------------------------
    // begin(true) -> viewWillAppear, end() -> viewDidAppear (and the same for
    // disappearing). Repeated or mismatched calls are ignored, so each callback
    // fires once per real transition. The calls reach the visible children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Takes the screen to `state` with the calls a transition of its own would make
    // (none when it is there): for a screen that joins or leaves a container while the
    // container is itself appearing or disappearing, or that finished moving inside it
    // meanwhile, so it ends where the container does and its calls still come once.
    void followAppearance(AppearanceState state, bool animated);
    AppearanceState appearanceState() const { return m_appearance; }
    // How often the screen began to appear: a reply tells by it whether the user left
    // the screen, and maybe came back, since it was asked for.
    quint64 showings() const { return m_showings; }
    void setParentViewController(ViewController *parent) { m_parentViewController = parent; }

Q_SIGNALS:
    void titleChanged(const QString &title);

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    // The children that receive this screen's appearance calls (the top of a
    // stack, the selected tab, the centre and an open drawer).
    virtual QList<ViewController *> appearanceChildren() const { return {}; }

    void showEvent(QShowEvent *event) override;

private:
    QString m_title;
    NavigationItem *m_navigationItem = nullptr;
    QPointer<ViewController> m_parentViewController;
    AppearanceState m_appearance = AppearanceState::Disappeared;
    quint64 m_showings = 0;
    bool m_transitionAnimated = false;
    bool m_dragBackEnabled = true;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_viewLoaded = false;
};

} // namespace jr
