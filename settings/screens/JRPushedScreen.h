#pragma once

#include "ui/widgets/JRBaseController.h"

class QKeyEvent;

// A screen pushed on the outer stack, whose bar is hidden elsewhere: it shows the
// bar while it is about to appear and hides it again when about to disappear.
// Escape, Alt+Left and the mouse's back button go back like its back button.
class JRPushedScreen : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};

// Escape and Alt+Left: the keys that go back on a pushed screen.
bool isBackKey(const QKeyEvent *event);
// Makes those keys, the mouse's back button and the back button's tooltip work on a screen.
void installBackKeys(JRBaseController *screen);
