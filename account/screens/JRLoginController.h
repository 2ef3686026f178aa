#pragma once

#include "ui/widgets/JRBaseController.h"

// The login screen. controllerTag is the tab to select after a successful login.
class JRLoginController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRLoginController(QWidget *parent = nullptr);

    int controllerTag() const { return m_controllerTag; }
    void setControllerTag(int tag) { m_controllerTag = tag; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    int m_controllerTag = 3;
};
