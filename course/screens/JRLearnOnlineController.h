#pragma once

#include "ui/widgets/JRBaseController.h"

// The online-study tab's root (needs a logged-in user).
class JRLearnOnlineController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRLearnOnlineController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("learnClass_a"); }
    QString activeTabImageName() const override { return QStringLiteral("learnClass_ina"); }

    void onNetworkView() override;
    void setupLeftItem() override;
    void setupRightItem() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
