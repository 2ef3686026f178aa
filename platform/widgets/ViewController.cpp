/*
 * Implements the screen base class: a one-time load, the appearance state machine that containers
 * drive, and lookups that climb to the enclosing containers. beginAppearanceTransition and
 * endAppearanceTransition move m_appearance from Disappeared through Appearing to Appeared, or
 * from Appeared through Disappearing to Disappeared. Each call runs the matching virtual hook and
 * then repeats itself on appearanceChildren(), so a visible subtree moves as one. loadViewIfNeeded
 * runs before every begin and also recurses. The container lookups climb through parentScreen,
 * which prefers the registered parent and falls back to the widget ancestry.
 */
#include "platform/widgets/ViewController.h"

#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/TabBarController.h"

namespace jr {

namespace {

// The screen above `vc`: the one a container registered, else the nearest
// screen among the widget's ancestors (a screen embedded as a plain child).
ViewController *parentScreen(const ViewController *vc)
{
    // A registered parent wins over widget nesting; the widget walk runs only when no parent was
    // registered or it has been destroyed.
    if (ViewController *p = vc->parentViewController())
        return p;
    // The walk starts at the parent widget, so vc itself is never returned.
    for (QWidget *w = vc->parentWidget(); w; w = w->parentWidget()) {
        if (auto *p = qobject_cast<ViewController *>(w))
            return p;
    }
    return nullptr;
}

template <typename T>
T *enclosingOfType(const ViewController *vc)
{
    // The climb starts at the screen above, so vc is never its own result even when it is a T; it
    // stops at the first match or at the top.
    for (ViewController *p = parentScreen(vc); p; p = parentScreen(p)) {
        if (auto *t = qobject_cast<T *>(p))
            return t;
    }
    return nullptr;
}

} // namespace

ViewController::ViewController(QWidget *parent)
    : QWidget(parent)
{
}

ViewController::~ViewController() = default;

void ViewController::setTitle(const QString &title)
{
    // An unchanged title returns here, so titleChanged fires only on a real change.
    if (title == m_title)
        return;
    // A screen that holds the keys itself (just pushed, its controls not yet reached
    // by Tab) is read by its title, unless it was given a name of its own.
    if (accessibleName().isEmpty() || accessibleName() == m_title)
        setAccessibleName(title);
    m_title = title;
    navigationItem()->setTitle(title);
    Q_EMIT titleChanged(title);
}

NavigationItem *ViewController::navigationItem()
{
    // The item is made on first request, owned by this screen and seeded with the current title,
    // so an item created after setTitle still shows that title.
    if (!m_navigationItem) {
        m_navigationItem = new NavigationItem(this);
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

NavigationController *ViewController::navigationController() const
{
    return enclosingOfType<NavigationController>(this);
}

TabBarController *ViewController::tabBarController() const
{
    return enclosingOfType<TabBarController>(this);
}

void ViewController::loadViewIfNeeded()
{
    if (!m_viewLoaded) {
        // The flag is set before the hook runs, so a nested call from inside viewDidLoad cannot
        // load twice.
        m_viewLoaded = true;
        viewDidLoad();
    }
    // The screens a container is about to show load with it.
    const auto children = appearanceChildren();
    // Children are visited on every call, not only the first, so a child added to a container
    // later still loads before it appears.
    for (ViewController *child : children) {
        if (child)
            child->loadViewIfNeeded();
    }
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // Loading first ensures viewDidLoad precedes viewWillAppear, for the children too.
    loadViewIfNeeded();
    if (appearing) {
        // A begin toward a state that is already reached or under way is ignored, children
        // included; two begin(true) calls give one viewWillAppear and raise m_showings by one.
        if (m_appearance == AppearanceState::Appearing || m_appearance == AppearanceState::Appeared)
            return;
        m_appearance = AppearanceState::Appearing;
        ++m_showings;
        // The end call takes no flag, so this value is what viewDidAppear or viewDidDisappear
        // receives.
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::Disappearing || m_appearance == AppearanceState::Disappeared)
            return;
        m_appearance = AppearanceState::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    // Children begin only after this screen's own hook, so a parent's viewWillAppear runs before
    // its children's.
    const auto children = appearanceChildren();
    for (ViewController *child : children) {
        if (child)
            child->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition()
{
    // Only an open transition can end; in Appeared or Disappeared the call returns before reaching
    // the children.
    if (m_appearance == AppearanceState::Appearing) {
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        return;
    }
    const auto children = appearanceChildren();
    for (ViewController *child : children) {
        if (child)
            child->endAppearanceTransition();
    }
}

void ViewController::followAppearance(AppearanceState state, bool animated)
{
    // Appeared and Disappeared run a begin and an end together; the two in-between states run only
    // the begin and leave the transition open. A screen already in the target state hook-free: the
    // begin is ignored and the end finds nothing open. A screen that is Appearing and told
    // Appeared gets only viewDidAppear.
    switch (state) {
    case AppearanceState::Appeared:
        beginAppearanceTransition(true, animated);
        endAppearanceTransition();
        break;
    case AppearanceState::Appearing:
        beginAppearanceTransition(true, animated);
        break;
    case AppearanceState::Disappearing:
        beginAppearanceTransition(false, animated);
        break;
    case AppearanceState::Disappeared:
        beginAppearanceTransition(false, animated);
        endAppearanceTransition();
        break;
    }
}

ViewController *ViewController::shownScreen()
{
    ViewController *at = this;
    // Follows the first appearance child at each level and stops at a screen with none or with a
    // null first entry; at most 16 steps down are taken.
    for (int depth = 0; depth < 16; ++depth) {
        const QList<ViewController *> children = at->appearanceChildren();
        if (children.isEmpty() || !children.first())
            break;
        at = children.first();
    }
    return at;
}

void ViewController::showEvent(QShowEvent *event)
{
    // A screen shown outside any container still gets its one-time load.
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

} // namespace jr
