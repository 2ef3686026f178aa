#include "download/core/JRByteRange.h"

#include <QDateTime>
#include <QLocale>

namespace jr::download {

namespace {

class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_text(text)
    {
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char c)
    {
        if (atEnd() || m_text.at(m_at) != c)
            return false;
        ++m_at;
        return true;
    }
    int skipBlanks()
    {
        int n = 0;
        while (!atEnd() && (m_text.at(m_at) == ' ' || m_text.at(m_at) == '\t')) {
            ++m_at;
            ++n;
        }
        return n;
    }
    bool takeWordIgnoringCase(QByteArrayView word)
    {
        if (m_text.size() - m_at < word.size())
            return false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            char c = m_text.at(m_at + i);
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != word.at(i))
                return false;
        }
        m_at += word.size();
        return true;
    }
    // Up to 18 digits: every such number fits in 64 bits.
    bool number(qint64 *out)
    {
        qint64 value = 0;
        int digits = 0;
        while (!atEnd() && m_text.at(m_at) >= '0' && m_text.at(m_at) <= '9') {
            if (++digits > 18)
                return false;
            value = value * 10 + (m_text.at(m_at) - '0');
            ++m_at;
        }
        *out = value;
        return digits > 0;
    }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
};

} // namespace

std::optional<ContentRange> parseContentRange(QByteArrayView header)
{
    Reader r(header);
    r.skipBlanks();
    if (!r.takeWordIgnoringCase("bytes") || r.skipBlanks() == 0)
        return std::nullopt;
    ContentRange out;
    if (r.take('*')) {
        if (!r.take('/') || !r.number(&out.total))
            return std::nullopt;
    } else {
        if (!r.number(&out.first) || !r.take('-') || !r.number(&out.last) || !r.take('/'))
            return std::nullopt;
        if (!r.take('*') && !r.number(&out.total))
            return std::nullopt;
        if (out.last < out.first || (out.total >= 0 && out.last >= out.total))
            return std::nullopt;
    }
    r.skipBlanks();
    if (!r.atEnd())
        return std::nullopt;
    return out;
}

namespace {

// The length after the last "/" of "bytes .../N", whatever stands before it: a refused
// range comes as "bytes */N" or, from some servers, "bytes N-(N-1)/N".
qint64 completeLength(QByteArrayView header)
{
    Reader r(header);
    r.skipBlanks();
    if (!r.takeWordIgnoringCase("bytes") || r.skipBlanks() == 0)
        return -1;
    const qsizetype slash = header.lastIndexOf('/');
    if (slash < 0)
        return -1;
    Reader tail(header.sliced(slash + 1));
    tail.skipBlanks();
    qint64 total = -1;
    if (!tail.number(&total))
        return -1;
    tail.skipBlanks();
    return tail.atEnd() ? total : -1;
}

} // namespace

QByteArray rangeRequest(qint64 offset)
{
    QByteArray out("bytes=");
    out.append(QByteArray::number(offset)).append('-');
    return out;
}

ReplyVerdict judgeReply(int status, QByteArrayView contentRange, qint64 contentLength, qint64 offset,
                        qint64 knownTotal)
{
    ReplyVerdict v;
    switch (status) {
    case 200:
        v.action = ReplyVerdict::WholeFile;
        v.total = contentLength >= 0 ? contentLength : -1;
        return v;
    case 206: {
        const std::optional<ContentRange> range = parseContentRange(contentRange);
        v.action = ReplyVerdict::StartOver;
        // Bytes that do not say where they belong, or belong elsewhere, are never appended.
        if (!range || range->first != offset)
            return v;
        if (contentLength >= 0 && contentLength != range->last - range->first + 1)
            return v;
        // Another length than the lesson had: the file changed on the server, and the
        // bytes on disk are of the old one.
        if (range->total >= 0 && knownTotal > 0 && range->total != knownTotal)
            return v;
        v.action = ReplyVerdict::Append;
        v.total = range->total;
        return v;
    }
    case 416: {
        // Asked past the end: the whole file is on disk, or the disk holds more than the
        // file has (it changed on the server).
        const qint64 total = completeLength(contentRange);
        v.action = ReplyVerdict::StartOver;
        if (offset > 0 && total == offset && (knownTotal <= 0 || knownTotal == total)) {
            v.action = ReplyVerdict::Complete;
            v.total = total;
        }
        return v;
    }
    default:
        return v;
    }
}

namespace {

// The date form HTTP servers send ("Sun, 06 Nov 1994 08:49:37 GMT"); invalid otherwise.
QDateTime httpDate(QByteArrayView text)
{
    QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()),
                                           QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    at.setTimeSpec(Qt::UTC);
    return at;
}

// A quoted tag of visible characters: anything else is never sent back.
bool isStrongTag(QByteArrayView tag)
{
    if (tag.size() < 2 || tag.size() > 256 || tag.front() != '"' || tag.back() != '"')
        return false;
    for (qsizetype i = 1; i + 1 < tag.size(); ++i) {
        const uchar c = uchar(tag.at(i));
        if (c < 0x21 || c == '"' || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

FileVersion versionOfReply(QByteArrayView eTag, QByteArrayView lastModified, QByteArrayView date, qint64 length)
{
    FileVersion v;
    v.length = length;
    if (isStrongTag(eTag.trimmed()))
        v.eTag = eTag.trimmed().toByteArray();
    const QDateTime modified = httpDate(lastModified);
    const QDateTime sent = httpDate(date);
    if (modified.isValid() && sent.isValid() && modified.secsTo(sent) >= 1)
        v.lastModified = lastModified.trimmed().toByteArray();
    return v;
}

FileVersion keptVersion(QByteArrayView eTag, QByteArrayView lastModified, qint64 length)
{
    FileVersion v;
    v.length = length > 0 ? length : -1;
    if (isStrongTag(eTag))
        v.eTag = eTag.toByteArray();
    if (httpDate(lastModified).isValid())
        v.lastModified = lastModified.toByteArray();
    return v;
}

} // namespace jr::download
