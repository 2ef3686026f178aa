/*
 * Keeps the push channel's token, channel id, bound flag and delegate in one process-wide instance
 * behind a single mutex, and counts channel events in a map kept in a gzip file. The map is loaded
 * once, on first need; each counted event then raises one counter and writes the whole map back.
 * Answers go to the delegate later, on the main thread. The mutex is released before counting or
 * replying, since both take it again.
 */
#include "platform/core/PushKit.h"

#include "platform/core/PrivateFiles.h"

#include "platform/core/Dispatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <zlib.h>

namespace jr {
namespace {
// A damaged or hostile statistics file must not balloon in memory.
constexpr qsizetype kMaxInflated = 4 * 1024 * 1024;
// A handful of counters, packed.
constexpr qint64 kMaxStoredStats = 1024 * 1024;
}

PushKit::PushKit() = default;

PushKit &PushKit::shared()
{
    static PushKit instance;
    return instance;
}

QString PushKit::statisticsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("push-stats.gz"));
}

QByteArray PushKit::gzip(const QByteArray &data)
{
    z_stream zs{};
    // 16 + window bits asks zlib for a gzip wrapper.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // One deflate call with Z_FINISH must put everything into this buffer, sized from deflateBound
    // plus slack; anything short of Z_STREAM_END returns an empty result.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto produced = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(produced);
    return out;
}

QByteArray PushKit::gunzip(const QByteArray &data, bool *ok)
{
    if (ok)
        *ok = false;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    // Inflates 16 KiB at a time until the stream ends. An error, output past kMaxInflated or input
    // used up before the end leaves rc short of Z_STREAM_END, so the result is empty and *ok
    // false.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        if (out.size() > kMaxInflated) {
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR; // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return {};
    if (ok)
        *ok = true;
    return out;
}

void PushKit::setupWithOptions(const QVariantMap &launchOptions)
{
    QMutexLocker lock(&m_mutex);
    m_options = launchOptions;
}

void PushKit::setDelegate(PushKitDelegate *delegate)
{
    QMutexLocker lock(&m_mutex);
    m_delegate = delegate;
}

void PushKit::registerDeviceToken(const QByteArray &token)
{
    QMutexLocker lock(&m_mutex);
    m_token = token;
}

void PushKit::bindChannel()
{
    QMutexLocker lock(&m_mutex);
    // Without a token nothing is bound: the delegate gets error_code 1 and the state stays as it
    // was.
    if (m_token.isEmpty()) {
        lock.unlock();
        reply(QStringLiteral("bind"), {{QStringLiteral("error_code"), 1},
                                       {QStringLiteral("error_msg"), QStringLiteral("no device token")}});
        return;
    }
    // The first 19 hex digits of the token's SHA-1, so the same token always binds to the same id.
    m_channelId = QString::fromLatin1(QCryptographicHash::hash(m_token, QCryptographicHash::Sha1).toHex().left(19));
    m_bound = true;
    const QString channel = m_channelId;
    // Unlocked before bump and reply, which lock m_mutex themselves; the id was copied first, so
    // the reply carries this bind's id.
    lock.unlock();
    bump(QStringLiteral("bind"));
    reply(QStringLiteral("bind"), {{QStringLiteral("error_code"), 0}, {QStringLiteral("channel_id"), channel}});
}

void PushKit::unbindChannel()
{
    {
        QMutexLocker lock(&m_mutex);
        m_bound = false;
        m_channelId.clear();
    }
    bump(QStringLiteral("unbind"));
    reply(QStringLiteral("unbind"), {{QStringLiteral("error_code"), 0}});
}

void PushKit::handleNotification(const QVariantMap &payload)
{
    // For example, a payload with Type "chat" raises "received" and then "type/chat", each with
    // its own file write. A payload without Type raises only "received".
    bump(QStringLiteral("received"));
    const QString type = payload.value(QStringLiteral("Type")).toString();
    if (!type.isEmpty())
        bump(QStringLiteral("type/") + type);
}

QByteArray PushKit::deviceToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_token;
}

QString PushKit::channelId() const
{
    QMutexLocker lock(&m_mutex);
    return m_channelId;
}

bool PushKit::isBound() const
{
    QMutexLocker lock(&m_mutex);
    return m_bound;
}

QVariantMap PushKit::statistics() const
{
    // loadStatistics fills the cached map and sets its flag, hence the const_cast; the lock is
    // held around it as in bump.
    auto *self = const_cast<PushKit *>(this);
    QMutexLocker lock(&m_mutex);
    self->loadStatistics();
    return m_stats;
}

void PushKit::bump(const QString &counter)
{
    QMutexLocker lock(&m_mutex);
    loadStatistics();
    // A missing counter reads as 0 and becomes 1; the rewrite happens under the lock, so writes
    // never interleave.
    m_stats.insert(counter, m_stats.value(counter).toLongLong() + 1);
    saveStatistics();
}

void PushKit::reply(const QString &method, const QVariantMap &response)
{
    // Answers come later, on the main thread, as from a remote service.
    Dispatch::mainAsync([this, method, response] {
        // The delegate is read when the answer runs, not when it was queued, so one cleared in
        // between gets nothing.
        PushKitDelegate *delegate = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            delegate = m_delegate;
        }
        if (delegate)
            delegate->onMethod(method, response);
    });
}

void PushKit::loadStatistics()
{
    // Caller holds m_mutex. The flag is set before reading, so a missing, set-aside or damaged
    // file is tried only once, and counting then starts from an empty map.
    if (m_statsLoaded)
        return;
    m_statsLoaded = true;
    QByteArray packed;
    if (!PrivateFiles::readOrSetAside(statisticsFile(), kMaxStoredStats, &packed))
        return;
    bool ok = false;
    const QByteArray json = gunzip(packed, &ok);
    if (!ok)
        return; // damaged: start counting afresh
    m_stats = QJsonDocument::fromJson(json).object().toVariantMap();
}

void PushKit::saveStatistics()
{
    PrivateFiles::writeRegular(statisticsFile(),
                               gzip(QJsonDocument(QJsonObject::fromVariantMap(m_stats)).toJson(QJsonDocument::Compact)));
}

} // namespace jr
