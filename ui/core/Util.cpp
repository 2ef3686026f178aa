/*
 * Answers device, version, screen and first-run questions for the UI from Qt and the stored user
 * defaults. Versions come from QSysInfo and the application version; screen sizes come from the
 * primary screen when a GUI application exists; isFirstRun and firstRunSetup write their flags
 * through jr::UserDefaults.
 */
#include "ui/core/Util.h"

#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

QString Util::getDeviceModel()
{
    // Reports the CPU architecture name, such as "x86_64", not a hardware model.
    return QSysInfo::currentCpuArchitecture();
}

QString Util::getSystemVersion()
{
    const QString version = QSysInfo::productVersion();
    // QSysInfo reports "unknown" when it cannot identify the product, so the kernel version is
    // used instead.
    return version == QLatin1String("unknown") ? QSysInfo::kernelVersion() : version;
}

unsigned Util::majorVersionOf(const QString &version)
{
    // Takes the text before the first dot: "10.15.7" gives 10; "" or "abc" fail toUInt and give 0.
    const QString first = version.section(QLatin1Char('.'), 0, 0);
    bool ok = false;
    const uint value = first.toUInt(&ok);
    return ok ? value : 0;
}

unsigned Util::deviceSystemMajorVersion()
{
    // Computed on the first call and cached for the life of the process.
    static const unsigned major = majorVersionOf(getSystemVersion());
    return major;
}

bool Util::isAfterIOS7()
{
    // Every desktop we run on has the modern layout (full-screen content under
    // the bar); the version numbers of desktop systems say nothing about that.
    return true;
}

QString Util::getAppBuild()
{
    return QCoreApplication::applicationVersion();
}

QString Util::getAppVersion()
{
    return QCoreApplication::applicationVersion();
}

float Util::getTopMargin()
{
    // isAfterIOS7 is always true, so this always yields 20.
    return isAfterIOS7() ? 20.0f : 0.0f;
}

namespace {
// Empty without a GUI application (no screens to ask).
QSize primaryScreenSize()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen ? screen->geometry().size() : QSize(0, 0);
}
} // namespace

float Util::getScreenWidth()
{
    return float(primaryScreenSize().width());
}

float Util::getScreenHeight()
{
    return float(primaryScreenSize().height());
}

bool Util::isFirstRun()
{
    auto &defaults = jr::UserDefaults::standard();
    // The flag is set before the setup runs, so only the first call in the first launch returns
    // true; a second call in that same launch already returns false.
    if (defaults.boolForKey(kRunIdentifierKey))
        return false;
    defaults.setBool(kRunIdentifierKey, true);
    firstRunSetup();
    return true;
}

void Util::firstRunSetup()
{
    auto &defaults = jr::UserDefaults::standard();
    defaults.setBool(kWifiEnableKey, true);
    defaults.setBool(kPSHEnableKey, true);
    // Writes the defaults out right away rather than waiting for a later save.
    defaults.synchronize();
}

int Util::interfaceIdiom()
{
    // The environment variable overrides the stored setting; any case of "pad" gives 1.
    if (qEnvironmentVariable("JR_IDIOM").compare(QLatin1String("pad"), Qt::CaseInsensitive) == 0)
        return 1;
    // Only a stored value of exactly 1 gives 1; a missing or different value gives 0.
    return jr::UserDefaults::standard().objectForKey(kInterfaceIdiomKey).toInt() == 1 ? 1 : 0;
}
