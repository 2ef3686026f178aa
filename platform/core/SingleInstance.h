#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <map>
#include <memory>

class QSocketNotifier;

namespace jr {

// One running app per data folder. The first start holds a lock file in the
// data folder for as long as it runs and listens on a local socket; a second
// start hands its push payload (`jrapp --push '<json>'`), its URL (`jrapp <url>`)
// or just itself (bring the window up) to that instance and exits. Two
// processes resuming the same downloads would corrupt them, so a second start
// never runs beside the first: while the holder does not answer (still
// starting, or busy) it waits, and takes the folder itself if the holder dies.
// The request may carry tokens: the socket lies in a folder that is the user's
// alone, both ends check that the other is the same user, and a start that cannot
// reach the holder says so at once. The socket name is derived from the per-user
// folders, so separate HOME/XDG profiles (tests) never meet.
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

    enum class Claim {
        Primary,    // this process holds the data folder and listens
        HandedOver, // the running instance took the request: exit
        Busy,       // the holder did not answer within the wait: exit, never run beside it
        Unreachable, // the holder runs but cannot be reached (unreachableReason()): exit
    };
    // Takes the data folder for this process, or hands the request to the
    // process that has it, waiting up to waitMs for it to answer.
    Claim claim(const QStringList &arguments, int waitMs = 30000);
    bool holdsDataFolder() const;
    // "<data folder>/jrapp.lock"
    static QString lockFilePath();

    // True when a running instance took the request (the caller should then exit).
    bool tryForwardToRunning(const QStringList &arguments, int timeoutMs = 1000);
    // Starts the local server (replacing a stale socket left by a crash, or another
    // user's); says on standard error when it cannot.
    void listen();
    bool isListening() const;
    // Emits the signals for a start that carries a payload or URL itself.
    void handleArguments(const QStringList &arguments);

    // The path of the socket this start would listen on; empty when there is no
    // folder of the user's alone to put it in.
    static QString serverName();
    // Why the holder cannot be reached (Claim::Unreachable), or why this process
    // cannot be (when listen() failed).
    QString unreachableReason() const { return m_unreachable; }

    // The web-service address this process uses, told to a later start that hands over.
    void setServerAddress(const QString &address) { m_serverAddress = address; }
    // After a hand-over: the address the running instance uses (empty if it did not say).
    QString runningServerAddress() const { return m_runningServer; }

Q_SIGNALS:
    void pushReceived(const QVariantMap &payload);
    void urlReceived(const QUrl &url);
    // Another start came to this instance (with or without a request): show the window.
    void activationRequested();

private:
    enum class HandOver { Taken, NoListener, Unanswered, Refused };
    // To the socket the holder named in its lock (namedSocket), else to the one this
    // start would listen on.
    HandOver handOver(const QByteArray &message, const QString &namedSocket, int connectMs, int answerMs);
    void onNewConnection();
    void onReadable(int fd);
    void closeConnection(int fd);
    void closeServer();
    void dispatchMessage(const QByteArray &message);

    // The local socket, on plain sockets: Qt's own would bring Qt Network into the start.
    int m_serverFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_folderFd = -1; // the socket's folder, held open: the name goes through it
    QByteArray m_socketName;
    QByteArray m_socketPath;
    quint64 m_socketDevice = 0, m_socketInode = 0; // the name's file, as bound
    struct Connection {
        QSocketNotifier *notifier = nullptr;
        QByteArray received;
    };
    std::map<int, Connection> m_connections;
    QString m_serverAddress;
    QString m_runningServer;
    QString m_unreachable;
    int m_lockFd = -1;  // the data folder's lock, held while open (see claim())
    QString m_lockPath;
};

} // namespace jr
