#pragma once

#include <QPointer>
#include <QString>

namespace jr {
class ViewController;
}

// What a reply may still do for the user who asked: taken when the request goes out,
// it names the login then in force and, for a request made on a screen, that showing
// of the screen. It holds while that login lasts (no log-out, no later log-in, not
// even as the same user, and no login sent since) and the user has stayed on the
// screen since. A reply whose
// turn is over opens nothing and sends nothing more, so nothing is ever done as, or
// shown to, somebody who has left. Main thread.
class JRUserTurn {
public:
    // Holds nothing.
    JRUserTurn() = default;
    // The login now; with a screen, also the user being on it now.
    static JRUserTurn now(jr::ViewController *screen = nullptr);
    // A login or registration going out: the turn of every reply asked before it is
    // over, so one the user walked away from never logs anybody in over a later one.
    // Its own holds until the next login, log-out or login sent.
    static JRUserTurn forLogin();

    bool holds() const;
    // The login alone, wherever the user went meanwhile.
    bool loginHolds() const;
    // The logged-in user's id when taken; empty when nobody was logged in.
    const QString &userId() const { return m_userId; }

private:
    bool m_taken = false;
    quint64 m_session = 0;
    QString m_userId;
    bool m_onScreen = false;
    QPointer<jr::ViewController> m_screen;
    quint64 m_showing = 0;
};
