#pragma once

#include <QString>

// The alerts the settings have to show wherever the user is.
namespace JRSettingsAlerts {

// Shows the version check's alerts as the app's block alerts. Installed once;
// calling it again changes nothing.
void install();

inline const QString kSettingsSetAsideText =
    QStringLiteral("本机保存的设置无法读取，已另存一份并恢复默认设置。之前登录的账号请重新登录，推送、Wi-Fi下观看等请重新设置。");
// From now on, a settings file that could not be read at start is said with an alert
// (at once for one already set aside): the user finds themselves signed out and the
// switches back at their defaults, and must know it was not their doing.
void tellWhenSettingsAreSetAside();

} // namespace JRSettingsAlerts
