// Requests through the app's one HTTP client, against the stand-in on loopback:
// what a reply says of itself, and how it ends when cut short or never sent.
#include "platform/core/NetworkAccess.h"
#include "tests/support/TestServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// A peer of the test's own that reads each request whole and then answers "ok", hangs
// up before any byte of the reply, or hangs up as soon as the head is in.
class PostPeer : public QTcpServer {
public:
    enum class Then { Answer, HangUp, HangUpAfterHead };
    explicit PostPeer(Then then) : m_then(then)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                take(socket);
        });
    }
    QList<QByteArray> heads;
    QList<QByteArray> bodies;

private:
    void take(QTcpSocket *socket)
    {
        auto *buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("done").toBool())
                return;
            const QByteArray head = buffer->left(end + 2).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (m_then != Then::HangUpAfterHead && buffer->size() - end - 4 < length)
                return;
            socket->setProperty("done", true);
            heads << head;
            bodies << buffer->mid(end + 4);
            if (m_then == Then::Answer)
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok");
            socket->disconnectFromHost();
        });
    }

    Then m_then;
};
} // namespace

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

    void postIsSentOnce_data()
    {
        QTest::addColumn<int>("then");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("answered") << int(PostPeer::Then::Answer) << 3 * 1024 * 1024 << QByteArray("NoError");
        QTest::newRow("hung up before any byte of the reply")
            << int(PostPeer::Then::HangUp) << 64 * 1024 << QByteArray("ContentReSendError");
        QTest::newRow("hung up while the body comes")
            << int(PostPeer::Then::HangUpAfterHead) << 3 * 1024 * 1024 << QByteArray();
    }

    // A POST (one that changes data, unless said otherwise) goes out once, whatever
    // becomes of its connection: one the peer closed before a byte of the reply may
    // well have been acted on. Its bytes are those of a whole body, its length
    // declared, not sent in chunks.
    void postIsSentOnce()
    {
        QFETCH(int, then);
        QFETCH(int, size);
        QFETCH(QByteArray, error);
        PostPeer peer{PostPeer::Then(then)};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        QByteArray body(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            body[i] = char('a' + (i * 7 + i / 5003) % 26);
        jr::HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/StudyAndTestManagement.asmx/SubmitPaper")
                                         .arg(peer.serverPort())));
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        jr::HttpReply *reply = jr::NetworkAccess::post(request, body);
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(peer.heads.size(), 1);
        const QByteArray head = peer.heads.first();
        QVERIFY2(head.startsWith("post /studyandtestmanagement.asmx/submitpaper http/1.1\r\n"), head.constData());
        const QByteArray length = "\r\ncontent-length: " + QByteArray::number(size) + "\r\n";
        QVERIFY2(head.contains(length), head.constData());
        QVERIFY2(head.contains("\r\ncontent-type: application/x-www-form-urlencoded\r\n"), head.constData());
        QVERIFY2(!head.contains("transfer-encoding"), head.constData());
        if (PostPeer::Then(then) != PostPeer::Then::HangUpAfterHead)
            QVERIFY(peer.bodies.first() == body);
        if (error.isEmpty())
            QVERIFY(reply->error() != 0);
        else
            QCOMPARE(reply->errorName(), error);
        if (PostPeer::Then(then) == PostPeer::Then::Answer)
            QCOMPARE(reply->readAll(), QByteArray("ok"));
        delete reply;
    }

    void getGoesOnceWhenItChanges_data()
    {
        QTest::addColumn<int>("then");
        QTest::addColumn<int>("effect");
        QTest::addColumn<bool>("answered");
        QTest::newRow("reads, answered") << int(PostPeer::Then::Answer) << int(jr::HttpRequest::Effect::Reads) << true;
        QTest::newRow("changes, answered")
            << int(PostPeer::Then::Answer) << int(jr::HttpRequest::Effect::Changes) << true;
        QTest::newRow("reads, hung up before any byte of the reply")
            << int(PostPeer::Then::HangUp) << int(jr::HttpRequest::Effect::Reads) << false;
        QTest::newRow("changes, hung up before any byte of the reply")
            << int(PostPeer::Then::HangUp) << int(jr::HttpRequest::Effect::Changes) << false;
    }

    // A GET that changes data goes out once whatever becomes of its connection, as a
    // POST does, though it has no body to stop Qt from sending it again; one that
    // reads may go again. Either carries the head a plain GET does, byte for byte.
    void getGoesOnceWhenItChanges()
    {
        QFETCH(int, then);
        QFETCH(int, effect);
        QFETCH(bool, answered);
        PostPeer peer{PostPeer::Then(then)};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/NewsAndInfosManagement.asmx/UpdateInfoClick?infoId=7&SourceId=1")
                           .arg(peer.serverPort()));
        jr::HttpRequest request(url);
        request.effect = jr::HttpRequest::Effect(effect);
        jr::HttpReply *reply = jr::NetworkAccess::get(request);
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(finished.wait(20000));
        if (answered) {
            QCOMPARE(reply->errorName(), QByteArray("NoError"));
            QCOMPARE(reply->readAll(), QByteArray("ok"));
            QCOMPARE(peer.heads.size(), 1);
        } else {
            QVERIFY(reply->error() != 0);
            if (jr::HttpRequest::Effect(effect) == jr::HttpRequest::Effect::Changes)
                QCOMPARE(peer.heads.size(), 1);
            else
                QVERIFY(peer.heads.size() >= 1);
        }
        delete reply;

        const qsizetype sent = peer.heads.size();
        jr::HttpReply *plain = jr::NetworkAccess::get(jr::HttpRequest(url));
        QVERIFY(QSignalSpy(plain, &jr::HttpReply::finished).wait(20000));
        delete plain;
        QVERIFY(peer.heads.size() > sent);
        QCOMPARE(peer.heads.first(), peer.heads.last());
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
