#pragma once

#include "ui/widgets/JRBaseController.h"

// The open-class tab's root.
class JROpenClassController : public JRBaseController {
    Q_OBJECT
public:
    explicit JROpenClassController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("gkk_a"); }
    QString activeTabImageName() const override { return QStringLiteral("gkk_ina"); }

    void onNetworkView() override;
    void setupLeftItem() override;
    void setupRightItem() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
