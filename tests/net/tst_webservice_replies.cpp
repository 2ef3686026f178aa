// How the client classifies what comes back, and the calls it refuses to send.
#include "NetTestSupport.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "ui/core/JRStringCipher.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Client = AFWebServiceClient;
using Kind = jr::WebServiceError::Kind;
using Invoke = std::function<void(Client *, jr::WebServiceCompletion)>;
Q_DECLARE_METATYPE(Invoke)

namespace {

// Collects the text of every message logged while captureMessages is installed. secretsNeverLogged
// clears it before each use.
QStringList g_messages;
// Drops the message type and context and keeps only the text, so the check can search every logged
// line for the password.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &msg) { g_messages << msg; }

// A port that takes no more connections: its queue is full and nobody accepts, so a
// new connection waits for ever and no request gets out.
class FullPort {
public:
    // Any failure in socket, bind, listen or getsockname returns early with m_port still 0, which
    // callers treat as no port at all.
    FullPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value-initialisation leaves sin_port at 0, so bind picks a free port; getsockname then
        // reads back which one.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Passed in as the buffer size and updated by getsockname, which is why it is not const.
        socklen_t size = sizeof at;
        // A raw listening socket is used so that nothing ever calls accept on it. A backlog of 0
        // asks for the smallest queue the kernel allows.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&at), size) != 0 || ::listen(m_fd, 0) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&at), &size) != 0)
            return;
        // getsockname reports the port in network byte order.
        m_port = ntohs(at.sin_port);
        // Two in the queue fill it whatever the kernel adds to a backlog of 0.
        for (int i = 0; i < 2; ++i) {
            // The socket is owned by m_fillers from the next line. Its connect finishes only while
            // events are processed, which is why the check below waits with qWaitFor.
            auto *filler = new QTcpSocket;
            filler->connectToHost(QHostAddress::LocalHost, m_port);
            m_fillers.emplace_back(filler);
        }
        // Without the queue full a request could get out: no port then.
        if (!QTest::qWaitFor([this] { return m_fillers.front()->state() == QAbstractSocket::ConnectedState; }, 5000))
            m_port = 0;
    }
    // The filler sockets are destroyed before the listening descriptor is closed. m_fd stays -1
    // when socket() failed, so close is then skipped.
    ~FullPort()
    {
        m_fillers.clear();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // 0 means the constructor could not set up a full queue. The test rejects that with QVERIFY.
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

// Returns a fresh Outcome that the recorder fills when the completion runs. Tests poll its calls
// count until it reaches 1.
std::shared_ptr<nettest::Outcome> isHideStudy()
{
    auto outcome = std::make_shared<nettest::Outcome>();
    Client::sharedClient()->isHideStudyWithBlock(nettest::recorder(outcome));
    return outcome;
}

} // namespace

// One TestServer serves every test function. Faults and client settings changed by a test are
// undone in cleanup, so rows do not leak into each other.
class TestWebServiceReplies : public QObject {
    Q_OBJECT

    std::unique_ptr<jr::test::TestServer> m_server;

private Q_SLOTS:
    // The application version is set before any request is made. The client's base URL is pointed
    // at the local server once, for the whole run.
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        Client::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    // Runs after every test function and data row. It restores the base URL because several rows
    // point the client at closed or full ports, and it restores the 30 s time-out that other rows
    // lower.
    void cleanup()
    {
        m_server->clearFaults();
        Client::setLoggedInUserProvider({});
        Client::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        Client::sharedClient()->setTimeoutMs(30000);
    }

    // Completion must come back on the main thread with Result "1". The list holds at most one
    // page of 10: with an infoCount of 3 it holds 3, with 25 it holds 10.
    void goodReply()
    {
        auto outcome = std::make_shared<nettest::Outcome>();
        Client::sharedClient()->getInfomationListWithPage("1", "10", "", nettest::recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(outcome->onMainThread);
        QVERIFY(outcome->result->ok());
        const jr::WebServiceReply &reply = outcome->result->reply();
        QCOMPARE(reply.result(), QStringLiteral("1"));
        QVERIFY(reply.object().value(QStringLiteral("Data")).isArray());
        QCOMPARE(reply.infoList().size(), qMin(10, reply.infoCount()));
    }

    // Every damaged reply the stand-in can produce is a failure with its own kind.
    void faults_data()
    {
        // The fault name the server is told to inject on IsHideStudy.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        // 0 means the row has no status to check, as the guard in faults shows.
        QTest::addColumn<int>("status");
        QTest::newRow("html page") << "html" << int(Kind::NotXml) << 0;
        QTest::newRow("status 500") << "500" << int(Kind::HttpStatus) << 500;
        QTest::newRow("json content type") << "contentType" << int(Kind::UnexpectedContentType) << 0;
        QTest::newRow("truncated json") << "truncated" << int(Kind::NotJson) << 0;
        QTest::newRow("no Result") << "noResult" << int(Kind::BadEnvelope) << 0;
        QTest::newRow("wrong value types") << "wrongTypes" << int(Kind::BadEnvelope) << 0;
        QTest::newRow("empty body") << "empty" << int(Kind::EmptyBody) << 0;
    }

    // Each fault must end in exactly one failed completion whose error carries a non-empty
    // message. The user still sees only the caller's fallback text, never that internal message.
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        QFETCH(int, status);
        QVERIFY(m_server->setFault(QStringLiteral("IsHideStudy"), fault));
        auto outcome = isHideStudy();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(outcome->onMainThread);
        QVERIFY(!outcome->result->ok());
        const jr::WebServiceError &error = outcome->result->error();
        QCOMPARE(int(error.kind), kind);
        if (status)
            QCOMPARE(error.httpStatus, status);
        QVERIFY(!error.message.isEmpty());
        QCOMPARE(outcome->result->displayMessage(QStringLiteral("获取失败")), QStringLiteral("获取失败"));
        // The short wait gives a second completion time to arrive, so a doubled callback would
        // fail the next check.
        QTest::qWait(50);
        QCOMPARE(outcome->calls, 1);
    }

    // A slow server never blocks the caller; the reply still arrives, once.
    void slowReplyDoesNotBlock()
    {
        // The server holds the reply for 800 ms.
        QVERIFY(m_server->setFault(QStringLiteral("IsHideStudy"), QStringLiteral("delay"), 800));
        QElapsedTimer t;
        t.start();
        auto outcome = isHideStudy();
        // Returning in under 200 ms, against the 800 ms delay, shows the call does not wait for
        // the reply.
        QVERIFY(t.elapsed() < 200);
        // Zero calls here shows the completion was not run synchronously inside the call.
        QCOMPARE(outcome->calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        // 700 rather than 800 leaves slack for timer granularity while still proving the reply was
        // not faked early.
        QVERIFY(t.elapsed() >= 700);
        QVERIFY(outcome->result->ok());
    }

    void timeout()
    {
        // A 300 ms time-out against a 2000 ms delay: the time-out must win.
        Client::sharedClient()->setTimeoutMs(300);
        QVERIFY(m_server->setFault(QStringLiteral("IsHideStudy"), QStringLiteral("delay"), 2000));
        auto outcome = isHideStudy();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Timeout);
    }

    void connectionRefused()
    {
        // The probe only borrows a free port and closes at once, so nothing listens there and the
        // connection is refused. The avatar upload shows that such failures are reported as
        // Transport.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        Client::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        auto outcome = std::make_shared<nettest::Outcome>();
        Client::sharedClient()->updateUserAvatarWithUserId("7", QByteArray("png"), nettest::recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Transport);
    }

    // A change whose answer is lost or unreadable after the request went out may have
    // been made: its outcome is unknown. One that never got out was refused.
    void outcomeUnknownOnlyAfterTheRequestWentOut_data()
    {
        // How the call fails: refused, full, late, or else a fault name passed straight to the
        // server.
        QTest::addColumn<QString>("how");
        // The client call named by its selector and dispatched through call() with the args below.
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QVariantList>("args");
        // The server-side method name, used only when a fault or delay is set there.
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("unknown");
        // Arguments in the order of the selector's parts, before the completion block.
        const QVariantList feedback{"2", "me@jrstudy.cn", "1", "希望增加夜间模式"};
        const QVariantList comment{"1", "1", "1", "讲得清楚"};
        // Closed port: the connection is refused, so the request never left and the outcome is
        // known.
        QTest::newRow("refused, by POST") << "refused" << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:"
                                          << feedback << "InsertSuggest" << false;
        // With the queue full, the connection never completes within the 700 ms time-out. A
        // time-out alone therefore does not make the outcome unknown.
        QTest::newRow("no connection in time, by POST")
            << "full" << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:" << feedback
            << "InsertSuggest" << false;
        QTest::newRow("no connection in time, by GET")
            << "full" << "subInfoCourseCommentWithUserId:packageId:courseId:content:block:" << comment
            << "SubInfoCourseComment" << false;
        // The server may have failed after it acted, or a hop may answer for it.
        QTest::newRow("error status") << "500" << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:"
                                      << feedback << "InsertSuggest" << true;
        // The server answered, so it may have acted, even though the body cannot be read.
        QTest::newRow("a body cut short") << "truncated" << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:"
                                          << feedback << "InsertSuggest" << true;
        QTest::newRow("no body") << "empty" << "subInfoCourseCommentWithUserId:packageId:courseId:content:block:"
                                 << comment << "SubInfoCourseComment" << true;
        QTest::newRow("cut after the server acted, by POST")
            << "hangUp" << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:" << feedback
            << "InsertSuggest" << true;
        QTest::newRow("cut after the server acted, by GET")
            << "hangUp" << "subInfoCourseCommentWithUserId:packageId:courseId:content:block:" << comment
            << "SubInfoCourseComment" << true;
        // The 3000 ms delay outlasts the 700 ms time-out only after the request was sent, unlike
        // the full-port rows.
        QTest::newRow("no answer in time after it went out")
            << "late" << "insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:" << feedback
            << "InsertSuggest" << true;
    }
    // For a change that fails, outcomeUnknown holds exactly when the request left the client
    // before the failure.
    void outcomeUnknownOnlyAfterTheRequestWentOut()
    {
        QFETCH(QString, how);
        QFETCH(QString, selector);
        QFETCH(QVariantList, args);
        QFETCH(QString, method);
        QFETCH(bool, unknown);
        // Declared outside the branches so the full queue lasts until the call completes; it is
        // released when the function returns.
        std::unique_ptr<FullPort> full;
        if (how == QLatin1String("refused")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            Client::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        } else if (how == QLatin1String("full")) {
            full = std::make_unique<FullPort>();
            QVERIFY(full->port());
            Client::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(full->port())));
            Client::sharedClient()->setTimeoutMs(700);
        } else if (how == QLatin1String("late")) {
            QVERIFY(m_server->setFault(method, QStringLiteral("delay"), 3000));
            Client::sharedClient()->setTimeoutMs(700);
        } else {
            QVERIFY(m_server->setFault(method, how));
        }
        auto outcome = std::make_shared<nettest::Outcome>();
        Client::sharedClient()->call(selector, args, nettest::recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 20000);
        QVERIFY(!outcome->result->ok());
        // The result and the error must agree on the flag.
        QCOMPARE(outcome->result->outcomeUnknown(), unknown);
        QCOMPARE(outcome->result->error().outcomeUnknown, unknown);
    }

    // What became of a change, by one rule for every kind of reply: done only on
    // "Result" "1", refused only where the server plainly did nothing, unknown for
    // anything else once the request went out, whether the server acted or not.
    void changeOutcomeOfEachReply_data()
    {
        // Empty means no fault, so the server answers normally.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("outcome");
        const int done = int(jr::ChangeOutcome::Done), refused = int(jr::ChangeOutcome::Refused),
                  unknown = int(jr::ChangeOutcome::Unknown);
        // The only row with a Done outcome.
        QTest::newRow("Result 1") << "" << done;
        QTest::newRow("Result 0 with a message") << "refused" << refused;
        QTest::newRow("Result 0 without one") << "silentRefusal" << refused;
        QTest::newRow("400") << "400" << refused;
        // Nothing listens on the port, so the request never went out and the outcome is Refused
        // rather than Unknown.
        QTest::newRow("never went out") << "closed" << refused;
        // Gateway statuses count as Unknown, because the server behind a proxy may already have
        // acted.
        QTest::newRow("a proxy's 502 after the server acted") << "502" << unknown;
        QTest::newRow("a proxy's 503 after the server acted") << "503" << unknown;
        QTest::newRow("a proxy's 504 after the server acted") << "504" << unknown;
        QTest::newRow("500") << "500" << unknown;
        QTest::newRow("a 2xx cut short") << "truncated" << unknown;
        QTest::newRow("a 2xx empty") << "empty" << unknown;
        QTest::newRow("a 2xx of HTML") << "html" << unknown;
        // A Result other than "0" or "1" is not taken as a refusal.
        QTest::newRow("Result 2") << "oddResult" << unknown;
        QTest::newRow("no Result") << "noResult" << unknown;
        QTest::newRow("hung up after acting") << "hangUp" << unknown;
    }
    // Every row sends InsertSuggest and maps the result through changeOutcome.
    void changeOutcomeOfEachReply()
    {
        QFETCH(QString, how);
        QFETCH(int, outcome);
        if (how == QLatin1String("closed")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            Client::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        } else if (!how.isEmpty()) {
            QVERIFY(m_server->setFault(QStringLiteral("InsertSuggest"), how));
        }
        // The text carries the row's data tag, so each row sends different content.
        const QString text = QStringLiteral("outcome %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        auto reply = std::make_shared<nettest::Outcome>();
        Client::sharedClient()->insertSuggestWithLinkType("2", "me@jrstudy.cn", "1", text, nettest::recorder(reply));
        QTRY_COMPARE_WITH_TIMEOUT(reply->calls, 1, 10000);
        QCOMPARE(int(jr::changeOutcome(*reply->result)), outcome);
        // Only failed results are checked against the flag. A successful result is judged by
        // changeOutcome alone.
        if (!reply->result->ok())
            QCOMPARE(reply->result->outcomeUnknown(), outcome == int(jr::ChangeOutcome::Unknown));
    }

    // Calls made on worker threads complete on the main thread, each exactly once.
    void callsFromWorkerThreads()
    {
        // Outcomes are held here so they outlive the threads that started the calls.
        QList<std::shared_ptr<nettest::Outcome>> outcomes;
        QList<QThread *> threads;
        for (int i = 0; i < 4; ++i) {
            auto outcome = std::make_shared<nettest::Outcome>();
            outcomes << outcome;
            // The lambda holds its own copy of the shared_ptr. The thread only issues the call and
            // exits, so it finishes long before the reply arrives.
            threads << QThread::create([outcome] { Client::sharedClient()->isDownLoadWithBlock(nettest::recorder(outcome)); });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            // Each thread must finish before it is deleted. Deleting a running QThread is not
            // allowed.
            QVERIFY(t->wait(5000));
            delete t;
        }
        // QTRY keeps the main event loop running, which is where each completion is expected to be
        // delivered.
        for (const auto &o : outcomes) {
            QTRY_COMPARE_WITH_TIMEOUT(o->calls, 1, 10000);
            QVERIFY(o->onMainThread);
            QVERIFY(o->result->ok());
        }
    }

    // Neither passwords nor their sealed forms reach the log, even when calls fail.
    void secretsNeverLogged()
    {
        const QString password = QStringLiteral("s3cret+pw");
        g_messages.clear();
        // The previous handler is kept so it can be restored below.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        // Both calls are made to fail, so their error paths, which may log, are exercised too.
        QVERIFY(m_server->setFault(QStringLiteral("ValidateUser"), QStringLiteral("500")));
        QVERIFY(m_server->setFault(QStringLiteral("CoursePlay"), QStringLiteral("500")));
        auto login = std::make_shared<nettest::Outcome>();
        auto play = std::make_shared<nettest::Outcome>();
        Client::sharedClient()->validateUserWithUserName("alice", password, nettest::recorder(login));
        Client::sharedClient()->coursePlayWithUserId("7", "c1", "p1", "k1", "org", nettest::recorder(play));
        QTRY_VERIFY_WITH_TIMEOUT(login->calls == 1 && play->calls == 1, 10000);
        // Restored before any QVERIFY, because a failing check returns early and would leave the
        // capturing handler installed.
        qInstallMessageHandler(previous);
        QVERIFY(!login->result->ok());
        // The sealed form is checked as well as the plain password.
        const QString sealed = JRStringCipher::seal(password);
        bool sawCoursePlay = false;
        for (const QString &m : std::as_const(g_messages)) {
            // "pwd=" also catches a password query field whatever its value.
            QVERIFY2(!m.contains(password) && !m.contains(sealed) && !m.contains(QStringLiteral("pwd=")), qPrintable(m));
            // Seeing the CoursePlay error line proves logging was captured, so the absence checks
            // above are not passing on an empty log.
            sawCoursePlay |= m.startsWith(QStringLiteral("Error CoursePlay:"));
        }
        // Without this, an empty g_messages would pass vacuously.
        QVERIFY(sawCoursePlay);
    }

    // The reply unwrapping on its own, for what the stand-in never sends.
    void classify_data()
    {
        // HTTP status handed straight to the classifier.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind"); // -1: success
        // Mixes entity-escaped and literal quotes. Its ErrorMsg decodes to a&b <c>, which classify
        // expects on every success row.
        const QByteArray ok = "<?xml version=\"1.0\"?><string xmlns=\"http://tempuri.org/\">"
                              "{&quot;Result&quot;:&quot;1&quot;,\"ErrorMsg\":\"a&amp;b &lt;c&gt;\",\"Data\":[]}</string>";
        QTest::newRow("escaped json") << 200 << QByteArray("text/xml; charset=utf-8") << ok << -1;
        // Content type matching ignores case.
        QTest::newRow("application/xml upper case") << 200 << QByteArray("APPLICATION/XML") << ok << -1;
        // An empty 204 counts as an empty body, not as a status error.
        QTest::newRow("204 empty") << 204 << QByteArray("text/xml") << QByteArray() << int(Kind::EmptyBody);
        // With an empty body, emptiness is reported ahead of the wrong content type.
        QTest::newRow("json type, empty body") << 200 << QByteArray("application/json") << QByteArray() << int(Kind::EmptyBody);
        // A well-formed body without a content type is still refused.
        QTest::newRow("no content type") << 200 << QByteArray() << ok << int(Kind::UnexpectedContentType);
        // A non-2xx status fails even when the body would parse.
        QTest::newRow("404 xml") << 404 << QByteArray("text/xml") << ok << int(Kind::HttpStatus);
        QTest::newRow("json array") << 200 << QByteArray("text/xml") << QByteArray("<s>[1,2]</s>") << int(Kind::NotAnObject);
        // An empty root yields empty text, which is not JSON.
        QTest::newRow("empty root") << 200 << QByteArray("text/xml") << QByteArray("<s/>") << int(Kind::NotJson);
        // Result must be a string; a number breaks the envelope.
        QTest::newRow("Result number") << 200 << QByteArray("text/xml") << QByteArray("<s>{\"Result\":1}</s>")
                                       << int(Kind::BadEnvelope);
        // Refused as NotXml. The DTD row below shows a DOCTYPE is refused even without entities.
        QTest::newRow("entity bomb refused")
            << 200 << QByteArray("text/xml")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                          "<s>&b;&b;&b;</s>")
            << int(Kind::NotXml);
        // What the root's text is made of, and what makes a body no XML at all.
        const QByteArray xml("text/xml");
        // The text of child elements is joined in: "a&b " and "<c>" give a&b <c>.
        QTest::newRow("child elements keep their text")
            << 200 << xml << QByteArray("<s>{\"Result\":\"1\",\"ErrorMsg\":\"a&amp;b <b>&lt;c&gt;</b>\"}</s>") << -1;
        // CDATA content is taken literally, without entity decoding.
        QTest::newRow("CDATA section")
            << 200 << xml << QByteArray("<s><![CDATA[{\"Result\":\"1\",\"ErrorMsg\":\"a&b <c>\"}]]></s>") << -1;
        // Decimal, hexadecimal and zero-padded character references are all decoded.
        QTest::newRow("character references")
            << 200 << xml << QByteArray("<s>{\"Result\":\"1\",\"ErrorMsg\":\"a&#38;b &#x3C;c&#0062;\"}</s>") << -1;
        // Comments are dropped even inside the root's text. White space and a declaration around
        // the root are allowed.
        QTest::newRow("comment and white space around")
            << 200 << xml << QByteArray("<?xml version=\"1.0\"?>\r\n<!-- r -->\n<s>{\"Result\":\"1\",<!-- x -->\"ErrorMsg\":\"a&amp;b &lt;c&gt;\"}</s>\n")
            << -1;
        QTest::newRow("DTD without entities") << 200 << xml << QByteArray("<!DOCTYPE s><s>{\"Result\":\"1\"}</s>") << int(Kind::NotXml);
        // nbsp is not one of XML's predefined entities, and no DTD is accepted to declare it.
        QTest::newRow("undeclared entity") << 200 << xml << QByteArray("<s>{\"Result\":\"1\",\"ErrorMsg\":\"&nbsp;\"}</s>")
                                           << int(Kind::NotXml);
        QTest::newRow("bare ampersand") << 200 << xml << QByteArray("<s>{\"Result\":\"1\",\"ErrorMsg\":\"a&b\"}</s>")
                                        << int(Kind::NotXml);
        // NUL is not a legal XML character, even when written as a reference.
        QTest::newRow("reference to a forbidden character") << 200 << xml << QByteArray("<s>{\"Result\":\"1&#0;\"}</s>")
                                                            << int(Kind::NotXml);
        QTest::newRow("two roots") << 200 << xml << QByteArray("<s>{\"Result\":\"1\"}</s><t/>") << int(Kind::NotXml);
        QTest::newRow("text after the root") << 200 << xml << QByteArray("<s>{\"Result\":\"1\"}</s>x") << int(Kind::NotXml);
        QTest::newRow("text before the root") << 200 << xml << QByteArray("x<s>{\"Result\":\"1\"}</s>") << int(Kind::NotXml);
        QTest::newRow("mismatched end tag") << 200 << xml << QByteArray("<s>{\"Result\":\"1\"}</t>") << int(Kind::NotXml);
        QTest::newRow("not UTF-8") << 200 << xml << QByteArray("<s>{\"Result\":\"\xff\"}</s>") << int(Kind::NotXml);
        QTest::newRow("control character") << 200 << xml << QByteArray("<s>{\"Result\":\"\x01\"}</s>") << int(Kind::NotXml);
        // JSON must arrive wrapped in an XML root.
        QTest::newRow("plain JSON body") << 200 << xml << QByteArray("{\"Result\":\"1\"}") << int(Kind::NotXml);
    }

    // Calls the classifier directly, with no network and no server.
    void classify()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        const jr::WebServiceResult r = jr::classifyWebServiceReply(status, type, body);
        if (kind < 0) {
            QVERIFY(r.ok());
            // On success the server's message is shown instead of the caller's fallback "x".
            QCOMPARE(r.reply().errorMsg(), QStringLiteral("a&b <c>"));
            QCOMPARE(r.displayMessage(QStringLiteral("x")), QStringLiteral("a&b <c>"));
        } else {
            QVERIFY(!r.ok());
            QCOMPARE(int(r.error().kind), kind);
        }
    }
};

JR_TEST_MAIN(TestWebServiceReplies)
#include "tst_webservice_replies.moc"
