#pragma once

#include <QString>
#include <QStringView>
#include <vector>

// The declarative description of every web method the app knows: which service,
// which verb, and which parameters in which order with which wire encoding.
// The client builds every request from this table; nothing else spells keys.
namespace jr {

enum class WebService { Users, News, Study };
enum class WebVerb { Get, Post };

// How a value is turned into its wire text.
enum class WebEncoding {
    Plain,               // the text unchanged
    Base64,              // base64 of the UTF-8 bytes (or of the raw bytes)
    Sealed,              // base64, Triple-DES, character swap
    SealedWithoutBase64, // Triple-DES of the text itself, character swap
    TripleDES,           // Triple-DES of the text itself (may contain + / =)
    Base64TripleDES,     // base64, then Triple-DES; no swap
};

// Where a parameter's value comes from.
enum class WebSource {
    Argument,       // the call argument at `arg`
    Constant,       // `constant`
    LoggedInUserId, // read at call time from the logged-in user
    LoggedInUserName,
    AppVersion,     // read at call time
    JsonOfMembers,  // compact JSON object built from `members` (each an Argument)
    JsonOfArgument, // compact JSON text of the record argument at `arg`
};

// Kinds of call arguments. Text arguments are QString (a null QString means
// "no value": the request ends before that pair), Bytes are QByteArray, Record
// is a QVariantMap / QJsonObject.
enum class WebArgKind { Text, Bytes, Record };

struct WebParam {
    QString key;
    WebSource source = WebSource::Argument;
    WebEncoding encoding = WebEncoding::Plain;
    int arg = -1;
    QString constant;
    std::vector<WebParam> members;
};

struct WebArg {
    QString name;
    WebArgKind kind = WebArgKind::Text;
};

struct WebMethod {
    QString selector;          // unique id, e.g. "validateUserWithUserName:passedWord:block:"
    WebService service;
    QString name;              // web-method name, case-sensitive
    WebVerb verb;
    std::vector<WebArg> args;  // call arguments in call order
    std::vector<WebParam> params; // request pairs in wire order
    // Changes data on the server, so goes on a connection opened for it and once
    // (the list is in WebMethodTable.cpp); else it only reads and may go again.
    bool changesData = false;
};

// All 68 methods, in a fixed order.
const std::vector<WebMethod> &webMethodTable();
// nullptr when unknown.
const WebMethod *findWebMethod(QStringView selector);
// "UsersManagement.asmx", "NewsAndInfosManagement.asmx", "StudyAndTestManagement.asmx".
QString webServiceFileName(WebService service);
QString webVerbName(WebVerb verb); // "GET" / "POST"

} // namespace jr
