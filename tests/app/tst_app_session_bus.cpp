// The session bus address looked up at the top of a launch: only where libdbus would
// run dbus-launch itself for a platform that connects, read from dbus-launch's
// answer, and never set from a failed lookup.
#include "app/SessionBusAddress.h"
#include "tests/support/TestIsolation.h"

#include <QDir>
#include <QLocalServer>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Sets or clears a variable for one test, then puts back what was there.
class EnvGuard {
public:
    // Records, at construction, whether the variable was set and its old value. The two must be
    // kept apart because qgetenv returns an empty array both when the variable is unset and when
    // it is set to empty.
    explicit EnvGuard(const char *name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    // Runs on every exit from a test function, including an early return from a failed QVERIFY, so
    // no row's variables leak into the next.
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A null array unsets the variable; a non-null empty one sets it to empty. The "an empty
    // address" row depends on this, since QByteArray("") is not null.
    void set(const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; every caller here passes a
    // string literal.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

class TestAppSessionBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whenLibdbusWouldLaunch_data()
    {
        QTest::addColumn<QByteArray>("address");
        // "socket" means a listening local socket at that path, "file" a plain file, and an empty
        // string nothing there.
        QTest::addColumn<QString>("runtimeBus"); // what $XDG_RUNTIME_DIR/bus is
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("autolaunch");
        QTest::newRow("nothing known, an X display") << QByteArray() << QString() << QByteArray(":0") << true;
        QTest::newRow("an address given") << QByteArray("unix:path=/tmp/bus") << QString() << QByteArray(":0") << false;
        // An address that is set but empty still counts as given, so no autolaunch is expected.
        QTest::newRow("an empty address") << QByteArray("") << QString() << QByteArray(":0") << false;
        QTest::newRow("the runtime folder's bus") << QByteArray() << QStringLiteral("socket") << QByteArray(":0") << false;
        // A plain file named bus is not treated as the runtime folder's bus, so autolaunch is
        // still expected.
        QTest::newRow("a file named bus") << QByteArray() << QStringLiteral("file") << QByteArray(":0") << true;
        QTest::newRow("no display to ask") << QByteArray() << QString() << QByteArray() << false;
    }

    void whenLibdbusWouldLaunch()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, runtimeBus);
        QFETCH(QByteArray, display);
        QFETCH(bool, autolaunch);
        // One guard per variable the check reads, each restored when the row ends.
        EnvGuard bus("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR"), x("DISPLAY");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString busPath = QDir(dir.path()).filePath(QStringLiteral("bus"));
        // Listening on busPath creates a socket file at that path; UserAccessOption limits it to
        // the current user.
        QLocalServer socket;
        if (runtimeBus == QLatin1String("socket")) {
            socket.setSocketOptions(QLocalServer::UserAccessOption);
            QVERIFY(socket.listen(busPath));
        } else if (runtimeBus == QLatin1String("file")) {
            QFile file(busPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        bus.set(address);
        // The runtime folder is always set to the temporary folder, so only what the row put at
        // bus decides the outcome.
        runtime.set(dir.path().toLocal8Bit());
        x.set(display);
        QCOMPARE(jr::sessionbus::wouldAutolaunch(), autolaunch);
    }

    void platforms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("qpaPlatform");
        QTest::addColumn<bool>("usesBus");
        const QStringList none{QStringLiteral("jrapp")};
        QTest::newRow("Qt's default") << none << QByteArray() << true;
        QTest::newRow("xcb") << none << QByteArray("xcb") << true;
        // Options after the colon are expected to be ignored, so this counts as a Wayland
        // platform.
        QTest::newRow("wayland with options") << none << QByteArray("wayland-egl:foo=1") << true;
        QTest::newRow("offscreen") << none << QByteArray("offscreen") << false;
        // Only the first entry of a semicolon list is taken here, which is minimal, so no bus is
        // expected.
        QTest::newRow("a list, first taken") << none << QByteArray("minimal;xcb") << false;
        QTest::newRow("xcb with options") << none << QByteArray("xcb:nograb") << true;
        // A -platform argument is expected to win over the variable: offscreen here, despite xcb
        // in the environment.
        QTest::newRow("-platform over the variable")
            << QStringList{QStringLiteral("jrapp"), QStringLiteral("-platform"), QStringLiteral("offscreen")}
            << QByteArray("xcb") << false;
        QTest::newRow("--platform")
            << QStringList{QStringLiteral("jrapp"), QStringLiteral("--platform"), QStringLiteral("xcb")}
            << QByteArray("offscreen") << true;
        QTest::newRow("-platform without a value")
            << QStringList{QStringLiteral("jrapp"), QStringLiteral("-platform")} << QByteArray("offscreen") << false;
    }

    void platforms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, qpaPlatform);
        QFETCH(bool, usesBus);
        EnvGuard qpa("QT_QPA_PLATFORM");
        // An empty row value becomes a null array, which unsets the variable for the "Qt's
        // default" row.
        qpa.set(qpaPlatform.isEmpty() ? QByteArray() : qpaPlatform);
        QCOMPARE(jr::sessionbus::platformUsesBus(jr::sessionbus::requestedPlatform(arguments)), usesBus);
    }

    void launchOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("address");
        // --binary-syntax: the address, a NUL, then the daemon's pid and window id in binary.
        QTest::newRow("an address")
            << QByteArray("unix:path=/tmp/dbus-YGQH8bXL7d,guid=3d1219c7c4c5404aaa1f6d2a48adfda4\0\x9c\x35\0\0\x01\0\x40\0\0\0\0\0", 80)
            << QByteArray("unix:path=/tmp/dbus-YGQH8bXL7d,guid=3d1219c7c4c5404aaa1f6d2a48adfda4");
        QTest::newRow("an abstract socket")
            << QByteArray("unix:abstract=/tmp/dbus-x1,guid=00\0\1\2", 37) << QByteArray("unix:abstract=/tmp/dbus-x1,guid=00");
        QTest::newRow("an error message") << QByteArray("Autolaunch error: X11 initialization failed.\n") << QByteArray();
        // Output with no NUL at all is rejected rather than taken whole.
        QTest::newRow("no NUL") << QByteArray("unix:path=/tmp/bus") << QByteArray();
        // A NUL at the very start leaves an empty address, which is expected to give nothing.
        QTest::newRow("nothing before the NUL") << QByteArray("\0\1\2", 3) << QByteArray();
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }

    void launchOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, address);
        QCOMPARE(jr::sessionbus::addressFromLaunchOutput(output), address);
    }

    // The real dbus-launch, asked for a display that is not there: the lookup ends,
    // and the environment is left for libdbus to fail on in its own way.
    void aFailedLookupSetsNothing()
    {
        // The check needs the real program, so it is skipped where dbus-launch cannot be found on
        // the path.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
            QSKIP("dbus-launch is not installed");
        EnvGuard bus("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR"), x("DISPLAY");
        QTemporaryDir dir;
        // Starts with no address set, so the lookup has reason to run.
        bus.set(QByteArray());
        runtime.set(dir.path().toLocal8Bit());
        x.set(":7391");
        // Writable arrays because argv is char **, and string literals cannot bind to it.
        char program[] = "jrapp";
        char option[] = "-platform";
        char platform[] = "xcb";
        char *argv[] = {program, option, platform, nullptr};
        // argc is 3, counting the three arguments but not the null that ends argv.
        startSessionBusLookup(3, argv);
        // Must come after startSessionBusLookup, which began the lookup this call ends.
        finishSessionBusLookup();
        // After a failed lookup the variable is expected to stay unset, not be set to empty or to
        // partial output.
        QVERIFY(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    }
};

JR_TEST_GUI_MAIN(TestAppSessionBus)
#include "tst_app_session_bus.moc"
