// Requests through the app's one HTTP client, against the stand-in on loopback:
// what a reply says of itself, and how it ends when cut short or never sent.
#include "platform/core/NetworkAccess.h"
#include "tests/support/PlainProxy.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <optional>

#include <unistd.h>

namespace {
// A peer of the test's own that reads each request whole and then answers (with
// `answerFor`, "ok" unless set), hangs up before any byte of the reply, hangs up as
// soon as the head is in, or holds the request unanswered.
class PostPeer : public QTcpServer {
public:
    enum class Then { Answer, HangUp, HangUpAfterHead, Hold };
    std::function<QByteArray(const QByteArray &head)> answerFor = [](const QByteArray &) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok");
    };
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
            if (m_then == Then::Hold)
                return;
            if (m_then == Then::Answer)
                socket->write(answerFor(head));
            socket->disconnectFromHost();
        });
    }

    Then m_then;
};

// The app's requests go through this proxy while the object lives, as with http_proxy
// set in the user's environment.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QString &proxy)
    {
        for (const char *name : {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
            qunsetenv(name);
        qputenv("http_proxy", proxy.toLatin1());
    }
    ~ProxyEnvironment() { qunsetenv("http_proxy"); }
};

// Sockets of this process that listen for TCP connections.
int listeningSockets()
{
    QSet<QByteArray> mine;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? n : 0);
        if (link.startsWith("socket:["))
            mine.insert(link.mid(8, link.size() - 9));
    }
    int listening = 0;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && fields.at(3) == "0A" && mine.contains(fields.at(9)))
                ++listening;
        }
    }
    return listening;
}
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
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hasContentRange");
        QTest::newRow("whole") << false << QByteArray() << 200 << false;
        QTest::newRow("from an offset") << false << QByteArray("bytes=1000-") << 206 << true;
        QTest::newRow("streamed whole") << true << QByteArray() << 200 << false;
        QTest::newRow("streamed from an offset") << true << QByteArray("bytes=1000-") << 206 << true;
    }

    void replySaysWhatCame()
    {
        QFETCH(bool, streamed);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(bool, hasContentRange);
        jr::HttpRequest request(QUrl(m_server->baseUrl() + QStringLiteral("/media/lesson-a")));
        request.setHeader("Accept-Encoding", "identity");
        if (!range.isEmpty())
            request.setHeader("Range", range);
        jr::HttpReply *reply = streamed ? jr::NetworkAccess::stream(request) : jr::NetworkAccess::get(request);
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

    void cutShort_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("reads") << int(jr::HttpRequest::Effect::Reads) << false;
        QTest::newRow("changes") << int(jr::HttpRequest::Effect::Changes) << false;
        QTest::newRow("streamed") << int(jr::HttpRequest::Effect::Reads) << true;
    }

    // Aborted, a reply has finished before abort() returns, as a cancelled one;
    // deleted on its way, it says nothing more.
    void cutShort()
    {
        QFETCH(int, effect);
        QFETCH(bool, streamed);
        jr::HttpRequest request(QUrl(m_server->baseUrl() + QStringLiteral("/media/lesson-b")));
        request.effect = jr::HttpRequest::Effect(effect);
        const auto send = [&] { return streamed ? jr::NetworkAccess::stream(request) : jr::NetworkAccess::get(request); };
        jr::HttpReply *reply = send();
        reply->setReadBufferSize(16 * 1024);
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(QSignalSpy(reply, &jr::HttpReply::readyRead).wait(20000));
        reply->abort();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), 5);
        QCOMPARE(reply->errorName(), QByteArray("OperationCanceledError"));
        delete reply;

        jr::HttpReply *dropped = send();
        int after = 0;
        connect(dropped, &jr::HttpReply::finished, this, [&] { ++after; });
        QVERIFY(QSignalSpy(dropped, &jr::HttpReply::readyRead).wait(20000));
        delete dropped;
        QTest::qWait(200);
        QCOMPARE(after, 0);
    }

    // A streamed file's bytes are those a plain read gets, taken in whatever pieces the
    // reader asks for; one the reader leaves unread holds no more than its bound and a
    // chunk, and goes on once read.
    void streamGivesTheFileWithinItsBound()
    {
        const QUrl url(m_server->baseUrl() + QStringLiteral("/media/lesson-c"));
        jr::HttpRequest request(url);
        request.setHeader("Accept-Encoding", "identity");
        jr::HttpReply *plain = jr::NetworkAccess::get(request);
        QByteArray expected;
        connect(plain, &jr::HttpReply::readyRead, plain, [&] { expected += plain->readAll(); });
        QVERIFY(QSignalSpy(plain, &jr::HttpReply::finished).wait(20000));
        expected += plain->readAll();
        delete plain;
        QVERIFY(expected.size() >= 3 * 1024 * 1024); // several times the bound

        jr::HttpReply *reply = jr::NetworkAccess::stream(request);
        constexpr qint64 bound = 1024 * 1024;
        constexpr qint64 chunk = 256 * 1024; // what the reading thread hands over at most
        reply->setReadBufferSize(bound);
        QTRY_VERIFY_WITH_TIMEOUT(reply->bytesAvailable() >= bound, 20000);
        QTest::qWait(300); // nothing read meanwhile: nothing more may come
        QVERIFY2(reply->bytesAvailable() <= bound + chunk, QByteArray::number(reply->bytesAvailable()));
        QVERIFY(!reply->isFinished());

        QByteArray got;
        char small[1000];
        const qint64 first = reply->read(small, sizeof small);
        QCOMPARE(first, qint64(sizeof small));
        got.append(small, int(first));
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        // Pieces smaller than what comes over: chunks are split as well as taken whole.
        const auto drain = [&] {
            while (reply->bytesAvailable() > 0)
                got += reply->read(100000);
        };
        connect(reply, &jr::HttpReply::readyRead, reply, drain);
        drain();
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        drain();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), 0);
        QCOMPARE(reply->statusCode(), 200);
        QCOMPARE(reply->contentLength(), qint64(expected.size()));
        QVERIFY(got == expected);
        delete reply;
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
            << int(PostPeer::Then::HangUp) << 64 * 1024 << QByteArray("RemoteHostClosedError");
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

    void throughAProxyWithoutTunnels_data()
    {
        QTest::addColumn<int>("effect");
        QTest::newRow("a GET that reads") << int(jr::HttpRequest::Effect::Reads);
        QTest::newRow("a GET that changes") << int(jr::HttpRequest::Effect::Changes);
    }

    // Behind an HTTP proxy that tunnels nothing, the server known by a name only the
    // proxy resolves: a GET that changes data goes to the proxy as a plain request, as
    // a read does, with the head a read has, byte for byte, and reaches the server once.
    void throughAProxyWithoutTunnels()
    {
        QFETCH(int, effect);
        PostPeer peer{PostPeer::Then::Answer};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        jr::test::PlainProxy proxy;
        QVERIFY(proxy.start());
        proxy.route("services.invalid", peer.serverPort());
        ProxyEnvironment environment(proxy.address());
        const QUrl url(QStringLiteral("http://services.invalid/NewsAndInfosManagement.asmx/GetInfo?InfoId=7&SourceId=1&hitNum=1"));
        jr::HttpRequest request(url);
        request.effect = jr::HttpRequest::Effect(effect);
        jr::HttpReply *reply = jr::NetworkAccess::get(request);
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->errorName(), QByteArray("NoError"));
        QCOMPARE(reply->statusCode(), 200);
        QCOMPARE(reply->readAll(), QByteArray("ok"));
        delete reply;
        QCOMPARE(proxy.tunnelsRefused(), 0);
        QCOMPARE(peer.heads.size(), 1);
        QCOMPARE(proxy.heads().size(), 1);
        const QByteArray head = proxy.heads().first();
        QVERIFY2(head.startsWith("GET http://services.invalid/NewsAndInfosManagement.asmx/GetInfo?InfoId=7&SourceId=1&hitNum=1"
                                 " HTTP/1.1\r\nHost: services.invalid\r\n"),
                 head.constData());

        jr::HttpReply *plain = jr::NetworkAccess::get(jr::HttpRequest(url));
        QVERIFY(QSignalSpy(plain, &jr::HttpReply::finished).wait(20000));
        QCOMPARE(plain->errorName(), QByteArray("NoError"));
        delete plain;
        QCOMPARE(proxy.heads().last(), head);
        QCOMPARE(proxy.tunnelsRefused(), 0);
    }

    void postSendsTheBytesAReadingPostSends_data()
    {
        QTest::addColumn<bool>("proxied");
        QTest::addColumn<int>("size");
        QTest::newRow("straight, a form") << false << 700;
        QTest::newRow("straight, a photo's worth") << false << 3 * 1024 * 1024;
        QTest::newRow("through a proxy, a form") << true << 700;
        QTest::newRow("through a proxy, a photo's worth") << true << 3 * 1024 * 1024;
    }

    // A POST that changes data goes out once by its own road, yet the server sees what
    // it sees of a POST that reads, which Qt sends: the request line and the headers
    // in their order, byte for byte, and the body.
    void postSendsTheBytesAReadingPostSends()
    {
        QFETCH(bool, proxied);
        QFETCH(int, size);
        PostPeer peer{PostPeer::Then::Answer};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        jr::test::PlainProxy proxy;
        std::optional<ProxyEnvironment> environment;
        QString host = QStringLiteral("127.0.0.1:%1").arg(peer.serverPort());
        if (proxied) {
            QVERIFY(proxy.start());
            proxy.route("services.invalid", peer.serverPort());
            environment.emplace(proxy.address());
            host = QStringLiteral("services.invalid");
        }
        QByteArray body = "userId=1&infoId=7&content=" + QByteArray(size, 'x').toBase64().left(size) + "&sourceId=1";
        const QUrl url(QStringLiteral("http://%1/NewsAndInfosManagement.asmx/SubInfoComment").arg(host));
        const auto post = [&](jr::HttpRequest::Effect effect) {
            jr::HttpRequest request(url);
            request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
            request.effect = effect;
            const std::unique_ptr<jr::HttpReply> reply(jr::NetworkAccess::post(request, body));
            return QSignalSpy(reply.get(), &jr::HttpReply::finished).wait(20000) && reply->errorName() == "NoError"
                && reply->readAll() == "ok";
        };
        QVERIFY(post(jr::HttpRequest::Effect::Reads));
        QVERIFY(post(jr::HttpRequest::Effect::Changes));
        QCOMPARE(peer.heads.size(), 2);
        QVERIFY2(peer.heads.at(0).startsWith("post /newsandinfosmanagement.asmx/subinfocomment http/1.1\r\n"),
                 peer.heads.at(0).constData());
        QVERIFY2(peer.heads.at(0).contains(QByteArray("\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n")),
                 peer.heads.at(0).constData());
        QCOMPARE(peer.heads.at(1), peer.heads.at(0));
        QVERIFY(peer.bodies.at(0) == body);
        QVERIFY(peer.bodies.at(1) == body);
        if (proxied) {
            QCOMPARE(proxy.heads().size(), 2);
            QCOMPARE(proxy.heads().at(1), proxy.heads().at(0));
            QVERIFY2(proxy.heads().at(0).startsWith("POST http://services.invalid/NewsAndInfosManagement.asmx/SubInfoComment"
                                                    " HTTP/1.1\r\nHost: services.invalid\r\n"),
                     proxy.heads().at(0).constData());
        }
    }

    void proxyAskingCredentials_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("effect");
        QTest::addColumn<QByteArray>("userInfo");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("picture");
        const int changes = int(jr::HttpRequest::Effect::Changes);
        const int reads = int(jr::HttpRequest::Effect::Reads);
        using Scheme = jr::test::PlainProxy::Scheme;
        for (const auto scheme : {Scheme::Basic, Scheme::Digest, Scheme::DigestOrBasic}) {
            const char *name = scheme == Scheme::Basic ? "Basic" : scheme == Scheme::Digest ? "Digest" : "Digest or Basic";
            const auto row = [name, scheme](const char *what, const char *verb, int effect, const char *userInfo,
                                            int status, bool picture = false) {
                QTest::addRow("%s, %s", name, what) << QByteArray(verb) << effect << QByteArray(userInfo) << status
                                                   << int(scheme) << picture;
            };
            row("a picture, right credentials", "GET", reads, "jr:s3cret", 200, true);
            row("a POST that changes, right credentials", "POST", changes, "jr:s3cret", 200);
            row("a GET that changes, right credentials", "GET", changes, "jr:s3cret", 200);
            row("a POST that reads, right credentials", "POST", reads, "jr:s3cret", 200);
            row("a POST that changes, wrong password", "POST", changes, "jr:guess", 407);
            row("a GET that changes, wrong password", "GET", changes, "jr:guess", 407);
            row("a POST that changes, no credentials", "POST", changes, "", 407);
            row("a POST that reads, wrong password", "POST", reads, "jr:guess", 407);
        }
    }

    // Behind a proxy that asks for credentials, those of http_proxy answer the scheme
    // it asked for in its 407, a change's as a read's: it passes then, and reaches its
    // server once. Wrong or missing, the proxy's 407 is the answer, with the request
    // never past the proxy.
    void proxyAskingCredentials()
    {
        QFETCH(QByteArray, verb);
        QFETCH(int, effect);
        QFETCH(QByteArray, userInfo);
        QFETCH(int, status);
        QFETCH(int, scheme);
        QFETCH(bool, picture);
        const bool basic = jr::test::PlainProxy::Scheme(scheme) == jr::test::PlainProxy::Scheme::Basic;
        PostPeer peer{PostPeer::Then::Answer};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        jr::test::PlainProxy proxy;
        QVERIFY(proxy.start());
        proxy.route("services.invalid", peer.serverPort());
        proxy.requireCredentials("jr", "s3cret", jr::test::PlainProxy::Scheme(scheme));
        // A Digest answer names the request-target as the request line does.
        proxy.requireExactDigestUri();
        QString address = proxy.address();
        if (!userInfo.isEmpty())
            address.replace(QStringLiteral("http://"), QStringLiteral("http://") + QString::fromLatin1(userInfo) + QLatin1Char('@'));
        ProxyEnvironment environment(address);
        const QByteArray body = "userId=1&suggestContent=5biM5pyb&sourceId=1";
        jr::HttpRequest request(QUrl(QStringLiteral("http://services.invalid/UsersManagement.asmx/InsertSuggest%1")
                                         .arg(verb == "GET" ? QStringLiteral("?") + QString::fromLatin1(body) : QString())));
        request.effect = jr::HttpRequest::Effect(effect);
        if (picture)
            request.connections = jr::HttpRequest::Connections::Pictures;
        jr::HttpReply *reply = nullptr;
        if (verb == "GET") {
            reply = jr::NetworkAccess::get(request);
        } else {
            request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
            reply = jr::NetworkAccess::post(request, body);
        }
        QVERIFY(QSignalSpy(reply, &jr::HttpReply::finished).wait(20000));
        QCOMPARE(reply->statusCode(), status);
        const auto seen = proxy.seen();
        QVERIFY(!seen.isEmpty());
        using Credentials = jr::test::PlainProxy::Credentials;
        if (status == 200) {
            QCOMPARE(reply->errorName(), QByteArray("NoError"));
            QCOMPARE(reply->readAll(), QByteArray("ok"));
            QCOMPARE(peer.heads.size(), 1);
            if (verb == "POST")
                QVERIFY(peer.bodies.first() == body);
            // A change learns the new proxy's scheme from its 407, and answers it then.
            if (jr::HttpRequest::Effect(effect) == jr::HttpRequest::Effect::Changes)
                QCOMPARE(seen.size(), 2);
            if (!basic)
                QCOMPARE(proxy.headsAnsweringWith("Basic"), 0);
            QCOMPARE(seen.last().credentials, Credentials::Right);
            QVERIFY(seen.last().passed);
            // Passed on once, the last time: every try before it was turned away.
            for (const auto &request : seen.mid(0, seen.size() - 1))
                QVERIFY(!request.passed);
        } else {
            QCOMPARE(reply->errorName(), QByteArray("ProxyAuthenticationRequiredError"));
            QCOMPARE(peer.heads.size(), 0);
            for (const auto &request : seen)
                QVERIFY(!request.passed);
            QCOMPARE(seen.last().credentials, userInfo.isEmpty() ? Credentials::None : Credentials::Wrong);
            // A password goes in the clear only to a proxy that asked for Basic.
            if (!basic)
                QCOMPARE(proxy.headsAnsweringWith("Basic"), 0);
        }
        delete reply;
    }

    void noProxyNamesTheServerOfAnyPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("named");
        for (const char *path : {"/upload/course/12_ios@1x.jpg", "/upload/course/12_ios.jpg", "/a@b/c@2x.png?v=1@2"}) {
            QTest::addRow("%s, no_proxy names the server", path) << QString::fromLatin1(path) << true;
            QTest::addRow("%s, no_proxy names another", path) << QString::fromLatin1(path) << false;
        }
    }

    // Where no_proxy names the server, its addresses go straight to it whatever their
    // path holds: a class picture's "12_ios@1x.jpg" too, read by Qt, and as the proxy
    // the app's other clients (a change, a video stream) are given. The server is known
    // to the proxy alone here, so going straight to it finds no such host.
    void noProxyNamesTheServerOfAnyPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, named);
        PostPeer peer{PostPeer::Then::Answer};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        jr::test::PlainProxy proxy;
        QVERIFY(proxy.start());
        proxy.route("pictures.invalid", peer.serverPort());
        ProxyEnvironment environment(proxy.address());
        qputenv("no_proxy", named ? "example.com,pictures.invalid" : "example.com");
        const auto unset = qScopeGuard([] { qunsetenv("no_proxy"); });
        const QUrl address(QStringLiteral("http://pictures.invalid:%1%2").arg(peer.serverPort()).arg(path));
        QVERIFY(address.isValid());
        QCOMPARE(address.host(), QStringLiteral("pictures.invalid"));

        const QUrl proxied = jr::NetworkAccess::proxyFor(address);
        QCOMPARE(proxied.isEmpty(), named);
        if (!named)
            QCOMPARE(proxied.port(), int(proxy.serverPort()));
        jr::HttpRequest request(address);
        request.connections = jr::HttpRequest::Connections::Pictures;
        const std::unique_ptr<jr::HttpReply> reply(jr::NetworkAccess::get(request));
        QVERIFY(QSignalSpy(reply.get(), &jr::HttpReply::finished).wait(20000));
        if (named) {
            QCOMPARE(reply->errorName(), QByteArray("HostNotFoundError"));
            QCOMPARE(proxy.seen().size(), 0);
            QCOMPARE(peer.heads.size(), 0);
        } else {
            QCOMPARE(reply->errorName(), QByteArray("NoError"));
            QCOMPARE(proxy.seen().size(), 1);
            QCOMPARE(peer.heads.size(), 1);
        }
    }

    void tunnelRefused_data()
    {
        using Scheme = jr::test::PlainProxy::Scheme;
        QTest::addColumn<QByteArray>("userInfo");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("changes");
        for (const bool changes : {true, false}) {
            for (const auto scheme : {Scheme::Basic, Scheme::Digest, Scheme::DigestOrBasic}) {
                const char *name = scheme == Scheme::Basic ? "Basic" : scheme == Scheme::Digest ? "Digest" : "Digest or Basic";
                const char *verb = changes ? "change" : "read";
                QTest::addRow("%s, %s, wrong password", verb, name)
                    << QByteArray("jr:guess") << QByteArray("ProxyAuthenticationRequiredError") << int(scheme) << changes;
                QTest::addRow("%s, %s, right, but no tunnels", verb, name)
                    << QByteArray("jr:s3cret") << QByteArray(changes ? "ProxyConnectionRefusedError" : "") << int(scheme)
                    << changes;
            }
        }
    }

    // A change or a read to an https address asks the proxy for a tunnel, with the
    // credentials in the scheme the proxy asks for: never Basic to one asking for
    // Digest, and a Digest answer naming the CONNECT's own target. Refused, for the
    // credentials or for the tunnel, the request never went out.
    void tunnelRefused()
    {
        QFETCH(QByteArray, userInfo);
        QFETCH(QByteArray, error);
        QFETCH(int, scheme);
        QFETCH(bool, changes);
        jr::test::PlainProxy proxy;
        QVERIFY(proxy.start());
        proxy.requireCredentials("jr", "s3cret", jr::test::PlainProxy::Scheme(scheme));
        proxy.requireExactDigestUri();
        ProxyEnvironment environment(proxy.address().replace(QStringLiteral("http://"),
                                                             QStringLiteral("http://") + QString::fromLatin1(userInfo) + '@'));
        qputenv("https_proxy", qgetenv("http_proxy"));
        jr::HttpRequest request(QUrl(QStringLiteral("https://services.invalid/UsersManagement.asmx/InsertSuggest")));
        request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        request.effect = changes ? jr::HttpRequest::Effect::Changes : jr::HttpRequest::Effect::Reads;
        const std::unique_ptr<jr::HttpReply> reply(changes ? jr::NetworkAccess::post(request, "userId=1")
                                                           : jr::NetworkAccess::get(request));
        QVERIFY(QSignalSpy(reply.get(), &jr::HttpReply::finished).wait(20000));
        qunsetenv("https_proxy");
        // Qt names a refused tunnel by an error of its own ("Proxy denied connection").
        if (!error.isEmpty())
            QCOMPARE(reply->errorName(), error);
        else
            QVERIFY(reply->errorName() != "NoError" && reply->errorName() != "ProxyAuthenticationRequiredError");
        QVERIFY(!reply->requestSent());
        QVERIFY(!proxy.seen().isEmpty());
        for (const auto &request : proxy.seen())
            QCOMPARE(request.method, QByteArray("CONNECT"));
        QCOMPARE(proxy.seen().last().credentials,
                 userInfo == "jr:s3cret" ? jr::test::PlainProxy::Credentials::Right : jr::test::PlainProxy::Credentials::Wrong);
        if (jr::test::PlainProxy::Scheme(scheme) != jr::test::PlainProxy::Scheme::Basic)
            QCOMPARE(proxy.headsAnsweringWith("Basic"), 0);
    }

    // A POST that changes data tells that it went out only once its body went out whole:
    // a server that hangs up as its head comes may have seen none of it.
    void postWentOutWithItsWholeBody_data()
    {
        QTest::addColumn<int>("then");
        QTest::addColumn<bool>("sent");
        QTest::newRow("read whole, then hung up") << int(PostPeer::Then::HangUp) << true;
        QTest::newRow("hung up as the head came") << int(PostPeer::Then::HangUpAfterHead) << false;
        QTest::newRow("read whole, held unanswered") << int(PostPeer::Then::Hold) << true;
    }

    void postWentOutWithItsWholeBody()
    {
        QFETCH(int, then);
        QFETCH(bool, sent);
        PostPeer peer{PostPeer::Then(then)};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        jr::HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/UsersManagement.asmx/UpUserHeadImage").arg(peer.serverPort())));
        request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        request.transferTimeoutMs = 1500;
        // Far more than the socket buffers take: the head goes before the body can.
        const QByteArray body = "userId=1&headImg=" + QByteArray(24 * 1024 * 1024, 'A');
        jr::HttpReply *reply = jr::NetworkAccess::post(request, body);
        QSignalSpy finished(reply, &jr::HttpReply::finished);
        QVERIFY(finished.wait(30000));
        QVERIFY(reply->error() != 0);
        QCOMPARE(reply->requestSent(), sent);
        if (PostPeer::Then(then) == PostPeer::Then::Hold)
            QCOMPARE(reply->errorName(), QByteArray("OperationCanceledError"));
        QCOMPARE(peer.heads.size(), 1);
        delete reply;
    }

    // A GET that changes data opens no socket that listens (one another user of the
    // machine could reach) while it is on its way, and leaves none.
    void changingGetListensNowhere()
    {
        PostPeer peer{PostPeer::Then::Hold};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        const int before = listeningSockets();
        QVERIFY(before >= 1); // the peer's
        jr::HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/NewsAndInfosManagement.asmx/GetInfo?InfoId=7")
                                         .arg(peer.serverPort())));
        request.effect = jr::HttpRequest::Effect::Changes;
        jr::HttpReply *reply = jr::NetworkAccess::get(request);
        QTRY_COMPARE_WITH_TIMEOUT(peer.heads.size(), 1, 20000);
        QCOMPARE(listeningSockets(), before);
        reply->abort();
        QCOMPARE(reply->errorName(), QByteArray("OperationCanceledError"));
        delete reply;
        QCOMPARE(listeningSockets(), before);
    }

    // The cookies a read was given go with a GET that changes data, and those its
    // answer gives go with the reads after it: one jar for all the app's requests.
    void cookiesAreShared()
    {
        PostPeer peer{PostPeer::Then::Answer};
        peer.answerFor = [](const QByteArray &head) -> QByteArray {
            QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
            if (head.startsWith("get /cookies/first "))
                answer += "Set-Cookie: first=1; Path=/cookies\r\n";
            if (head.startsWith("get /cookies/second "))
                answer += "Set-Cookie: second=2; Path=/cookies\r\n";
            return answer + "\r\nok";
        };
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        const auto fetch = [&peer](const char *path, jr::HttpRequest::Effect effect) {
            jr::HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(peer.serverPort()).arg(QLatin1String(path))));
            request.effect = effect;
            const std::unique_ptr<jr::HttpReply> reply(jr::NetworkAccess::get(request));
            return QSignalSpy(reply.get(), &jr::HttpReply::finished).wait(20000) && reply->error() == 0;
        };
        QVERIFY(fetch("/cookies/first", jr::HttpRequest::Effect::Reads));
        QVERIFY(fetch("/cookies/second", jr::HttpRequest::Effect::Changes));
        QVERIFY(fetch("/cookies/third", jr::HttpRequest::Effect::Reads));
        QCOMPARE(peer.heads.size(), 3);
        QVERIFY2(!peer.heads.at(0).contains("cookie:"), peer.heads.at(0).constData());
        QVERIFY2(peer.heads.at(1).contains("\r\ncookie: first=1\r\n"), peer.heads.at(1).constData());
        const QByteArray third = peer.heads.at(2);
        QVERIFY2(third.contains("\r\ncookie: first=1; second=2\r\n") || third.contains("\r\ncookie: second=2; first=1\r\n"),
                 third.constData());
    }

    void redirectsAreFollowed_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<int>("requests");
        const int reads = int(jr::HttpRequest::Effect::Reads);
        const int changes = int(jr::HttpRequest::Effect::Changes);
        QTest::newRow("changes, to a path") << changes << QByteArray("/moved/here?x=1") << QByteArray("NoError") << 2;
        QTest::newRow("changes, to a whole address")
            << changes << QByteArray("http://127.0.0.1:PORT/moved/here?x=1") << QByteArray("NoError") << 2;
        QTest::newRow("reads, for ever") << reads << QByteArray("/start") << QByteArray("TooManyRedirectsError") << 51;
        QTest::newRow("changes, for ever") << changes << QByteArray("/start") << QByteArray("TooManyRedirectsError") << 51;
    }

    // A GET that changes data follows redirects as the app's other requests do, as far
    // as they do: the answer is the last hop's, and each hop is sent once.
    void redirectsAreFollowed()
    {
        QFETCH(int, effect);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, error);
        QFETCH(int, requests);
        PostPeer peer{PostPeer::Then::Answer};
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        location.replace("PORT", QByteArray::number(peer.serverPort()));
        peer.answerFor = [location](const QByteArray &head) -> QByteArray {
            if (head.startsWith("get /moved/here?x=1 "))
                return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 5\r\n\r\nmoved";
        };
        jr::HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/start").arg(peer.serverPort())));
        request.effect = jr::HttpRequest::Effect(effect);
        jr::HttpReply *reply = jr::NetworkAccess::get(request);
        QVERIFY(QSignalSpy(reply, &jr::HttpReply::finished).wait(20000));
        QCOMPARE(reply->errorName(), error);
        // A read may go again, where the peer closed a connection Qt kept.
        if (jr::HttpRequest::Effect(effect) == jr::HttpRequest::Effect::Changes)
            QCOMPARE(peer.heads.size(), requests);
        else
            QVERIFY(peer.heads.size() >= requests);
        QVERIFY2(peer.heads.first().startsWith("get /start http/1.1\r\n"), peer.heads.first().constData());
        if (error == "NoError") {
            QCOMPARE(reply->statusCode(), 200);
            QCOMPARE(reply->readAll(), QByteArray("ok"));
            QVERIFY2(peer.heads.last().startsWith("get /moved/here?x=1 http/1.1\r\n"), peer.heads.last().constData());
        }
        delete reply;
    }

    void compressedAnswersAreUndone_data()
    {
        QTest::addColumn<int>("effect");
        QTest::newRow("reads") << int(jr::HttpRequest::Effect::Reads);
        QTest::newRow("changes") << int(jr::HttpRequest::Effect::Changes);
    }

    // The answer to the encodings the request offers comes to its reader as it was
    // before the server packed it.
    void compressedAnswersAreUndone()
    {
        QFETCH(int, effect);
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += "<Result>" + QByteArray::number(i % 97) + "</Result>";
        const QByteArray packed = qCompress(text).mid(4); // a zlib stream, as "deflate" is sent
        PostPeer peer{PostPeer::Then::Answer};
        peer.answerFor = [packed](const QByteArray &) -> QByteArray {
            return "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(packed.size())
                   + "\r\n\r\n" + packed;
        };
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        jr::HttpRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/packed").arg(peer.serverPort())));
        request.effect = jr::HttpRequest::Effect(effect);
        jr::HttpReply *reply = jr::NetworkAccess::get(request);
        QByteArray received;
        connect(reply, &jr::HttpReply::readyRead, reply, [&] { received += reply->readAll(); });
        QVERIFY(QSignalSpy(reply, &jr::HttpReply::finished).wait(20000));
        received += reply->readAll();
        QCOMPARE(reply->errorName(), QByteArray("NoError"));
        QVERIFY2(peer.heads.first().contains("\r\naccept-encoding: zstd, br, gzip, deflate\r\n"), peer.heads.first().constData());
        QCOMPARE(received.size(), text.size());
        QVERIFY(received == text);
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
