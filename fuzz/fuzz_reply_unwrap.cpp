// Feeds arbitrary replies to the web-service reply classification. Whatever
// arrives, the result is a reply with a text "Result" or an error, never a crash.
#include "net/WebServiceReply.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QUtf8StringView>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the status and the content type; the rest is the body.
    static const int statuses[] = {200, 201, 204, 299, 300, 404, 500};
    static const char *const types[] = {"text/xml; charset=utf-8", "application/xml", "TEXT/XML", "text/html",
                                        "application/json", "", "text/xml;", " text/xml ; charset=gbk"};
    const int status = statuses[data[0] % 7];
    const QByteArray type(types[(data[0] >> 3) % 8]);
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const jr::WebServiceResult result = jr::classifyWebServiceReply(status, type, body);
    if (result.ok()) {
        const jr::WebServiceReply &reply = result.reply();
        if (!reply.object().value(QStringLiteral("Result")).isString())
            abort(); // a success must carry a text "Result"
        (void)reply.errorMsg();
        (void)reply.infoCount();
        (void)reply.pageCount();
        (void)reply.infoList().size();
        (void)reply.stamp();
        (void)reply.stamp(QStringLiteral("Time"));
        (void)result.displayMessage();
    } else {
        if (result.error().message.isEmpty())
            abort(); // every failure has a text to show
        (void)result.error().toString();
    }
    // The root's text, references resolved, is always whole UTF-8. Judged as
    // bytes: a round trip through QString drops a leading byte-order mark.
    if (const std::optional<QByteArray> text = jr::WebServiceXmlParserData(body)) {
        if (!QUtf8StringView(*text).isValidUtf8())
            abort();
    }
    return 0;
}
