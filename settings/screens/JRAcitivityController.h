#pragma once

#include "settings/screens/JRTabRootController.h"

#include <QStringList>

// The activity tab's root ("发现"). Its page's scripts ("pauseMusic();",
// "playMusic();") are run through runScript(); until the page exists the
// scripts are only recorded.
class JRAcitivityController : public JRTabRootController {
    Q_OBJECT
public:
    explicit JRAcitivityController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QString::fromUtf8("发现_a"); }
    QString activeTabImageName() const override { return QString::fromUtf8("发现_ina"); }

    // Runs a script in the activity page; the result is ignored.
    void runScript(const QString &script);
    QStringList executedScripts() const { return m_scripts; }

protected:
    void viewDidLoad() override;

private:
    QStringList m_scripts;
};
