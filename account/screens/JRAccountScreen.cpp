/*
 * Every account screen starts as the sole member of a flow of its own and moves into a shared flow
 * when another account screen pushes it as a step. Screens pushed through pushStep or
 * pushInnerFlow are deleted when there is no navigation controller. Appearing and disappearing
 * show and hide the navigation bar, and a resize lays the screen out again.
 */
#include "account/screens/JRAccountScreen.h"

#include "platform/widgets/NavigationController.h"

JRAccountScreen::JRAccountScreen(QWidget *parent) : JRBaseController(parent), m_flow(std::make_shared<JRScreenFlow>())
{
    m_flow->add(this);
}

JRAccountScreen::~JRAccountScreen() = default;

QRect JRAccountScreen::formRect() const
{
    // On an 800-point window w is 480 and the column starts at 160; at 360 points it fills the
    // screen.
    const int w = qMin(width(), kFormWidth);
    return QRect((width() - w) / 2, 0, w, height());
}

void JRAccountScreen::joinFlow(std::shared_ptr<JRScreenFlow> flow)
{
    // A null flow leaves the screen in the flow it has.
    if (!flow)
        return;
    m_flow = std::move(flow);
    m_flow->add(this);
}

void JRAccountScreen::pushStep(jr::ViewController *next)
{
    // An account screen shares this flow; any other controller is only added to it.
    if (auto *step = qobject_cast<JRAccountScreen *>(next))
        step->joinFlow(m_flow);
    else
        m_flow->add(next);
    if (auto *nav = navigationController())
        nav->pushViewController(next, true);
    else
        delete next;
}

void JRAccountScreen::pushInnerFlow(JRAccountScreen *first)
{
    // The new flow is built on this screen's flow.
    first->joinFlow(std::make_shared<JRScreenFlow>(m_flow));
    if (auto *nav = navigationController())
        nav->pushViewController(first, true);
    else
        delete first;
}

void JRAccountScreen::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRAccountScreen::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    if (m_appearFocus)
        m_appearFocus->setFocus();
}

void JRAccountScreen::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRAccountScreen::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    layoutSubviews();
}
