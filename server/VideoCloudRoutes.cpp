#include "server/VideoCloudRoutes.h"

#include "server/ServerDb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace jr::server {

namespace {

std::atomic<int> g_delayMs{0};
std::atomic<int> g_playInfoCount{0};
std::mutex g_replyMutex;
std::string g_replyOverride;

bool knownVideo(const QString &videoId)
{
    Db &db = Db::local();
    Stmt q(db.handle(), "SELECT 1 FROM open_classes WHERE video_id = ?1 UNION ALL "
                        "SELECT 1 FROM courses WHERE video_id = ?1 LIMIT 1");
    q.bind(1, videoId);
    return q.step();
}

// Every video plays one of the three clips, the same one each time.
QByteArray clipFor(const QString &videoId)
{
    const int n = int(qHash(videoId, 7) % 3u);
    QFile f(QStringLiteral(":/videocloud/clip-%1.webm").arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString hostBase(const httplib::Request &req)
{
    const std::string host = req.get_header_value("Host");
    return QStringLiteral("http://") + QString::fromStdString(host.empty() ? "127.0.0.1" : host);
}

void playInfo(const httplib::Request &req, httplib::Response &res)
{
    ++g_playInfoCount;
    if (const int ms = g_delayMs.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    {
        std::lock_guard<std::mutex> lock(g_replyMutex);
        if (!g_replyOverride.empty()) {
            res.set_content(g_replyOverride, "application/json; charset=utf-8");
            return;
        }
    }
    const QString userId = QString::fromStdString(req.get_param_value("userid"));
    const QString videoId = QString::fromStdString(req.get_param_value("videoid"));
    static const QRegularExpression accountForm(QStringLiteral("^[0-9A-F]{16}$"));
    QJsonObject body;
    if (!accountForm.match(userId).hasMatch()) {
        body = {{"status", 1}, {"statusinfo", QString::fromUtf8("账号无效")}};
    } else if (videoId.isEmpty() || !knownVideo(videoId)) {
        body = {{"status", 2}, {"statusinfo", QString::fromUtf8("视频不存在")}};
    } else {
        const QString base = hostBase(req) + QStringLiteral("/videocloud/media/") + videoId;
        body = {{"status", 0},
                {"statusinfo", QStringLiteral("OK")},
                {"videoid", videoId},
                {"defaultquality", 20},
                {"qualities", QJsonArray{
                     QJsonObject{{"quality", 10}, {"desp", QString::fromUtf8("清晰")}, {"playurl", QString(base + QStringLiteral("/10.webm"))}},
                     QJsonObject{{"quality", 20}, {"desp", QString::fromUtf8("高清")}, {"playurl", QString(base + QStringLiteral("/20.webm"))}},
                 }}};
    }
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
}

void media(const httplib::Request &req, httplib::Response &res)
{
    const QString videoId = QString::fromStdString(req.matches[1].str());
    if (!knownVideo(videoId)) {
        res.status = 404;
        return;
    }
    const QByteArray clip = clipFor(videoId);
    if (clip.isEmpty()) {
        res.status = 500;
        return;
    }
    // The library answers a Range header with 206 and the asked-for bytes of this body.
    res.set_header("Accept-Ranges", "bytes");
    res.set_content(clip.constData(), size_t(clip.size()), "video/webm");
}

} // namespace

void registerVideoCloudRoutes(httplib::Server &http)
{
    http.Get("/videocloud/playinfo", playInfo);
    http.Get(R"(/videocloud/media/([0-9A-Za-z_-]+)/(\d+)\.webm)", media);
    http.Get("/videocloud/__control/delay", [](const httplib::Request &req, httplib::Response &res) {
        g_delayMs = std::atoi(req.get_param_value("ms").c_str());
        res.set_content("{}", "application/json");
    });
    http.Get("/videocloud/__control/count", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("{\"playinfo\":" + std::to_string(g_playInfoCount.load()) + "}", "application/json");
    });
    http.Post("/videocloud/__control/reply", [](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(g_replyMutex);
        g_replyOverride = req.body;
        res.set_content("{}", "application/json");
    });
}

} // namespace jr::server
