#include "net/WebServiceReply.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace jr {

namespace {

QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    return {};
}

int jsonInt(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toInt();
    if (v.isString())
        return v.toString().trimmed().toInt();
    return 0;
}

} // namespace

WebServiceError WebServiceError::make(Kind kind, const QString &detail, int httpStatus)
{
    WebServiceError e;
    e.kind = kind;
    e.httpStatus = httpStatus;
    e.message = defaultMessage(kind, httpStatus);
    e.detail = detail;
    return e;
}

QString WebServiceError::defaultMessage(Kind kind, int httpStatus)
{
    switch (kind) {
    case MissingValue:
        return QStringLiteral("请求缺少必要的参数");
    case NotLoggedIn:
        return QStringLiteral("请先登录");
    case Transport:
        return QStringLiteral("网络连接失败，请检查网络后重试");
    case Timeout:
        return QStringLiteral("网络请求超时，请稍后重试");
    case HttpStatus:
        return QStringLiteral("服务器出错了（%1），请稍后重试").arg(httpStatus);
    case UnexpectedContentType:
    case EmptyBody:
    case NotXml:
    case NotJson:
    case NotAnObject:
    case BadEnvelope:
        return QStringLiteral("服务器返回的数据有误，请稍后重试");
    }
    return QStringLiteral("请求失败");
}

QString WebServiceError::toString() const
{
    static const char *const names[] = {"MissingValue", "NotLoggedIn",  "Transport", "Timeout",
                                        "HttpStatus",   "UnexpectedContentType", "EmptyBody", "NotXml",
                                        "NotJson",      "NotAnObject",  "BadEnvelope"};
    const int i = int(kind);
    const QString name = (i >= 0 && i < int(std::size(names))) ? QString::fromLatin1(names[i]) : QStringLiteral("?");
    return detail.isEmpty() ? name : name + QStringLiteral(": ") + detail;
}

QString WebServiceReply::result() const
{
    return jsonText(m_object.value(QStringLiteral("Result")));
}

QString WebServiceReply::errorMsg() const
{
    return jsonText(m_object.value(QStringLiteral("ErrorMsg")));
}

QJsonArray WebServiceReply::data() const
{
    return m_object.value(QStringLiteral("Data")).toArray();
}

QJsonObject WebServiceReply::page() const
{
    const QJsonArray d = data();
    return d.isEmpty() ? QJsonObject() : d.first().toObject();
}

int WebServiceReply::infoCount() const
{
    return jsonInt(page().value(QStringLiteral("InfoCount")));
}

int WebServiceReply::pageCount() const
{
    return jsonInt(page().value(QStringLiteral("PageCount")));
}

QJsonArray WebServiceReply::infoList() const
{
    return page().value(QStringLiteral("InfoList")).toArray();
}

QString WebServiceReply::stamp(const QString &key) const
{
    return jsonText(m_object.value(key));
}

QString WebServiceResult::displayMessage(const QString &fallback) const
{
    if (ok()) {
        const QString msg = m_reply.errorMsg();
        return msg.isEmpty() ? fallback : msg;
    }
    return fallback.isEmpty() ? m_error->message : fallback;
}

namespace {

// SAX state: the text inside the root element (descendants included), and
// whether the document showed anything we refuse.
struct RootText {
    QByteArray text;
    int depth = 0;
    bool sawRoot = false;
    bool refused = false;
    xmlParserCtxtPtr ctxt = nullptr;
};

void onStartElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **, int, int,
                    const xmlChar **)
{
    auto *s = static_cast<RootText *>(ctx);
    ++s->depth;
    s->sawRoot = true;
}

void onEndElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    --static_cast<RootText *>(ctx)->depth;
}

void onCharacters(void *ctx, const xmlChar *ch, int len)
{
    auto *s = static_cast<RootText *>(ctx);
    if (s->depth > 0)
        s->text.append(reinterpret_cast<const char *>(ch), len);
}

// A reply never carries a DTD; refusing one keeps entity expansion bombs out.
void onInternalSubset(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *s = static_cast<RootText *>(ctx);
    s->refused = true;
    xmlStopParser(s->ctxt); // no need to read the declarations
}

void onEntityReference(void *ctx, const xmlChar *)
{
    static_cast<RootText *>(ctx)->refused = true;
}

// Reads the root element's text with the SAX interface: no tree is built, which
// keeps the unwrap close to the cost of the JSON parse that follows.
// Returns false when the bytes are no XML document (or carry a DTD).
template <typename Use>
bool withRootText(const QByteArray &bytes, Use &&use)
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });

    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return false;

    xmlSAXHandler sax;
    memset(&sax, 0, sizeof(sax));
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.characters = onCharacters;
    sax.cdataBlock = onCharacters;
    sax.internalSubset = onInternalSubset;
    sax.reference = onEntityReference;

    RootText state;
    state.text.reserve(bytes.size());
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!ctxt)
        return false;
    xmlSAXHandlerPtr saved = ctxt->sax;
    ctxt->sax = &sax;
    ctxt->userData = &state;
    state.ctxt = ctxt;
    // No network access and no diagnostics on stderr; entities are not substituted.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed;
    ctxt->sax = saved;
    ctxt->userData = nullptr;
    xmlFreeParserCtxt(ctxt);

    if (!wellFormed || !state.sawRoot || state.refused)
        return false;
    use(state.text);
    return true;
}

} // namespace

std::optional<QByteArray> WebServiceXmlParserData(const QByteArray &bytes)
{
    QByteArray out;
    if (!withRootText(bytes, [&](const QByteArray &text) { out = QByteArray(text.constData(), text.size()); }))
        return std::nullopt;
    return out;
}

WebServiceResult unwrapWebServiceBody(const QByteArray &body)
{
    using E = WebServiceError;
    QJsonParseError pe{};
    QJsonDocument doc;
    if (!withRootText(body, [&](const QByteArray &text) { doc = QJsonDocument::fromJson(text, &pe); }))
        return E::make(E::NotXml, QStringLiteral("reply body is not an XML document"));
    if (pe.error != QJsonParseError::NoError) {
        return E::make(E::NotJson, QStringLiteral("root text is not JSON (%1 at offset %2)")
                                       .arg(pe.errorString())
                                       .arg(pe.offset));
    }
    if (!doc.isObject())
        return E::make(E::NotAnObject, QStringLiteral("JSON reply is not an object"));
    QJsonObject object = doc.object();
    // Callers branch on "Result" and show "ErrorMsg": both must be text, or the
    // reply would be read as something it is not.
    const QJsonValue result = object.value(QStringLiteral("Result"));
    if (result.isUndefined())
        return E::make(E::BadEnvelope, QStringLiteral("reply has no \"Result\""));
    if (!result.isString())
        return E::make(E::BadEnvelope, QStringLiteral("\"Result\" is not text"));
    const QJsonValue message = object.value(QStringLiteral("ErrorMsg"));
    if (!message.isUndefined() && !message.isNull() && !message.isString())
        return E::make(E::BadEnvelope, QStringLiteral("\"ErrorMsg\" is not text"));
    return WebServiceReply(std::move(object));
}

WebServiceResult classifyWebServiceReply(int httpStatus, const QByteArray &contentType, const QByteArray &body)
{
    using E = WebServiceError;
    if (httpStatus < 200 || httpStatus > 299)
        return E::make(E::HttpStatus, QStringLiteral("HTTP status %1").arg(httpStatus), httpStatus);
    if (body.isEmpty())
        return E::make(E::EmptyBody, QStringLiteral("reply body is empty"), httpStatus);
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    if (mime != "application/xml" && mime != "text/xml") {
        const QString shown = mime.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(mime.left(64));
        return E::make(E::UnexpectedContentType, QStringLiteral("content type %1 is not XML").arg(shown), httpStatus);
    }
    return unwrapWebServiceBody(body);
}

} // namespace jr
