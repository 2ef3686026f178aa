#pragma once

// Hears the Linux accessibility bus as a screen reader does (on the desktop that
// tests/support/AccessibleDesktop.h starts).

#include <QCoreApplication>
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
// start showing and for the keys moving, and for each asks its name, description
// and role back over the bus.
class AccessibilityListener : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString name;
        QString role; // as the bus names it: "alert", "label", "push button" ...
        qint64 at = 0; // ms since the listener started
        QString description;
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
        m_listening = true;
        for (const QString &event : {QStringLiteral("object:state-changed:showing"),
                                     QStringLiteral("object:state-changed:focused")}) {
            QDBusMessage reg = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            reg << event << QStringList() << QString();
            m_listening = m_listening && m_bus.call(reg, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
        }
    }
    ~AccessibilityListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("jr-listener")); }

    bool isListening() const { return m_listening; }
    // The bus name of the application heard (the last that told anything).
    QString appService() const { return m_appService; }
    // A call to an object of the application, answered while the event loop turns: the
    // application is this very process, whose bridge answers from its event loop.
    QDBusMessage ask(const QString &path, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_appService, path, interface, method);
        call.setArguments(args);
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, 10000));
        QElapsedTimer waited;
        waited.start();
        while (!watcher.isFinished() && waited.elapsed() < 12000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return watcher.reply();
    }
    // A property of the Accessible interface of an object of the application.
    QVariant property(const QString &path, const QString &name)
    {
        const QDBusMessage reply = ask(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                       {QStringLiteral("org.a11y.atspi.Accessible"), name});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().first().value<QDBusVariant>().variant()
            : QVariant();
    }
    // What came to be shown, in order.
    const QList<Heard> &heard() const { return m_heard; }
    // What took the keys, in order.
    const QList<Heard> &focused() const { return m_focused; }
    void clear()
    {
        m_heard.clear();
        m_focused.clear();
    }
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
        case 16: return QStringLiteral("dialog");
        case 29: return QStringLiteral("label");
        case 43: return QStringLiteral("push button");
        case 60: return QStringLiteral("text");
        default: return QString::number(role);
        }
    }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        m_appService = message.service();
        if (args.size() < 2 || args.at(1).toInt() != 1)
            return;
        const QString state = args.at(0).toString();
        if (state != QLatin1String("showing") && state != QLatin1String("focused"))
            return;
        QList<Heard> *into = state == QLatin1String("showing") ? &m_heard : &m_focused;
        auto *heard = new Heard{QString(), QString(), m_clock.elapsed(), QString()};
        auto pending = std::make_shared<int>(3);
        const auto done = [this, heard, pending, into] {
            if (--*pending == 0) {
                *into << *heard;
                delete heard;
            }
        };
        for (QString *field : {&heard->name, &heard->description}) {
            QDBusMessage get = QDBusMessage::createMethodCall(message.service(), message.path(),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.a11y.atspi.Accessible")
                << (field == &heard->name ? QStringLiteral("Name") : QStringLiteral("Description"));
            auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
            connect(call, &QDBusPendingCallWatcher::finished, this, [field, done](QDBusPendingCallWatcher *w) {
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    *field = reply.arguments().first().value<QDBusVariant>().variant().toString();
                w->deleteLater();
                done();
            });
        }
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
    QList<Heard> m_focused;
    bool m_listening = false;
    QString m_appService;
};

} // namespace jr::test
