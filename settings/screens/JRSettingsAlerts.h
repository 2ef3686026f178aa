#pragma once

// Shows the version check's alerts as the app's block alerts. Installed once;
// calling it again changes nothing.
namespace JRSettingsAlerts {
void install();
}
