// Every web method of the client's table, sent exactly as the table encodes it,
// is understood by the stand-in server.
#include "tests/server/ServerTestClient.h"
#include "tests/support/TestIsolation.h"

#include "net/WebMethodTable.h"
#include "ui/core/JRStringCipher.h"

#include <QSet>
#include <QtTest/QtTest>

using namespace jr::test;

namespace {

// Maps each parameter key in the method table to a value the server accepts. Services spell the
// same key with different case, so each spelling is listed. A key not listed returns an empty
// string, which is the value for time and Time as well.
QString sample(const QString &key)
{
    static const QHash<QString, QString> values = {
        {"username", "demo"}, {"userName", "demo"}, {"UserName", "demo"}, {"pwd", "demo2026"},
        {"Password", "demo2026"}, {"oldPassword", "demo2026"}, {"newPassword", "demo2026"},
        {"mobile", "13800138000"}, {"Mobile", "13800138000"}, {"mobilePhone", "13800138000"},
        {"email", "demo@jrstudy.cn"}, {"Email", "demo@jrstudy.cn"}, {"code", "000000"}, {"codeStr", "000000"},
        {"Code", "000000"}, {"userId", "1"}, {"UserId", "1"}, {"InfoId", "3"}, {"infoId", "3"}, {"relationId", "3"},
        {"ShowCount", "4"}, {"pageIndex", "1"}, {"page", "1"}, {"pageSize", "5"}, {"time", ""}, {"Time", ""},
        {"hitNum", "1"}, {"content", QStringLiteral("很好的内容")}, {"subjectId", "1"}, {"courseId", "1101"},
        {"packageId", "1"}, {"classId", "11"}, {"orgCode", "JR0001"}, {"paperId", "101"},
        {"paperInstanceId", "100101"}, {"ProductId", "1"}, {"productId", "1"}, {"ProductType", "1"},
        {"productType", "1"}, {"yourAnswerString", "{}"}, {"categoryId", "0"}, {"typeId", "0"}, {"CityId", "0"},
        {"type", "1"}, {"versionNum", "1.0.0"}, {"linkType", "email"}, {"linkMethod", "demo@jrstudy.cn"},
        {"suggestContent", QStringLiteral("希望增加更多真题")}, {"jsonAnswer", "{}"}, {"Name", QStringLiteral("张明")},
        {"NickName", QStringLiteral("小金")}, {"PersonalSignature", QStringLiteral("加油")},
    };
    return values.value(key);
}

// Applies the table's encoding rule to a raw value. If the switch matches no case, the value is
// returned unchanged.
QString encode(const QString &value, jr::WebEncoding encoding)
{
    switch (encoding) {
    case jr::WebEncoding::Plain:
        return value;
    case jr::WebEncoding::Base64:
        return QString::fromLatin1(value.toUtf8().toBase64());
    case jr::WebEncoding::Sealed:
        return JRStringCipher::seal(value);
    case jr::WebEncoding::SealedWithoutBase64:
        return JRStringEncodedReplace(JRStringCipher::TripleDES(value, 0));
    case jr::WebEncoding::TripleDES:
        return JRStringCipher::TripleDES(value, 0);
    case jr::WebEncoding::Base64TripleDES:
        return JRStringCipher::TripleDES(QString::fromLatin1(value.toUtf8().toBase64()), 0);
    }
    return value;
}

// Produces the raw, unencoded value for one parameter from its source: fixed values for the
// logged-in user and the app version, compact JSON for the two JSON sources, and sample() for
// plain arguments.
QString valueOf(const jr::WebParam &p)
{
    switch (p.source) {
    case jr::WebSource::Constant:
        return p.constant;
    case jr::WebSource::LoggedInUserId:
        return QStringLiteral("1");
    case jr::WebSource::LoggedInUserName:
        return QStringLiteral("demo");
    case jr::WebSource::AppVersion:
        return QStringLiteral("1.0.0");
    case jr::WebSource::JsonOfMembers: {
        QJsonObject o;
        for (const jr::WebParam &m : p.members)
            o.insert(m.key, encode(valueOf(m), m.encoding));
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    case jr::WebSource::JsonOfArgument:
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"UserId", "1"}, {"NickName", QStringLiteral("小金")}})
                                     .toJson(QJsonDocument::Compact));
    case jr::WebSource::Argument:
        break;
    }
    // headImg gets the eight-byte PNG signature followed by 16 filler bytes. everyMethod
    // base64-encodes this value instead of applying the table encoding.
    if (p.key == QLatin1String("headImg")) {
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        return QString::fromLatin1(png + QByteArray(16, 'p'));
    }
    return sample(p.key);
}

} // namespace

class TestServerContract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyMethod_data();
    void everyMethod();

private:
    std::unique_ptr<TestServer> m_server;
};

void TestServerContract::initTestCase()
{
    // Pins the table at 68 entries, so adding or dropping a method makes this test fail until the
    // expected count is changed.
    QCOMPARE(int(jr::webMethodTable().size()), 68);
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->isRunning());
}

void TestServerContract::everyMethod_data()
{
    QTest::addColumn<QString>("selector");
    // One data row per table entry, named by its selector, so each method passes or fails on its
    // own.
    for (const jr::WebMethod &m : jr::webMethodTable())
        QTest::newRow(qPrintable(m.selector)) << m.selector;
}

void TestServerContract::everyMethod()
{
    QFETCH(QString, selector);
    const jr::WebMethod *m = jr::findWebMethod(selector);
    QVERIFY(m);

    Pairs params;
    for (const jr::WebParam &p : m->params) {
        QString v = valueOf(p);
        // Constant parameters are sent exactly as the table gives them. Every other value goes
        // through the table's encoding, and the JSON sources are encoded a second time as a whole.
        if (p.key == QLatin1String("headImg"))
            v = QString::fromLatin1(v.toLatin1().toBase64());
        else if (p.source != jr::WebSource::Constant)
            v = encode(v, p.encoding);
        // Open classes have ids of their own.
        if (m->name == QLatin1String("PublicCoursePlay") && p.key == QLatin1String("courseId"))
            v = QStringLiteral("101");
        params << qMakePair(p.key, v);
    }
    // The verb comes from the table, so GET methods carry the parameters as a query string and
    // POST methods as a form body.
    const MethodReply r = callMethod(*m_server, jr::webServiceFileName(m->service), m->name, params,
                                     m->verb == jr::WebVerb::Post);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentType, QByteArray("text/xml; charset=utf-8"));
    // On failure, the first 200 characters of the extracted text are printed to show what the
    // server sent instead of JSON.
    QVERIFY2(r.jsonOk, qPrintable(r.jsonText.left(200)));

    // With the sample values these are refused for a reason of their own (the demo
    // account exists, the codes are made up, the version is current).
    static const QSet<QString> refused = {
        "CreateUser", "BindMobile", "BindEmail", "ResetPassword", "ResetPasswordByMobile",
        "RegisterUserSmsCodeSend", "ExistsNewVersion",
    };
    // These methods must still return a well-formed reply with Result "0" and a non-empty
    // ErrorMsg, which shows the parameters were read and judged rather than rejected as malformed.
    if (refused.contains(m->name)) {
        QCOMPARE(r.result(), QStringLiteral("0"));
        QVERIFY(!r.error().isEmpty());
    } else {
        QVERIFY2(r.result() == "1", qPrintable(m->name + ": " + r.error()));
    }
    // Checks that the server logged the request under service/method with the verb the table
    // names, so the call reached the intended route.
    const TestServer::Request raw = m_server->lastRequest(jr::webServiceFileName(m->service) + u'/' + m->name);
    QCOMPARE(raw.verb, jr::webVerbName(m->verb));
}

JR_TEST_MAIN(TestServerContract)
#include "tst_server_contract.moc"
