// Requests through the app's one HTTP client, against the stand-in on loopback:
// what a reply says of itself, and how it ends when cut short or never sent.
#include "platform/core/NetworkAccess.h"
#include "tests/support/TestServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class TestNetworkAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
    }

    // A lesson file, whole and from an offset: the status, the declared length and
    // the named header as the stand-in sent them, the bytes as they come.
    void replySaysWhatCame_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hasContentRange");
        QTest::newRow("whole") << QByteArray() << 200 << false;
        QTest::newRow("from an offset") << QByteArray("bytes=1000-") << 206 << true;
    }

    void replySaysWhatCame()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(bool, hasContentRange);
        jr::HttpRequest request(QUrl(m_server->baseUrl() + QStringLiteral("/media/lesson-a")));
        request.setHeader("Accept-Encoding", "identity");
        if (!range.isEmpty())
            request.setHeader("Range", range);
        jr::HttpReply *reply = jr::NetworkAccess::get(request);
        QVERIFY(jr::NetworkAccess::isLoaded());
        QCOMPARE(reply->statusCode(), 0); // nothing came yet
        qint64 received = 0;
        connect(reply, &jr::HttpReply::readyRead, reply, [&] { received += reply->readAll().size(); });
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(finished.wait(20000));
        received += reply->readAll().size();
        QCOMPARE(reply->error(), 0);
        QCOMPARE(reply->errorName(), QByteArray("NoError"));
        QCOMPARE(reply->statusCode(), status);
        QVERIFY(reply->contentLength() > 0);
        QCOMPARE(received, reply->contentLength());
        QCOMPARE(!reply->rawHeader("Content-Range").isEmpty(), hasContentRange);
        QVERIFY(reply->isFinished());
        delete reply;
    }

    // Aborted, a reply has finished before abort() returns, as a cancelled one;
    // deleted on its way, it says nothing more.
    void cutShort()
    {
        const QUrl url(m_server->baseUrl() + QStringLiteral("/media/lesson-b"));
        jr::HttpReply *reply = jr::NetworkAccess::get(jr::HttpRequest(url));
        reply->setReadBufferSize(16 * 1024);
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(QSignalSpy(reply, &jr::HttpReply::readyRead).wait(20000));
        reply->abort();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), 5);
        QCOMPARE(reply->errorName(), QByteArray("OperationCanceledError"));
        delete reply;

        jr::HttpReply *dropped = jr::NetworkAccess::get(jr::HttpRequest(url));
        int after = 0;
        connect(dropped, &jr::HttpReply::finished, this, [&] { ++after; });
        QVERIFY(QSignalSpy(dropped, &jr::HttpReply::readyRead).wait(20000));
        delete dropped;
        QTest::qWait(200);
        QCOMPARE(after, 0);
    }

    // Nobody listening: the reply ends in an error named without its address.
    void nobodyListening()
    {
        jr::HttpReply *reply = jr::NetworkAccess::get(jr::HttpRequest(QUrl(QStringLiteral("http://127.0.0.1:1/x?token=secret"))));
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->statusCode(), 0);
        QCOMPARE(reply->errorName(), QByteArray("ConnectionRefusedError"));
        delete reply;
    }

    void missingModuleFailsTheRequest_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("no such file") << "/nonexistent/libjrnetwork.so";
        QTest::newRow("another module") << JR_TEST_OTHER_MODULE;
    }

    // Without the module (a broken install, or JR_NETWORK_MODULE naming the wrong file)
    // a request still ends, in an error of its own, instead of waiting for ever; the
    // reason names the file tried.
    void missingModuleFailsTheRequest()
    {
        QFETCH(QString, module);
        const QString client = QCoreApplication::applicationDirPath() + QStringLiteral("/net_missing_module_client");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JR_NETWORK_MODULE"), module);
        process.setProcessEnvironment(env);
        process.start(client, {m_server->baseUrl() + QStringLiteral("/media/lesson-c")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        QCOMPARE(lines.value(0), QByteArray("finished 1003 NetworkModuleUnavailable"));
        const QByteArray named = module.toLocal8Bit() + ": ";
        QVERIFY2(lines.value(1).startsWith(named), lines.value(1).constData());
    }

private:
    std::unique_ptr<jr::test::TestServer> m_server;
};

QTEST_GUILESS_MAIN(TestNetworkAccess)
#include "tst_network_access.moc"
