// The wire contract of the stand-in server: envelope, paging, faults, request capture.
#include "tests/server/ServerTestClient.h"
#include "tests/support/TestIsolation.h"

#include "ui/core/JRStringCipher.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>
#include <QtTest/QtTest>

using namespace jr::test;

// Every slot shares one TestServer, and cleanup clears faults after each test function and each
// data row, so a fault set by one row cannot spill into the next.
class TestServerProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void envelope_data();
    void envelope();
    void unknownMethod();
    void xmlEscapingRoundTrip();
    void paging_data();
    void paging();
    void stampLeavesOutNewerRecords();
    void encodedTextFields();
    void faults_data();
    void faults();
    void faultScopedToOneService();
    void faultsRunTheMethodOrNot_data();
    void faultsRunTheMethodOrNot();
    void clientHangingUpLeavesServerRunning();
    void lastRequest();
    void controlRejectsUnknownKind();

private:
    // Created once in initTestCase and kept for the whole run, so submitted papers, certifications
    // and posted comments pile up from test to test; tests therefore compare against a count taken
    // first or use a lower bound rather than fixed totals.
    std::unique_ptr<TestServer> m_server;
};

// If the server does not come up, the failure is reported once here instead of as a connection
// failure in every test.
void TestServerProtocol::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
}

// Runs after every test function and every data row; if clearFaults returns false, the test that
// just ran fails.
void TestServerProtocol::cleanup()
{
    QVERIFY(m_server->clearFaults());
}

// Each row gives the service, the method, the form parameters and whether to send by POST. The
// rows include a call with no parameters and a POST.
void TestServerProtocol::envelope_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<Pairs>("params");
    QTest::addColumn<bool>("post");

    QTest::newRow("news list") << kNewsService << "GetInfomationList"
                               << Pairs{{"pageIndex", "1"}, {"pageSize", "10"}, {"time", ""}, {"version", "1.0.0"}} << false;
    QTest::newRow("no parameters") << kNewsService << "GetPublicCategoryList" << Pairs{} << false;
    QTest::newRow("city list") << kUsersService << "GetCityList" << Pairs{} << false;
    QTest::newRow("paper products") << kStudyService << "GetPaperProductList" << Pairs{{"userId", "1"}, {"sourceId", "1"}} << false;
    QTest::newRow("refusal by POST") << kUsersService << "ExistsNewVersion" << Pairs{{"versionNum", "9.9.9"}, {"sourceId", "1"}} << true;
    QTest::newRow("paper") << kStudyService << "GetQuestionListByPaperId"
                           << Pairs{{"userId", "1"}, {"paperId", "101"}, {"paperInstanceId", "100101"}} << false;
}

// Checks the shape every method shares: a UTF-8 XML reply whose root is a string element in the
// tempuri namespace, wrapping JSON with a string Result, a string ErrorMsg and an array Data.
void TestServerProtocol::envelope()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(Pairs, params);
    QFETCH(bool, post);

    const MethodReply r = callMethod(*m_server, service, method, params, post);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentType, QByteArray("text/xml; charset=utf-8"));
    QVERIFY(r.body.startsWith("<?xml"));
    QVERIFY(r.xmlOk);
    QCOMPARE(r.rootName, QStringLiteral("string"));
    QCOMPARE(r.rootNamespace, QStringLiteral("http://tempuri.org/"));
    // When the JSON fails to parse, the message shows the first 200 characters of the text taken
    // from the XML.
    QVERIFY2(r.jsonOk, qPrintable(r.jsonText.left(200)));
    QVERIFY(r.json.value("Result").isString());
    // Result is a string, not a number, and either value passes, because this test checks shape
    // rather than success.
    QVERIFY(r.result() == "1" || r.result() == "0");
    QVERIFY(r.json.value("ErrorMsg").isString());
    QVERIFY(r.json.value("Data").isArray());
}

void TestServerProtocol::unknownMethod()
{
    // An unknown method gets status 500 and no parseable JSON, not the usual envelope with Result
    // "0".
    const MethodReply r = callMethod(*m_server, kUsersService, "NoSuchMethod");
    QCOMPARE(r.status, 500);
    QVERIFY(!r.jsonOk);
}

// Raw text of a posted answer sheet comes back inside the XML: markup characters must survive.
void TestServerProtocol::xmlEscapingRoundTrip()
{
    // The text mixes raw markup, an already escaped entity, double quotes, non-ASCII text and the
    // CDATA terminator, so escaping that skips '&' or relies on CDATA alone would not return it
    // intact.
    const QString tricky = QStringLiteral("<b>A&amp;B</b> & \"引号\" ]]>");
    const QJsonObject sheet{{"PaperId", "102"}, {"Exhausted", tricky}, {"SingleAnswers", QJsonArray()}};
    // The answer sheet travels as compact JSON in one form field of a POST.
    const MethodReply submit = callMethod(*m_server, kStudyService, "SubmitPaper",
                                          {{"userId", "1"}, {"paperId", "102"}, {"productId", "1"}, {"productType", "1"},
                                           {"yourAnswerString", QString::fromUtf8(QJsonDocument(sheet).toJson(QJsonDocument::Compact))}},
                                          true);
    QCOMPARE(submit.result(), QStringLiteral("1"));
    const MethodReply paper = callMethod(*m_server, kStudyService, "GetQuestionListByPaperId",
                                         {{"userId", "1"}, {"paperId", "102"}, {"paperInstanceId", ""}});
    QVERIFY(paper.jsonOk);
    // The stored sheet comes back as the first entry of UserAnswerJson, stamped with a
    // FinishTestDate equal to the SubmitPaperTime the submit returned.
    const QJsonObject answer = paper.json.value("UserAnswerJson").toArray().at(0).toObject();
    QCOMPARE(answer.value("Exhausted").toString(), tricky);
    QCOMPARE(answer.value("FinishTestDate").toString(), submit.json.value("SubmitPaperTime").toString());
}

// The columns give the fixed parameters, the name of the page-number parameter, how the stamp is
// spelled in the request and in the reply, and whether Data is an object rather than an array. The
// rows differ only in casing and naming, for example "page" with "Time" sent and "time" returned.
void TestServerProtocol::paging_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<Pairs>("fixed");
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("stampSent");
    QTest::addColumn<QString>("stampReply");
    QTest::addColumn<bool>("dataIsObject");

    QTest::newRow("articles") << kNewsService << "GetInfomationList" << Pairs{{"version", "1.0.0"}}
                              << "pageIndex" << "time" << "time" << false;
    QTest::newRow("article comments") << kNewsService << "GetInfoCommentList" << Pairs{{"InfoId", "1"}}
                                      << "pageIndex" << "time" << "time" << false;
    QTest::newRow("open classes") << kNewsService << "GetPublicCourseList" << Pairs{{"subjectId", "2"}, {"version", "1"}}
                                  << "page" << "Time" << "time" << false;
    QTest::newRow("lessons") << kStudyService << "GetCourseByClassId"
                             << Pairs{{"userId", "1"}, {"packageId", "1"}, {"classId", "11"}, {"orgCode", "JR0001"}}
                             << "pageIndex" << "time" << "time" << false;
    QTest::newRow("learning record") << kStudyService << "GetCourseRecord" << Pairs{{"userId", "1"}}
                                     << "pageIndex" << "time" << "Time" << false;
    QTest::newRow("papers") << kStudyService << "GetPaperList"
                            << Pairs{{"userId", "1"}, {"ProductId", "2"}, {"ProductType", "1"}}
                            << "pageIndex" << "time" << "Time" << false;
    QTest::newRow("error book") << kStudyService << "GetErrorQuestionList"
                                << Pairs{{"userId", "1"}, {"ProductId", "1"}, {"ProductType", "1"}}
                                << "pageIndex" << "time" << "Time" << true;
}

void TestServerProtocol::paging()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(Pairs, fixed);
    QFETCH(QString, pageKey);
    QFETCH(QString, stampSent);
    QFETCH(QString, stampReply);
    QFETCH(bool, dataIsObject);

    // Give the per-user lists something to page through.
    for (const char *course : {"1101", "1102", "1103", "1104"}) {
        QCOMPARE(callMethod(*m_server, kStudyService, "CourseCertification",
                            {{"userId", "1"}, {"courseId", course}, {"packageId", "1"}, {"classId", "11"}, {"orgCode", "JR0001"}})
                     .result(),
                 QStringLiteral("1"));
    }
    // This sheet answers four questions with "Z" or a blank. Together with the certifications
    // above, it is what the error-book and record rows rely on to reach the four entries checked
    // below.
    const QJsonObject wrongSheet{{"SingleAnswers", QJsonArray{QJsonObject{{"QuestionId", "6"}, {"YourAnswer", "Z"}},
                                                              QJsonObject{{"QuestionId", "7"}, {"YourAnswer", ""}}}},
                                 {"JudgeAnswers", QJsonArray{QJsonObject{{"QuestionId", "1"}, {"YourAnswer", "Z"}},
                                                             QJsonObject{{"QuestionId", "2"}, {"YourAnswer", "Z"}}}}};
    // Here the sheet is sent as indented JSON, not compact, so the server has to accept both
    // layouts.
    QCOMPARE(callMethod(*m_server, kStudyService, "SubmitPaper",
                        {{"userId", "1"}, {"paperId", "101"}, {"productId", "1"}, {"productType", "1"},
                         {"yourAnswerString", QString::fromUtf8(QJsonDocument(wrongSheet).toJson())}}, true)
                 .result(),
             QStringLiteral("1"));

    // Builds one page request from the fixed parameters, the page number under this method's key,
    // a page size of 3 and the stamp under the spelling the request uses.
    const auto page = [&](int index, const QString &stamp) {
        Pairs params = fixed;
        params << qMakePair(pageKey, QString::number(index)) << qMakePair(QStringLiteral("pageSize"), QStringLiteral("3"))
               << qMakePair(stampSent, stamp);
        return callMethod(*m_server, service, method, params);
    };
    // The error book puts the paging record directly in Data. The other lists take it from
    // first(), the reply's leading record.
    const auto pageObject = [&](const MethodReply &r) {
        return dataIsObject ? r.json.value("Data").toObject() : r.first();
    };

    const MethodReply first = page(1, QString());
    QCOMPARE(first.result(), QStringLiteral("1"));
    // The stamp has to sit under the reply spelling, and the next check rejects the other casing,
    // so a client that reads the wrong key fails here.
    QVERIFY2(first.json.contains(stampReply), "the stamp is not where this method spells it");
    const QString other = stampReply == "time" ? QStringLiteral("Time") : QStringLiteral("time");
    QVERIFY(!first.json.contains(other));
    const QString stamp = first.json.value(stampReply).toString();
    QVERIFY(!stamp.isEmpty());

    const QJsonObject head = pageObject(first);
    QVERIFY(head.value("InfoCount").isDouble());
    QVERIFY(head.value("PageCount").isDouble());
    const int count = head.value("InfoCount").toInt();
    const int pages = head.value("PageCount").toInt();
    QVERIFY2(count >= 4, "a list too short to page");
    // PageCount is the ceiling of count/3. For example, count 7 gives (7+2)/3 = 3 pages.
    QCOMPARE(pages, (count + 2) / 3);
    // Since count is at least 4, the first page is always full at 3.
    QCOMPARE(head.value("InfoList").toArray().size(), 3);

    // The last page holds the rest, under the stamp of the first.
    const MethodReply last = page(pages, stamp);
    QCOMPARE(last.json.value(stampReply).toString(), stamp);
    QCOMPARE(pageObject(last).value("InfoList").toArray().size(), count - 3 * (pages - 1));
    // Past the end: an empty page, not an error.
    const MethodReply beyond = page(pages + 1, stamp);
    // Going past the end still returns Result "1", with an empty InfoList.
    QCOMPARE(beyond.result(), QStringLiteral("1"));
    QCOMPARE(pageObject(beyond).value("InfoList").toArray().size(), 0);
}

void TestServerProtocol::stampLeavesOutNewerRecords()
{
    // Returns the total InfoCount for the news list under a given stamp. Only the first page of 5
    // is requested, since just the total matters.
    const auto countAt = [&](const QString &stamp) {
        const MethodReply r = callMethod(*m_server, kNewsService, "GetInfomationList",
                                         {{"pageIndex", "1"}, {"pageSize", "5"}, {"time", stamp}, {"version", "1"}});
        return r.first().value("InfoCount").toInt();
    };
    const int all = countAt(QString());
    // There are at least 200 articles when no stamp is sent, so a cutoff date can fall strictly
    // inside the range.
    QVERIFY(all >= 200);
    // Articles go back 17 hours apiece from 2025-12-10 09:00.
    const int older = countAt(QStringLiteral("2025-12-01 00:00:00"));
    QVERIFY(older > 0);
    // The count must be strictly between 0 and the full count, which shows the stamp drops newer
    // articles rather than all of them or none.
    QVERIFY(older < all);
    // A stamp that is not ours is treated as none.
    QCOMPARE(countAt(QStringLiteral("garbage")), all);
}

// Titles, names and comments travel as encoded text; questions as plain base64.
void TestServerProtocol::encodedTextFields()
{
    const MethodReply categories = callMethod(*m_server, kNewsService, "GetPublicCategoryList");
    // Category names are not plain text and only read correctly through
    // JRStringCipher::decodeText.
    QCOMPARE(JRStringCipher::decodeText(categories.first().value("SubjectName").toString()), QStringLiteral("银行从业"));

    // The comment is posted as plain base64. Its 21 UTF-8 bytes end with ">>>", which fall on a
    // three-byte boundary and encode to "Pj4+", so the posted form contains a '+'.
    const QString comment = QStringLiteral("好文章？？？>>>");
    QCOMPARE(callMethod(*m_server, kNewsService, "SubInfoComment",
                        {{"userId", "1"}, {"infoId", "5"}, {"content", QString::fromLatin1(comment.toUtf8().toBase64())}, {"sourceId", "1"}},
                        true)
                 .result(),
             QStringLiteral("1"));
    const MethodReply comments = callMethod(*m_server, kNewsService, "GetInfoCommentList",
                                            {{"InfoId", "5"}, {"pageIndex", "1"}, {"pageSize", "10"}, {"time", ""}});
    // This relies on the newest comment coming first in InfoList.
    const QJsonObject newest = comments.first().value("InfoList").toArray().at(0).toObject();
    const QString remark = newest.value("Remark").toString();
    // The returned Remark has no '+', '/' or '=', so it is not the base64 that was posted; the
    // server re-encodes it, and it decodes through the cipher back to the original comment.
    QVERIFY2(!remark.contains(u'+') && !remark.contains(u'/') && !remark.contains(u'='), qPrintable(remark));
    QCOMPARE(JRStringCipher::decodeText(remark), comment);
    QCOMPARE(JRStringCipher::decodeText(newest.value("UserName").toString()), QStringLiteral("小金"));

    const MethodReply paper = callMethod(*m_server, kStudyService, "GetQuestionListByPaperId",
                                         {{"userId", "1"}, {"paperId", "101"}, {"paperInstanceId", ""}});
    const QJsonObject record = paper.json.value("PaperJson").toArray().at(0).toObject();
    for (const char *list : {"SingleQuestions", "MultiQuestions", "JudgeQuestions", "IndefiniteQuestions", "CaseQuestions"})
        QVERIFY2(!record.value(list).toArray().isEmpty(), list);
    const QJsonObject single = record.value("SingleQuestions").toArray().at(0).toObject();
    // Question stems are decoded with plain base64 and UTF-8, without the cipher.
    const QString stem = QString::fromUtf8(QByteArray::fromBase64(single.value("Main").toString().toLatin1()));
    QVERIFY2(stem.contains(QStringLiteral("（　）")), qPrintable(stem));
    const QJsonObject caseQuestion = record.value("CaseQuestions").toArray().at(0).toObject();
    QCOMPARE(caseQuestion.value("ChildQuestions").toArray().size(), 3);
    // CaseCount must equal the length of the CaseQuestions array, and the first case question
    // carries three child questions.
    QCOMPARE(record.value("CaseCount").toInt(), record.value("CaseQuestions").toArray().size());
}

// Each kind is a fault name the server's setFault accepts. Only "delay" uses the delay argument.
void TestServerProtocol::faults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("html page") << "html";
    QTest::newRow("server error") << "500";
    QTest::newRow("wrong content type") << "contentType";
    QTest::newRow("truncated json") << "truncated";
    QTest::newRow("missing result") << "noResult";
    QTest::newRow("wrong value types") << "wrongTypes";
    QTest::newRow("empty body") << "empty";
    QTest::newRow("success without data") << "emptyData";
    QTest::newRow("delay") << "delay";
}

void TestServerProtocol::faults()
{
    QFETCH(QString, kind);
    // 400 ms is used only for the delay row; every other kind passes 0.
    const int delay = kind == "delay" ? 400 : 0;
    // A bare method name is used as the key here; faultScopedToOneService shows the form qualified
    // by service.
    QVERIFY(m_server->setFault("GetInfo", kind, delay));
    const Pairs params{{"InfoId", "3"}, {"SourceId", "1"}, {"hitNum", "0"}};

    // Only the call itself is timed, so the delay row can require at least 400 ms.
    QElapsedTimer clock;
    clock.start();
    const MethodReply r = callMethod(*m_server, kNewsService, "GetInfo", params);
    const qint64 elapsed = clock.elapsed();

    if (kind == "html") {
        // The HTML fault keeps status 200 and an XML content type, so only the body shows that it
        // is wrong.
        QCOMPARE(r.status, 200);
        QVERIFY(r.contentType.startsWith("text/xml"));
        QVERIFY(r.body.contains("<html"));
        QVERIFY(!r.jsonOk);
    } else if (kind == "500") {
        QCOMPARE(r.status, 500);
    } else if (kind == "contentType") {
        QCOMPARE(r.status, 200);
        QVERIFY(r.contentType.startsWith("application/json"));
        QVERIFY(QJsonDocument::fromJson(r.body).isObject());
    } else if (kind == "truncated") {
        // The XML wrapper still parses, but the JSON inside is cut off: the text is there, yet it
        // does not parse.
        QVERIFY(r.xmlOk);
        QVERIFY(!r.jsonText.isEmpty());
        QVERIFY(!r.jsonOk);
    } else if (kind == "noResult") {
        QVERIFY(r.jsonOk);
        QVERIFY(!r.json.contains("Result"));
        // The envelope parses and Data is still an array, but the Result key is missing.
        QVERIFY(r.json.value("Data").isArray());
    } else if (kind == "wrongTypes") {
        QVERIFY(r.jsonOk);
        // Result comes back as a number and Data as a string, so a client reading them by type has
        // to cope.
        QVERIFY(r.json.value("Result").isDouble());
        QVERIFY(r.json.value("Data").isString());
    } else if (kind == "empty") {
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.isEmpty());
    } else if (kind == "emptyData") {
        // Success is reported with an empty Data array, so a client that reads the first record
        // has to handle having none.
        QCOMPARE(r.result(), QStringLiteral("1"));
        QCOMPARE(r.json.value("Data").toArray().size(), 0);
    } else if (kind == "delay") {
        QVERIFY2(elapsed >= delay, qPrintable(QString::number(elapsed)));
        QCOMPARE(r.result(), QStringLiteral("1"));
    }

    // Other methods are untouched, and clearing restores the method.
    QCOMPARE(callMethod(*m_server, kNewsService, "GetPublicCategoryList").result(), QStringLiteral("1"));
    // Clears faults inside the test as well as in cleanup, so the test itself checks that the
    // method recovers.
    QVERIFY(m_server->clearFaults());
    QCOMPARE(callMethod(*m_server, kNewsService, "GetInfo", params).result(), QStringLiteral("1"));
}

// A reply spoiled after the server acted (a proxy's gateway page, a cut body, an odd
// "Result") comes from a method that ran; a refusal or a failing server
// leaves it unrun.
void TestServerProtocol::faultsRunTheMethodOrNot_data()
{
    // The columns are the fault kind, the expected HTTP status and whether the comment should have
    // been stored.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("runs");
    QTest::newRow("502") << "502" << 502 << true;
    QTest::newRow("503") << "503" << 503 << true;
    QTest::newRow("504") << "504" << 504 << true;
    QTest::newRow("truncated") << "truncated" << 200 << true;
    QTest::newRow("oddResult") << "oddResult" << 200 << true;
    QTest::newRow("400") << "400" << 400 << false;
    QTest::newRow("refused") << "refused" << 200 << false;
    QTest::newRow("silentRefusal") << "silentRefusal" << 200 << false;
    QTest::newRow("500") << "500" << 500 << false;
    QTest::newRow("empty") << "empty" << 200 << false;
}

// The comment count on article 7 shows whether SubInfoComment ran: it is counted, the fault is
// set, a comment is posted, faults are cleared and the count is taken again.
void TestServerProtocol::faultsRunTheMethodOrNot()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(bool, runs);
    const auto comments = [this] {
        const MethodReply list = callMethod(*m_server, kNewsService, "GetInfoCommentList",
                                            {{"InfoId", "7"}, {"pageIndex", "1"}, {"pageSize", "10"}, {"time", ""}});
        // Going through toVariant().toInt() reads InfoCount whether it arrives as a number or as a
        // numeric string.
        return list.json.value("Data").toArray().first().toObject().value("InfoCount").toVariant().toInt();
    };
    const int before = comments();
    QVERIFY(m_server->setFault("SubInfoComment", kind));
    // The kind is part of the text, so each row posts a different comment.
    const QString text = QStringLiteral("fault %1").arg(kind);
    const MethodReply r = callMethod(*m_server, kNewsService, "SubInfoComment",
                                     {{"userId", "1"}, {"infoId", "7"},
                                      {"content", QString::fromLatin1(text.toUtf8().toBase64())}, {"sourceId", "1"}},
                                     true);
    QCOMPARE(r.status, status);
    // The 502 to 504 kinds come back as HTML gateway pages whose body includes the status code.
    if (status >= 502) {
        QVERIFY(r.contentType.startsWith("text/html"));
        QVERIFY(r.body.contains(QByteArray::number(status)));
    } else if (kind == "refused") {
        QCOMPARE(r.result(), QStringLiteral("0"));
        // "refused" carries this fixed ErrorMsg, while "silentRefusal" returns Result "0" with an
        // empty one.
        QCOMPARE(r.json.value("ErrorMsg").toString(), QString::fromUtf8("服务器拒绝了该请求"));
    } else if (kind == "silentRefusal") {
        QCOMPARE(r.result(), QStringLiteral("0"));
        QCOMPARE(r.json.value("ErrorMsg").toString(), QString());
    } else if (kind == "oddResult") {
        QCOMPARE(r.result(), QStringLiteral("2"));
    }
    QVERIFY(m_server->clearFaults());
    // For example, if before is 4, a row that runs must leave 5 and a row that does not must leave
    // 4.
    QCOMPARE(comments(), before + (runs ? 1 : 0));
}

void TestServerProtocol::faultScopedToOneService()
{
    // GetCourseRecord exists in both the users and the study service, with different parameter
    // names. The "service/method" key faults only the users one, and the study one must still
    // succeed.
    QVERIFY(m_server->setFault(kUsersService + "/GetCourseRecord", "500"));
    QCOMPARE(callMethod(*m_server, kUsersService, "GetCourseRecord", {{"userId", "1"}, {"page", "1"}, {"pageSize", "5"}}).status, 500);
    QCOMPARE(callMethod(*m_server, kStudyService, "GetCourseRecord",
                        {{"userId", "1"}, {"pageIndex", "1"}, {"pageSize", "5"}, {"time", ""}})
                 .result(),
             QStringLiteral("1"));
}

// The reply of a delayed method goes to a connection the client has reset.
void TestServerProtocol::clientHangingUpLeavesServerRunning()
{
    // The 200 ms delay means each reply is written after the client has already reset its
    // connection.
    QVERIFY(m_server->setFault("GetPaperList", "delay", 200));
    for (int i = 0; i < 3; ++i) {
        // Each of the three rounds uses a fresh socket, so the server faces three reset
        // connections.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        // The HTTP request is written by hand on a plain socket, so the test decides how the
        // connection ends.
        socket.write("GET /StudyAndTestManagement.asmx/GetPaperList?userId=1&pageIndex=1&pageSize=50&time= HTTP/1.1\r\n"
                     "Host: 127.0.0.1\r\n\r\n");
        // The test waits until the request is sent before resetting, so the server has a request
        // to answer.
        QVERIFY(socket.waitForBytesWritten(5000));
        // Close with a reset rather than a polite FIN.
        const linger hardClose{1, 0};
        ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hardClose, sizeof(hardClose));
        // Because SO_LINGER is set to on with a zero timeout, abort() sends a reset.
        socket.abort();
    }
    // The 600 ms wait matches the three 200 ms delays run one after another, so every delayed
    // reply has been attempted before the checks.
    QTest::qWait(600);
    QVERIFY(m_server->isRunning());
    QCOMPARE(callMethod(*m_server, kNewsService, "GetPublicCategoryList").result(), QStringLiteral("1"));
}

void TestServerProtocol::lastRequest()
{
    // No test in this file calls IsBindEmail, so nothing is recorded for it yet.
    QVERIFY(!m_server->lastRequest("IsBindEmail").valid);

    // The content is base64 of UTF-8 text, then percent-encoded because base64 may contain '+',
    // '/' or '='. The stored body must match these bytes exactly, so the server keeps the raw
    // body, not a decoded copy.
    const QByteArray body = "userId=1&infoId=2&content=" + QUrl::toPercentEncoding(QString::fromLatin1(QByteArray("评论").toBase64()))
        + "&sourceId=1";
    m_server->post("/NewsAndInfosManagement.asmx/SubInfoComment", body);
    const TestServer::Request post = m_server->lastRequest("SubInfoComment");
    QVERIFY(post.valid);
    QCOMPARE(post.verb, QStringLiteral("POST"));
    QCOMPARE(post.path, QStringLiteral("/NewsAndInfosManagement.asmx/SubInfoComment"));
    QCOMPARE(post.body, body);
    QVERIFY(post.query.isEmpty());
    // For a POST the query is empty and the form content type is recorded.
    QCOMPARE(post.contentType, QStringLiteral("application/x-www-form-urlencoded"));

    m_server->get("/UsersManagement.asmx/IsBindEmail?userId=1&x=a%2Bb");
    // The lookup here uses a service-qualified path instead of the bare method name.
    const TestServer::Request get = m_server->lastRequest("UsersManagement.asmx/IsBindEmail");
    QCOMPARE(get.verb, QStringLiteral("GET"));
    // The query is kept as sent: "%2B" is not decoded to '+'.
    QCOMPARE(get.query, QStringLiteral("userId=1&x=a%2Bb"));
    QVERIFY(get.body.isEmpty());
}

void TestServerProtocol::controlRejectsUnknownKind()
{
    // setFault returns false for a kind it does not know, and the next call shows that no fault
    // was installed.
    QVERIFY(!m_server->setFault("GetInfo", "teapot"));
    QCOMPARE(callMethod(*m_server, kNewsService, "GetInfo", {{"InfoId", "3"}}).result(), QStringLiteral("1"));
}

JR_TEST_MAIN(TestServerProtocol)
#include "tst_server_protocol.moc"
