#pragma once

#include "ui/widgets/JRBaseController.h"

// The personal centre of the logged-in user.
class JRPersonalCenterController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRPersonalCenterController(QWidget *parent = nullptr);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
