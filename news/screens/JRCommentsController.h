#pragma once

#include "ui/widgets/JRBaseController.h"

// The comment list of an article.
class JRCommentsController : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;
};
