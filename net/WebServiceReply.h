#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace jr {

// Why a web-service call failed. `message` is the Chinese text a screen shows;
// `detail` is for debugging and never holds parameter values.
struct WebServiceError {
    enum Kind {
        MissingValue,          // no such web method; nothing was sent
        Transport,             // no connection, refused, lost
        Timeout,
        HttpStatus,            // status outside 200-299
        UnexpectedContentType, // a non-empty body that is not application/xml or text/xml
        EmptyBody,
        NotXml,
        NotJson,
        NotAnObject,
        BadEnvelope,           // no "Result" text, or an "ErrorMsg" that is not text
        NetworkModuleMissing,  // the app's network part could not be loaded; nothing was sent
    };

    Kind kind = Transport;
    int httpStatus = 0; // 0 when no HTTP answer came
    // The request went out whole: from then on the server may have acted on it.
    bool sent = false;
    // Sent, and what came back does not plainly say the server did nothing (see
    // changeOutcome): a change may have been made all the same.
    bool outcomeUnknown = false;
    QString message;
    QString detail;

    static WebServiceError make(Kind kind, const QString &detail = {}, int httpStatus = 0);
    static QString defaultMessage(Kind kind, int httpStatus = 0);
    // The message says what the user can do that no screen's own words say: a proxy
    // that asks for credentials, a missing network part. Retrying as it is will not help.
    bool speaksForItself() const;
    // The text a screen shows for this failure: `fallback`, the screen's own words,
    // unless the message speaks for itself or there is no fallback.
    QString shownWith(const QString &fallback) const;
    // "HttpStatus: HTTP status 500" -- safe to print.
    QString toString() const;
};

// The parsed reply object: "Result", "ErrorMsg", "Data" and, for paged lists,
// "time"/"Time" beside "Data". The accessors never fail: a member of the wrong
// type reads as empty.
class WebServiceReply {
public:
    WebServiceReply() = default;
    explicit WebServiceReply(QJsonObject object) : m_object(std::move(object)) {}

    const QJsonObject &object() const { return m_object; }
    QJsonValue value(const QString &key) const { return m_object.value(key); }

    // "1" or "0".
    QString result() const;
    bool isSuccess() const { return result() == QLatin1String("1"); }
    QString errorMsg() const;
    QJsonArray data() const;
    // The first element of "Data" of a paged list, with "InfoCount", "PageCount", "InfoList".
    QJsonObject page() const;
    int infoCount() const;
    int pageCount() const;
    QJsonArray infoList() const;
    // The server stamp of a paged list; pass "Time" for the methods that spell it so.
    QString stamp(const QString &key = QStringLiteral("time")) const;

private:
    QJsonObject m_object;
};

// What every call ends with: a reply or an error, never both.
class WebServiceResult {
public:
    WebServiceResult(WebServiceReply reply) : m_reply(std::move(reply)) {}
    WebServiceResult(WebServiceError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Valid only when ok().
    const WebServiceReply &reply() const { return m_reply; }
    // Valid only when !ok().
    const WebServiceError &error() const { return *m_error; }
    // The request went out and its answer was lost: a change may have been made. Any
    // other failure (refused, no such host, an error status, a damaged answer) is one.
    bool outcomeUnknown() const { return m_error && m_error->outcomeUnknown; }
    // The text a screen shows for a failed call or a refused request: the server's
    // "ErrorMsg" when it sent one, else the error's (WebServiceError::shownWith).
    QString displayMessage(const QString &fallback = {}) const;
    // The same for a screen that says its own words whatever the server said: those,
    // unless the error speaks for itself.
    QString failureMessage(const QString &fallback) const;

private:
    WebServiceReply m_reply;
    std::optional<WebServiceError> m_error;
};

using WebServiceCompletion = std::function<void(const WebServiceResult &)>;

// What became of a change the server was asked to make. Every change reads its reply
// by this one rule.
enum class ChangeOutcome {
    Done,    // the envelope's success, "Result" "1"
    Refused, // the server plainly did nothing: "Result" "0", a 4xx (a proxy's 407 too),
             // a request that never went out whole
    Unknown, // anything else once it went out: a cut, a time-out, a 5xx (a proxy's
             // 502-504 among them), a body cut short or unreadable, another "Result"
};
ChangeOutcome changeOutcome(const WebServiceResult &result);
// The same for a failed exchange alone.
ChangeOutcome changeOutcome(const WebServiceError &error);

// The text content of the XML document's root element, or nullopt when the bytes
// are no XML document (documents with a DTD are refused).
std::optional<QByteArray> WebServiceXmlParserData(const QByteArray &bytes);

// Reply classification of a finished HTTP exchange that got an answer.
// contentType is the raw header value. Pure and thread-safe.
WebServiceResult classifyWebServiceReply(int httpStatus, const QByteArray &contentType, const QByteArray &body);

// Only the body part: XML root text -> JSON object with "Result".
WebServiceResult unwrapWebServiceBody(const QByteArray &body);

} // namespace jr
