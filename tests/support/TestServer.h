#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace jr::test {

// Launches the local stand-in server ($JR_SERVER_BIN) on a free loopback port with
// a fresh data folder, and drives its /__control/ endpoints. The server is stopped
// when the object dies.
class TestServer {
public:
    // The raw form of the last request a web method received.
    struct Request {
        QString verb;         // "GET" or "POST"
        QString path;         // e.g. "/UsersManagement.asmx/ValidateUser"
        QString query;        // raw query string, without '?'
        QByteArray body;      // raw body bytes
        QString contentType;  // request Content-Type header
        int count = 0;        // requests the method received since the server started
        bool valid = false;   // false when the method has not been called yet
    };

    // Fault kinds understood by setFault().
    static constexpr const char *FaultHtml = "html";                 // 200, text/xml type, an HTML error page
    static constexpr const char *FaultServerError = "500";           // HTTP 500 with an XML envelope body
    static constexpr const char *FaultWrongContentType = "contentType"; // 200, the bare JSON as application/json
    static constexpr const char *FaultTruncatedJson = "truncated";   // well-formed XML, JSON cut in half
    static constexpr const char *FaultMissingResult = "noResult";    // JSON without "Result"
    static constexpr const char *FaultWrongTypes = "wrongTypes";     // numbers where strings go, lists as text
    static constexpr const char *FaultEmptyBody = "empty";           // 200, text/xml type, no body
    static constexpr const char *FaultEmptyData = "emptyData";       // "Result" "1" with an empty "Data"
    static constexpr const char *FaultDelay = "delay";               // normal reply after delayMs
    static constexpr const char *FaultHangUp = "hangUp";             // the method runs, then the connection closes before any byte
    static constexpr const char *FaultGatewayTimeout = "504";        // the method runs, then a proxy's 504 error page (text/html)
    static constexpr const char *FaultBadGateway = "502";            // the same with 502; "503" is understood too
    static constexpr const char *FaultBadRequest = "400";            // HTTP 400 with an error page; the method does not run
    static constexpr const char *FaultRefused = "refused";           // "Result" "0", "ErrorMsg" "服务器拒绝了该请求"; the method does not run
    static constexpr const char *FaultSilentRefusal = "silentRefusal"; // "Result" "0" with an empty "ErrorMsg"; the method does not run
    static constexpr const char *FaultOddResult = "oddResult";       // the method runs; "Result" "2", neither success nor refusal
    // Also understood, by name: "dribble" (the reply one byte per delayMs, 200 by
    // default), "huge" (the real reply padded with blanks to 64 MB) and "endless"
    // (chunked, no length: the reply's start, then letters up to 2 GB).

    // dataDir empty: a fresh temporary folder owned by this object. Give the same
    // folder to a second instance to test durability across a restart.
    explicit TestServer(const QString &dataDir = QString());
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // True once the server printed its address (start() is called by the constructor).
    bool isRunning() const;
    // Stops and starts again on the same data folder (a new port).
    bool restart();
    // Starts again at the address it last had, also after stop() or crash(): a server
    // that went away and comes back.
    bool restartOnSamePort();
    void stop();
    // Ends the server as a crash would (SIGKILL): nothing of it runs after.
    void crash();

    // "http://127.0.0.1:PORT" (no trailing slash).
    QString baseUrl() const;
    quint16 port() const { return m_port; }
    QString dataDir() const;

    // method: a web-method name ("GetInfo") or "Service.asmx/Method" for one service only.
    // The fault stays until clearFaults(). Any delayMs also applies to other kinds (the
    // faulty reply is sent late). "500", "html", "empty", "400", "refused" and
    // "silentRefusal" answer without running the method; the other kinds damage the
    // reply of a method that did run ("delay": it runs once the delay is over).
    bool setFault(const QString &method, const QString &kind, int delayMs = 0);
    bool clearFaults();
    // A failed read for as long as the returned guard lives: the server gone (`gone`), or
    // `method` answering with `kind`. The server is back, on its port, when the guard goes.
    class Outage {
    public:
        Outage(TestServer *server, bool taken) : m_server(server), m_taken(taken) {}
        Outage(Outage &&other) noexcept : m_server(std::exchange(other.m_server, nullptr)), m_taken(other.m_taken) {}
        Outage(const Outage &) = delete;
        Outage &operator=(const Outage &) = delete;
        ~Outage()
        {
            if (m_server && !m_server->isRunning())
                m_server->restartOnSamePort();
        }

        bool taken() const { return m_taken; }

    private:
        TestServer *m_server;
        bool m_taken;
    };
    [[nodiscard]] Outage outage(const QString &method, bool gone, const QString &kind = QString::fromLatin1(FaultServerError));
    Request lastRequest(const QString &method);
    // The service's clock `seconds` off the machine's, for what it writes and compares:
    // a server whose clock differs from the device's, or minutes gone by on it.
    bool setClockShift(qint64 seconds);
    // The version the version check announces (the server starts at "1.0.0", no update).
    bool setLatestVersion(const QString &number, bool compulsory = false);
    // Lists of any length: `count` more open classes after those of subject `subject`,
    // `count` more classes in new packages of `perPackage` (two lessons a class), and
    // `count` articles older than all others (the number of articles after, or -1).
    bool addOpenClasses(int count, int subject = 1);
    bool addClasses(int count, int perPackage = 6);
    int addArticles(int count);
    // The stand-in's database read or changed behind its back, as another device or
    // time passing would: the first column of the first row (invalid when none), and
    // whether a statement changed a row. A busy database is waited for.
    QVariant dbValue(const QString &sql, const QVariantList &binds = {}) const;
    bool dbExec(const QString &sql, const QVariantList &binds = {}) const;

    // Latest verification code sent to a phone number, e-mail address or user name; empty if none.
    QString latestCode(const QString &key);

    // Plain synchronous HTTP helpers for tests (local event loop, 10 s timeout); they
    // carry the token the /__control/ calls want.
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    Reply get(const QString &pathAndQuery);
    Reply post(const QString &path, const QByteArray &body,
               const QByteArray &contentType = "application/x-www-form-urlencoded");

private:
    bool start(quint16 port = 0);
    bool change(const QString &action, const QList<QPair<QString, QString>> &items);

    std::unique_ptr<QTemporaryDir> m_ownedDir;
    QString m_dataDir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    quint16 m_port = 0;
    quint16 m_lastPort = 0;
    QByteArray m_token;
    // While the server is down, a bound socket that does not listen keeps its port:
    // connections there are refused as before, and no other program is handed it
    // before restartOnSamePort() takes it back.
    int m_portHold = -1;
    void holdLastPort();
    void releasePortHold();
};

} // namespace jr::test
