// Feeds arbitrary form bodies and queries to the stand-in's request parsing: the
// whole-text parser, the streaming form reader fed in parts, and the openers of
// the client's wire encodings. Nothing a peer sends crashes the server, and the
// two parsers agree on every body.
#include "server/ServiceContext.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets how the body is cut into the reads a socket would hand over.
    const size_t step = size_t(data[0] % 61) + 1;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const jr::server::Params whole = jr::server::Params::parse(body);
    jr::server::FormReader reader([](const QString &) { return qsizetype(-1); });
    for (qsizetype at = 0; at < body.size(); at += qsizetype(step))
        reader.feed(body.constData() + at, size_t(qMin(qsizetype(step), body.size() - at)));
    reader.finish();
    if (reader.oversize().isEmpty() && reader.params().pairs() != whole.pairs())
        abort(); // a posted form must read as the same form in a query

    for (const auto &[key, value] : whole.pairs()) {
        (void)whole.integer(key);
        (void)whole.base64(key);
        (void)whole.base64Bytes(key);
        (void)whole.sealed(key);
        (void)whole.sealedNoBase64(key);
        (void)whole.tripleDes(key);
        (void)whole.base64TripleDes(key);
    }
    // With tight limits, a field past its limit never passes unnamed: the server
    // refuses the request by that name before a handler sees the field.
    jr::server::FormReader tight([](const QString &key) { return key.size() % 2 ? qsizetype(8) : qsizetype(-1); });
    tight.feed(body.constData(), size_t(body.size()));
    tight.finish();
    if (tight.oversize().isEmpty()) {
        for (const auto &[key, value] : tight.params().pairs())
            if (key.size() % 2 && value.size() > 8)
                abort();
    }
    return 0;
}
