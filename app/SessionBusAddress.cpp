#include "app/SessionBusAddress.h"

#include <QGuiApplication>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

extern char **environ;

namespace jr::sessionbus {

bool wouldAutolaunch()
{
    // Even an empty address is taken as given (and fails).
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    // The user's own bus socket in the runtime folder comes next.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray socket = runtime + QByteArray("/bus");
    struct stat st {};
    if (!runtime.isEmpty() && ::stat(socket.constData(), &st) == 0 && S_ISSOCK(st.st_mode)
        && st.st_uid == ::getuid())
        return false;
    // dbus-launch asks the X display.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool platformUsesBus(const QByteArray &platform)
{
    QByteArray name = platform.split(';').first().trimmed();
    name = name.left(name.indexOf(':') < 0 ? name.size() : name.indexOf(':'));
    return name.isEmpty() || name == "xcb" || name.startsWith("wayland");
}

QByteArray requestedPlatform(const QStringList &arguments)
{
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-platform") || arguments.at(i) == QLatin1String("--platform"))
            return arguments.at(i + 1).toLocal8Bit();
    }
    return qgetenv("QT_QPA_PLATFORM");
}

QByteArray addressFromLaunchOutput(const QByteArray &output)
{
    const int end = output.indexOf('\0');
    const QByteArray address = output.left(end);
    // An address names a transport ("unix:path=…"); a line of text is an error message.
    if (end <= 0 || !address.contains(':') || address.contains('\n'))
        return {};
    return address;
}

} // namespace jr::sessionbus

namespace {

struct Lookup {
    std::thread thread;
    QByteArray address; // written by the thread, read after the join
    ~Lookup()
    {
        if (thread.joinable())
            thread.join();
    }
};
Lookup g_lookup;

// libdbus's own source of the id it passes, in its order. Read with the system's
// calls: a Qt object made on this thread before the application would have Qt take
// this thread for the main one.
QByteArray machineId()
{
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        const QByteArray id = n > 0 ? QByteArray(buffer, int(n)).trimmed() : QByteArray();
        if (id.size() == 32)
            return id;
    }
    return {};
}

// dbus-launch asked as libdbus asks it; its output, or empty when it did not run.
QByteArray runDbusLaunch(const QByteArray &id)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // As libdbus does: a bus daemon started by it keeps none of this process's files.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    QByteArray idArg = id;
    char program[] = "dbus-launch";
    char autolaunch[] = "--autolaunch";
    char binary[] = "--binary-syntax";
    char closeStderr[] = "--close-stderr";
    char *argv[] = {program, autolaunch, idArg.data(), binary, closeStderr, nullptr};
    pid_t pid = -1;
    // A spawn shares the address space until the exec: nothing of this process is copied.
    // Where libdbus looks first, then the path.
    int spawned = posix_spawn(&pid, "/usr/bin/dbus-launch", &actions, nullptr, argv, environ);
    if (spawned != 0)
        spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray output;
    if (spawned == 0) {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0 && output.size() < 4096)
                output.append(buffer, int(n));
            else if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            output.clear();
    }
    ::close(out[0]);
    return output;
}

} // namespace

void startSessionBusLookup(int argc, char **argv)
{
    if (g_lookup.thread.joinable() || !jr::sessionbus::wouldAutolaunch())
        return;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!jr::sessionbus::platformUsesBus(jr::sessionbus::requestedPlatform(arguments)))
        return;
    try {
        // Nothing of Qt's objects on this thread (see machineId()).
        g_lookup.thread = std::thread([] {
            const QByteArray id = machineId();
            if (!id.isEmpty())
                g_lookup.address = jr::sessionbus::addressFromLaunchOutput(runDbusLaunch(id));
        });
    } catch (const std::system_error &) {
        // No thread to spare: libdbus asks itself when the bridge connects, as it would anyway.
    }
}

void finishSessionBusLookup()
{
    if (!g_lookup.thread.joinable())
        return;
    g_lookup.thread.join();
    if (g_lookup.address.isEmpty() || !qGuiApp
        || !jr::sessionbus::platformUsesBus(QGuiApplication::platformName().toLocal8Bit())
        || !jr::sessionbus::wouldAutolaunch())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", g_lookup.address);
}
