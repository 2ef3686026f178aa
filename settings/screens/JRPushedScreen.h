#pragma once

#include "ui/widgets/JRBaseController.h"

// A screen pushed on the outer stack, whose bar is hidden elsewhere: it shows the
// bar while it is about to appear and hides it again when about to disappear.
class JRPushedScreen : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};

// Lets a click on the screen give it the keyboard, so the stack's back keys reach it.
void takeKeysOnClick(JRBaseController *screen);
