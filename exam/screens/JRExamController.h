#pragma once

#include "ui/widgets/JRBaseController.h"

// The question-bank tab's root (needs a logged-in user).
class JRExamController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRExamController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("exercises_a"); }
    QString activeTabImageName() const override { return QStringLiteral("exercises_ina"); }

    void onNetworkView() override;
    void setupLeftItem() override;
    void setupRightItem() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
