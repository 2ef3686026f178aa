/*
 * Answers a video-cloud play service over HTTP. playinfo checks the user id's form and the video,
 * and returns two quality URLs that both lead to the media route. The media route streams one of
 * three built-in clips, or a long clip made for that video through a control route, with ETag and
 * ranges. Control routes, allowed only when controlAllowed accepts the request, set a delay,
 * replace the playinfo reply, make or drop long clips and read counts. Counters are atomics, the
 * reply override sits under g_replyMutex, and the long clips and served stats share g_mediaMutex.
 */
#include "server/VideoCloudRoutes.h"

#include <algorithm>

#include "server/DownloadMedia.h"
#include "server/LongClip.h"
#include "server/ServerDb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace jr::server {

namespace {

// The sleep before each playinfo answer, set by control/delay; it is atomic because handlers run
// on server threads at once.
std::atomic<int> g_delayMs{0};
// Incremented before any check, so refused and overridden answers are counted too.
std::atomic<int> g_playInfoCount{0};
std::mutex g_replyMutex;
// When non-empty, playInfo sends it verbatim instead of the built answer; posting an empty body
// restores the built one.
std::string g_replyOverride;

// Lessons made long for a test, and what was served of each video.
struct Served {
    // Every media request for the id is counted, including ones answered 404 or 416.
    int requests = 0;
    qint64 bytes = 0;
    // The first Range start of each request, or -1 when it had none.
    QJsonArray starts;
};
// A long lesson and what tells its version: made from which clip, how, and when.
struct MadeClip {
    // Shared so that a content provider already streaming keeps its clip alive after control/long
    // replaces or drops the entry.
    std::shared_ptr<const LongClip> clip;
    MediaValidator validator;
};
std::mutex g_mediaMutex;
QHash<QString, MadeClip> g_longClips;
QHash<QString, Served> g_served;

// True when either table has a row for the id; ?1 binds the same value into both halves.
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
    // qHash with a fixed seed, taken modulo 3, picks clip 0, 1 or 2. An unreadable resource yields
    // an empty array, which media answers with 500.
    const int n = int(qHash(videoId, 7) % 3u);
    QFile f(QStringLiteral(":/videocloud/clip-%1.webm").arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString hostBase(const httplib::Request &req)
{
    const std::string host = req.get_header_value("Host");
    return QStringLiteral("http://") + QString::fromStdString(host.empty() ? "127.0.0.1" : host);
}

std::string contentTag(const QByteArray &bytes)
{
    // The first 20 hex digits of the SHA-1, in the double quotes an ETag needs.
    return '"' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(0).left(20).toStdString() + '"';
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
    // Status 1 means a user id that is not exactly 16 digits or uppercase A to F; status 2 means
    // an empty or unknown video; status 0 means success.
    if (!accountForm.match(userId).hasMatch()) {
        body = {{"status", 1}, {"statusinfo", QString::fromUtf8("账号无效")}};
    } else if (videoId.isEmpty() || !knownVideo(videoId)) {
        body = {{"status", 2}, {"statusinfo", QString::fromUtf8("视频不存在")}};
    } else {
        // The media route uses only the video id, so the quality 10 and 20 URLs serve the same
        // bytes.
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
    std::shared_ptr<const LongClip> longClip;
    MediaValidator validator;
    {
        std::lock_guard<std::mutex> lock(g_mediaMutex);
        // An unregistered id gives a default MadeClip with a null clip and an empty validator.
        const MadeClip made = g_longClips.value(videoId);
        longClip = made.clip;
        validator = made.validator;
        Served &served = g_served[videoId];
        ++served.requests;
        // A negative first value from the library is recorded as 0.
        served.starts.append(req.ranges.empty() ? -1.0 : double(qMax<qint64>(0, req.ranges.front().first)));
    }
    // A long clip is served even when the video is in neither table.
    if (!longClip && !knownVideo(videoId)) {
        res.status = 404;
        return;
    }
    std::shared_ptr<const QByteArray> clip;
    if (!longClip) {
        clip = std::make_shared<const QByteArray>(clipFor(videoId));
        if (clip->isEmpty()) {
            res.status = 500;
            return;
        }
        // A clip of the program's own: its bytes are its version, and it has no date.
        validator.eTag = contentTag(*clip);
    }
    setValidatorHeaders(res, validator);
    // A Range for another version of the file: the whole file, as 200.
    if (!ifRangeHolds(req, validator))
        const_cast<httplib::Request &>(req).ranges.clear();
    const qint64 size = longClip ? longClip->size() : clip->size();
    // A range wholly past the end is refused: the library would answer it 206 with a
    // start past the end and a length that wrapped round.
    if (!req.ranges.empty()
        && std::all_of(req.ranges.begin(), req.ranges.end(), [size](const auto &r) { return r.first >= size; })) {
        res.status = 416;
        res.set_header("Content-Range", QStringLiteral("bytes */%1").arg(size).toStdString());
        return;
    }
    // The library answers a Range header with 206 and only the asked-for bytes.
    res.set_header("Accept-Ranges", "bytes");
    // The library calls the provider with an offset and length for each part it sends. Reads go in
    // 256 KiB pieces, so 600 KiB becomes 256, 256 and 88. An empty read or a failed write returns
    // false and ends the answer. Bytes are counted only after each piece is written.
    res.set_content_provider(size_t(size), "video/webm",
                             [longClip, clip, videoId](size_t offset, size_t length, httplib::DataSink &sink) {
                                 constexpr qint64 kChunk = 256 * 1024;
                                 const qint64 end = qint64(offset + length);
                                 for (qint64 at = qint64(offset); at < end;) {
                                     const qint64 n = qMin(kChunk, end - at);
                                     const QByteArray part = longClip ? longClip->read(at, n) : clip->mid(at, n);
                                     if (part.isEmpty() || !sink.write(part.constData(), size_t(part.size())))
                                         return false;
                                     at += part.size();
                                     std::lock_guard<std::mutex> lock(g_mediaMutex);
                                     g_served[videoId].bytes += part.size();
                                 }
                                 return true;
                             });
}

} // namespace

// With no controlAllowed, every control route answers 403.
void registerVideoCloudRoutes(httplib::Server &http, std::function<bool(const httplib::Request &)> controlAllowed)
{
    http.Get("/videocloud/playinfo", playInfo);
    http.Get(R"(/videocloud/media/([0-9A-Za-z_-]+)/(\d+)\.webm)", media);
    // Returns true after setting 403, and the caller then returns without touching the state.
    auto refused = [controlAllowed](const httplib::Request &req, httplib::Response &res) {
        if (controlAllowed && controlAllowed(req))
            return false;
        res.status = 403;
        return true;
    };
    http.Post("/videocloud/__control/delay", [refused](const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        // atoi gives 0 for text that is not a number, which turns the delay off.
        g_delayMs = std::atoi(req.get_param_value("ms").c_str());
        res.set_content("{}", "application/json");
    });
    http.Get("/videocloud/__control/count", [refused](const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        res.set_content("{\"playinfo\":" + std::to_string(g_playInfoCount.load()) + "}", "application/json");
    });
    http.Post("/videocloud/__control/long", [refused](const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        const QString videoId = QString::fromStdString(req.get_param_value("video"));
        const qint64 seconds = QString::fromStdString(req.get_param_value("seconds")).toLongLong();
        const qint64 bytes = QString::fromStdString(req.get_param_value("bytes")).toLongLong();
        // The version is kept to its low eight bits, 0 to 255.
        const int version = QString::fromStdString(req.get_param_value("version")).toInt() & 0xff;
        // Zero or less drops the long clip and its served stats, so the plain clip and fresh
        // counts apply.
        if (seconds <= 0) {
            // Back to the plain clip.
            std::lock_guard<std::mutex> lock(g_mediaMutex);
            g_longClips.remove(videoId);
            g_served.remove(videoId);
            res.set_content("{}", "application/json");
            return;
        }
        // seconds is held to 1 through 86400 and bytes to 0 through 4 GiB (4294967296).
        auto clip = LongClip::make(clipFor(videoId), qBound(qint64(1), seconds, qint64(24 * 3600)),
                                   qBound(qint64(0), bytes, qint64(4) << 30), version);
        if (videoId.isEmpty() || !clip) {
            res.status = 400;
            return;
        }
        // What it is made of names its version; when, its date.
        MadeClip lesson{clip, {}};
        // The tag is built from seconds, size, version and the base clip's bytes, so remaking the
        // same lesson keeps its ETag while lastModified moves to the new time.
        lesson.validator.eTag = contentTag(QByteArray::number(seconds) + '/' + QByteArray::number(clip->size()) + '/'
                                           + QByteArray::number(version) + '/' + clipFor(videoId));
        lesson.validator.lastModified = httpDate(QDateTime::currentSecsSinceEpoch());
        std::lock_guard<std::mutex> lock(g_mediaMutex);
        g_longClips.insert(videoId, lesson);
        // Stats start afresh for each newly made lesson.
        g_served.remove(videoId);
        QJsonObject made;
        made.insert(QStringLiteral("size"), double(clip->size()));
        made.insert(QStringLiteral("durationMs"), double(clip->durationMs()));
        res.set_content(QJsonDocument(made).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    http.Get("/videocloud/__control/served", [refused](const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        const QString videoId = QString::fromStdString(req.get_param_value("video"));
        std::lock_guard<std::mutex> lock(g_mediaMutex);
        // A video never served reads as zero requests, zero bytes and no starts.
        const Served served = g_served.value(videoId);
        QJsonObject out;
        out.insert(QStringLiteral("requests"), served.requests);
        out.insert(QStringLiteral("bytes"), double(served.bytes));
        out.insert(QStringLiteral("starts"), served.starts);
        res.set_content(QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
    http.Post("/videocloud/__control/reply", [refused](const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        std::lock_guard<std::mutex> lock(g_replyMutex);
        // The body is stored as sent, without parsing; an empty body clears the override.
        g_replyOverride = req.body;
        res.set_content("{}", "application/json");
    });
}

} // namespace jr::server
