#pragma once

#include "ui/widgets/JRBaseController.h"

// The feedback screen.
class JRFeedBackController : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;
};
