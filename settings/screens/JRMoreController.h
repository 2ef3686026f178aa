#pragma once

#include "ui/widgets/JRBaseController.h"

class QLabel;

// The "more" screen of the right drawer: the user header and the settings list.
class JRMoreController : public JRBaseController {
    Q_OBJECT
public:
    static JRMoreController *sharedInstance();

    // Installs the shared screen as the right drawer of the root drawer and gives
    // `screen` the right bar button ("个人中心_a") that toggles it.
    static void installAsRightDrawer(JRBaseController *screen);

    // Redraws the header from the logged-in user.
    void refreshHeader();
    QString headerText() const;
    // A tap on the header: the personal centre when logged in, else the login screen.
    void headerTapped();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    JRMoreController();
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
};
