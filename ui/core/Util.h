#pragma once

#include <QString>

// Flags and preference keys kept in jr::UserDefaults.
inline const QString kRunIdentifierKey = QStringLiteral("runIdentifier");
inline const QString kWifiEnableKey = QStringLiteral("wifiEnable");
inline const QString kPSHEnableKey = QStringLiteral("PSHEnable");
// Set by the first-run feature pages once the user has gone through them (spelling is the stored key).
inline const QString kUserFistLoginKey = QStringLiteral("userFistLogin");
inline const QString kInterfaceIdiomKey = QStringLiteral("interfaceIdiom");

// Device, system and app information, and the first-run flags.
class Util {
public:
    static QString getDeviceModel();     // the machine (CPU architecture), e.g. "x86_64"
    static QString getSystemVersion();   // the desktop OS version as Qt reports it
    static unsigned deviceSystemMajorVersion(); // cached once per process
    static unsigned majorVersionOf(const QString &version); // "7.1.2" -> 7, "12" -> 12
    static bool isAfterIOS7();           // always true on the desktop
    static QString getAppBuild();
    static QString getAppVersion();      // QCoreApplication::applicationVersion()
    static float getTopMargin();
    static float getScreenWidth();       // primary screen, 0 without a GUI
    static float getScreenHeight();

    // True on the first launch ever (and stores the first-run preferences), false afterwards.
    static bool isFirstRun();
    static void firstRunSetup();

    // 0 phone, 1 pad: the user default "interfaceIdiom" == 1 or JR_IDIOM=pad.
    static int interfaceIdiom();
};
