#pragma once

#include "settings/screens/JRTabRootController.h"

// The question-bank tab's root (needs a logged-in user).
class JRExamController : public JRTabRootController {
    Q_OBJECT
public:
    explicit JRExamController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("exercises_a"); }
    QString activeTabImageName() const override { return QStringLiteral("exercises_ina"); }

    void onNetworkView() override;

protected:
    void viewDidLoad() override;
};
