/*
 * Serves test media: pseudo-random bytes that depend only on the video id, a version and the
 * offset, plus per-id settings that make the replies misbehave on purpose. POST /__media/set
 * stores the settings for an id, POST /__media/clear forgets everything, and GET /__media/log
 * returns the range starts, If-Range values and statuses logged for an id. The /media handler
 * copies the id's settings under the shared mutex, then chooses a 200, 206 or 416 reply. It hands
 * the body to a content provider that builds the bytes from mediaSeed and the absolute offset, so
 * any range of one version always has the same content.
 */
#include "server/DownloadMedia.h"

#include <httplib.h>

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace jr::server {

namespace {

// An id never set gets these defaults: an ETag but no Last-Modified, since modified is -1. The set
// route instead defaults modified to the current time.
struct MediaFile {
    long long size = -1;       // -1: the default size for the id
    int version = 0;
    // Absolute offset at which the body ends and the connection is given up; -1 turns this off.
    long long dropAfter = -1;
    // Absolute offset at which sending pauses until the client leaves or a minute passes; -1 turns
    // this off.
    long long stallAfter = -1;
    std::string pastEnd;       // "echo", "lie" or empty (see the header)
    std::string rangeReply;    // "none", "early", "always" or empty
    std::string validator;     // "etag", "date", "none" or empty (both)
    long long modified = -1;   // Last-Modified, seconds since 1970; -1: none
};

// Three parallel arrays with one entry per logged reply: the range start (-1 without a Range
// header), the If-Range header as sent, and the status logged.
struct RequestLog {
    QJsonArray starts, ifRange, status;
};

// The start log is for the tests: bounded, so requests for ever new ids cannot grow it.
constexpr qsizetype kLoggedIds = 256;
// Past this count the oldest entry of all three arrays is dropped together, so the indices stay
// aligned.
constexpr qsizetype kStartsPerId = 1024;

struct MediaState {
    // One mutex guards all three containers; the handler copies what it needs under the lock and
    // builds the reply without it.
    std::mutex mutex;
    QHash<QString, MediaFile> files;
    QHash<QString, RequestLog> logs;
    QStringList startOrder; // ids by their first request, the oldest forgotten first
};

MediaState &state()
{
    // A function-local static is constructed once, on first use, with thread-safe initialisation.
    static MediaState s;
    return s;
}

// A few MB, different per id, so two lessons never have the same length by accident.
long long defaultSize(const QString &videoId)
{
    // The result lies between 3 MiB and 4 MiB minus one byte: 3 * 1048576 plus the hash modulo
    // 1048576.
    return 3 * 1024 * 1024 + (qHash(videoId) % (1024 * 1024));
}

long long numberParam(const httplib::Request &req, const char *key, long long fallback)
{
    // A missing or unparsable value gives the fallback; size=abc leaves the size at -1.
    if (!req.has_param(key))
        return fallback;
    bool ok = false;
    const long long v = QString::fromStdString(req.get_param_value(key)).toLongLong(&ok);
    return ok ? v : fallback;
}

void json(httplib::Response &res, const QJsonObject &o)
{
    res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

// What a reply of this file says of its version.
MediaValidator validatorOf(const MediaFile &file, unsigned seed, long long size)
{
    MediaValidator v;
    // An empty setting yields both validators. The tag joins the seed, as eight hex digits, with
    // the size, so seed 0xab and size 1000 give "000000ab-1000" in quotes. A new version or size
    // therefore changes the tag.
    if (file.validator.empty() || file.validator == "etag")
        v.eTag = QStringLiteral("\"%1-%2\"").arg(seed, 8, 16, QLatin1Char('0')).arg(size).toStdString();
    if ((file.validator.empty() || file.validator == "date") && file.modified >= 0)
        v.lastModified = httpDate(file.modified);
    return v;
}

} // namespace

std::string httpDate(long long secondsSinceEpoch)
{
    // The C locale keeps the English day and month names on any system; 0 gives "Thu, 01 Jan 1970
    // 00:00:00 GMT".
    const QDateTime at = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
    return QLocale::c().toString(at, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
}

void setValidatorHeaders(httplib::Response &res, const MediaValidator &validator)
{
    if (!validator.eTag.empty())
        res.set_header("ETag", validator.eTag);
    if (!validator.lastModified.empty())
        res.set_header("Last-Modified", validator.lastModified);
    // Date is sent on every reply, with the current time.
    res.set_header("Date", httpDate(QDateTime::currentSecsSinceEpoch()));
}

bool ifRangeHolds(const httplib::Request &req, const MediaValidator &validator)
{
    // A request without If-Range keeps its range.
    if (!req.has_header("If-Range"))
        return true;
    const QByteArray given = QByteArray::fromStdString(req.get_header_value("If-Range")).trimmed();
    // A weak tag never matches; a date must be the very one the file has.
    if (given.startsWith('"'))
        return !validator.eTag.empty() && given == QByteArray::fromStdString(validator.eTag);
    return !given.startsWith("W/") && !validator.lastModified.empty()
           && given == QByteArray::fromStdString(validator.lastModified);
}

unsigned mediaSeed(const char *videoId, int version)
{
    // Each byte of the id is xored in and then multiplied. A nonzero version is mixed in as one
    // more step, so version 0 keeps the plain id hash and any other version changes the seed and
    // with it every byte.
    unsigned h = 2166136261u;
    for (const char *p = videoId; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return version == 0 ? h : (h ^ static_cast<unsigned>(version)) * 16777619u;
}

namespace {
// Eight bytes at a time from a mix of the word's index, so a shifted resume never
// lines up by chance, and five fast downloads cost the server little.
unsigned long long mediaWord(unsigned seed, long long index)
{
    // The seed is added shifted into the upper 32 bits, the word index into the lower ones; the
    // shift-xor-multiply rounds then spread every input bit over the whole word.
    unsigned long long x = static_cast<unsigned long long>(index) + (static_cast<unsigned long long>(seed) << 32)
                           + 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
} // namespace

unsigned char mediaByte(unsigned seed, long long offset)
{
    // Byte k of a word is bits 8k to 8k+7; offset 13 is byte 5 of word 1, the same order the
    // little-endian memcpy below produces.
    return static_cast<unsigned char>(mediaWord(seed, offset >> 3) >> (8 * (offset & 7)));
}

void registerDownloadMediaRoutes(httplib::Server &http, std::function<bool(const httplib::Request &)> controlAllowed)
{
    // Ids are limited to letters, digits, underscore, dot and hyphen.
    http.Get(R"(/media/([A-Za-z0-9_.-]+))", [](const httplib::Request &req, httplib::Response &res) {
        const QString id = QString::fromStdString(req.matches[1].str());
        MediaFile file;
        {
            MediaState &s = state();
            std::lock_guard lock(s.mutex);
            // An unknown id yields a default MediaFile.
            file = s.files.value(id);
        }
        const long long size = file.size >= 0 ? file.size : defaultSize(id);
        const bool asked = !req.ranges.empty();
        long long start = 0;
        // A range with no first byte counts as starting at 0.
        if (asked)
            start = req.ranges.front().first < 0 ? 0 : req.ranges.front().first;
        const unsigned seed = mediaSeed(req.matches[1].str().c_str(), file.version);
        const MediaValidator validator = validatorOf(file, seed, size);
        const bool rangeHolds = ifRangeHolds(req, validator);
        // Records one reply. A new id is appended to startOrder, and once more than 256 ids are
        // known the oldest ids' logs are removed. start and asked are read by reference, so the
        // requested start is logged even when the reply ignores it.
        const auto log = [&](int status) {
            MediaState &s = state();
            std::lock_guard lock(s.mutex);
            if (!s.logs.contains(id)) {
                s.startOrder.append(id);
                while (s.startOrder.size() > kLoggedIds)
                    s.logs.remove(s.startOrder.takeFirst());
            }
            RequestLog &entry = s.logs[id];
            if (entry.starts.size() >= kStartsPerId) {
                entry.starts.removeFirst();
                entry.ifRange.removeFirst();
                entry.status.removeFirst();
            }
            entry.starts.append(asked ? double(start) : -1);
            entry.ifRange.append(QString::fromStdString(req.get_header_value("If-Range")));
            entry.status.append(status);
        };
        // Validator headers go on every reply, the 416 included.
        setValidatorHeaders(res, validator);
        // Another version than the one asked about: the whole file, as 200.
        if (!rangeHolds) {
            log(200);
            // With no ranges left the library sends the whole body as 200; the request arrives
            // const, hence the cast.
            const_cast<httplib::Request &>(req).ranges.clear();
        }
        // A start at or past the end: with size 1000, Range bytes=1000- gives start 1000.
        if (!req.ranges.empty() && start >= size) {
            // "lie" answers 206 with an empty body and a Content-Range of start to size-1, such as
            // "bytes 1000-999/1000".
            if (file.pastEnd == "lie") {
                log(206);
                // The library would answer the range itself: the reply is made here whole.
                const_cast<httplib::Request &>(req).ranges.clear();
                res.status = 206;
                res.set_header("Content-Range",
                               QStringLiteral("bytes %1-%2/%3").arg(start).arg(size - 1).arg(size).toStdString());
                res.set_content(std::string(), "video/mp4");
                return;
            }
            log(416);
            res.status = 416;
            const QString range = file.pastEnd == "echo"
                                      ? QStringLiteral("bytes %1-%2/%3").arg(start).arg(size - 1).arg(size)
                                      : QStringLiteral("bytes */%1").arg(size);
            res.set_header("Content-Range", range.toStdString());
            return;
        }
        // A faulty partial reply is made here, not by the library: from `base` on, as 206.
        long long base = 0;
        // The range modes apply only when a range survived If-Range, except "always", which also
        // turns a rangeless request into a 206 from 0. "early" starts at half the asked start:
        // start 1000 gives a body from 500 and "bytes 500-(size-1)/size". "none" and "always" send
        // 206 without Content-Range.
        if ((!req.ranges.empty() && !file.rangeReply.empty()) || file.rangeReply == "always") {
            base = file.rangeReply == "early" ? start / 2 : start;
            const_cast<httplib::Request &>(req).ranges.clear();
            res.status = 206;
            if (file.rangeReply == "early")
                res.set_header("Content-Range",
                               QStringLiteral("bytes %1-%2/%3").arg(base).arg(size - 1).arg(size).toStdString());
        }
        // A reply that failed If-Range was logged as 200 above; the others log 206 when this code
        // made one or the library will answer the remaining range.
        if (rangeHolds)
            log(res.status == 206 || !req.ranges.empty() ? 206 : 200);
        // The body is size minus base bytes long, and the provider adds base to every library
        // offset.
        res.set_content_provider(
            size_t(size - base), "video/mp4",
            [seed, file, base](size_t from, size_t length, httplib::DataSink &sink) {
                const long long offset = static_cast<long long>(from) + base;
                long long end = offset + static_cast<long long>(length);
                // Both limits are tested against the end of this chunk and cut it short there.
                const bool drop = file.dropAfter >= 0 && end > file.dropAfter;
                const bool stall = file.stallAfter >= 0 && end > file.stallAfter;
                if (drop)
                    end = file.dropAfter;
                if (stall)
                    end = std::min(end, file.stallAfter);
                if (end > offset) {
                    // One buffer of at most 256 KiB is reused for the whole chunk.
                    std::vector<char> buf(std::min<long long>(end - offset, 256 * 1024));
                    for (long long pos = offset; pos < end;) {
                        const long long n = std::min<long long>(end - pos, static_cast<long long>(buf.size()));
                        long long i = 0;
                        // Single bytes up to a word boundary, then whole words, then the tail. At
                        // pos 13 with n 20, bytes 13 to 15 go singly, then the words at 16 and 24,
                        // then byte 32.
                        for (; i < n && ((pos + i) & 7); ++i)
                            buf[size_t(i)] = char(mediaByte(seed, pos + i));
                        for (; i + 8 <= n; i += 8) {
                            const unsigned long long w = mediaWord(seed, (pos + i) >> 3);
                            std::memcpy(&buf[size_t(i)], &w, 8); // little-endian: byte k is bits 8k..8k+7
                        }
                        for (; i < n; ++i)
                            buf[size_t(i)] = char(mediaByte(seed, pos + i));
                        // A failed write means the client is gone, so the provider stops.
                        if (!sink.write(buf.data(), size_t(n)))
                            return false;
                        pos += n;
                    }
                }
                // Returning false after the partial write ends the reply short of its declared
                // length.
                if (drop)
                    return false;
                if (stall) {
                    // Hold the line like a server that stopped sending, until the client goes
                    // (or a minute passes, so a forgotten test cannot hang the server).
                    for (int i = 0; i < 1200 && sink.is_writable(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return false;
                }
                // True lets the library ask for the next chunk.
                return true;
            });
    });
    auto control = [controlAllowed](const httplib::Request &req, httplib::Response &res) {
        // With no predicate, or a denied request, the reply is 403 and nothing changes.
        if (!controlAllowed || !controlAllowed(req)) {
            res.status = 403;
            return;
        }
        MediaState &s = state();
        std::lock_guard lock(s.mutex);
        const std::string what = req.matches[1].str();
        const QString id = QString::fromStdString(req.get_param_value("video"));
        if (what == "set") {
            MediaFile f;
            // set replaces all settings for the id, so any parameter left out returns to its
            // default.
            f.size = numberParam(req, "size", -1);
            f.version = int(numberParam(req, "version", 0));
            f.dropAfter = numberParam(req, "dropAfter", -1);
            f.stallAfter = numberParam(req, "stallAfter", -1);
            f.pastEnd = req.get_param_value("pastEnd");
            f.rangeReply = req.get_param_value("rangeReply");
            f.validator = req.get_param_value("validator");
            f.modified = numberParam(req, "modified", QDateTime::currentSecsSinceEpoch());
            s.files.insert(id, f);
            json(res, {{"ok", true}});
        } else if (what == "log") {
            // An id with no log gives three empty arrays.
            const RequestLog entry = s.logs.value(id);
            json(res, {{"starts", entry.starts}, {"ifRange", entry.ifRange}, {"status", entry.status}});
        } else {
            s.files.clear();
            s.logs.clear();
            s.startOrder.clear();
            json(res, {{"ok", true}});
        }
    };
    // set and clear are POST and log is GET; the one handler picks by the captured word.
    http.Post(R"(/__media/(set|clear))", control);
    http.Get(R"(/__media/(log))", control);
}

} // namespace jr::server
