/*
 * Helpers for calling one web method on a TestServer and reading its reply. formEncode builds the
 * query string or form body, and callMethod sends it by GET or POST to the path /service/method.
 * unwrap then reads the reply's XML root element, takes that element's text as JSON, and exposes
 * Result, ErrorMsg and Data through MethodReply's accessors. The three service file names are
 * shared constants for the test files.
 */
#pragma once

#include "tests/support/TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QXmlStreamReader>

namespace jr::test {

using Pairs = QList<QPair<QString, QString>>;

// One web-method exchange, unwrapped the way the app unwraps it.
struct MethodReply {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    // True only when a root element was found and its text was read without an XML error.
    bool xmlOk = false;
    QString rootName;
    QString rootNamespace;
    QString jsonText;
    // Set only when xmlOk holds and the extracted text parses as a JSON object, so a well-formed
    // XML envelope around a JSON array or bad JSON still reads as false.
    bool jsonOk = false;
    QJsonObject json;

    QString result() const { return json.value(QStringLiteral("Result")).toString(); }
    QString error() const { return json.value(QStringLiteral("ErrorMsg")).toString(); }
    QJsonArray data() const { return json.value(QStringLiteral("Data")).toArray(); }
    // When Data is missing or empty, at(0) is out of range and yields an undefined value, so this
    // returns an empty object and later lookups give empty strings instead of failing.
    QJsonObject first() const { return data().at(0).toObject(); }
};

inline QByteArray formEncode(const Pairs &pairs)
{
    QByteArray out;
    for (const auto &p : pairs) {
        if (!out.isEmpty())
            out += '&';
        // Both key and value are percent-encoded, so '&', '=' or spaces inside a value cannot
        // split a pair; for example {"a", "x y"} becomes a=x%20y.
        out += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
    }
    return out;
}

inline MethodReply unwrap(const TestServer::Reply &r)
{
    MethodReply m;
    m.status = r.status;
    m.contentType = r.contentType;
    m.body = r.body;
    QXmlStreamReader xml(r.body);
    if (xml.readNextStartElement()) {
        m.rootName = xml.name().toString();
        m.rootNamespace = xml.namespaceUri().toString();
        // IncludeChildElements keeps the text of any nested elements too, so the whole content of
        // the root becomes jsonText.
        m.jsonText = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        m.xmlOk = !xml.hasError();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(m.jsonText.toUtf8(), &error);
    // When no root element is found, jsonText stays empty, parsing fails, and jsonOk is false even
    // though json is still assigned an empty object below.
    m.jsonOk = m.xmlOk && error.error == QJsonParseError::NoError && doc.isObject();
    m.json = doc.object();
    return m;
}

inline MethodReply callMethod(TestServer &server, const QString &service, const QString &method,
                              const Pairs &params = {}, bool post = false)
{
    const QString path = u'/' + service + u'/' + method;
    const QByteArray form = formEncode(params);
    if (post)
        return unwrap(server.post(path, form));
    // With no parameters the bare path is requested, with no trailing '?'. Percent-encoded output
    // is plain ASCII, so fromLatin1 loses nothing.
    return unwrap(server.get(form.isEmpty() ? path : path + u'?' + QString::fromLatin1(form)));
}

inline const QString kUsersService = QStringLiteral("UsersManagement.asmx");
inline const QString kNewsService = QStringLiteral("NewsAndInfosManagement.asmx");
inline const QString kStudyService = QStringLiteral("StudyAndTestManagement.asmx");

} // namespace jr::test
