#pragma once

#include "settings/screens/JRTabRootController.h"

// The open-class tab's root.
class JROpenClassController : public JRTabRootController {
    Q_OBJECT
public:
    explicit JROpenClassController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("gkk_a"); }
    QString activeTabImageName() const override { return QStringLiteral("gkk_ina"); }

    void onNetworkView() override;

protected:
    void viewDidLoad() override;
};
