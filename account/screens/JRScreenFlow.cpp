/*
 * Keeps a flow's screens as QPointers and passes each add on up the chain of outer flows, so
 * ending an outer flow also takes out the screens of the flows begun inside it. screens() keeps
 * only the screens that still exist and still stand in their navigation controller's list. end
 * groups them by stack so that each stack has one removal.
 */
#include "account/screens/JRScreenFlow.h"

#include "platform/widgets/NavigationController.h"

#include <QHash>

#include <algorithm>

JRScreenFlow::JRScreenFlow(std::shared_ptr<JRScreenFlow> outer) : m_outer(std::move(outer)) {}

void JRScreenFlow::add(jr::ViewController *screen)
{
    if (!screen)
        return;
    // A screen already in the list is not added again, but it is still passed to the outer flow,
    // which runs the same check.
    if (!contains(screen))
        m_screens.append(screen);
    if (m_outer)
        m_outer->add(screen);
}

bool JRScreenFlow::contains(const jr::ViewController *screen) const
{
    return screen && std::any_of(m_screens.cbegin(), m_screens.cend(),
                                 [screen](const QPointer<jr::ViewController> &p) { return p.data() == screen; });
}

QList<jr::ViewController *> JRScreenFlow::screens() const
{
    QList<jr::ViewController *> out;
    for (const QPointer<jr::ViewController> &p : m_screens) {
        // A destroyed screen, or one already gone from its stack, is left out even though it
        // remains in m_screens.
        if (p && p->navigationController() && p->navigationController()->viewControllers().contains(p.data()))
            out.append(p.data());
    }
    return out;
}

// For example, screens A and B on stack S1 and C on stack S2 give one removal of [A, B] from S1
// and one of [C] from S2. The stacks are handled in the order their first screen appears.
void JRScreenFlow::end(bool animated) const
{
    // One removal per stack: its top goes back in one step past all of them.
    QHash<jr::NavigationController *, QList<jr::ViewController *>> byStack;
    QList<jr::NavigationController *> stacks;
    for (jr::ViewController *screen : screens()) {
        jr::NavigationController *nav = screen->navigationController();
        if (!byStack.contains(nav))
            stacks.append(nav);
        byStack[nav].append(screen);
    }
    for (jr::NavigationController *nav : std::as_const(stacks))
        nav->removeViewControllers(byStack.value(nav), animated);
}
