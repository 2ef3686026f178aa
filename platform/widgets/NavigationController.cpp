#include "platform/widgets/NavigationController.h"

#include "platform/widgets/DrawerController.h"
#include "platform/widgets/EdgeShadow.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/ModalCover.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/PanGestureRouter.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace jr {

namespace {

void watchBackButton();
bool hasOpenLayer(const QWidget *widget);

constexpr const char *kBackHolds = "_jr_backHolds";

// Every host held now, to find those inside a stack's top screen.
QList<QPointer<QWidget>> &heldHosts()
{
    static QList<QPointer<QWidget>> hosts;
    return hosts;
}

// A way back pressed while a result's step was still to come: done once the step has
// run, unless the step left that screen itself (the press is not lost, nor done twice).
struct PendingBack {
    QPointer<NavigationController> stack;
    QPointer<ViewController> from;
};
QList<PendingBack> &pendingBacks()
{
    static QList<PendingBack> pending;
    return pending;
}

// A spinner or a progress: the HUD waits on a request (a result or a notice does not).
bool waitsOnARequest(const ProgressHUD *hud)
{
    return hud->isVisible() && hud->waitsOnARequest();
}

constexpr qreal kUnderlapParallax = 0.3; // the screen below moves at this share of the top's speed
constexpr int kShadowWidth = 10;

} // namespace

class NavigationDragBack : public PanHandler {
public:
    explicit NavigationDragBack(NavigationController *nav)
        : m_nav(nav)
    {
        PanGestureRouter::add(this);
    }
    QWidget *panArea() const override { return m_nav; }
    bool panShouldBegin(QWidget *, QPointF pressPos, QPointF delta) override
    {
        if (delta.x() <= 0 || pressPos.x() > NavigationController::kDragEdgeWidth || !m_nav->canDragBack())
            return false;
        m_nav->dragBegan();
        return true;
    }
    void panChanged(QPointF t) override { m_nav->dragMoved(t.x()); }
    void panEnded(QPointF t, QPointF v) override { m_nav->dragEnded(t.x(), v.x()); }

private:
    NavigationController *m_nav;
};

NavigationController::NavigationController(ViewController *root, BarFactory barFactory, QWidget *parent)
    : ViewController(parent)
{
    watchBackButton();
    watchPresses();
    m_bar = barFactory ? barFactory(this) : new NavigationBar(this);
    if (m_bar->parentWidget() != this)
        m_bar->setParent(this);
    m_bar->show();
    connect(m_bar, &NavigationBar::backButtonClicked, this, [this] { popViewControllerAnimated(true); });

    m_shadow = new EdgeShadow(45, this); // dark end against the screen on top
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setTransitionProgress(v.toReal()); });

    m_barAnimation = new QVariantAnimation(this);
    m_barAnimation->setDuration(200);
    m_barAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_barAnimation, &QVariantAnimation::valueChanged, this, [this] { layoutContent(); });

    m_dragBack = new NavigationDragBack(this);

    if (root) {
        root->setParentViewController(this);
        root->setParent(this);
        m_stack.append(root);
        root->show();
    }
    updateBar();
    layoutContent();
}

NavigationController::~NavigationController()
{
    delete m_dragBack;
    m_dragBack = nullptr;
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> out;
    for (const auto &p : m_stack) {
        if (p)
            out.append(p);
    }
    return out;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController *NavigationController::rootViewController() const
{
    for (const auto &p : m_stack) {
        if (p)
            return p;
    }
    return nullptr;
}

bool NavigationController::isAnimating() const
{
    return m_inTransition;
}

QString NavigationController::tabTitle() const
{
    ViewController *root = rootViewController();
    return root ? root->tabTitle() : title();
}

QString NavigationController::tabImageName() const
{
    ViewController *root = rootViewController();
    return root ? root->tabImageName() : QString();
}

QString NavigationController::activeTabImageName() const
{
    ViewController *root = rootViewController();
    return root ? root->activeTabImageName() : QString();
}

QList<ViewController *> NavigationController::appearanceChildren() const
{
    if (m_inTransition)
        return {};
    if (ViewController *top = topViewController())
        return {top};
    return {};
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    if (!controller || m_stack.contains(controller) || controller == this)
        return;
    finishRunningAnimation();
    ViewController *from = topViewController();
    if (from) {
        // What opened the new screen has the keys, unless they were taken from it
        // (its screen disabled while a request ran) or a click never gave them.
        QWidget *focus = QApplication::focusWidget();
        QWidget *pressed = lastPressedControl();
        const bool focusIsControl = focus && (focus->focusPolicy() & Qt::TabFocus);
        QWidget *opener = focusIsControl && from->isAncestorOf(focus) ? focus
            : pressed && from->isAncestorOf(pressed)                   ? pressed
            : focus && from->isAncestorOf(focus)                       ? focus
                                                                       : nullptr;
        if (opener)
            m_coveredFocus.insert(from, opener);
        else
            m_coveredFocus.remove(from);
    }
    slideOn(from, controller, animated, {});
}

void NavigationController::slideOn(ViewController *from, ViewController *controller, bool animated,
                                   QList<ViewController *> removed)
{
    controller->setParentViewController(this);
    controller->setParent(this);
    controller->loadViewIfNeeded();
    m_stack.append(controller);
    Q_EMIT willShowViewController(controller, animated);
    updateBar();
    transition(from, controller, true, animated, std::move(removed));
}

void NavigationController::replaceTopViewController(ViewController *controller, bool animated)
{
    finishRunningAnimation();
    m_stack.removeAll(QPointer<ViewController>());
    ViewController *from = topViewController();
    if (!from || from == rootViewController() || !controller || m_stack.contains(controller) || controller == this) {
        pushViewController(controller, animated);
        return;
    }
    m_stack.removeAll(QPointer<ViewController>(from));
    m_coveredFocus.remove(from);
    ProgressHUD::screenLeft(from);
    slideOn(from, controller, animated, {from});
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    finishRunningAnimation();
    const auto list = viewControllers();
    if (list.size() < 2)
        return nullptr;
    const QList<ViewController *> removed = popToViewController(list.at(list.size() - 2), animated);
    return removed.isEmpty() ? nullptr : removed.first();
}

QList<ViewController *> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    finishRunningAnimation();
    return popToViewController(rootViewController(), animated);
}

QList<ViewController *> NavigationController::popToViewController(ViewController *controller, bool animated)
{
    finishRunningAnimation();
    m_stack.removeAll(QPointer<ViewController>());
    const int index = m_stack.indexOf(controller);
    if (index < 0 || index == m_stack.size() - 1)
        return {};
    ViewController *from = topViewController();
    QList<ViewController *> removed;
    while (m_stack.size() > index + 1)
        removed.prepend(m_stack.takeLast());
    // removed is in stack order (lowest first); the popped top is its last entry.
    std::reverse(removed.begin(), removed.end());
    for (ViewController *gone : std::as_const(removed))
        ProgressHUD::screenLeft(gone);
    Q_EMIT willShowViewController(controller, animated);
    updateBar();
    transition(from, controller, false, animated, removed);
    return removed;
}

void NavigationController::removeViewController(ViewController *controller, bool animated)
{
    removeViewControllers({controller}, animated);
}

void NavigationController::removeViewControllers(const QList<ViewController *> &controllers, bool animated)
{
    finishRunningAnimation();
    m_stack.removeAll(QPointer<ViewController>());
    ViewController *root = rootViewController();
    ViewController *top = topViewController();
    const auto goes = [&](ViewController *c) { return c && c != root && controllers.contains(c); };
    const QList<ViewController *> stacked = viewControllers();
    bool changed = false;
    for (ViewController *c : stacked) {
        if (c == top || !goes(c))
            continue;
        m_stack.removeAll(QPointer<ViewController>(c));
        m_coveredFocus.remove(c);
        ProgressHUD::screenLeft(c);
        c->hide();
        c->setParentViewController(nullptr);
        c->deleteLater();
        changed = true;
    }
    if (goes(top))
        popViewControllerAnimated(animated); // to the highest screen left
    else if (changed)
        updateBar();
}

void NavigationController::transition(ViewController *from, ViewController *to, bool push, bool animated,
                                      QList<ViewController *> removed)
{
    m_transition = Transition();
    m_transition.from = from;
    m_transition.to = to;
    m_transition.push = push;
    for (ViewController *r : removed)
        m_transition.removed.append(r);
    m_inTransition = true;

    // Appearance calls only flow while this stack is itself on screen; a stack
    // that is appearing hands the new top its own pending "did appear".
    const AppearanceState state = appearanceState();
    const bool live = state == AppearanceState::Appeared;
    const bool liveAppearing = state == AppearanceState::Appearing;
    if (from && from != to) {
        if (live) {
            from->beginAppearanceTransition(false, animated);
        } else if (from->appearanceState() != AppearanceState::Disappeared) {
            from->beginAppearanceTransition(false, false);
            from->endAppearanceTransition();
        }
    }
    if (to && (live || liveAppearing))
        to->beginAppearanceTransition(true, animated && live);

    to->setGeometry(contentRect());
    to->show();
    if (push)
        to->raise();
    else if (from)
        from->raise();
    m_shadow->raise();
    m_bar->raise();

    if (!animated || !from || !isVisible()) {
        setTransitionProgress(1.0);
        finishRunningAnimation();
        return;
    }
    m_animation->stop();
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
    connect(m_animation, &QVariantAnimation::finished, this, [this] { finishRunningAnimation(); });
    setTransitionProgress(0.0);
    m_animation->start();
}

void NavigationController::setTransitionProgress(qreal p)
{
    if (!m_inTransition)
        return;
    const QRect r = contentRect();
    const int w = r.width();
    ViewController *from = m_transition.from;
    ViewController *to = m_transition.to;
    ViewController *moving = m_transition.push ? to : from;
    if (m_transition.push) {
        if (to)
            to->setGeometry(r.translated(qRound(w * (1.0 - p)), 0));
        if (from && from != to)
            from->setGeometry(r.translated(-qRound(w * kUnderlapParallax * p), 0));
    } else {
        if (from && from != to)
            from->setGeometry(r.translated(qRound(w * p), 0));
        if (to)
            to->setGeometry(r.translated(-qRound(w * kUnderlapParallax * (1.0 - p)), 0));
    }
    if (moving && p > 0.0 && p < 1.0 && moving != (m_transition.push ? from : to)) {
        m_shadow->setGeometry(moving->x() - kShadowWidth, r.y(), kShadowWidth, r.height());
        m_shadow->show();
        m_shadow->raise();
        m_bar->raise();
    } else {
        m_shadow->hide();
    }
}

namespace {
// A screen pushed with the keys on itself, on a part a click alone focuses (a page
// that takes the arrows, a body that scrolls) or on a scroll area holding its
// controls leaves a screen reader on no control: they go to the control the screen
// names, else to its first one.
void giveArrivalKeys(ViewController *to)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != to && to->isAncestorOf(focus) && isKeyControl(focus))
        return;
    ViewController *screen = to->shownScreen();
    if (QWidget *named = screen->arrivalControl(); named && named->isVisible() && named->isEnabled()) {
        named->setFocus(Qt::OtherFocusReason);
        return;
    }
    giveKeysToScreen(screen);
}
} // namespace

void NavigationController::finishRunningAnimation()
{
    if (!m_inTransition)
        return;
    m_animation->stop();
    m_inTransition = false;
    m_shadow->hide();
    ViewController *from = m_transition.from;
    ViewController *to = m_transition.to;
    const QRect r = contentRect();
    if (to) {
        to->setGeometry(r);
        to->show();
    }
    if (from && from != to) {
        // The keys go with the screen shown, not to whatever follows a hidden field.
        QWidget *focus = QApplication::focusWidget();
        if (to && !m_transition.cancelled && focus && from->isAncestorOf(focus))
            to->setFocus(Qt::OtherFocusReason);
        from->hide();
        from->setGeometry(r);
    }
    // The stack may have come or gone meanwhile (its tab left or picked during the
    // slide), its calls not reaching screens in motion: they end where the stack is.
    if (from && from != to)
        from->followAppearance(AppearanceState::Disappeared, false);
    if (to)
        to->followAppearance(appearanceState(), false);

    // Popped screens go once they are off screen, unless someone took them over.
    for (const QPointer<ViewController> &gone : std::as_const(m_transition.removed)) {
        if (gone && gone->parentWidget() == this && !m_stack.contains(gone)) {
            gone->hide();
            gone->setParentViewController(nullptr);
            gone->deleteLater();
        }
    }
    m_transition.removed.clear();
    // Keys reach the shown screen (and so this stack's Escape) when focus was left
    // behind on a screen that went away.
    if (to && !m_transition.cancelled && isVisible()) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() == window()) {
            if (!focus || !to->isAncestorOf(focus))
                to->setFocus(Qt::OtherFocusReason);
            // Back on a screen that did not place the keys itself: on what opened the
            // screen that was left, else (gone meanwhile) on the first control of the
            // screen shown, not on the nameless stack.
            if (m_transition.push)
                giveArrivalKeys(to);
            const QPointer<QWidget> before = m_transition.push ? QPointer<QWidget>() : m_coveredFocus.take(to);
            if (!m_transition.push && QApplication::focusWidget() == to) {
                const bool back = before && to->isAncestorOf(before) && (before->focusPolicy() & Qt::TabFocus)
                    && giveFocusBack(before);
                if (!back)
                    giveKeysToScreen(to->shownScreen());
            }
        }
    }
    // Keys of screens gone from the stack go with them (compared as addresses alone).
    const auto stacked = [this](const ViewController *c) {
        return std::any_of(m_stack.cbegin(), m_stack.cend(), [c](const QPointer<ViewController> &p) { return p.data() == c; });
    };
    m_coveredFocus.removeIf([&](const auto &entry) { return !entry.value() || !stacked(entry.key()); });
    if (to && !m_transition.cancelled)
        Q_EMIT didShowViewController(to);
}

QRect NavigationController::contentRect() const
{
    qreal barVisible = m_barHidden ? 0.0 : 1.0;
    if (m_barAnimation->state() == QAbstractAnimation::Running)
        barVisible = m_barAnimation->currentValue().toReal();
    const int top = qRound(m_bar->height() * barVisible);
    return QRect(0, top, width(), qMax(0, height() - top));
}

void NavigationController::layoutContent()
{
    qreal barVisible = m_barHidden ? 0.0 : 1.0;
    if (m_barAnimation->state() == QAbstractAnimation::Running)
        barVisible = m_barAnimation->currentValue().toReal();
    const int barH = m_bar->height();
    m_bar->setGeometry(0, qRound(-barH * (1.0 - barVisible)), width(), barH);
    m_bar->setVisible(barVisible > 0.0);
    if (m_inTransition) {
        setTransitionProgress(m_animation->state() == QAbstractAnimation::Running
                                  ? m_animation->currentValue().toReal()
                                  : 1.0);
    } else if (ViewController *top = topViewController()) {
        top->setGeometry(contentRect());
    }
    m_bar->raise();
}

void NavigationController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutContent();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    if (hidden == m_barHidden && m_barAnimation->state() != QAbstractAnimation::Running)
        return;
    m_barHidden = hidden;
    m_barAnimation->stop();
    if (animated && isVisible()) {
        m_barAnimation->setStartValue(hidden ? 1.0 : 0.0);
        m_barAnimation->setEndValue(hidden ? 0.0 : 1.0);
        m_barAnimation->start();
    }
    layoutContent();
}

void NavigationController::updateBar()
{
    ViewController *top = topViewController();
    m_bar->setItem(top ? top->navigationItem() : nullptr, viewControllers().size() > 1);
}

// --- drag back ------------------------------------------------------------

bool NavigationController::canDragBack() const
{
    if (m_inTransition || viewControllers().size() < 2 || !dragBackEnabled() || isHeldByHUD())
        return false;
    ViewController *top = topViewController();
    return top && top->dragBackEnabled();
}

void NavigationController::dragBegan()
{
    const auto list = viewControllers();
    ViewController *from = list.last();
    ViewController *to = list.at(list.size() - 2);
    m_transition = Transition();
    m_transition.from = from;
    m_transition.to = to;
    m_transition.push = false;
    m_transition.interactive = true;
    m_inTransition = true;
    if (appearanceState() == AppearanceState::Appeared) {
        from->beginAppearanceTransition(false, true);
        to->beginAppearanceTransition(true, true);
    }
    to->setGeometry(contentRect());
    to->show();
    from->raise();
    m_shadow->raise();
    m_bar->raise();
    setTransitionProgress(0.0);
}

void NavigationController::dragMoved(qreal dx)
{
    if (!m_inTransition || !m_transition.interactive)
        return;
    const qreal w = qMax(1, width());
    setTransitionProgress(qBound(0.0, dx / w, 1.0));
}

void NavigationController::dragEnded(qreal dx, qreal velocity)
{
    if (!m_inTransition || !m_transition.interactive)
        return;
    const qreal w = qMax(1, width());
    const qreal p = qBound(0.0, dx / w, 1.0);
    const bool pop = velocity > 600 || (velocity > -300 && p > 0.35);
    ViewController *from = m_transition.from;
    ViewController *to = m_transition.to;
    const int duration = qMax(120, int(kAnimationMs * (pop ? 1.0 - p : p)));

    m_animation->stop();
    disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
    m_animation->setDuration(duration);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(p);
    m_animation->setEndValue(pop ? 1.0 : 0.0);
    if (pop) {
        m_stack.removeAll(QPointer<ViewController>(from));
        m_transition.removed = {from};
        ProgressHUD::screenLeft(from);
        m_transition.interactive = false;
        Q_EMIT willShowViewController(to, true);
        updateBar();
        connect(m_animation, &QVariantAnimation::finished, this, [this] { finishRunningAnimation(); });
    } else {
        // Cancelled: the top screen stays, so the appearance calls turn round.
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            ViewController *top = m_transition.from;
            ViewController *below = m_transition.to;
            m_transition.from = below;
            m_transition.to = top;
            m_transition.interactive = false;
            m_transition.cancelled = true;
            if (appearanceState() == AppearanceState::Appeared) {
                if (top)
                    top->beginAppearanceTransition(true, true);
                if (below)
                    below->beginAppearanceTransition(false, true);
            }
            finishRunningAnimation();
        });
    }
    m_animation->start();
}

bool NavigationController::isHeldByHUD() const
{
    if (isHeldByAStep())
        return true;
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        for (const QObject *child : w->children()) {
            const auto *hud = qobject_cast<const ProgressHUD *>(child);
            if (hud && hud->isVisible() && hud->isUserInteractionEnabled())
                return true;
        }
    }
    // A request's HUD laid on the top screen itself, or on a view inside it, holds the
    // way back too: its screen would be left under it, and its reply land on nothing.
    const ViewController *top = topViewController();
    if (!top)
        return false;
    const QList<ProgressHUD *> huds = top->findChildren<ProgressHUD *>();
    return std::any_of(huds.begin(), huds.end(), waitsOnARequest);
}

bool NavigationController::isHeldByAStep() const
{
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        if (w->property(kBackHolds).toInt() > 0)
            return true;
    }
    const ViewController *top = topViewController();
    return top && std::any_of(heldHosts().begin(), heldHosts().end(), [top](const QPointer<QWidget> &host) {
        return host && host->isVisible() && (host == top || top->isAncestorOf(host));
    });
}

bool NavigationController::isBackHeld() const
{
    if (!isHeldByHUD())
        return false;
    const ViewController *top = topViewController();
    if (!top || isHeldByAStep())
        return true;
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        for (const QObject *child : w->children()) {
            const auto *hud = qobject_cast<const ProgressHUD *>(child);
            if (hud && hud->isVisible() && hud->isUserInteractionEnabled()
                && !(hud->waitsOnARequest() && hud->waitsFor(top)))
                return true;
        }
    }
    // What is left lies in the top screen or waits for it: it goes with the screen.
    return false;
}

QWidget *NavigationController::backControl() const
{
    if (viewControllers().size() < 2 || m_barHidden)
        return nullptr;
    return m_bar->leftControl();
}

void NavigationController::holdBack(QWidget *host)
{
    if (!host)
        return;
    const int holds = host->property(kBackHolds).toInt() + 1;
    host->setProperty(kBackHolds, holds);
    if (holds == 1)
        heldHosts().append(host);
}

void NavigationController::releaseBack(QWidget *host)
{
    // A host gone with its screen holds nothing any more.
    if (host) {
        const int holds = qMax(0, host->property(kBackHolds).toInt() - 1);
        host->setProperty(kBackHolds, holds);
        if (holds == 0)
            heldHosts().removeIf([host](const QPointer<QWidget> &held) { return !held || held == host; });
    } else {
        heldHosts().removeIf([](const QPointer<QWidget> &held) { return !held; });
    }
    QList<PendingBack> pending;
    pendingBacks().swap(pending);
    for (const PendingBack &back : pending) {
        if (!back.stack || !back.from)
            continue;
        if (back.stack->isBackHeld()) {
            pendingBacks().append(back); // another hold still stands
            continue;
        }
        if (back.stack->topViewController() == back.from)
            back.stack->goBack();
    }
}

bool NavigationController::goBack()
{
    // A popup, a sheet or a drawer over the screen closes first, innermost first.
    if (closeInnermostLayer(this))
        return true;
    if (viewControllers().size() < 2)
        return false;
    if (isBackHeld()) {
        // Kept for when the hold ends (as a tap on the HUD is taken).
        if (ViewController *top = topViewController(); top && isHeldByAStep()) {
            pendingBacks().removeIf([this](const PendingBack &back) { return !back.stack || back.stack == this; });
            pendingBacks().append({QPointer<NavigationController>(this), top});
        }
        return true;
    }
    if (isAnimating())
        return true; // a back already under way takes this press
    ViewController *top = topViewController();
    NavigationItem *item = top ? top->navigationItem() : nullptr;
    // A screen's own left button may ask first (leave an exam?): press it as a tap would.
    // Under a hidden bar (a screen with a bar of its own) it still says how to leave.
    if (item && item->leftBarButtonItem()) {
        auto *button = qobject_cast<QAbstractButton *>(item->leftBarButtonItem());
        if (!button || !button->isEnabled() || !(button->isVisible() || (m_barHidden && button->isVisibleTo(m_bar))))
            return false;
        button->click();
        return true;
    }
    if (item && item->hidesBackButton())
        return false;
    popViewControllerAnimated(true);
    return true;
}

void NavigationController::keyPressEvent(QKeyEvent *event)
{
    if ((isEscapeKey(event) || isBackKeyOrButton(event)) && goBack()) {
        event->accept();
        return;
    }
    ViewController::keyPressEvent(event);
}

namespace {
// The mouse's back button, Alt+Left and the Back key work over any widget, text
// fields, lists and scroll areas included (they take every press and every arrow):
// the nearest stack that can go back does. Escape is left to the focused widget
// first (an alert, a popup or a field may answer it) and reaches the stack after.
// When nothing in the window has the focus (the focused widget went away, say a
// tab rebuilt on a resize), the keys reach the window itself, outside every stack:
// the innermost shown stack that can go back takes them.
class BackButtonWatcher : public QObject {
public:
    using QObject::QObject;
    bool closesALayer(QWidget *widget, QEvent *event);
    static QWidget *widgetOf(const QWindow *window)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
        return nullptr;
    }
    bool m_pressClosed = false;
    quint64 m_closedAt = 0;
    static NavigationController *innermostShownStack(Window *window)
    {
        NavigationController *best = nullptr;
        int bestDepth = -1;
        for (auto *nav : window->findChildren<NavigationController *>()) {
            if (!nav->isVisible() || nav->viewControllers().size() < 2)
                continue;
            int depth = 0;
            for (QWidget *w = nav; w && w != window; w = w->parentWidget())
                ++depth;
            if (depth > bestDepth) {
                best = nav;
                bestDepth = depth;
            }
        }
        return best;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWindowType()) {
            // The mouse's back button as it reaches the window, before a widget under
            // the pointer takes the keys for the click (which closes a popup they
            // leave, and lets the press on to leave the screen too).
            const QEvent::Type type = event->type();
            if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
                && type != QEvent::MouseButtonDblClick)
                return false;
            QWidget *top = widgetOf(static_cast<QWindow *>(watched));
            return top && closesALayer(top, event);
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        if (closesALayer(widget, event))
            return true;
        // The app's own window only: a menu, a dialog or a popup answers Escape itself.
        const bool toTheWindow = qobject_cast<Window *>(widget) != nullptr;
        if (!isBackKeyOrButton(event) && !(toTheWindow && isEscapeKey(event)))
            return false;
        for (auto *w = widget; w; w = w->parentWidget()) {
            auto *nav = qobject_cast<NavigationController *>(w);
            if (nav && nav->goBack())
                return true;
        }
        if (toTheWindow) {
            if (NavigationController *nav = innermostShownStack(static_cast<Window *>(widget)))
                return nav->goBack();
            return isBackKeyOrButton(event); // a root: nothing to go back to
        }
        // Outside every stack (a tab button, say, which takes the arrows): the stack
        // shown goes back, unless a cover or an open drawer is what the user is in.
        auto *window = qobject_cast<Window *>(widget->window());
        if (!isBackKeyOrButton(event) || !window || ModalCover::isCovered(window))
            return false;
        for (auto *drawer : window->findChildren<DrawerController *>()) {
            if (drawer->openSide() != DrawerController::SideNone)
                return false;
        }
        if (NavigationController *nav = innermostShownStack(window))
            return nav->goBack();
        // On a tab's root there is nothing to go back to: the way back does nothing, and
        // is not taken as the arrow or the click it also is (the tab buttons move the
        // keys to the next tab on Left; a list selects under any button).
        return true;
    }
};

// Every way back closes what lies innermost first, with the keys wherever they are
// and the pointer on it or beside it: a press of the mouse's back button outside a
// popup is not first taken by the popup as a tap beside it, which left the screen
// under it too. Escape is the popup's own way out; taken here it does the same.
bool BackButtonWatcher::closesALayer(QWidget *widget, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() != Qt::BackButton)
            return false;
        // The rest of a press that closed a layer: its release, and the press Qt hands
        // on to what lies under a menu it closed.
        if (type == QEvent::MouseButtonRelease) {
            const bool rest = m_pressClosed;
            m_pressClosed = false;
            return rest;
        }
        if (m_pressClosed && mouse->timestamp() == m_closedAt)
            return true;
        if (type == QEvent::MouseButtonPress && closeInnermostLayer(widget)) {
            m_pressClosed = true;
            m_closedAt = mouse->timestamp();
            return true;
        }
        return false;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease)
        && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Alt && QApplication::activePopupWidget()) {
        // Alt alone would close a menu, and the Left that follows it leave the screen:
        // Alt+Left closes the menu, as the other ways back do.
        return true;
    }
    if (type == QEvent::ShortcutOverride) {
        // A screen's own shortcut for the back keys must not leave it under a layer: the
        // key comes on as a press, and closes the layer here.
        const auto *key = static_cast<const QKeyEvent *>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool back = (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
                          || (key->key() == Qt::Key_Left && mods == Qt::AltModifier) || key->key() == Qt::Key_Back;
        if (back && hasOpenLayer(widget)) {
            event->accept();
            return true;
        }
        return false;
    }
    if (!isEscapeKey(event) && !isBackKeyOrButton(event))
        return false;
    return closeInnermostLayer(widget);
}

void watchBackButton()
{
    static QPointer<BackButtonWatcher> watcher;
    if (!watcher && qApp) {
        watcher = new BackButtonWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
}
} // namespace

namespace {
// The innermost open layer over `widget`'s window, and how it closes.
std::function<void()> innermostLayer(const QWidget *widget)
{
    // A menu holds the mouse and the keys of the whole application while it is open.
    if (QWidget *popup = QApplication::activePopupWidget())
        return [p = QPointer<QWidget>(popup)] {
            if (p)
                p->close();
        };
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return {};
    if (ModalCover *cover = ModalCover::coverOver(window))
        return [c = QPointer<ModalCover>(cover)] {
            if (c)
                c->cancel();
        };
    if (openPopupIn(window))
        return [w = QPointer<QWidget>(window)] {
            if (w)
                closePopupIn(w);
        };
    for (DrawerController *drawer : window->findChildren<DrawerController *>()) {
        if (drawer->isVisible() && drawer->showsADrawer())
            return [d = QPointer<DrawerController>(drawer)] {
                if (d)
                    d->closeByBackWay();
            };
    }
    return {};
}

bool hasOpenLayer(const QWidget *widget)
{
    return bool(innermostLayer(widget));
}
} // namespace

bool closeInnermostLayer(const QWidget *widget)
{
    const std::function<void()> close = innermostLayer(widget);
    if (!close)
        return false;
    close();
    return true;
}

bool isEscapeKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isBackKeyOrButton(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent *>(event)->button() == Qt::BackButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Left && mods == Qt::AltModifier) || key->key() == Qt::Key_Back;
}

} // namespace jr
