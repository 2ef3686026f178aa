/*
 * Takes a snapshot of JRCenterInfo's login session, the logged-in user's id and, when a screen is
 * given, that screen's showing count. loginHolds compares the stored session with the current one.
 * holds also requires that the same screen still exists, has the same showing count and is in
 * view.
 */
#include "account/screens/JRUserTurn.h"

#include "account/core/JRCenterInfo.h"
#include "platform/widgets/ViewController.h"

namespace {
// Appearing counts as in view, so a turn taken during a screen's appearing transition still holds.
bool isInView(const jr::ViewController *screen)
{
    const auto state = screen->appearanceState();
    return state == jr::ViewController::AppearanceState::Appeared
        || state == jr::ViewController::AppearanceState::Appearing;
}
} // namespace

JRUserTurn JRUserTurn::now(jr::ViewController *screen)
{
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    JRUserTurn turn;
    turn.m_taken = true;
    turn.m_session = user.loginSession();
    if (user.isLogin())
        turn.m_userId = user.UserId();
    if (screen) {
        turn.m_onScreen = true;
        turn.m_screen = screen;
        turn.m_showing = screen->showings();
        // Asked from a screen the user is not on: nothing is theirs to open there.
        if (!isInView(screen))
            turn.m_taken = false;
    }
    return turn;
}

JRUserTurn JRUserTurn::forLogin()
{
    // beginLogin is called before the snapshot, so this turn records the session as it stands
    // after that call.
    JRCenterInfo::sharedInstance().beginLogin();
    return now();
}

bool JRUserTurn::loginHolds() const
{
    return m_taken && JRCenterInfo::sharedInstance().loginSession() == m_session;
}

bool JRUserTurn::holds() const
{
    if (!loginHolds())
        return false;
    if (!m_onScreen)
        return true;
    return m_screen && m_screen->showings() == m_showing && isInView(m_screen);
}
