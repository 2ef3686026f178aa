/*
 * Request-side plumbing for the web-method handlers. A form body becomes an ordered list of
 * decoded key/value pairs, either whole through Params::parse or chunk by chunk through
 * FormReader, and Params looks keys up and opens the client's base64 and cipher encodings.
 * Registry maps "Service/Method" names to handlers, the reply functions build the JSON envelope,
 * and pageOf clamps paging arguments. The service clock is the machine clock plus a shift held in
 * an atomic, which nowStamp and listStamp format.
 */
#include "server/ServiceContext.h"

#include "ui/core/JRStringCipher.h"

#include <QDateTime>
#include <QUrl>

#include <atomic>
#include <cstring>

namespace jr::server {

namespace {

QString percentDecode(QByteArray raw)
{
    // '+' becomes a space before percent-decoding, so an escaped %2B still yields '+': "a+b%2Bc"
    // gives "a b+c".
    raw.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

// Some form encoders leave "+" unescaped, which the form rules turn into a space.
// Base64 never holds spaces, so putting them back is lossless.
QByteArray base64Text(const QString &value)
{
    QByteArray text = value.toLatin1();
    text.replace(' ', '+');
    return text;
}

bool decodeBase64Strict(const QByteArray &text, QByteArray *out)
{
    // Any character outside the base64 alphabet, or bad padding, fails the whole decode instead of
    // being skipped.
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *out = *result;
    return true;
}

QString utf8OrEmpty(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to U+FFFD, so any such character turns the result empty; so does a
    // text that really holds one.
    if (text.contains(QChar::ReplacementCharacter))
        return QString();
    return text;
}

} // namespace

Params Params::parse(const QByteArray &formEncoded)
{
    Params p;
    if (formEncoded.isEmpty())
        return p;
    for (const QByteArray &pair : formEncoded.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits, so "k=a=b" gives key k and value "a=b". A piece with no '='
        // gets a null value, and empty pieces from "&&" are skipped.
        const int eq = pair.indexOf('=');
        if (eq < 0)
            p.append(percentDecode(pair), QString());
        else
            p.append(percentDecode(pair.left(eq)), percentDecode(pair.mid(eq + 1)));
    }
    return p;
}

void FormReader::feed(const char *data, size_t size)
{
    const char *const end = data + size;
    while (data < end) {
        // m_inValue carries the key/value state across calls, so a chunk may end anywhere, even
        // inside a %XX escape, because decoding waits for endPair on the whole raw text.
        if (!m_inValue) {
            const char *stop = data;
            while (stop < end && *stop != '=' && *stop != '&')
                ++stop;
            // Keys are short names; a long one is no field of ours.
            if (m_key.size() + (stop - data) <= 256)
                m_key.append(data, stop - data);
            else if (m_oversize.isEmpty())
                m_oversize = percentDecode(m_key.left(64));
            data = stop;
            if (data == end)
                return;
            if (*data == '&') {
                endPair();
            } else {
                m_inValue = true;
                // The limit is looked up once, when '=' ends the key, and turned into raw bytes: a
                // limit of 10 characters allows 33 encoded bytes.
                const qsizetype limit = m_limitOf ? m_limitOf(percentDecode(m_key)) : -1;
                // Percent-encoding takes at most three bytes a character.
                m_limit = limit < 0 ? -1 : limit * 3 + 3;
            }
            ++data;
            continue;
        }
        const char *stop = static_cast<const char *>(std::memchr(data, '&', size_t(end - data)));
        if (!stop)
            stop = end;
        if (!m_dropping) {
            // Once the raw value passes that bound, its bytes are freed and the rest up to the
            // next '&' is skipped. endPair then stores no pair and records the key as oversize,
            // unless a key is already named.
            if (m_limit >= 0 && m_value.size() + (stop - data) > m_limit) {
                m_dropping = true;
                m_value.clear();
                m_value.squeeze();
            } else {
                m_value.append(data, stop - data);
            }
        }
        data = stop;
        if (data < end) {
            endPair();
            ++data;
        }
    }
}

void FormReader::finish()
{
    // Flushes the last pair, which has no trailing '&'; a body ending in '&' leaves nothing to
    // flush.
    if (!m_key.isEmpty() || m_inValue)
        endPair();
}

void FormReader::endPair()
{
    const QString key = percentDecode(m_key);
    if (m_dropping) {
        if (m_oversize.isEmpty())
            m_oversize = key;
    } else if (!key.isEmpty() || m_inValue) {
        const QString value = m_inValue ? percentDecode(m_value) : QString();
        const qsizetype limit = m_limitOf ? m_limitOf(key) : -1;
        // The raw bound is loose, so the exact count is checked after decoding. With a limit of
        // 10, twelve plain bytes pass feed and decode to 12 characters, so they are kept but
        // flagged.
        if (limit >= 0 && value.size() > limit && m_oversize.isEmpty())
            m_oversize = key;
        m_params.append(key, value);
    }
    m_key.clear();
    m_value.clear();
    m_inValue = false;
    m_dropping = false;
    m_limit = -1;
}

bool Params::has(const QString &key) const
{
    for (const auto &pair : m_pairs) {
        if (pair.first == key)
            return true;
    }
    return false;
}

QString Params::value(const QString &key, const QString &fallback) const
{
    for (const auto &pair : m_pairs) {
        if (pair.first == key)
            return pair.second;
    }
    return fallback;
}

qint64 Params::integer(const QString &key, qint64 fallback) const
{
    bool ok = false;
    // Surrounding spaces are ignored; empty or non-numeric text such as "12abc" yields the
    // fallback.
    const qint64 v = value(key).trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

QString Params::base64(const QString &key) const
{
    QByteArray bytes;
    if (!decodeBase64Strict(base64Text(value(key)), &bytes))
        return QString();
    return utf8OrEmpty(bytes);
}

QByteArray Params::base64Bytes(const QString &key) const
{
    QByteArray bytes;
    if (!decodeBase64Strict(base64Text(value(key)), &bytes))
        return QByteArray();
    return bytes;
}

QString Params::sealed(const QString &key) const
{
    const QString v = value(key);
    if (v.isEmpty())
        return QString();
    return JRStringCipher::openSealed(v);
}

QString Params::sealedNoBase64(const QString &key) const
{
    const QString v = value(key);
    if (v.isEmpty())
        return QString();
    return JRStringCipher::TripleDES(JRStringDecodedReplace(v), 1);
}

QString Params::tripleDes(const QString &key) const
{
    const QString v = value(key);
    if (v.isEmpty())
        return QString();
    return JRStringCipher::TripleDES(QString::fromLatin1(base64Text(v)), 1);
}

QString Params::base64TripleDes(const QString &key) const
{
    const QString inner = tripleDes(key);
    if (inner.isEmpty())
        return QString();
    QByteArray bytes;
    if (!decodeBase64Strict(inner.toLatin1(), &bytes))
        return QString();
    return utf8OrEmpty(bytes);
}

void Registry::add(const QString &service, const QString &method, Handler handler)
{
    m_handlers[service + u'/' + method] = std::move(handler);
}

const Handler *Registry::find(const QString &service, const QString &method) const
{
    const auto it = m_handlers.find(service + u'/' + method);
    return it == m_handlers.end() ? nullptr : &it->second;
}

QStringList Registry::methods() const
{
    QStringList out;
    for (const auto &entry : m_handlers)
        out << entry.first;
    return out;
}

namespace reply {

QJsonObject ok(const QJsonArray &data, const QString &message)
{
    return QJsonObject{{"Result", "1"}, {"ErrorMsg", message}, {"Data", data}};
}

QJsonObject okRecord(const QJsonObject &record, const QString &message)
{
    return ok(QJsonArray{record}, message);
}

QJsonObject fail(const QString &message, const QJsonArray &data)
{
    return QJsonObject{{"Result", "0"}, {"ErrorMsg", message}, {"Data", data}};
}

QJsonObject paged(const QJsonArray &items, qint64 total, int pageSize, const QString &stampKey,
                  const QString &stamp)
{
    // Ceiling division: 25 records at 10 a page give 3 pages, and 0 records give 0.
    const qint64 pages = pageSize > 0 ? (total + pageSize - 1) / pageSize : 0;
    QJsonObject page{{"InfoCount", total}, {"PageCount", pages}, {"InfoList", items}};
    QJsonObject r = ok(QJsonArray{page});
    r.insert(stampKey, stamp);
    return r;
}

} // namespace reply

Page pageOf(const Params &params, const QString &pageKey, const QString &sizeKey, int defaultSize)
{
    Page p;
    // Missing or non-numeric values take the defaults. Page 0 becomes 1 and size 500 becomes 100,
    // which keeps offset() at most 99999900.
    p.index = int(qBound(qint64(1), params.integer(pageKey, 1), qint64(1000000)));
    p.size = int(qBound(qint64(1), params.integer(sizeKey, defaultSize), qint64(100)));
    return p;
}

namespace {
// Atomic because setClockShiftSeconds may run on a different thread from the handlers that read
// it.
std::atomic<qint64> g_clockShift{0};
} // namespace

void setClockShiftSeconds(qint64 seconds) { g_clockShift = seconds; }

QDateTime serviceNow() { return QDateTime::currentDateTime().addSecs(g_clockShift.load()); }

QString nowStamp()
{
    return serviceNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString listStamp(const Params &params, const QString &key)
{
    const QString given = params.value(key).trimmed();
    // A stamp in any other shape, such as one without seconds, is replaced by the current time.
    if (!given.isEmpty()
        && QDateTime::fromString(given, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        return given;
    return nowStamp();
}

QString encoded(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return JRStringCipher::encodeText(text);
}

QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace jr::server
