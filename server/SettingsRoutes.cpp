#include "server/SettingsRoutes.h"

#include "server/ServerDb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jr::server {

namespace {

// Guards the three settings below, which every platform shares; POST /sns/control writes them and
// each authorisation copies them.
std::mutex g_mutex;
bool g_deny = false;
QString g_nickname; // empty: a nickname made from the platform
int g_delayMs = 0;  // how long an authorisation takes to answer

// Both statements use IF NOT EXISTS, so calling this again is harmless; each handler calls it on
// the connection `Db::local()` hands it before touching the tables.
void ensureTables(Db &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS sns_tokens (token TEXT PRIMARY KEY, platform TEXT NOT NULL, "
            "uid TEXT NOT NULL, nickname TEXT NOT NULL, app_key TEXT NOT NULL, created TEXT NOT NULL)");
    db.exec("CREATE TABLE IF NOT EXISTS sns_posts (id INTEGER PRIMARY KEY AUTOINCREMENT, platform TEXT NOT NULL, "
            "uid TEXT NOT NULL, title TEXT NOT NULL, text TEXT NOT NULL, url TEXT NOT NULL, image TEXT NOT NULL, "
            "media_type TEXT NOT NULL, created TEXT NOT NULL)");
}

// An absent parameter gives a null QString, so a missing field and an empty field both test true
// for isEmpty().
QString field(const httplib::Request &req, const char *name)
{
    return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

void sendJson(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

// Local time in ISO form with no zone offset; it fills every `created` column.
QString now() { return QDateTime::currentDateTime().toString(Qt::ISODate); }

// A one-page PDF document with a line of text (ASCII), offsets computed.
std::string samplePdf(const std::string &line)
{
    // The line goes into the PDF string literal as is; the only caller passes a name its route
    // pattern limits to letters, digits, '.', '_' and '-', none of which delimit a PDF string.
    const std::string stream = "BT /F1 24 Tf 72 720 Td (" + line + ") Tj ET";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    int n = 1;
    for (const std::string &object : objects) {
        // Each offset is taken before its object is appended, so it is the byte position of "N 0
        // obj". Objects are numbered from 1 in array order, matching the "N 0 R" references inside
        // them.
        offsets.push_back(pdf.size());
        pdf += std::to_string(n++) + " 0 obj\n" + object + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // One subsection from object 0 with five objects plus entry 0, the head of the free list, so
    // the count is 6.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Every entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, 'n', a space and a newline, the fixed width the cross-reference table needs.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref gives the byte offset of the "xref" keyword, taken before that keyword was
    // written.
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

void registerSettingsRoutes(httplib::Server &http, std::function<bool(const httplib::Request &)> controlAllowed,
                            std::function<bool(const httplib::Request &)> localCaller)
{
    // The tables exist before any route can answer.
    ensureTables(Db::local());

    http.Post(R"(/sns/([a-z]+)/authorize)", [localCaller](const httplib::Request &req, httplib::Response &res) {
        // A missing check refuses every authorisation with 403.
        if (!localCaller || !localCaller(req)) {
            sendJson(res, 403, QJsonObject{{"error", QString::fromUtf8("授权失败")}});
            return;
        }
        // The pattern admits only lowercase letters, and any such platform name is accepted.
        const QString platform = QString::fromStdString(req.matches[1]);
        const QString appKey = field(req, "app_key").trimmed();
        bool deny;
        QString nickname;
        int delayMs;
        {
            std::lock_guard lock(g_mutex);
            deny = g_deny;
            nickname = g_nickname;
            delayMs = g_delayMs;
        }
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // A whitespace-only app key is empty after trimming and is refused like a denial.
        if (deny || appKey.isEmpty()) {
            sendJson(res, 403, QJsonObject{{"error", QString::fromUtf8("用户取消了授权")}});
            return;
        }
        // Two 64-bit random values in hex with no zero padding, so a token is at most 32
        // characters and may be shorter.
        const QString token = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                                                  + QByteArray::number(QRandomGenerator::system()->generate64(), 16));
        // The same app key on the same platform is the same desktop user.
        const QString uid = QString::fromLatin1(
            QCryptographicHash::hash((platform + u'/' + appKey).toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        // The uid is the first 12 hex digits of the SHA-1 of "platform/appKey"; a default nickname
        // appends its first four, e.g. a uid starting "3fa9" gives a nickname ending "_3fa9".
        if (nickname.isEmpty())
            nickname = QString::fromUtf8("桌面用户_") + uid.left(4);
        Db &db = Db::local();
        ensureTables(db);
        Stmt ins(db.handle(), "INSERT INTO sns_tokens (token, platform, uid, nickname, app_key, created) VALUES (?,?,?,?,?,?)");
        ins.bindAll({token, platform, uid, nickname, appKey, now()});
        ins.exec();
        // One desktop user needs a few live tokens, not every one ever granted.
        Stmt prune(db.handle(), "DELETE FROM sns_tokens WHERE platform = ?1 AND uid = ?2 AND rowid NOT IN "
                                "(SELECT rowid FROM sns_tokens WHERE platform = ?1 AND uid = ?2 ORDER BY rowid DESC LIMIT 20)");
        // ?1 and ?2 are reused in the subquery; only the 20 newest rowids for this platform and
        // uid survive, the new token among them.
        prune.bindAll({platform, uid});
        prune.exec();
        // Deletes every row at least 10000 rowids below the newest, e.g. a largest rowid of 25000
        // removes rowids up to 15000; while the largest is 10000 or less nothing goes.
        Stmt cap(db.handle(), "DELETE FROM sns_tokens WHERE rowid <= (SELECT MAX(rowid) - 10000 FROM sns_tokens)");
        cap.exec();
        sendJson(res, 200, QJsonObject{{"access_token", token}, {"uid", uid}, {"nickname", nickname}});
    });

    // The token must match both token and platform, so a token granted on one platform gives 401
    // on another. Absent post fields reach bindAll as null strings.
    http.Post(R"(/sns/([a-z]+)/post)", [](const httplib::Request &req, httplib::Response &res) {
        const QString platform = QString::fromStdString(req.matches[1]);
        Db &db = Db::local();
        ensureTables(db);
        Stmt who(db.handle(), "SELECT uid FROM sns_tokens WHERE token = ? AND platform = ?");
        who.bindAll({field(req, "access_token"), platform});
        if (!who.step()) {
            sendJson(res, 401, QJsonObject{{"error", QString::fromUtf8("授权已失效")}});
            return;
        }
        const QString uid = who.text(0);
        Stmt ins(db.handle(), "INSERT INTO sns_posts (platform, uid, title, text, url, image, media_type, created) "
                              "VALUES (?,?,?,?,?,?,?,?)");
        ins.bindAll({platform, uid, field(req, "title"), field(req, "text"), field(req, "url"), field(req, "image"),
                     field(req, "media_type"), now()});
        ins.exec();
        // The new row's id is sent as a string, not a number.
        sendJson(res, 200, QJsonObject{{"id", QString::number(db.lastInsertId())}});
    });

    http.Get("/sns/posts", [controlAllowed](const httplib::Request &req, httplib::Response &res) {
        // Refused without a body.
        if (!controlAllowed || !controlAllowed(req)) {
            res.status = 403;
            return;
        }
        Db &db = Db::local();
        ensureTables(db);
        Stmt q(db.handle(), "SELECT id, platform, uid, title, text, url, image, media_type FROM sns_posts ORDER BY id");
        QJsonArray list;
        // One object per stored post, in id order.
        while (q.step())
            list.append(QJsonObject{{"id", q.integer(0)},   {"platform", q.text(1)}, {"uid", q.text(2)},
                                    {"title", q.text(3)},   {"text", q.text(4)},     {"url", q.text(5)},
                                    {"image", q.text(6)},   {"media_type", q.text(7)}});
        res.set_content(QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
    });

    http.Get("/Default.aspx", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velmora</title></head><body>"
                        "<h1>Velmora</h1><p>金融资格考试学习平台</p></body></html>",
                        "text/html; charset=utf-8");
    });

    http.Get(R"(/store/docs/([A-Za-z0-9._-]+)\.pdf)", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(samplePdf("Velmora Monthly " + req.matches[1].str()), "application/pdf");
    });

    // The update address the version check hands out.
    http.Get(R"(/download/([A-Za-z0-9._-]+))", [](const httplib::Request &req, httplib::Response &res) {
        // The pattern limits the name to letters, digits, '.', '_' and '-', and it is placed in
        // both the title and the paragraph.
        const std::string name = req.matches[1];
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name
                            + "</title></head><body><p>" + name + "</p></body></html>",
                        "text/html; charset=utf-8");
    });

    // A link or a picture on a page cannot change how authorisations answer.
    http.Get("/sns/control", [](const httplib::Request &, httplib::Response &res) {
        // The Allow header names POST as the only method that changes the settings.
        res.status = 405;
        res.set_header("Allow", "POST");
    });
    http.Post("/sns/control", [controlAllowed](const httplib::Request &req, httplib::Response &res) {
        if (!controlAllowed || !controlAllowed(req)) {
            res.status = 403;
            return;
        }
        std::lock_guard lock(g_mutex);
        // Only the exact value "1" denies. Each POST sets all three settings, so an omitted field
        // returns to no denial, a platform-made nickname and no delay.
        g_deny = field(req, "deny") == QLatin1String("1");
        g_nickname = field(req, "nickname");
        // A non-numeric delay reads as 0; values are clamped, e.g. 90000 becomes 60000.
        g_delayMs = qBound(0, field(req, "delay").toInt(), 60000);
        sendJson(res, 200, QJsonObject{{"deny", g_deny}, {"nickname", g_nickname}, {"delay", g_delayMs}});
    });
}

} // namespace jr::server
