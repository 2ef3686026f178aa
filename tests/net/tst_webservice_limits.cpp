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

    std::shared_ptr<nettest::Outcome> infoList()
    {
        auto outcome = std::make_shared<nettest::Outcome>();
        Client::sharedClient()->getInfomationListWithPage("1", "10", "", nettest::recorder(outcome));
        return outcome;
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
    void dribblingReplyMeetsTheDeadline()
    {
        Client::sharedClient()->setTimeoutMs(1000);
        Client::sharedClient()->setDeadlineMs(2000);
        QVERIFY(m_server->setFault(QStringLiteral("GetInfomationList"), QStringLiteral("dribble"), 100));
        auto outcome = infoList();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Timeout);
        QTest::qWait(50);
        QCOMPARE(outcome->calls, 1);
    }

    // A 64 MB reply is refused with the default cap, before it is all read.
    void hugeReplyIsRefused()
    {
        QVERIFY(m_server->setFault(QStringLiteral("GetInfomationList"), QStringLiteral("huge")));
        auto outcome = infoList();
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
        QTest::newRow("POST") << "ExistsNewVersion";
    }

    void endlessChunkedReplyIsCut()
    {
        QFETCH(QString, method);
        Client::sharedClient()->setMaxReplyBytes(1024 * 1024);
        QVERIFY(m_server->setFault(method, QStringLiteral("endless")));
        const qint64 before = memoryKb("VmRSS:");
        resetPeakMemory();
        auto outcome = std::make_shared<nettest::Outcome>();
        if (method == QLatin1String("ExistsNewVersion"))
            Client::sharedClient()->existsNewVersionWithVersionNum(QStringLiteral("2.3.1"), nettest::recorder(outcome));
        else
            Client::sharedClient()->getInfomationListWithPage("1", "10", "", nettest::recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 60000);
        QVERIFY(!outcome->result->ok());
        QCOMPARE(outcome->result->error().kind, Kind::Transport);
        QCOMPARE(outcome->result->error().detail, QStringLiteral("ReplyTooLarge"));
        const qint64 grown = memoryKb("VmHWM:") - before;
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KB").arg(grown)));
    }

    // The limits leave real replies alone.
    void realReplyPasses()
    {
        auto outcome = infoList();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QVERIFY(outcome->result->ok());
        QCOMPARE(outcome->result->reply().result(), QStringLiteral("1"));
    }
};

JR_TEST_MAIN(TestWebServiceLimits)
#include "tst_webservice_limits.moc"
