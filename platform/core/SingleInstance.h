#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class QLocalServer;

namespace jr {

// One running app per user. A second start hands its push payload
// (`jrapp --push '<json>'`) or URL (`jrapp <url>`) to the running instance over a
// local socket and exits; the first start listens and announces what it receives.
// The socket name is derived from the per-user folders, so separate HOME/XDG
// profiles (tests) never meet.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    struct Request {
        QVariantMap push;   // empty when no valid --push payload was given
        QUrl url;           // invalid when no URL was given
        bool hasPush() const { return !push.isEmpty(); }
        bool hasUrl() const { return url.isValid() && !url.isEmpty(); }
    };
    // Reads "--push <json>" / "--push=<json>" and the first non-option argument
    // (a URL) from arguments; arguments[0] is the program and is skipped.
    static Request parseArguments(const QStringList &arguments);

    // True when a running instance took the request (the caller should then exit).
    bool tryForwardToRunning(const QStringList &arguments, int timeoutMs = 1000);
    // Starts the local server (removing a stale socket left by a crash).
    void listen();
    bool isListening() const;
    // Emits the signals for a start that carries a payload or URL itself.
    void handleArguments(const QStringList &arguments);

    static QString serverName();

Q_SIGNALS:
    void pushReceived(const QVariantMap &payload);
    void urlReceived(const QUrl &url);

private:
    void onNewConnection();
    void dispatchMessage(const QByteArray &message);

    QLocalServer *m_server = nullptr;
};

} // namespace jr
