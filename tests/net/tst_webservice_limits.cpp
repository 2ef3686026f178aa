// Replies that would hold the client for ever or swamp its memory are cut off.
#include "tests/net/NetTestSupport.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QFile>

using Client = AFWebServiceClient;
using Kind = jr::WebServiceError::Kind;

namespace {

// A line of /proc/self/status, in KB.
qint64 memoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak resident size starts again from the current one.
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

class TestWebServiceLimits : public QObject {
    Q_OBJECT

    std::unique_ptr<jr::test::TestServer> m_server;

    // A GET that reads (the news list), a GET that changes data (an article, counted
    // as read), a POST that reads (the version check) or one that changes data (a
    // comment), by the method's name.
    std::shared_ptr<nettest::Outcome> call(const QString &method)
    {
        auto outcome = std::make_shared<nettest::Outcome>();
        if (method == QLatin1String("ExistsNewVersion"))
            Client::sharedClient()->existsNewVersionWithVersionNum(QStringLiteral("2.3.1"), nettest::recorder(outcome));
        else if (method == QLatin1String("GetInfo"))
            Client::sharedClient()->getInfoWithInfoId("1", "1", nettest::recorder(outcome));
        else if (method == QLatin1String("SubInfoComment"))
            Client::sharedClient()->subInfoCommentWithUserId("1", "1", QStringLiteral("有限度"), nettest::recorder(outcome));
        else
            Client::sharedClient()->getInfomationListWithPage("1", "10", "", nettest::recorder(outcome));
        return outcome;
    }

    static void getsData()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("a GET that reads") << "GetInfomationList";
        QTest::newRow("a GET that changes") << "GetInfo";
        QTest::newRow("a POST that changes") << "SubInfoComment";
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        Client::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    void cleanup()
    {
        m_server->clearFaults();
        Client::sharedClient()->setTimeoutMs(30000);
        Client::sharedClient()->setDeadlineMs(90000);
        Client::sharedClient()->setMaxReplyBytes(16 * 1024 * 1024);
    }

    // One byte every 100 ms keeps a per-byte time-out of 1 s from ever firing.
    void dribblingReplyMeetsTheDeadline_data() { getsData(); }
    void dribblingReplyMeetsTheDeadline()
    {
        QFETCH(QString, method);
        Client::sharedClient()->setTimeoutMs(1000);
        Client::sharedClient()->setDeadlineMs(2000);
        QVERIFY(m_server->setFault(method, QStringLiteral("dribble"), 100));
        auto outcome = call(method);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Timeout);
        QCOMPARE(outcome->result->error().detail, QStringLiteral("RequestDeadline"));
        QTest::qWait(50);
        QCOMPARE(outcome->calls, 1);
    }

    // A server that says nothing for the time-out ends the request, however long its
    // deadline.
    void silentServerTimesOut_data() { getsData(); }
    void silentServerTimesOut()
    {
        QFETCH(QString, method);
        Client::sharedClient()->setTimeoutMs(1000);
        QVERIFY(m_server->setFault(method, QStringLiteral("delay"), 6000));
        QElapsedTimer clock;
        clock.start();
        auto outcome = call(method);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 20000);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Timeout);
        QCOMPARE(outcome->result->error().detail, QStringLiteral("OperationCanceledError"));
    }

    // A 64 MB reply is refused with the default cap, before it is all read.
    void hugeReplyIsRefused_data() { getsData(); }
    void hugeReplyIsRefused()
    {
        QFETCH(QString, method);
        QVERIFY(m_server->setFault(method, QStringLiteral("huge")));
        auto outcome = call(method);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 20000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Transport);
        QCOMPARE(outcome->result->error().detail, QStringLiteral("ReplyTooLarge"));
    }

    // A chunked reply declares no length and never ends: it is cut as it streams,
    // near the cap, and memory stays far below what came over the wire (2 GB),
    // whatever the verb (the version check at every start is a POST).
    void endlessChunkedReplyIsCut_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("GET") << "GetInfomationList";
        QTest::newRow("GET that changes") << "GetInfo";
        QTest::newRow("POST") << "ExistsNewVersion";
        QTest::newRow("POST that changes") << "SubInfoComment";
    }

    void endlessChunkedReplyIsCut()
    {
        QFETCH(QString, method);
        Client::sharedClient()->setMaxReplyBytes(1024 * 1024);
        QVERIFY(m_server->setFault(method, QStringLiteral("endless")));
        const qint64 before = memoryKb("VmRSS:");
        resetPeakMemory();
        auto outcome = call(method);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 60000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Transport);
        QCOMPARE(outcome->result->error().detail, QStringLiteral("ReplyTooLarge"));
        const qint64 grown = memoryKb("VmHWM:") - before;
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(grown)));
    }

    // The limits leave real replies alone.
    void realReplyPasses_data() { getsData(); }
    void realReplyPasses()
    {
        QFETCH(QString, method);
        auto outcome = call(method);
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(outcome->result->ok());
        QCOMPARE(outcome->result->reply().result(), QStringLiteral("1"));
    }
};

JR_TEST_MAIN(TestWebServiceLimits)
#include "tst_webservice_limits.moc"
