// The SOAP envelope layer: reading a WSDL document, building envelopes, posting them.
#include "net/soap/SoapService.h"
#include "net/soap/SoapUtility.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QXmlStreamReader>

namespace {

// JR_NET_TEST_DATA must expand to a string literal, since it is joined with "/demo" at compile
// time.
const QString kWsdl = QStringLiteral(JR_NET_TEST_DATA "/demo");

// One start element of a parsed envelope: its namespace URI, its local name, and the character
// data gathered for it.
struct Element {
    QString ns;
    QString name;
    QString text;
};

// The elements of an envelope in document order, with their namespaces.
QList<Element> elements(const QString &xml)
{
    QList<Element> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            // A new entry starts with empty text. Character data always goes to the last element
            // started, so text after a child's end tag, whitespace included, is counted as that
            // child's.
            out.append({r.namespaceUri().toString(), r.name().toString(), {}});
        } else if (r.isCharacters() && !out.isEmpty()) {
            out.last().text += r.text();
        }
    }
    // Any XML error yields an empty list rather than a partial one, so the size check in envelope
    // fails clearly.
    return r.hasError() ? QList<Element>() : out;
}

} // namespace

class TestSoap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void envelope_data()
    {
        QTest::addColumn<bool>("soap12");
        QTest::addColumn<QString>("envelopeNs");
        QTest::newRow("SOAP 1.1") << false << "http://schemas.xmlsoap.org/soap/envelope/";
        QTest::newRow("SOAP 1.2") << true << "http://www.w3.org/2003/05/soap-envelope";
    }

    // Parameters follow the schema's sequence, whatever the map holds; text is escaped.
    void envelope()
    {
        QFETCH(bool, soap12);
        QFETCH(QString, envelopeNs);
        const SoapUtility util(kWsdl);
        // The map's iteration order is token, unknown, userId, while the expected order is userId,
        // token, lang. This shows the order comes from the schema. "unknown" is not in the
        // sequence and must not appear.
        const QVariantMap paras{{"token", "a<b&c"}, {"userId", "42"}, {"unknown", "x"}};
        const QString xml = soap12 ? util.buildSoap12withMethodName("GetUser", paras)
                                   : util.buildSoapwithMethodName("GetUser", paras);
        // This is a plain text check of the prefix, because elements() reports only namespace URIs
        // and local names.
        QVERIFY(xml.contains(QStringLiteral("soap:Envelope")));
        const QList<Element> e = elements(xml);
        // Seven is Envelope, Header, Body, GetUser, userId, token and lang.
        QCOMPARE(e.size(), 7);
        QCOMPARE(e[0].name, QStringLiteral("Envelope"));
        QCOMPARE(e[0].ns, envelopeNs);
        QCOMPARE(e[1].name, QStringLiteral("Header"));
        QCOMPARE(e[1].ns, envelopeNs);
        QCOMPARE(e[2].name, QStringLiteral("Body"));
        QCOMPARE(e[3].name, QStringLiteral("GetUser"));
        QCOMPARE(e[3].ns, QStringLiteral("http://example.test/demo/"));
        QCOMPARE(e[4].name, QStringLiteral("userId"));
        QCOMPARE(e[4].text, QStringLiteral("42"));
        QCOMPARE(e[4].ns, QStringLiteral("http://example.test/demo/"));
        QCOMPARE(e[5].name, QStringLiteral("token"));
        // The text is read back through the XML parser. It round-trips only if the builder escaped
        // "<" and "&"; an unescaped "<" would make elements() return an empty list.
        QCOMPARE(e[5].text, QStringLiteral("a<b&c"));
        // "lang" is in the sequence but not in the map: an empty element.
        QCOMPARE(e[6].name, QStringLiteral("lang"));
        QVERIFY(e[6].text.isEmpty());
    }

    void lookups()
    {
        const SoapUtility util(kWsdl);
        // The second argument selects the version: 0 gives the SOAP 1.1 action and 1 the SOAP 1.2
        // action, which ends in "12".
        QCOMPARE(util.getSoapActionByMethodName("GetUser", 0), QStringLiteral("http://example.test/demo/GetUser"));
        QCOMPARE(util.getSoapActionByMethodName("GetUser", 1), QStringLiteral("http://example.test/demo/GetUser12"));
        QCOMPARE(util.wsdl().getMethodParamsByMethodName("GetUser"),
                 QStringList({"userId", "token", "lang"}));
        QCOMPARE(util.wsdl().getMessageParametersByMethodName("GetUser"), QStringLiteral("GetUser"));
        // Unknown method, missing document: nothing, and no envelope.
        QVERIFY(util.getSoapActionByMethodName("Nope", 0).isEmpty());
        QVERIFY(util.buildSoapwithMethodName("Nope", {}).isEmpty());
        // A missing document does not fail construction; every lookup and every envelope from it
        // simply comes back empty.
        const SoapUtility missing(QStringLiteral("/no/such/wsdl"));
        QVERIFY(missing.buildSoapwithMethodName("GetUser", {}).isEmpty());
        QVERIFY(missing.wsdl().getMethodParamsByMethodName("GetUser").isEmpty());
    }

    void requestDefaults()
    {
        // Port 1 is never contacted, because this test only inspects the request creatRequest
        // builds.
        const SoapService plain("http://127.0.0.1:1/Demo.asmx", "urn:GetUser");
        jr::HttpRequest r = plain.creatRequest("<x/>");
        QCOMPARE(r.header("SOAPAction"), QByteArray("urn:GetUser"));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/xml;charset=UTF-8"));
        QCOMPARE(r.header("User-Agent"), QByteArray("IOS App (power by tavisor)"));
        // Without an acceptEncoding setting no Accept-Encoding header is set at all. The transfer
        // timeout defaults to 30000 ms.
        QVERIFY(r.header("Accept-Encoding").isNull());
        QCOMPARE(r.transferTimeoutMs, 30000);
        QVERIFY(r.alwaysNetwork);

        SoapService custom("http://127.0.0.1:1/a b/Demo.asmx", QString());
        // timeout is in seconds: 5 becomes a transferTimeoutMs of 5000.
        custom.timeout = 5;
        custom.acceptEncoding = "gzip";
        custom.userAgent = "jr";
        r = custom.creatRequest("<x/>");
        // An empty SOAPAction leaves the header out entirely (null) rather than sending it empty.
        QVERIFY(r.header("SOAPAction").isNull());
        QCOMPARE(r.header("Accept-Encoding"), QByteArray("gzip"));
        QCOMPARE(r.header("User-Agent"), QByteArray("jr"));
        QCOMPARE(r.transferTimeoutMs, 5000);
        // The space in the path is percent-encoded as %20 in the encoded URL.
        QCOMPARE(r.url.toEncoded(), QByteArray("http://127.0.0.1:1/a%20b/Demo.asmx"));
    }

    // An envelope posted to a web method of the stand-in reaches it intact, both ways.
    void postOverTheWire()
    {
        // This test gets its own server so it can stop it at the end and exercise the failure
        // path.
        jr::test::TestServer server;
        QVERIFY(server.isRunning());
        const SoapUtility util(kWsdl);
        // The non-ASCII value checks the UTF-8 round trip: the body the server received must equal
        // the envelope exactly.
        const QString envelope = util.buildSoapwithMethodName("GetUser", {{"userId", "中文"}});
        // The GetUser envelope goes to the IsHideStudy web method. Only the transport, the verb,
        // the content type and a "Result" in the reply are checked.
        const SoapService service(server.baseUrl() + "/UsersManagement.asmx/IsHideStudy", "urn:x");

        const ResponseData sync = service.postSync(envelope);
        QCOMPARE(sync.statusCode, 200);
        QVERIFY(sync.content.contains(QStringLiteral("Result")));
        auto last = server.lastRequest("IsHideStudy");
        QCOMPARE(last.verb, QStringLiteral("POST"));
        QCOMPARE(QString::fromUtf8(last.body), envelope);
        QCOMPARE(last.contentType, QStringLiteral("text/xml;charset=UTF-8"));

        QString body, error;
        // Both callbacks write locals by reference. The wait ends on either one, and success is
        // then required.
        service.postAsync(envelope, [&](const QString &b) { body = b; }, [&](const QString &e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(!body.isEmpty() || !error.isEmpty(), 10000);
        QVERIFY(body.contains(QStringLiteral("Result")));

        // From a worker thread the post still goes out (through the main thread).
        ResponseData fromWorker;
        // QTRY keeps the main event loop turning while the worker blocks, which the route through
        // the main thread needs. The thread is deleted only once it has finished.
        QThread *worker = QThread::create([&] { fromWorker = service.postSync(envelope); });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
        delete worker;
        QCOMPARE(fromWorker.statusCode, 200);

        // The service is built before the server stops. Afterwards postSync reports status 0 with
        // empty content, and postAsync must call its error callback.
        const SoapService dead(server.baseUrl() + "/nowhere", {});
        server.stop();
        const ResponseData failed = dead.postSync(envelope);
        QCOMPARE(failed.statusCode, 0);
        QVERIFY(failed.content.isEmpty());
        // Clearing first means the wait below can only be satisfied by this failed post's error.
        error.clear();
        dead.postAsync(envelope, [](const QString &) {}, [&](const QString &e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 10000);
    }
};

JR_TEST_MAIN(TestSoap)
#include "tst_soap.moc"
