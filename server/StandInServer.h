#pragma once

#include "server/ServiceContext.h"

#include <atomic>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace jr::server {

class GuardedHttpServer;

// The local stand-in of the three web services on loopback: the web methods,
// the avatar and picture files, and the /__control/ endpoints of the tests.
//
//   /<Service>.asmx/<Method>   GET or POST (form), reply: text/xml envelope around the JSON
//   /avatars/<userId>.png      uploaded avatars; /images/<kind>/<n>.png generated pictures
//   /share/<news|class>/<id>   the pages behind share links
//
// Control calls must carry the header "X-Control-Token: <token>" (the token is
// printed at start), address the server as 127.0.0.1 or localhost, and come from
// no other web origin: a page in a browser on this machine cannot drive them.
// Calls that change something are POST only.
//   POST /__control/fault  method=M&kind=K[&delay=ms]   M = "Method" or "Service.asmx/Method"
//                                   K also "silentRefusal" ("0" without a message) and "refused" ("0"
//                                   with one), "400", each without running the method; "502", "503",
//                                   "504" (the method runs, then a proxy's error page), "oddResult" ("2"),
//                                   "endless" (a chunked reply without a length, 2 GB of letters),
//                                   "hangUp" (the method runs, then the connection closes before any byte)
//   POST /__control/clear           drops every fault
//   POST /__control/version  num=V&isUpdate=True|False   what the version check announces
//   POST /__control/limits  [codes=N&codeWindow=s&freeLogins=N&maxLoginWait=s&loginNames=N&madeUpNames=N
//                            &head=s&body=s&idle=s&bodyRate=B]
//                                   code/login brakes and connection bounds; "reset=1" forgets failed logins
//   GET  /__control/last?method=M   {"found","verb","path","query","body","bodyBase64","bodySize","contentType",
//                                   "count"} (the body's first 128 KB; bodySize its whole length; count the
//                                   requests the method received)
//   GET  /__control/code?key=K      {"code"}: newest verification code of a phone, address or user name
//   GET  /__control/methods         the registered web methods
class StandInServer {
public:
    // Opens (creating and seeding when new) the database under dataDir.
    explicit StandInServer(const QString &dataDir, int threads = 64);
    ~StandInServer();

    // The secret control calls must carry.
    QString controlToken() const { return m_controlToken; }

    // Binds 127.0.0.1:port (0 picks a free port); returns the port or -1.
    int bind(int port);
    // Serves until stop(); call after bind().
    bool run();
    void stop();

    // Serialises a reply object into the XML envelope the client unwraps.
    static QByteArray envelope(const QJsonObject &reply);

    struct Fault {
        QString kind;
        int delayMs = 0;
    };
    struct RawRequest {
        QString verb, path, query, contentType;
        QByteArray body; // its first 128 KB
        qint64 bodySize = 0;
        int count = 0; // requests the method received so far
    };

private:
    // A posted body as it was read: its start, its size and, for a form, its fields.
    struct PostedBody {
        QByteArray prefix;
        qint64 size = 0;
        bool form = false;
        Params params;
        QString oversize; // the first field past its limit
    };
    // posted: nullptr for a GET.
    void handleWebMethod(const httplib::Request &req, httplib::Response &res, const PostedBody *posted);
    void handleControl(const httplib::Request &req, httplib::Response &res);
    void handleImage(const httplib::Request &req, httplib::Response &res);
    void handleAvatar(const httplib::Request &req, httplib::Response &res);
    // Loopback, addressed as 127.0.0.1 or localhost on our port, from no other web origin.
    bool localCaller(const httplib::Request &req) const;
    // A local caller that also carries the control token.
    bool controlAllowed(const httplib::Request &req) const;
    bool faultFor(const QString &service, const QString &method, Fault *out) const;

    QString m_dataDir;
    int m_port = 0;
    Registry m_registry;
    QString m_controlToken;
    std::unique_ptr<GuardedHttpServer> m_http;
    mutable std::mutex m_mutex;
    QHash<QString, Fault> m_faults;          // by method or "Service/Method"
    // By method and by "Service/Method", registered methods only, so memory stays bounded.
    QHash<QString, RawRequest> m_lastRequests;
    std::atomic<int> m_pictureSide{0}; // every picture this many pixels square (0: as seeded)
};

// A PNG of one colour with a lighter band, for seeded pictures.
QByteArray solidPng(int width, int height, quint32 rgb);

} // namespace jr::server
