#pragma once

#include <QObject>
#include <QString>

namespace jr {

// Keeps the machine from going to sleep while held, through the desktop's inhibit
// services on D-Bus: logind's "sleep" lock on the system bus first, else the
// session's power-management or screen-saver service. With no bus or no service it
// quietly does nothing. The calls are asynchronous, so a slow bus never holds the
// main thread; a release that comes before the answer lets go as soon as it arrives.
class SleepInhibitor : public QObject {
    Q_OBJECT
public:
    static SleepInhibitor *shared();

    // Held or not; asking twice for the same is nothing.
    void setHeld(bool held, const QString &why);
    bool isHeld() const { return m_wanted; }
    // A service has granted the lock and it is not released yet.
    bool isInhibiting() const { return m_kind != None; }

Q_SIGNALS:
    void inhibitingChanged(bool inhibiting);

private:
    enum Kind { None, Logind, PowerManagement, ScreenSaver };
    explicit SleepInhibitor(QObject *parent = nullptr);
    void acquire(int step);
    void release(bool announce);
    void granted(Kind kind, int fd, uint cookie);

    bool m_wanted = false;
    bool m_asking = false;
    QString m_why;
    Kind m_kind = None;
    int m_fd = -1;        // logind: the lock lives as long as this descriptor
    uint m_cookie = 0;    // the session services: handed back to let go
};

} // namespace jr
