#pragma once

#include <QByteArray>
#include <QStringList>

// On X11 and Wayland Qt's accessibility bridge connects to the session bus as the
// first widget is made, and the main thread waits for it. With no bus address in
// the environment, libdbus then asks X for one by forking dbus-launch from the
// process, by then a large one: the fork and its copy-on-write faults were the
// longest single wait of a launch under Xvfb (a fifth of it). The same question is
// asked here instead, at the top of main() and beside the application's start,
// with a spawn that copies nothing; the answer is handed to libdbus in the
// environment, where it looks first. The bus is the one libdbus would have found
// (or started): dbus-launch is asked exactly as libdbus asks it.

// Starts the lookup when libdbus would autolaunch and a platform with the bridge
// is coming (given by -platform, QT_QPA_PLATFORM, or Qt's default on a desktop).
void startSessionBusLookup(int argc, char **argv);

// Waits for the lookup and sets DBUS_SESSION_BUS_ADDRESS from it, when the
// application's platform is one with the bridge; main thread, before the first
// widget and before any other thread reads the environment.
void finishSessionBusLookup();

namespace jr::sessionbus {

// Whether libdbus, asked for the session bus, would run dbus-launch: no address in
// the environment (an empty one counts), no socket of the user's at
// $XDG_RUNTIME_DIR/bus, and an X display for it to ask.
bool wouldAutolaunch();

// Whether a platform (a QPA name, maybe "name:options" or a ";" list whose first
// entry is taken; empty for Qt's default) builds the bridge over the session bus.
bool platformUsesBus(const QByteArray &platform);

// The platform the command line or QT_QPA_PLATFORM asks for, or empty.
QByteArray requestedPlatform(const QStringList &arguments);

// The address in dbus-launch's --binary-syntax output (up to its first NUL), or
// empty when it is not one.
QByteArray addressFromLaunchOutput(const QByteArray &output);

} // namespace jr::sessionbus
