#include "app/SessionBusAddress.h"

#include <QGuiApplication>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The running dbus-launch: its pid and the read end of its output.
struct Lookup {
    pid_t pid = -1;
    int output = -1;

    // Its output to the end, once it has ended; empty when it failed.
    QByteArray finish()
    {
        if (pid < 0)
            return {};
        QByteArray text;
        char buffer[512];
        for (;;) {
            const ssize_t n = ::read(output, buffer, sizeof buffer);
            if (n > 0 && text.size() < 4096)
                text.append(buffer, int(n));
            else if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        ::close(output);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        output = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : QByteArray();
    }
    // A launch that left early (handed over) still waits for its child.
    ~Lookup() { finish(); }
};
Lookup g_lookup;

// libdbus's own source of the id it passes, in its order.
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

// Starts dbus-launch as libdbus runs it, its output into a pipe; false when it
// could not be started.
bool spawnDbusLaunch(const QByteArray &id, Lookup *lookup)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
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
    // A spawn shares the address space until the exec: nothing of this process is
    // copied. Where libdbus looks first, then the path.
    int spawned = posix_spawn(&pid, "/usr/bin/dbus-launch", &actions, nullptr, argv, environ);
    if (spawned != 0)
        spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    lookup->pid = pid;
    lookup->output = out[0];
    return true;
}

} // namespace

void startSessionBusLookup(int argc, char **argv)
{
    if (g_lookup.pid >= 0 || !jr::sessionbus::wouldAutolaunch())
        return;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!jr::sessionbus::platformUsesBus(jr::sessionbus::requestedPlatform(arguments)))
        return;
    // No thread: the child runs on its own while the application starts.
    const QByteArray id = machineId();
    if (!id.isEmpty())
        spawnDbusLaunch(id, &g_lookup);
}

void finishSessionBusLookup()
{
    if (g_lookup.pid < 0)
        return;
    const QByteArray address = jr::sessionbus::addressFromLaunchOutput(g_lookup.finish());
    if (address.isEmpty() || !qGuiApp || !jr::sessionbus::platformUsesBus(QGuiApplication::platformName().toLocal8Bit())
        || !jr::sessionbus::wouldAutolaunch())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}
