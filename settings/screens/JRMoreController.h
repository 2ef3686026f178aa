#pragma once

#include "platform/widgets/ViewController.h"
#include "settings/core/JRSettingManger.h"

#include <QString>

#include <memory>

class JRBaseController;
class JRMoreCell;
class QLabel;
class QScrollArea;

namespace jr {
class SwitchControl;
}

// Told when a switch's position could not be written to the settings file.
inline const QString kSettingNotKeptText =
    QStringLiteral("本机无法保存设置，开关已恢复原状，请检查存储空间后重试");

// The "更多" panel of the right drawer, one for the run: the user's avatar and
// name (or "未登录") over four rows, the Wi-Fi-only and push switches, the
// account binding and the about screen. A switch whose position cannot be
// stored goes back to the stored one, and says so.
class JRMoreController : public jr::ViewController {
    Q_OBJECT
public:
    static JRMoreController *sharedInstance();

    // Installs the shared screen as the right drawer of the root drawer and gives
    // `screen` the right bar button ("个人中心_a") that toggles it.
    static void installAsRightDrawer(JRBaseController *screen);

    QString tabImageName() const override { return QStringLiteral("more_a"); }
    QString activeTabImageName() const override { return QStringLiteral("more_ina"); }

    // Redraws the header from the logged-in user.
    void refreshHeader();
    QString headerText() const;
    // The avatar's tap: the personal centre when logged in, else the login screen.
    void headerTapped();
    void handleSignelTap() { headerTapped(); }
    void bingWeiBo();
    void about();

    QLabel *userName() const { return m_name; }
    QLabel *headImageView() const { return m_avatar; }
    jr::SwitchControl *wifiSwitch() const { return m_wifiSwitch; }
    jr::SwitchControl *PSHSwitch() const { return m_pshSwitch; }
    JRMoreCell *row(int index) const;
    JRSettingManger *settingManger() const { return m_settingManger.get(); }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    JRMoreController();
    void rowSelected(int index);
    // The user turned `control` to `on`: stored under `flag`, or shown back as stored.
    void storeSwitch(jr::SwitchControl *control, const QString &flag, bool on);

    std::unique_ptr<JRSettingManger> m_settingManger;
    QScrollArea *m_tableView = nullptr;
    QWidget *m_table = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QWidget *m_shadow = nullptr;
    jr::SwitchControl *m_pshSwitch = nullptr;
    jr::SwitchControl *m_wifiSwitch = nullptr;
    QList<JRMoreCell *> m_rows;
};
