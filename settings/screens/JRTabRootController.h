#pragma once

#include "ui/widgets/JRBaseController.h"

// The root of a tab without a menu drawer of its own: each time it appears it takes
// away a left drawer another tab left behind and puts the shared "more" drawer on the right.
class JRTabRootController : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;

    void setupLeftItem() override;
    void setupRightItem() override;

protected:
    void viewWillAppear(bool animated) override;
};
