#pragma once

// Hears the Linux accessibility bus as a screen reader does (on the desktop that
// tests/support/AccessibleDesktop.h starts).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace jr::test {

// Hears the accessibility bus as a screen reader does: registers for objects that
// start showing and, for each, asks its name and role back over the bus.
class AccessibilityListener : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString name;
        QString role; // as the bus names it: "alert", "label", "push button" ...
        qint64 at = 0; // ms since the listener started
    };

    AccessibilityListener()
    {
        m_clock.start();
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
            return;
        m_bus = QDBusConnection::connectToBus(address.arguments().first().toString(), QStringLiteral("jr-listener"));
        if (!m_bus.isConnected())
            return;
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                      this, SLOT(stateChanged(QDBusMessage)));
        QDBusMessage reg = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        reg << QStringLiteral("object:state-changed:showing") << QStringList() << QString();
        m_listening = m_bus.call(reg, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }
    ~AccessibilityListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("jr-listener")); }

    bool isListening() const { return m_listening; }
    const QList<Heard> &heard() const { return m_heard; }
    void clear() { m_heard.clear(); }
    qint64 now() const { return m_clock.elapsed(); }
    // What came to be shown with that name and role, in order.
    QList<Heard> heard(const QString &name, const QString &role) const
    {
        QList<Heard> out;
        for (const Heard &h : m_heard)
            if (h.name == name && h.role == role)
                out << h;
        return out;
    }

    // The names screen readers give the roles the app's told texts take.
    static QString roleName(uint role)
    {
        switch (role) {
        case 2: return QStringLiteral("alert");
        case 29: return QStringLiteral("label");
        case 60: return QStringLiteral("text");
        default: return QString::number(role);
        }
    }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() < 2 || args.at(0).toString() != QLatin1String("showing") || args.at(1).toInt() != 1)
            return;
        const qint64 at = m_clock.elapsed();
        auto *heard = new Heard{QString(), QString(), at};
        auto pending = std::make_shared<int>(2);
        const auto done = [this, heard, pending] {
            if (--*pending == 0) {
                m_heard << *heard;
                delete heard;
            }
        };
        QDBusMessage name = QDBusMessage::createMethodCall(message.service(), message.path(),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        name << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        auto *nameCall = new QDBusPendingCallWatcher(m_bus.asyncCall(name), this);
        connect(nameCall, &QDBusPendingCallWatcher::finished, this, [heard, done](QDBusPendingCallWatcher *w) {
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                heard->name = reply.arguments().first().value<QDBusVariant>().variant().toString();
            w->deleteLater();
            done();
        });
        QDBusMessage role = QDBusMessage::createMethodCall(message.service(), message.path(),
                                                           QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetRole"));
        auto *roleCall = new QDBusPendingCallWatcher(m_bus.asyncCall(role), this);
        connect(roleCall, &QDBusPendingCallWatcher::finished, this, [heard, done](QDBusPendingCallWatcher *w) {
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                heard->role = roleName(reply.arguments().first().toUInt());
            w->deleteLater();
            done();
        });
    }

private:
    QDBusConnection m_bus{QStringLiteral("jr-listener-none")};
    QElapsedTimer m_clock;
    QList<Heard> m_heard;
    bool m_listening = false;
};

} // namespace jr::test
