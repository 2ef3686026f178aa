#include "server/StandInServer.h"
#include "server/VideoCloudRoutes.h"

#include "server/DownloadMedia.h"
#include "server/GuardedHttpServer.h"
#include "server/SeedCourse.h"
#include "server/ServerSchema.h"
#include "server/Throttle.h"
#include "platform/core/PrivateFiles.h"

#include <httplib.h>

#include "server/SettingsRoutes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <malloc.h>
#include <zlib.h>

namespace jr::server {

namespace {

// The type of every enveloped reply.
const char *const kXmlType = "text/xml; charset=utf-8";
// How much of each posted body is kept for the last-request record.
constexpr qsizetype kKeptBodyBytes = 128 * 1024;
// Bodies larger than this cause freed heap pages to be returned after the call.
constexpr qsizetype kTrimAfterBytes = 256 * 1024;

QString qs(const std::string &s) { return QString::fromStdString(s); }

// The undecoded part of the target after "?".
std::string queryOf(const httplib::Request &req)
{
    // The raw text after '?', still percent-encoded; empty when there is no '?'.
    const auto q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

bool isLoopback(const std::string &addr)
{
    // Accepts IPv4 127.x.x.x, IPv6 ::1 and IPv4-mapped 127.x addresses.
    return addr.rfind("127.", 0) == 0 || addr == "::1" || addr.rfind("::ffff:127.", 0) == 0;
}

QByteArray xmlEscape(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray wrap(const QByteArray &jsonText)
{
    // The JSON text becomes the content of a single string element after an XML declaration; both
    // `envelope` and the truncated fault build replies through it.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://tempuri.org/\">"
        + xmlEscape(jsonText) + "</string>";
}

QByteArray compactJson(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void sendJson(httplib::Response &res, const QJsonObject &o, int status = 200)
{
    res.status = status;
    const QByteArray body = compactJson(o);
    res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
}

// Strings become numbers, lists become text, objects lose nothing: every reader
// that trusts the types of the envelope trips over it.
QJsonValue scrambleTypes(const QJsonValue &v)
{
    // E.g. {"Result":"1","Data":[{"id":7}],"Msg":"abc"} becomes
    // {"Result":1,"Data":"[{\"id\":7}]","Msg":3}: a numeric string turns into its number, any
    // other string into its length.
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? QJsonValue(d) : QJsonValue(v.toString().size());
    }
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isObject()) {
        QJsonObject o;
        const QJsonObject in = v.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            o.insert(it.key(), scrambleTypes(it.value()));
        return o;
    }
    // Booleans and null pass unchanged.
    return v;
}

// The longest value each field may carry, in characters (negative: no limit of
// its own); every field has a use and a size that goes with it.
qsizetype fieldLimit(const QString &key)
{
    static const QHash<QString, qsizetype> limits = {
        {QStringLiteral("headImg"), -1},                       // an avatar, bounded by the body limit
        {QStringLiteral("yourAnswerString"), 2 * 1024 * 1024}, // the sheet of a paper of hundreds of questions
        {QStringLiteral("userJson"), 64 * 1024},
        {QStringLiteral("jsonAnswer"), 64 * 1024},
        {QStringLiteral("content"), 64 * 1024},        // the handlers say how long a comment may be
        {QStringLiteral("suggestContent"), 64 * 1024}, // and a feedback text
    };
    // Keys match exactly; any unlisted key is allowed 4096 characters.
    return limits.value(key, 4096);
}

// More fields than this in one call is refused as a whole.
constexpr qsizetype kMaxFields = 256;

// Returns a label for too many fields, the first 64 characters of an overlong key, or the first
// key in order whose value exceeds its limit; empty means every field fits.
QString oversizeField(const Params &params)
{
    if (params.pairs().size() > kMaxFields)
        return QStringLiteral("参数个数");
    for (const auto &[key, value] : params.pairs()) {
        if (key.size() > 64)
            return key.left(64);
        const qsizetype limit = fieldLimit(key);
        if (limit >= 0 && value.size() > limit)
            return key;
    }
    return QString();
}

} // namespace

QByteArray StandInServer::envelope(const QJsonObject &reply)
{
    // Static, so the exception handler can use it without a server.
    return wrap(compactJson(reply));
}

StandInServer::StandInServer(const QString &dataDir, int threads)
    : m_dataDir(dataDir)
    , m_http(std::make_unique<GuardedHttpServer>(threads))
{
    // 128 random bits, printed at start for the tests; a web page cannot learn it.
    quint32 words[4];
    // Four 32-bit words are 16 bytes, giving a 32-character hex token.
    QRandomGenerator::system()->fillRange(words);
    m_controlToken = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());

    // Accounts, reset codes and avatars are no other user's business, whatever the
    // umask. The database is made owner-only before it is opened: its journal and
    // shared-memory files take its mode.
    const QDir data(dataDir);
    PrivateFiles::makeDir(dataDir);
    PrivateFiles::makeDir(data.filePath(QStringLiteral("avatars")));
    const QString database = data.filePath(QStringLiteral("jrserver.sqlite"));
    PrivateFiles::makeFile(database);
    // Only companion files already on disk are restricted here.
    for (const char *companion : {"-wal", "-shm", "-journal"}) {
        if (QFileInfo::exists(database + QLatin1String(companion)))
            PrivateFiles::restrict(database + QLatin1String(companion));
    }
    // The path is set before the first `Db::local()`, so the connection opens this file; seeding
    // runs only while `needsSeed` says the database is empty of it.
    Db::setPath(database);
    Db &db = Db::local();
    createSchema(db);
    if (needsSeed(db))
        seedDatabase(db);

    // `handleWebMethod` looks handlers up in this registry by service and method.
    registerUserHandlers(m_registry);
    registerStoreHandlers(m_registry);
    registerNewsHandlers(m_registry);
    registerStudyHandlers(m_registry);

    // A worker's database connection takes a millisecond to open and read the schema:
    // not on a request.
    m_http->setWorkerWarmUp([] { Db::local().exec("SELECT count(*) FROM sqlite_master"); });
    m_http->set_keep_alive_max_count(100);
    m_http->set_tcp_nodelay(true);
    m_http->set_payload_max_length(16 * 1024 * 1024);

    // Group 1 is the service name ending in ".asmx", group 2 the method name; `handleWebMethod`
    // reads both.
    const char *webPattern = R"(/([A-Za-z]+\.asmx)/([A-Za-z_]+))";
    m_http->Get(webPattern, [this](const httplib::Request &req, httplib::Response &res) {
        // A GET carries no body, so handlers see only query fields and the recorded body stays
        // empty.
        handleWebMethod(req, res, nullptr);
    });
    // The body is read here rather than by the library, which refuses form bodies
    // past 8 KB whatever the payload limit (an avatar upload is tens of KB). It is
    // read once, as it comes: a form's fields are taken apart on the way and a value
    // past its field's limit is not kept; of the raw bytes only the start is kept.
    m_http->Post(webPattern, httplib::Server::HandlerWithContentReader(
                                 [this](const httplib::Request &req, httplib::Response &res,
                                        const httplib::ContentReader &reader) {
                                     PostedBody body;
                                     const QString type = qs(req.get_header_value("Content-Type"));
                                     // A missing Content-Type is treated as a form, so its fields
                                     // reach the handler.
                                     body.form = type.isEmpty()
                                         || type.startsWith(QLatin1String("application/x-www-form-urlencoded"),
                                                            Qt::CaseInsensitive);
                                     FormReader form(fieldLimit);
                                     const bool read = reader([&](const char *data, size_t len) {
                                         // E.g. with 100 KiB kept, a 50 KiB chunk adds only 28
                                         // KiB, while `size` still grows by the full 50 KiB.
                                         if (body.prefix.size() < kKeptBodyBytes)
                                             body.prefix.append(data, qMin(qsizetype(len), kKeptBodyBytes - body.prefix.size()));
                                         body.size += qint64(len);
                                         if (body.form)
                                             form.feed(data, len);
                                         // Returning true keeps reading to the end even when
                                         // nothing more is kept.
                                         return true;
                                     });
                                     // A status of 400 or above set during reading is kept;
                                     // otherwise the failed read is answered with 400.
                                     if (!read) {
                                         if (res.status < 400)
                                             res.status = 400;
                                         return;
                                     }
                                     // `finish` ends the last field; `oversize` names a field
                                     // whose value was dropped while reading, and the handler
                                     // refuses the call on it.
                                     form.finish();
                                     body.params = form.params();
                                     body.oversize = form.oversize();
                                     handleWebMethod(req, res, &body);
                                     if (body.size > kTrimAfterBytes) {
                                         // Hand the freed pages of a big body back rather than keep them.
                                         body = PostedBody();
                                         ::malloc_trim(0);
                                     }
                                 }));
    // GET and POST share one handler; `handleControl` decides which actions demand POST.
    const auto control = [this](const httplib::Request &req, httplib::Response &res) { handleControl(req, res); };
    m_http->Get(R"(/__control/([a-zA-Z]+))", control);
    m_http->Post(R"(/__control/([a-zA-Z]+))", control);
    m_http->Get(R"(/images/([a-z]+)/(\d+)\.png)",
                [this](const httplib::Request &req, httplib::Response &res) { handleImage(req, res); });
    // The optional "_ios@Nx" suffix is accepted, and the answer is still PNG bytes with the PNG
    // type.
    m_http->Get(R"(/images/([a-z]+)/(\d+)(?:_ios@[123]x)?\.jpg)",
                [this](const httplib::Request &req, httplib::Response &res) { handleImage(req, res); });
    m_http->Get(R"(/avatars/(\d+)\.png)",
                [this](const httplib::Request &req, httplib::Response &res) { handleAvatar(req, res); });
    // The settings routes are bound to this server's two checks, so they see the port it bound.
    registerSettingsRoutes(
        *m_http, [this](const httplib::Request &req) { return controlAllowed(req); },
        [this](const httplib::Request &req) { return localCaller(req); });
    // The pages behind the share links of articles and classes.
    m_http->Get(R"(/share/(news|class)/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        // Group 1 picks one of two fixed titles; group 2 is digits only.
        const std::string what = req.matches[1] == "news" ? "资讯" : "公开课";
        const std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + what
            + "</title></head><body><p>" + what + " " + req.matches[2].str() + "</p></body></html>";
        res.set_content(html, "text/html; charset=utf-8");
    });
    // The download and video routes share the control check.
    auto allowed = [this](const httplib::Request &req) { return controlAllowed(req); };
    registerDownloadMediaRoutes(*m_http, allowed);
    registerVideoCloudRoutes(*m_http, allowed);
    m_http->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        // Anything not derived from std::exception is logged as "unknown".
        QString what = QStringLiteral("unknown");
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
        }
        std::fprintf(stderr, "[jrserver] internal error: %s\n", qPrintable(what));
        // Any exception a handler throws becomes a 500 with a failure envelope, the form the
        // clients parse.
        res.status = 500;
        const QByteArray body = envelope(reply::fail(QStringLiteral("服务器内部错误")));
        res.set_content(body.constData(), size_t(body.size()), kXmlType);
    });
}

StandInServer::~StandInServer() = default;

int StandInServer::bind(int port)
{
    // Binds on loopback only; `m_port` is then used by `localCaller`'s Host check and as the
    // default base address of handlers.
    m_port = m_http->bindLoopback(port);
    return m_port;
}

bool StandInServer::run()
{
    return m_http->serve();
}

void StandInServer::stop()
{
    m_http->stopServing();
}

bool StandInServer::localCaller(const httplib::Request &req) const
{
    // Only a loopback peer can pass.
    if (!isLoopback(req.remote_addr))
        return false;
    // A page that reached us by a rebound name sends its own host; one on another
    // origin sends that origin.
    const std::string host = req.get_header_value("Host");
    const std::string port = std::to_string(m_port);
    if (host != "127.0.0.1:" + port && host != "localhost:" + port)
        return false;
    const std::string origin = req.get_header_value("Origin");
    return origin.empty() || origin == "http://" + host;
}

bool StandInServer::controlAllowed(const httplib::Request &req) const
{
    // The token check comes on top of every rule of `localCaller`.
    if (!localCaller(req))
        return false;
    const QByteArray token = QByteArray::fromStdString(req.get_header_value("X-Control-Token"));
    const QByteArray expected = m_controlToken.toLatin1();
    // A token of a different length fails at once; only equal lengths go to the byte loop.
    if (token.size() != expected.size())
        return false;
    // Differences are ORed over every byte, so the loop does not stop at the first mismatch.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        diff |= static_cast<unsigned char>(token[i] ^ expected[i]);
    return diff == 0;
}

bool StandInServer::faultFor(const QString &service, const QString &method, Fault *out) const
{
    std::lock_guard lock(m_mutex);
    // A fault set for "service/method" wins over one set for the bare method name.
    auto it = m_faults.constFind(service + u'/' + method);
    if (it == m_faults.cend())
        it = m_faults.constFind(method);
    if (it == m_faults.cend())
        return false;
    *out = *it;
    return true;
}

// `posted` is null for GET, where only query fields exist.
void StandInServer::handleWebMethod(const httplib::Request &req, httplib::Response &res, const PostedBody *posted)
{
    const QString service = qs(req.matches[1]);
    const QString method = qs(req.matches[2]);

    const Handler *handler = m_registry.find(service, method);
    // An unknown method answers 500 with a plain-text exception line rather than an envelope.
    if (!handler) {
        res.status = 500;
        const std::string text = "System.InvalidOperationException: unknown web method " + req.matches[2].str();
        res.set_content(text, "text/plain; charset=utf-8");
        return;
    }

    RawRequest raw;
    raw.verb = qs(req.method);
    raw.path = qs(req.path);
    raw.query = qs(queryOf(req));
    // What the tests look at is the start of a body; a whole one per method would
    // keep every big upload in memory for good.
    if (posted) {
        raw.body = posted->prefix;
        raw.bodySize = posted->size;
    }
    raw.contentType = qs(req.get_header_value("Content-Type"));
    {
        std::lock_guard lock(m_mutex);
        // The record is stored under both keys and each key counts its own calls, so two services
        // sharing a method name add to the bare name's count but not to each other's.
        raw.count = m_lastRequests.value(method).count + 1;
        m_lastRequests.insert(method, raw);
        raw.count = m_lastRequests.value(service + u'/' + method).count + 1;
        m_lastRequests.insert(service + u'/' + method, raw);
    }

    // Query fields come first and form fields are appended after them; a name in both appears
    // twice.
    Params params = Params::parse(raw.query.toUtf8());
    if (posted && posted->form) {
        for (const auto &pair : posted->params.pairs())
            params.append(pair.first, pair.second);
    }
    // A field far beyond its use is refused before a handler stores it.
    QString refused = posted ? posted->oversize : QString();
    // A value dropped while reading is reported first; otherwise all fields, the query's included,
    // are checked by count and size.
    if (refused.isEmpty())
        refused = oversizeField(params);
    if (!refused.isEmpty()) {
        // The refusal is a 200 with a failure envelope; neither the handler nor any fault runs.
        const QByteArray body = envelope(reply::fail(QStringLiteral("参数过长：%1").arg(refused)));
        res.set_content(body.constData(), size_t(body.size()), kXmlType);
        return;
    }

    const std::string host = req.get_header_value("Host");
    Context ctx{service, method, raw.verb, params,
                host.empty() ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : u"http://" + qs(host),
                m_dataDir, Db::local()};

    Fault fault;
    const bool faulty = faultFor(service, method, &fault);
    // For "dribble" the delay is the pause between bytes, so it is not also spent up front.
    if (faulty && fault.delayMs > 0 && fault.kind != QLatin1String("dribble"))
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));

    // A failing server (500, an error page, nothing at all) and a refusal (a 400, a
    // "0") never reach the method; the other kinds damage the reply of a method that
    // did run, as a gateway that gave up on a server that went on does (502-504).
    static const QStringList kNeverRuns = {QStringLiteral("500"), QStringLiteral("html"), QStringLiteral("empty"),
                                           QStringLiteral("400"), QStringLiteral("silentRefusal"),
                                           QStringLiteral("refused")};
    // With no fault the method always runs; faults in the list answer without calling it.
    const bool runs = !faulty || !kNeverRuns.contains(fault.kind);
    QJsonObject result = runs ? (*handler)(ctx) : QJsonObject();

    // "delay" and an empty kind only wait, then send the normal envelope.
    if (!faulty || fault.kind == QLatin1String("delay") || fault.kind.isEmpty()) {
        const QByteArray body = envelope(result);
        res.set_content(body.constData(), size_t(body.size()), kXmlType);
        return;
    }

    const QString kind = fault.kind;
    if (kind == QLatin1String("dribble")) {
        // The reply one byte at a time, so a per-byte time-out never fires.
        const std::string text = envelope(result).toStdString();
        // With no delay given, each byte waits 200 ms, e.g. a 1000-byte reply takes 200 s in all.
        const int pause = fault.delayMs > 0 ? fault.delayMs : 200;
        res.set_content_provider(text.size(), kXmlType,
                                 [text, pause](size_t offset, size_t, httplib::DataSink &sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                                     // Each call writes one byte at the offset the library has
                                     // reached, after the pause.
                                     return sink.write(text.data() + offset, 1);
                                 });
        return;
    }
    if (kind == QLatin1String("huge")) {
        // A real reply padded to 64 MB, far past any real one; streamed, not built.
        const QByteArray real = envelope(result);
        // The envelope always ends in "</string>", so the head is the XML up to the closing tag
        // and the tail is that tag.
        const qsizetype cut = real.indexOf("</string>");
        const std::string head = real.left(cut).toStdString();
        const std::string tail = real.mid(cut).toStdString();
        const size_t total = size_t(64) * 1024 * 1024;
        // The padding makes head, spaces and tail add up to exactly 64 MiB.
        const size_t pad = total - head.size() - tail.size();
        res.set_content_provider(total, kXmlType,
                                 [head, tail, pad](size_t offset, size_t length, httplib::DataSink &sink) {
                                     static const std::string spaces(64 * 1024, ' ');
                                     // Each call writes the rest of the head, then at most 64 KiB
                                     // of spaces capped by the length asked for and the padding
                                     // left, then the rest of the tail.
                                     if (offset < head.size())
                                         return sink.write(head.data() + offset, head.size() - offset);
                                     if (offset < head.size() + pad)
                                         return sink.write(spaces.data(),
                                                           std::min({length, spaces.size(), head.size() + pad - offset}));
                                     const size_t at = offset - head.size() - pad;
                                     return sink.write(tail.data() + at, tail.size() - at);
                                 });
        return;
    }
    if (kind == QLatin1String("endless")) {
        // A chunked reply with no length that keeps coming: the start of the real
        // reply, then letters up to 2 GB, unless the client hangs up first.
        const QByteArray real = envelope(result);
        const std::string head = real.left(real.indexOf("</string>")).toStdString();
        // The counter lives behind a shared pointer because the captured lambda is not mutable and
        // must still count across calls.
        auto sent = std::make_shared<size_t>(0);
        // The other XML type: the library compresses text types only, and a hostile
        // peer sends as fast as the wire takes.
        res.set_chunked_content_provider("application/xml; charset=utf-8", [head, sent](size_t, httplib::DataSink &sink) {
            // Letters that do not compress, so a gzip reply is as long as a plain one.
            static const std::string filler = [] {
                std::string text(64 * 1024, 'a');
                // A fixed seed, so the filler is the same on every run.
                quint32 x = 2463534242u;
                for (char &c : text) {
                    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                    c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[x % 64];
                }
                return text;
            }();
            constexpr size_t kEnd = size_t(2) * 1024 * 1024 * 1024;
            // The first call sends the head of the real reply; the closing "</string>" is never
            // sent.
            if (*sent == 0) {
                *sent = head.size();
                return sink.write(head.data(), head.size());
            }
            // Past 2 GiB the stream ends; until then each call adds 64 KiB.
            if (*sent >= kEnd) {
                sink.done();
                return true;
            }
            *sent += filler.size();
            return sink.write(filler.data(), filler.size());
        });
        return;
    }
    QByteArray body;
    const char *type = kXmlType;
    // This page keeps status 200 and the XML content type.
    if (kind == QLatin1String("html")) {
        // Not well-formed either, like the error page of a misconfigured proxy.
        body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>503 Service Unavailable</title>"
               "</head><body><h1>Service Unavailable<br><p>The server is temporarily unable to service "
               "your request.</body></html>";
    } else if (kind == QLatin1String("500")) {
        res.status = 500;
        body = envelope(reply::fail(QStringLiteral("服务器内部错误")));
    } else if (kind == QLatin1String("502") || kind == QLatin1String("503") || kind == QLatin1String("504")) {
        // What a proxy in front says when the server's answer did not reach it in time.
        res.status = kind.toInt();
        const QByteArray title = kind.toLatin1()
            + (kind == QLatin1String("502") ? " Bad Gateway" : kind == QLatin1String("503") ? " Service Unavailable"
                                                                                             : " Gateway Time-out");
        body = "<html><head><title>" + title + "</title></head><body><center><h1>" + title
            + "</h1></center><hr><center>proxy</center></body></html>";
        type = "text/html";
    } else if (kind == QLatin1String("400")) {
        res.status = 400;
        body = "<html><head><title>400 Bad Request</title></head><body><h1>Bad Request</h1></body></html>";
        type = "text/html";
    } else if (kind == QLatin1String("refused")) {
        // A 200 with a failure envelope; the method did not run.
        body = envelope(reply::fail(QStringLiteral("服务器拒绝了该请求")));
    } else if (kind == QLatin1String("contentType")) {
        // The real reply as bare JSON under a JSON type, with no envelope.
        body = compactJson(result);
        type = "application/json; charset=utf-8";
    } else if (kind == QLatin1String("truncated")) {
        const QByteArray json = compactJson(result);
        // E.g. a 40-character JSON reply keeps its first 20 characters inside an otherwise whole
        // envelope.
        body = wrap(json.left(json.size() / 2));
    } else if (kind == QLatin1String("noResult")) {
        // The handler's reply without its Result field.
        result.remove(QStringLiteral("Result"));
        body = envelope(result);
    } else if (kind == QLatin1String("wrongTypes")) {
        // The whole reply goes through `scrambleTypes`.
        body = envelope(scrambleTypes(result).toObject());
    } else if (kind == QLatin1String("silentRefusal")) {
        // The method did not run, so the reply holds only these two fields: a refusal with no
        // message.
        result.insert(QStringLiteral("Result"), QStringLiteral("0"));
        result.insert(QStringLiteral("ErrorMsg"), QString());
        body = envelope(result);
    } else if (kind == QLatin1String("oddResult")) {
        // Neither success nor refusal.
        result.insert(QStringLiteral("Result"), QStringLiteral("2"));
        body = envelope(result);
    } else if (kind == QLatin1String("emptyData")) {
        // A success that carries nothing: callers that need a record must not take it.
        result.insert(QStringLiteral("Result"), QStringLiteral("1"));
        // Result and Data are replaced while the handler's other fields stay.
        result.insert(QStringLiteral("Data"), QJsonArray());
        body = envelope(result);
    } else if (kind == QLatin1String("empty")) {
        // A 200 with an empty body and the XML type.
        body.clear();
    } else if (kind == QLatin1String("hangUp")) {
        // The method did its work; the peer goes before a byte of the reply.
        GuardedHttpServer::hangUp();
        return;
    } else {
        // Any other kind sends the normal envelope.
        body = envelope(result);
    }
    res.set_content(body.constData(), size_t(body.size()), type);
}

void StandInServer::handleControl(const httplib::Request &req, httplib::Response &res)
{
    // Every action, read-only ones included, needs the control check.
    if (!controlAllowed(req)) {
        res.status = 403;
        return;
    }
    const QString action = qs(req.matches[1]);
    static const QStringList changes = {QStringLiteral("fault"), QStringLiteral("clear"), QStringLiteral("version"),
                                        QStringLiteral("limits"), QStringLiteral("seed"), QStringLiteral("clock"),
                                        QStringLiteral("pictures")};
    // Changing actions refuse GET with 405; "last", "code" and "methods" also answer GET.
    if (changes.contains(action) && req.method != "POST") {
        res.status = 405;
        res.set_header("Allow", "POST");
        return;
    }
    Params params = Params::parse(QByteArray::fromStdString(queryOf(req)));
    if (req.method == "POST") {
        // A POST body is parsed as URL-encoded fields whatever its type, and its fields follow the
        // query's.
        const Params bodyParams = Params::parse(QByteArray::fromStdString(req.body));
        for (const auto &pair : bodyParams.pairs())
            params.append(pair.first, pair.second);
    }

    static const QStringList kinds = {QStringLiteral("html"), QStringLiteral("500"), QStringLiteral("contentType"),
                                      QStringLiteral("truncated"), QStringLiteral("noResult"),
                                      QStringLiteral("wrongTypes"), QStringLiteral("emptyData"), QStringLiteral("empty"),
                                      QStringLiteral("delay"), QStringLiteral("dribble"), QStringLiteral("huge"),
                                      QStringLiteral("endless"), QStringLiteral("silentRefusal"), QStringLiteral("oddResult"),
                                      QStringLiteral("hangUp"), QStringLiteral("502"), QStringLiteral("503"),
                                      QStringLiteral("504"), QStringLiteral("400"), QStringLiteral("refused")};
    if (action == QLatin1String("fault")) {
        const QString method = params.value(QStringLiteral("method"));
        const QString kind = params.value(QStringLiteral("kind"));
        // Only kinds in the list are stored, so every stored fault has a branch in
        // `handleWebMethod`.
        if (method.isEmpty() || !kinds.contains(kind)) {
            sendJson(res, {{"ok", false}, {"error", "method and a known kind are required"}}, 400);
            return;
        }
        // The delay is clamped to 0 to 60000 ms. The method may be a bare name or
        // "service/method"; setting the same key again replaces the fault.
        Fault f{kind, int(qBound(qint64(0), params.integer(QStringLiteral("delay"), 0), qint64(60000)))};
        std::lock_guard lock(m_mutex);
        m_faults.insert(method, f);
        sendJson(res, {{"ok", true}});
    } else if (action == QLatin1String("clear")) {
        std::lock_guard lock(m_mutex);
        // Only faults are cleared; the last-request records stay.
        m_faults.clear();
        sendJson(res, {{"ok", true}});
    } else if (action == QLatin1String("last")) {
        const QString method = params.value(QStringLiteral("method"));
        std::lock_guard lock(m_mutex);
        const auto it = m_lastRequests.constFind(method);
        if (it == m_lastRequests.cend()) {
            sendJson(res, {{"found", false}});
            return;
        }
        // The body is given both as UTF-8 text and as base64 so binary uploads survive; the size
        // is a double because JSON has only that number type.
        sendJson(res, {{"found", true}, {"verb", it->verb}, {"path", it->path}, {"query", it->query},
                       {"body", QString::fromUtf8(it->body)},
                       {"bodyBase64", QString::fromLatin1(it->body.toBase64())},
                       {"bodySize", double(it->bodySize)},
                       {"count", it->count},
                       {"contentType", it->contentType}});
    } else if (action == QLatin1String("code")) {
        const QString key = params.value(QStringLiteral("key"));
        // The newest code for the key, matched without regard to letter case; with none the code
        // is an empty string.
        Stmt q(Db::local().handle(), "SELECT code, purpose FROM codes WHERE key = ? COLLATE NOCASE ORDER BY id DESC LIMIT 1");
        q.bind(1, key);
        if (q.step())
            sendJson(res, {{"code", q.text(0)}, {"purpose", q.text(1)}});
        else
            sendJson(res, {{"code", ""}});
    } else if (action == QLatin1String("version")) {
        // "isUpdate" defaults to "False" when absent.
        setLatestVersion(params.value(QStringLiteral("num")), params.value(QStringLiteral("isUpdate"), QStringLiteral("False")));
        sendJson(res, {{"ok", true}});
    } else if (action == QLatin1String("limits")) {
        throttle::Limits l = throttle::limits();
        const auto number = [&params](const char *key, int current) {
            // An absent key keeps the current value; any given value is clamped to 0 to 2^30, e.g.
            // codes=-5 sets 0.
            return int(qBound(qint64(0), params.integer(QString::fromLatin1(key), current), qint64(1) << 30));
        };
        l.codesPerTarget = number("codes", l.codesPerTarget);
        l.codeWindowSeconds = number("codeWindow", l.codeWindowSeconds);
        l.freeLoginFailures = number("freeLogins", l.freeLoginFailures);
        l.maxLoginWaitSeconds = number("maxLoginWait", l.maxLoginWaitSeconds);
        l.maxTrackedNames = number("loginNames", l.maxTrackedNames);
        l.madeUpNamesPerMinute = number("madeUpNames", l.madeUpNamesPerMinute);
        throttle::setLimits(l);
        // Only "reset=1" clears the throttle's counters; new limits alone leave them as they are.
        if (params.value(QStringLiteral("reset")) == QLatin1String("1"))
            throttle::reset();
        GuardedHttpServer::Bounds b = m_http->bounds();
        b.headSeconds = number("head", b.headSeconds);
        b.bodySeconds = number("body", b.bodySeconds);
        b.idleSeconds = number("idle", b.idleSeconds);
        b.bodyBytesPerSecond = number("bodyRate", b.bodyBytesPerSecond);
        m_http->setBounds(b);
        sendJson(res, {{"ok", true}});
    } else if (action == QLatin1String("seed")) {
        const auto count = [&params](const char *key, qint64 fallback, qint64 most) {
            return qBound(qint64(0), params.integer(QString::fromLatin1(key), fallback), most);
        };
        const qint64 articles = params.integer(QStringLiteral("articles"), 0);
        // An article count out of range is refused with 400 rather than clamped like the class
        // counts below.
        if (articles < 0 || articles > 100000) {
            sendJson(res, {{"ok", false}, {"error", "articles must be 0 to 100000"}}, 400);
            return;
        }
        MoreClasses more;
        more.openClasses = int(count("openClasses", 0, 100000));
        // The subject defaults to 1; `seedMoreClasses` failing means that subject does not exist.
        more.subject = count("subject", 1, std::numeric_limits<int>::max());
        more.classes = int(count("classes", 0, 100000));
        more.perPackage = int(count("perPackage", 6, 100));
        if (!seedMoreClasses(Db::local(), more)) {
            sendJson(res, {{"ok", false}, {"error", "no such subject"}}, 400);
            return;
        }
        // Articles go after all others, each older than the rest: the first pages stay.
        QJsonObject reply{{"ok", true}};
        if (articles > 0)
            reply.insert(QStringLiteral("articles"), addOlderArticles(Db::local(), int(articles)));
        sendJson(res, reply);
    } else if (action == QLatin1String("clock")) {
        // The service's clock set `shift` seconds off the machine's: a server whose clock
        // differs from a device's, or time gone by (a copy arriving minutes late).
        const qint64 shift = params.integer(QStringLiteral("shift"), 0);
        // Ten 365-day years, 315,360,000 seconds, either way.
        if (qAbs(shift) > 10LL * 365 * 24 * 3600) {
            sendJson(res, {{"ok", false}, {"error", "shift must be within ten years"}}, 400);
            return;
        }
        setClockShiftSeconds(shift);
        sendJson(res, {{"ok", true}});
    } else if (action == QLatin1String("pictures")) {
        // A picture server gone wrong: every picture as large as this, square (0: as seeded).
        const qint64 side = params.integer(QStringLiteral("side"), 0);
        // 0 returns pictures to their per-kind sizes.
        if (side < 0 || side > 20000) {
            sendJson(res, {{"ok", false}, {"error", "side must be 0 to 20000"}}, 400);
            return;
        }
        m_pictureSide = int(side);
        sendJson(res, {{"ok", true}});
    } else if (action == QLatin1String("methods")) {
        // Lists the method names in the registry.
        sendJson(res, {{"methods", QJsonArray::fromStringList(m_registry.methods())}});
    } else {
        res.status = 404;
    }
}

void StandInServer::handleImage(const httplib::Request &req, httplib::Response &res)
{
    const QString kind = qs(req.matches[1]);
    // Digits that overflow quint32 make toUInt give 0, which picks the first colour.
    const quint32 id = qs(req.matches[2]).toUInt();
    static const QHash<QString, QPair<int, int>> sizes = {
        {QStringLiteral("news"), {200, 150}},   {QStringLiteral("focus"), {640, 300}},
        {QStringLiteral("avatar"), {120, 120}}, {QStringLiteral("class"), {320, 180}},
        {QStringLiteral("product"), {240, 240}},
    };
    // Only the five kinds in the table have pictures; any other answers 404.
    if (!sizes.contains(kind)) {
        res.status = 404;
        return;
    }
    // A calm palette picked by id, so neighbouring rows differ.
    static const quint32 palette[] = {0x2660AC, 0x2E8B57, 0xC0504D, 0x8064A2, 0xF79646, 0x4BACC6, 0x9BBB59};
    constexpr quint32 kColours = std::size(palette);
    // Only kinds x colours distinct pictures exist; deflating one per request costs more than serving it.
    static std::mutex cacheMutex;
    static QHash<QString, QByteArray> cache;
    const int side = m_pictureSide;
    // E.g. kind news, id 15 and no side set give "news/1/0": ids 1, 8, 15 and so on share one
    // picture.
    const QString cacheKey = kind + u'/' + QString::number(id % kColours) + u'/' + QString::number(side);
    QByteArray png;
    {
        std::lock_guard lock(cacheMutex);
        png = cache.value(cacheKey);
    }
    // An empty value means not cached, since `solidPng` never returns empty. Two threads may both
    // build the same picture; the later insert replaces the earlier one.
    if (png.isEmpty()) {
        const auto size = side > 0 ? qMakePair(side, side) : sizes.value(kind);
        png = solidPng(size.first, size.second, palette[id % kColours]);
        std::lock_guard lock(cacheMutex);
        cache.insert(cacheKey, png);
    }
    // Pictures change only with the side setting, so clients may cache them for a day.
    res.set_header("Cache-Control", "max-age=86400");
    res.set_content(png.constData(), size_t(png.size()), "image/png");
}

void StandInServer::handleAvatar(const httplib::Request &req, httplib::Response &res)
{
    // The route admits only digits, so the name stays inside the avatars directory.
    QFile file(QDir(m_dataDir).filePath(QStringLiteral("avatars/%1.png").arg(qs(req.matches[1]))));
    if (!file.open(QIODevice::ReadOnly)) {
        res.status = 404;
        return;
    }
    const QByteArray data = file.readAll();
    // Data starting with the bytes 0xFF 0xD8 is sent as JPEG, anything else as PNG.
    const char *type = data.startsWith("\xFF\xD8") ? "image/jpeg" : "image/png";
    res.set_content(data.constData(), size_t(data.size()), type);
}

// Builds a PNG of one colour with a lighter band over the bottom third, in 8-bit RGB, compressed
// at level 9.
QByteArray solidPng(int width, int height, quint32 rgb)
{
    const auto be32 = [](QByteArray &out, quint32 v) {
        out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    };
    const auto chunk = [&](QByteArray &out, const char *type, const QByteArray &data) {
        // A chunk is a big-endian length of the data alone, the four-letter type, the data, then a
        // CRC over type and data.
        be32(out, quint32(data.size()));
        QByteArray body(type, 4);
        body += data;
        out += body;
        be32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    };
    // Row by row into the deflater: a picture of thousands of pixels a side is never held
    // unpacked.
    const auto line = [width](quint32 c) {
        // Every row starts with filter byte 0, so the raw RGB bytes follow unchanged.
        QByteArray row(1, '\0');
        row.reserve(1 + width * 3);
        for (int x = 0; x < width; ++x)
            row.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
        return row;
    };
    // Each channel is moved halfway to 255 with integer division, e.g. 0x20 becomes (32 + 255) / 2
    // = 143.
    const quint32 light = ((((rgb >> 16) & 0xFF) + 255) / 2) << 16 | ((((rgb >> 8) & 0xFF) + 255) / 2) << 8
                          | (((rgb & 0xFF) + 255) / 2);
    const QByteArray plainRow = line(rgb), bandRow = line(light);
    z_stream zs{};
    deflateInit(&zs, 9);
    QByteArray packed;
    QByteArray chunkOut(64 * 1024, '\0');
    // The loop runs height + 1 times; the extra pass feeds no input with Z_FINISH to flush the
    // stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        // Rows above two thirds of the height use the light colour, e.g. rows 101 to 149 of a
        // 150-row picture.
        const QByteArray &row = last ? QByteArray() : (y > height * 2 / 3 ? bandRow : plainRow);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        zs.avail_in = uInt(row.size());
        // A full 64 KiB output buffer may mean more output is waiting, so deflate is called again
        // until it leaves space.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(chunkOut.data());
            zs.avail_out = uInt(chunkOut.size());
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(chunkOut.constData(), chunkOut.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    be32(header, quint32(width));
    be32(header, quint32(height));
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace all 0, as the PNG
    // header defines.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", QByteArray());
    return png;
}

} // namespace jr::server
