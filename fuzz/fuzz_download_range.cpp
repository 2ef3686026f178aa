// Feeds arbitrary reply heads to the download's reading of Range replies. Whatever
// arrives, bytes are appended only where the reply says they belong, a file is called
// complete only when the disk holds exactly its length, and every well-formed
// Content-Range reads back as written.
#include "download/core/JRByteRange.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

qint64 take64(const uint8_t *&data, size_t &size)
{
    uint64_t v = 0;
    const size_t n = size < 8 ? size : 8;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return qint64(v >> 1);
}

// Small numbers are where the edge cases are; large ones are still tried.
qint64 shaped(qint64 v, uint8_t how)
{
    switch (how & 3) {
    case 0:
        return v % 16;
    case 1:
        return v % 100000;
    case 2:
        return -(v % 3); // 0, -1 or -2: nothing known
    default:
        return v;
    }
}

// The same reading written another way, for the plain "bytes a-b/c" forms.
std::optional<jr::download::ContentRange> reference(const QByteArray &header)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([ \t]*[bB][yY][tT][eE][sS][ \t]+)"
                       R"((?:\*/([0-9]{1,18})|([0-9]{1,18})-([0-9]{1,18})/([0-9]{1,18}|\*))[ \t]*)")));
    const auto m = form.match(QString::fromLatin1(header));
    if (!m.hasMatch())
        return std::nullopt;
    jr::download::ContentRange r;
    if (!m.captured(1).isEmpty()) {
        r.total = m.captured(1).toLongLong();
        return r;
    }
    r.first = m.captured(2).toLongLong();
    r.last = m.captured(3).toLongLong();
    r.total = m.captured(4) == QLatin1String("*") ? -1 : m.captured(4).toLongLong();
    if (r.last < r.first || (r.total >= 0 && r.last >= r.total))
        return std::nullopt;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int statuses[] = {200, 206, 416, 204, 301, 404, 500, 0};
    const int status = statuses[data[0] & 7];
    const uint8_t how = data[1];
    data += 2;
    size -= 2;
    const qint64 offset = qMax<qint64>(0, shaped(take64(data, size), how));
    const qint64 known = shaped(take64(data, size), how >> 2);
    const qint64 length = (how & 0x40) ? shaped(take64(data, size), how >> 4) : -1;
    const QByteArray header(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::optional<jr::download::ContentRange> parsed = jr::download::parseContentRange(header);
    const std::optional<jr::download::ContentRange> expected = reference(header);
    if (parsed.has_value() != expected.has_value())
        abort();
    if (parsed) {
        if (parsed->first != expected->first || parsed->last != expected->last || parsed->total != expected->total)
            abort();
        if (parsed->first >= 0 && (parsed->last < parsed->first || (parsed->total >= 0 && parsed->last >= parsed->total)))
            abort();
    }

    using V = jr::download::ReplyVerdict;
    const V verdict = jr::download::judgeReply(status, header, length, offset, known);
    switch (verdict.action) {
    case V::Append:
        // Only a partial reply that starts at the asked byte, of the file last seen.
        if (status != 206 || !parsed || parsed->first != offset || verdict.total != parsed->total)
            abort();
        if (known > 0 && parsed->total >= 0 && parsed->total != known)
            abort();
        if (length >= 0 && length != parsed->last - parsed->first + 1)
            abort();
        break;
    case V::WholeFile:
        if (status != 200 || verdict.total != (length >= 0 ? length : -1))
            abort();
        break;
    case V::Complete:
        // Nothing more to fetch only when the disk holds exactly the file's length.
        if (status != 416 || offset <= 0 || verdict.total != offset || (known > 0 && known != offset))
            abort();
        break;
    case V::StartOver:
        if (status != 206 && status != 416)
            abort();
        break;
    case V::Refuse:
        if (status == 200 || status == 206 || status == 416)
            abort();
        break;
    }

    // What a resume asks for reads back as the offset.
    const QByteArray ask = jr::download::rangeRequest(offset);
    if (!ask.startsWith("bytes=") || !ask.endsWith('-') || ask.mid(6, ask.size() - 7).toLongLong() != offset)
        abort();
    return 0;
}
