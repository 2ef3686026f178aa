#pragma once

// A desktop of the test's own on which the widgets reach the Linux accessibility bus:
// a virtual X display, a session bus, the accessibility bus with its registry, and the
// Qt platform and switches that put the application on them.
//
//   int main(int argc, char **argv)
//   {
//       jr::test::IsolatedEnvironment isolation;
//       jr::test::AccessibleDesktop desktop;   // before the application object
//       QApplication app(argc, argv);
//       ...
//   }
//
// Needs Xvfb, dbus-daemon and at-spi2-core; missing any of them, ready() is false
// and says why.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace jr::test {

class AccessibleDesktop {
public:
    AccessibleDesktop()
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        for (const char *tool : {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher",
                                 "/usr/libexec/at-spi2-registryd"}) {
            if (::access(tool, X_OK) != 0) {
                m_why = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
                return;
            }
        }
        // Xvfb takes a display number nobody holds (two suites may start at once) and
        // writes it down once it takes connections. No reset: the bus launcher and the
        // registry each connect and hang up at start, and a server that resets when its
        // last client leaves turns away the application connecting just then.
        const QByteArray display = startDisplay();
        if (display.isEmpty()) {
            m_why = QStringLiteral("Xvfb did not start");
            return;
        }
        qputenv("DISPLAY", display);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const QString busPath = m_dir.filePath(QStringLiteral("session_bus"));
        const pid_t bus = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:path=" + QFile::encodeName(busPath)});
        if (!waitFor([&] { return QFile::exists(busPath); }, bus)) {
            m_why = QStringLiteral("the session bus did not start");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(busPath));

        const pid_t launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
        const QDir a11y(runtime + QStringLiteral("/at-spi"));
        if (!waitFor([&] { return !a11y.entryList({QStringLiteral("bus*")}, QDir::System | QDir::Files).isEmpty()
                                  || QFile::exists(a11y.filePath(QStringLiteral("bus"))); },
                     launcher)) {
            m_why = QStringLiteral("the accessibility bus did not start");
            return;
        }
        spawn({"/usr/libexec/at-spi2-registryd"});
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        qputenv("QT_ACCESSIBILITY", "1");
        m_ready = true;
    }

    ~AccessibleDesktop()
    {
        // Last started, first ended.
        for (auto it = m_pids.crbegin(); it != m_pids.crend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
    }

    AccessibleDesktop(const AccessibleDesktop &) = delete;
    AccessibleDesktop &operator=(const AccessibleDesktop &) = delete;

    bool ready() const { return m_ready; }
    QString why() const { return m_why; }

private:
    // ":N" once the display takes connections, empty when it did not within 20 s.
    QByteArray startDisplay()
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return {};
        const pid_t x = spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1280x900x24", "-nolisten",
                               "tcp"},
                              ready[1]);
        ::close(ready[1]);
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (x > 0 && !number.endsWith('\n') && clock.elapsed() < 20000) {
            pollfd wait{ready[0], POLLIN, 0};
            if (::poll(&wait, 1, int(20000 - clock.elapsed())) <= 0)
                break;
            char got[16];
            const ssize_t n = ::read(ready[0], got, sizeof got);
            if (n <= 0) // it ended without a display
                break;
            number.append(got, n);
        }
        ::close(ready[0]);
        number = number.trimmed();
        bool isNumber = false;
        number.toInt(&isNumber);
        return isNumber ? ":" + number : QByteArray();
    }

    // `passed`, when given, is the child's descriptor 3.
    pid_t spawn(const QList<QByteArray> &argv, int passed = -1)
    {
        QList<char *> args;
        for (const QByteArray &a : argv)
            args << const_cast<char *>(a.constData());
        args << nullptr;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        if (passed >= 0)
            posix_spawn_file_actions_adddup2(&files, passed, 3);
        pid_t pid = -1;
        if (posix_spawn(&pid, args.first(), &files, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&files);
        if (pid > 0)
            m_pids << pid;
        return pid;
    }

    // Polls until done() or 20 s; false when the process ended first.
    template <typename Done>
    static bool waitFor(Done done, pid_t process)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            if (done())
                return true;
            if (process <= 0 || ::waitpid(process, nullptr, WNOHANG) == process)
                return false;
            const timespec step{0, 20 * 1000 * 1000};
            ::nanosleep(&step, nullptr);
        }
        return false;
    }

    QTemporaryDir m_dir;
    QList<pid_t> m_pids;
    bool m_ready = false;
    QString m_why;
};

} // namespace jr::test
