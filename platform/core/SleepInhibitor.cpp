/*
 * Holds off system sleep through D-Bus inhibit calls, trying the services in table order and
 * falling through to the next one when a bus is missing or a call fails. setHeld records what is
 * wanted. acquire sends one asynchronous Inhibit call at a time, and its reply lands in granted,
 * which stores either the logind descriptor or the session cookie. m_asking stops a second request
 * from starting while one is in flight. granted checks m_wanted again, so a release made in the
 * meantime lets go as soon as the grant arrives.
 */
#include "platform/core/SleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFileInfo>

#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace jr {

namespace {

// One inhibit service. Its index in kServices is the step that acquire counts, and release looks
// the service up again by that index, so the order of the table matters.
struct Service {
    bool systemBus;
    const char *name;
    const char *path;
    const char *interface;
};

// In the order tried: logind holds off sleep itself; the session services are what
// desktops without logind (or that refuse the lock) offer.
const Service kServices[] = {
    {true, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"},
    {false, "org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit"},
    {false, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
};

// Without an address libdbus may start a session bus of its own: none is wanted here.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

QDBusConnection busFor(const Service &service)
{
    return service.systemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

// Falls back to a fixed name when the application has set none, so the "who" argument of Inhibit
// is never empty.
QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("jrapp") : name;
}

} // namespace

SleepInhibitor *SleepInhibitor::shared()
{
    // Created on first use and never deleted, so it lives until the process exits.
    static SleepInhibitor *inhibitor = new SleepInhibitor;
    return inhibitor;
}

SleepInhibitor::SleepInhibitor(QObject *parent)
    : QObject(parent)
{
}

void SleepInhibitor::setHeld(bool held, const QString &why)
{
    // m_why is only taken when the state changes: setHeld(true, other) while already held keeps
    // the first reason.
    if (held == m_wanted)
        return;
    m_wanted = held;
    m_why = why;
    if (held) {
        // While a request is out, its reply will check m_wanted itself, so a second acquire here
        // would only stack a second lock.
        if (!m_asking && m_kind == None) {
            m_asking = true;
            acquire(0);
        }
    } else if (m_kind != None) {
        // A release that comes while the request is still in flight does nothing here; granted()
        // lets go once the answer arrives.
        release(true);
    }
}

void SleepInhibitor::acquire(int step)
{
    for (; step < int(std::size(kServices)); ++step) {
        const Service &service = kServices[step];
        // A missing session bus skips only the session services; the logind row on the system bus
        // is still tried.
        if (!service.systemBus && !sessionBusKnown())
            continue;
        QDBusConnection bus = busFor(service);
        if (!bus.isConnected())
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service.name),
                                                           QString::fromLatin1(service.path),
                                                           QString::fromLatin1(service.interface),
                                                           QStringLiteral("Inhibit"));
        // logind takes what, who, why and mode; the session services take only who and why.
        if (service.systemBus)
            call << QStringLiteral("sleep") << applicationName() << m_why << QStringLiteral("block");
        else
            call << applicationName() << m_why;
        // Only one call is sent per acquire: the return below ends the loop, and a failed or empty
        // reply resumes it at step + 1.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, step](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                acquire(step + 1);
                return;
            }
            const QVariant value = reply.arguments().constFirst();
            if (step == 0) {
                // The descriptor is duplicated because the QDBusUnixFileDescriptor closes its own
                // copy when it goes away. The lock lasts as long as the duplicate stays open, and
                // a failed duplicate counts as a refusal.
                const int fd = value.value<QDBusUnixFileDescriptor>().fileDescriptor();
                const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
                if (own < 0) {
                    acquire(step + 1);
                    return;
                }
                granted(Logind, own, 0);
            } else {
                // Steps 1 and 2 map to the two session kinds, whose reply is a numeric cookie.
                granted(step == 1 ? PowerManagement : ScreenSaver, -1, value.toUInt());
            }
        });
        return;
    }
    m_asking = false; // nobody to ask: the machine's own settings stay in charge
}

void SleepInhibitor::granted(Kind kind, int fd, uint cookie)
{
    m_asking = false;
    m_kind = kind;
    m_fd = fd;
    m_cookie = cookie;
    if (!m_wanted) {
        release(false); // let go while the answer was on its way
        return;
    }
    Q_EMIT inhibitingChanged(true);
}

void SleepInhibitor::release(bool announce)
{
    // m_kind is cleared first, so isInhibiting() already reads false when the signal below goes
    // out.
    const Kind kind = m_kind;
    m_kind = None;
    if (kind == Logind) {
        ::close(m_fd);
        m_fd = -1;
    } else if (kind != None) {
        // The kind maps back to its table row, 1 or 2, for UnInhibit; the reply to that call is
        // not waited for.
        const Service &service = kServices[kind == PowerManagement ? 1 : 2];
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service.name),
                                                           QString::fromLatin1(service.path),
                                                           QString::fromLatin1(service.interface),
                                                           QStringLiteral("UnInhibit"));
        call << m_cookie;
        busFor(service).asyncCall(call);
    }
    // granted() passes false: a lock that is let go before it was ever announced needs no false
    // signal.
    if (announce)
        Q_EMIT inhibitingChanged(false);
}

} // namespace jr
