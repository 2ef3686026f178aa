/*
 * Turns an HTTP reply from the web services into either a parsed reply or a typed error.
 * classifyWebServiceReply checks the status, body and content type, then unwrapWebServiceBody
 * checks that the bytes are UTF-8 XML, gathers the root element's text with withRootText, parses
 * that text as JSON and checks the "Result"/"ErrorMsg" envelope. The WebServiceReply accessors
 * then read fields from the kept object, with the paging fields taken from the first element of
 * "Data". changeOutcome maps a result or an error to whether a data-changing call was done,
 * refused or is unknown.
 */
#include "net/WebServiceReply.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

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

// Numbers go through toInt and strings are trimmed first, so " 7 " gives 7. Unparsable text and
// every other type give 0.
int jsonInt(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toInt();
    if (v.isString())
        return v.toString().trimmed().toInt();
    return 0;
}

} // namespace

// The message always comes from defaultMessage, so every error has text to show. The detail is
// only joined in by toString.
WebServiceError WebServiceError::make(Kind kind, const QString &detail, int httpStatus)
{
    WebServiceError e;
    e.kind = kind;
    e.httpStatus = httpStatus;
    e.message = defaultMessage(kind, httpStatus);
    e.detail = detail;
    return e;
}

// Every reply-shape kind shares one message. HttpStatus puts the code into its text, so a 503
// shows "（503）". The return after the switch covers an int value outside the enum.
QString WebServiceError::defaultMessage(Kind kind, int httpStatus)
{
    switch (kind) {
    case MissingValue:
        return QStringLiteral("请求缺少必要的参数");
    case Transport:
        return QStringLiteral("网络连接失败，请检查网络后重试");
    case Timeout:
        return QStringLiteral("网络请求超时，请稍后重试");
    case HttpStatus:
        // The proxy turned it away, not the server: retrying as it is will not help.
        if (httpStatus == 407)
            return QStringLiteral("代理服务器需要验证身份，请检查代理设置");
        return QStringLiteral("服务器出错了（%1），请稍后重试").arg(httpStatus);
    case UnexpectedContentType:
    case EmptyBody:
    case NotXml:
    case NotJson:
    case NotAnObject:
    case BadEnvelope:
        return QStringLiteral("服务器返回的数据有误，请稍后重试");
    case NetworkModuleMissing:
        return QStringLiteral("缺少联网组件，请重装应用");
    }
    return QStringLiteral("请求失败");
}

// Only these two cases have a message that tells the user what to do: reinstall the app or check
// the proxy. That is why shownWith puts them ahead of a caller's fallback.
bool WebServiceError::speaksForItself() const
{
    return kind == NetworkModuleMissing || (kind == HttpStatus && httpStatus == 407);
}

QString WebServiceError::shownWith(const QString &fallback) const
{
    // The caller's fallback wins unless it is empty or the error speaks for itself.
    return fallback.isEmpty() || speaksForItself() ? message : fallback;
}

QString WebServiceError::toString() const
{
    // Indexed by the kind's integer value, so the list must keep the enum's order. For example, an
    // HttpStatus error with detail "HTTP status 500" prints "HttpStatus: HTTP status 500".
    static const char *const names[] = {"MissingValue", "Transport", "Timeout",
                                        "HttpStatus",   "UnexpectedContentType", "EmptyBody", "NotXml",
                                        "NotJson",      "NotAnObject",  "BadEnvelope", "NetworkModuleMissing"};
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
    // A missing or empty "Data" array, or a first element that is not an object, gives an empty
    // object. infoCount and pageCount then return 0, and infoList returns an empty array.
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

// Reads any top-level key with jsonText's rules, so a numeric stamp comes back as text.
QString WebServiceReply::stamp(const QString &key) const
{
    return jsonText(m_object.value(key));
}

// On success the server's ErrorMsg is shown when it is not empty, else the fallback. On failure
// the error decides through shownWith.
QString WebServiceResult::displayMessage(const QString &fallback) const
{
    if (ok()) {
        const QString msg = m_reply.errorMsg();
        return msg.isEmpty() ? fallback : msg;
    }
    return m_error->shownWith(fallback);
}

QString WebServiceResult::failureMessage(const QString &fallback) const
{
    // Unlike displayMessage, a successful reply's ErrorMsg is ignored here.
    return ok() ? fallback : m_error->shownWith(fallback);
}

namespace {

// Whether the bytes are UTF-8 holding only characters XML allows (no control
// characters but tab, line feed and carriage return). Eight ASCII bytes at a time.
bool isXmlUtf8(const unsigned char *p, size_t n)
{
    const unsigned char *end = p + n;
    while (p < end) {
        if (end - p >= 8) {
            quint64 w;
            memcpy(&w, p, 8);
            const quint64 high = 0x8080808080808080ULL;
            // Sets a byte's high bit when that byte is below 0x20. It can flag extra bytes next to
            // a real one, but that only sends the word to the byte-wise path. Tab, line feed and
            // carriage return also take that path, where they are accepted.
            const quint64 belowSpace = (w - 0x2020202020202020ULL) & ~w & high;
            if (((w & high) | belowSpace) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
                return false;
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        // The lead byte gives the number of continuation bytes. A stray continuation byte, or a
        // lead of 0xF8 or above, refuses the text.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // All extra bytes must lie before end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // kMin refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates, values
        // above 0x10FFFF and U+FFFE/U+FFFF are refused too.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        p += extra + 1;
    }
    return true;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects c to be at most 0x10FFFF and not a surrogate. The only caller checks this with isXmlChar
// first.
void appendUtf8(QByteArray &out, char32_t c)
{
    char buf[4];
    int n;
    if (c < 0x80) {
        buf[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        buf[0] = char(0xC0 | (c >> 6));
        buf[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        buf[0] = char(0xE0 | (c >> 12));
        buf[1] = char(0x80 | ((c >> 6) & 0x3F));
        buf[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        buf[0] = char(0xF0 | (c >> 18));
        buf[1] = char(0x80 | ((c >> 12) & 0x3F));
        buf[2] = char(0x80 | ((c >> 6) & 0x3F));
        buf[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(buf, n);
}

// Appends text with its references resolved: the five predefined ones and
// character references. Any other reference names an entity only a DTD could
// declare, and a reply never has one: false, as for a bare "&".
bool appendUnescaped(QByteArray &out, const char *s, size_t n)
{
    const char *end = s + n;
    while (s < end) {
        const char *amp = static_cast<const char *>(memchr(s, '&', size_t(end - s)));
        if (!amp) {
            out.append(s, end - s);
            return true;
        }
        out.append(s, amp - s);
        // The first ';' after the '&' ends the name, so "&amp x;" yields the name "amp x" and is
        // refused.
        const char *semi = static_cast<const char *>(memchr(amp, ';', size_t(end - amp)));
        if (!semi)
            return false;
        const std::string_view name(amp + 1, size_t(semi - amp - 1));
        if (name == "amp")
            out.append('&');
        else if (name == "lt")
            out.append('<');
        else if (name == "gt")
            out.append('>');
        else if (name == "quot")
            out.append('"');
        else if (name == "apos")
            out.append('\'');
        else if (name.size() >= 2 && name[0] == '#') {
            // Only a lowercase 'x' marks hex. "&#X41;" is read as decimal, so the 'X' fails as a
            // digit.
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            char32_t c = 0;
            for (char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else
                    return false;
                c = c * (hex ? 16 : 10) + char32_t(v);
                // Checked after each digit so a long run of digits cannot overflow char32_t. For
                // example, "&#x41;" gives 0x41, which appends "A".
                if (c > 0x10FFFF)
                    return false;
            }
            // A character reference must still name a character XML allows: "&#0;" is refused.
            if (!isXmlChar(c))
                return false;
            appendUtf8(out, c);
        } else {
            return false;
        }
        s = semi + 1;
    }
    return true;
}

// Attribute values are only checked here. Each is decoded into scratch and thrown away, so that
// one bad reference in any attribute refuses the document. scratch is reused across attributes and
// elements.
bool attributesValid(const pugi::xml_node &node, QByteArray &scratch)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        scratch.clear();
        const char *v = a.value();
        if (!appendUnescaped(scratch, v, strlen(v)))
            return false;
    }
    return true;
}

// Reads the root element's text (descendants' text included, in document order)
// with pugixml, which keeps the unwrap close to the cost of the JSON parse that
// follows. References are resolved here rather than by the parser so that an
// undeclared entity refuses the document as a conforming parser would. Returns
// false when the bytes are no XML document, or carry a DTD.
template <typename Use>
bool withRootText(const QByteArray &bytes, Use &&use)
{
    // pugixml is told the input is UTF-8, so the bytes are checked here before parsing.
    if (bytes.isEmpty() || !isXmlUtf8(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size())))
        return false;
    pugi::xml_document doc;
    // As a fragment, so that text outside the root is kept (and refused below).
    const unsigned flags =
        pugi::parse_cdata | pugi::parse_eol | pugi::parse_ws_pcdata | pugi::parse_doctype | pugi::parse_fragment;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), flags, pugi::encoding_utf8))
        return false;

    pugi::xml_node root;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        switch (n.type()) {
        case pugi::node_element:
            if (root)
                return false; // one root only
            root = n;
            break;
        case pugi::node_pcdata: {
            // Only white space may stand outside the root.
            for (const char *c = n.value(); *c; ++c)
                if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                    return false;
            break;
        }
        case pugi::node_doctype: // a reply never carries a DTD; refusing one keeps entity bombs out
        // CDATA at top level is text outside the root.
        case pugi::node_cdata:
            return false;
        default:
            break;
        }
    }
    if (!root)
        return false;

    QByteArray text;
    text.reserve(bytes.size());
    QByteArray scratch;
    // Depth first without recursion: nesting depth is the sender's choice.
    pugi::xml_node n = root;
    while (n) {
        switch (n.type()) {
        case pugi::node_pcdata: {
            const char *v = n.value();
            if (!appendUnescaped(text, v, strlen(v)))
                return false;
            break;
        }
        // CDATA inside the root is taken word for word, with no references resolved.
        case pugi::node_cdata:
            text.append(n.value());
            break;
        case pugi::node_element:
            if (!attributesValid(n, scratch))
                return false;
            break;
        default:
            break;
        }
        // Goes to the first child if there is one. Otherwise it climbs until an ancestor has a
        // next sibling. It stops at root, so root's own siblings are never visited.
        if (pugi::xml_node child = n.first_child()) {
            n = child;
            continue;
        }
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    // use runs only once every node has passed the checks.
    use(text);
    return true;
}

} // namespace

// Returns the root element's text with references resolved, or nullopt when withRootText refuses
// the bytes.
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
    // doc and pe are set only inside the callback. When the XML is refused, the empty JSON state
    // is never read.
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
    // A numeric Result such as 1 is refused, since it must be text.
    if (result.isUndefined())
        return E::make(E::BadEnvelope, QStringLiteral("reply has no \"Result\""));
    if (!result.isString())
        return E::make(E::BadEnvelope, QStringLiteral("\"Result\" is not text"));
    const QJsonValue message = object.value(QStringLiteral("ErrorMsg"));
    // ErrorMsg may be missing or null, but any other non-text value is refused.
    if (!message.isUndefined() && !message.isNull() && !message.isString())
        return E::make(E::BadEnvelope, QStringLiteral("\"ErrorMsg\" is not text"));
    return WebServiceReply(std::move(object));
}

WebServiceResult classifyWebServiceReply(int httpStatus, const QByteArray &contentType, const QByteArray &body)
{
    using E = WebServiceError;
    // Anything outside 2xx is an error, redirects such as 304 included.
    if (httpStatus < 200 || httpStatus > 299)
        return E::make(E::HttpStatus, QStringLiteral("HTTP status %1").arg(httpStatus), httpStatus);
    // Checked before the content type, so an empty 200 reply is EmptyBody whatever its type.
    if (body.isEmpty())
        return E::make(E::EmptyBody, QStringLiteral("reply body is empty"), httpStatus);
    // "Text/XML; charset=utf-8" becomes "text/xml". The type shown in the detail is cut to 64
    // characters.
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    if (mime != "application/xml" && mime != "text/xml") {
        const QString shown = mime.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(mime.left(64));
        return E::make(E::UnexpectedContentType, QStringLiteral("content type %1 is not XML").arg(shown), httpStatus);
    }
    return unwrapWebServiceBody(body);
}

ChangeOutcome changeOutcome(const WebServiceError &error)
{
    using E = WebServiceError;
    // These cases mean the request never reached the server, so nothing was changed.
    if (error.kind == E::MissingValue || error.kind == E::NetworkModuleMissing || !error.sent)
        return ChangeOutcome::Refused;
    // A 4xx says the request was turned away before anything was done; a 5xx may come
    // from a hop that passed it on, or from a server that failed after it acted.
    if (error.kind == E::HttpStatus && error.httpStatus >= 400 && error.httpStatus <= 499)
        return ChangeOutcome::Refused;
    return ChangeOutcome::Unknown;
}

ChangeOutcome changeOutcome(const WebServiceResult &result)
{
    if (!result.ok())
        return changeOutcome(result.error());
    // "1" means done and "0" means refused. Any other text, such as "2" or an empty string, leaves
    // the outcome unknown.
    const QString said = result.reply().result();
    if (said == QLatin1String("1"))
        return ChangeOutcome::Done;
    if (said == QLatin1String("0"))
        return ChangeOutcome::Refused;
    return ChangeOutcome::Unknown;
}

} // namespace jr
