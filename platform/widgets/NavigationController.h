#pragma once

#include "platform/widgets/ViewController.h"

#include <QList>
#include <QHash>
#include <QPointer>
#include <functional>

class QVariantAnimation;

namespace jr {

class NavigationBar;

// A stack of screens under a navigation bar. Pushes and pops slide (about a
// quarter second); a rightward drag that starts at the left edge pops the top
// screen unless this controller or the top screen forbids it
// (setDragBackEnabled(false) on either).
class NavigationController : public ViewController {
    Q_OBJECT
public:
    using BarFactory = std::function<NavigationBar *(QWidget *parent)>;

    static constexpr int kAnimationMs = 280;
    static constexpr int kDragEdgeWidth = 40; // points from the left edge where a drag-back may start

    explicit NavigationController(ViewController *root, BarFactory barFactory = {}, QWidget *parent = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController *controller, bool animated);
    // Pushes controller in the place of the top screen, which goes once it is off
    // screen: one slide, the keys going straight from the one to the other (a pop and
    // a push hand them to the screen between, read out on the way). At the root, a push.
    void replaceTopViewController(ViewController *controller, bool animated);
    // Returns the popped screen (deleted later, once off screen) or nullptr at the root.
    ViewController *popViewControllerAnimated(bool animated);
    QList<ViewController *> popToRootViewControllerAnimated(bool animated);
    QList<ViewController *> popToViewController(ViewController *controller, bool animated);
    // Takes one screen out: the top is popped; one under it goes with no transition,
    // the top staying. The root stays.
    void removeViewController(ViewController *controller, bool animated);
    // Takes a set of screens out wherever they stand (a flow's own, with screens pushed
    // over or between them meanwhile): those under the top go with no transition; when
    // the top is one of them, the stack goes back to the highest screen left. The root
    // and every screen not named stay.
    void removeViewControllers(const QList<ViewController *> &controllers, bool animated);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    ViewController *rootViewController() const;

    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const { return m_barHidden; }
    NavigationBar *navigationBar() const { return m_bar; }

    // True while a push, a pop or a drag-back is moving screens.
    bool isAnimating() const;

    // What the bar's back (or custom left) button does, from the keyboard or the
    // mouse's back button: Escape, Alt+Left, Back. False when the top screen is the
    // root or offers no way back. True, doing nothing, while the stack is held.
    bool goBack();

    // A HUD that takes input over this stack (laid on it or on what holds it) hides
    // the way back from a touch, and the drag waits for it. So does a request's
    // spinner laid on the top screen itself or inside it.
    bool isHeldByHUD() const;
    // Whether the back ways (the keys, the mouse's back button, the bar's way back)
    // wait. Under the top screen's own request they do not: the screen is left at once
    // and its HUD goes with it, while the request carries on and its outcome is told
    // where the user is. A result still fading, another screen's request or a HUD of
    // what holds the stack keeps them waiting.
    bool isBackHeld() const;
    // Held by holdBack() (a result's step still to come), on this stack or its top screen.
    bool isHeldByAStep() const;
    // The bar's way back (its left control) while the stack can go back; nullptr
    // under a hidden bar.
    QWidget *backControl() const;
    // Holds every stack on host or inside it as a HUD would, until released (a result
    // that has faded while the step after it, often leaving, is still to come).
    // A way back pressed meanwhile is done on release, unless the step left the screen.
    static void holdBack(QWidget *host);
    static void releaseBack(QWidget *host);

    // Tab information is the root screen's.
    QString tabTitle() const override;
    QString tabImageName() const override;
    QString activeTabImageName() const override;

Q_SIGNALS:
    void willShowViewController(jr::ViewController *controller, bool animated);
    // Emitted when a push or a pop has finished (after its animation); not after a
    // drag-back that snapped back.
    void didShowViewController(jr::ViewController *controller);

protected:
    QList<ViewController *> appearanceChildren() const override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class NavigationDragBack;
    void finishRunningAnimation();
    // Stacks controller over from and slides it on; removed go once it is in place.
    void slideOn(ViewController *from, ViewController *controller, bool animated, QList<ViewController *> removed);
    void transition(ViewController *from, ViewController *to, bool push, bool animated,
                    QList<ViewController *> removed);
    void layoutContent();
    QRect contentRect() const;
    void updateBar();
    void setTransitionProgress(qreal p);

    // drag-back
    bool canDragBack() const;
    void dragBegan();
    void dragMoved(qreal dx);
    void dragEnded(qreal dx, qreal velocity);

    QList<QPointer<ViewController>> m_stack;
    NavigationBar *m_bar = nullptr;
    bool m_barHidden = false;
    QVariantAnimation *m_animation = nullptr;
    QVariantAnimation *m_barAnimation = nullptr;
    struct Transition {
        QPointer<ViewController> from, to;
        bool push = true;
        QList<QPointer<ViewController>> removed;
        bool interactive = false;
        bool cancelled = false; // a drag-back that was let go early
    } m_transition;
    bool m_inTransition = false;
    // Where the keys were on a screen when another was pushed over it: they go back
    // there when it shows again.
    QHash<const ViewController *, QPointer<QWidget>> m_coveredFocus;
    class NavigationDragBack *m_dragBack = nullptr;
    QWidget *m_shadow = nullptr;
};

// Escape alone: a focused widget may answer it before a stack goes back on it.
bool isEscapeKey(const QEvent *event);
// Alt+Left, the Back key and a press of the mouse's back button: back over any widget.
bool isBackKeyOrButton(const QEvent *event);
// What lies innermost over `widget`'s window, closed as its own way out closes it: a
// menu, then a sheet or an alert, then a popup or a panel laid on a screen, then an
// open side drawer. False when none is open. Every way back asks this first.
bool closeInnermostLayer(const QWidget *widget);

} // namespace jr
