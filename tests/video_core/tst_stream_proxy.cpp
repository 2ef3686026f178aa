// A lesson streamed by the real engine goes where the app's requests to its server
// go: through a proxy that asks for credentials, with them in its scheme; straight to the server
// where no_proxy names it, or where it is this machine's loopback.
#include "video/core/StreamRelay.h"
#include "video/core/VideoCloudPlayerController.h"

#include "platform/core/NetworkAccess.h"

#include "tests/support/PlainProxy.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest/QtTest>

#include <unistd.h>

using jr::video::VideoCloudPlayerController;

namespace {

// A video id the stand-in holds.
QString knownVideoId(const jr::test::TestServer &server)
{
    QString id;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(server.dataDir() + QStringLiteral("/jrserver.sqlite"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT video_id FROM open_classes ORDER BY id LIMIT 1"), db);
            if (q.next())
                id = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return id;
}

// A name of this machine's not spelled as loopback, when it leads to 127.0.0.1 (where
// the stand-in listens); empty otherwise.
QString machineName()
{
    const QString name = QHostInfo::localHostName().toLower();
    if (name.isEmpty() || name.startsWith(QLatin1String("localhost")))
        return {};
    return QHostInfo::fromName(name).addresses().contains(QHostAddress(QHostAddress::LocalHost)) ? name : QString();
}

} // namespace

class TstStreamProxy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        m_videoId = knownVideoId(*m_server);
        QVERIFY(!m_videoId.isEmpty());
    }

    void cleanup()
    {
        for (const char *name : {"http_proxy", "no_proxy"})
            qunsetenv(name);
    }

    void streamFollowsTheAppsProxy_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("noProxy");
        QTest::addColumn<bool>("throughProxy");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("exactUri");
        QTest::addColumn<bool>("credentials");
        const int basic = int(jr::test::PlainProxy::Scheme::Basic);
        const int digest = int(jr::test::PlainProxy::Scheme::Digest);
        QTest::newRow("a server only the proxy reaches") << "services.invalid" << false << true << basic << false << true;
        QTest::newRow("a server only a proxy asking for Digest reaches")
            << "services.invalid" << false << true << digest << false << true;
        QTest::newRow("a Digest proxy that checks the uri") << "services.invalid" << false << true << digest << true << true;
        QTest::newRow("a Digest or Basic proxy that checks the uri")
            << "services.invalid" << false << true << int(jr::test::PlainProxy::Scheme::DigestOrBasic) << true << true;
        QTest::newRow("a Basic proxy, checking Digest's uri") << "services.invalid" << false << true << basic << true << true;
        QTest::newRow("a proxy asking for nothing") << "services.invalid" << false << true << -1 << true << false;
        QTest::newRow("no_proxy names the server") << "MACHINE" << true << false << basic << true << true;
        QTest::newRow("the server on loopback") << "127.0.0.1" << false << false << basic << true << true;
    }

    void streamFollowsTheAppsProxy()
    {
        QFETCH(QString, host);
        QFETCH(bool, noProxy);
        QFETCH(bool, throughProxy);
        QFETCH(int, scheme);
        QFETCH(bool, exactUri);
        QFETCH(bool, credentials);
        if (host == QLatin1String("MACHINE")) {
            host = machineName();
            if (host.isEmpty())
                QSKIP("this machine's name does not lead to 127.0.0.1");
        }
        jr::test::PlainProxy proxy;
        QVERIFY(proxy.start());
        // Any name leads to the stand-in through the proxy: a stream that goes through
        // it where it should not still plays, and is seen there.
        proxy.route("services.invalid", m_server->port());
        proxy.route(host.toLatin1(), m_server->port());
        if (credentials)
            proxy.requireCredentials("jr", "s3cret", jr::test::PlainProxy::Scheme(scheme));
        if (exactUri)
            proxy.requireExactDigestUri();
        for (const char *name : {"https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
            qunsetenv(name);
        qputenv("http_proxy", credentials ? proxy.address().replace(QStringLiteral("http://"), QStringLiteral("http://jr:s3cret@")).toLatin1()
                                          : proxy.address().toLatin1());
        qputenv("no_proxy", noProxy ? host.toLatin1() : QByteArray("example.com"));

        VideoCloudPlayerController player({QStringLiteral("7D4A95E3B61C08F2"), QStringLiteral("key")});
        QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
        player.setContentURL(QUrl(QStringLiteral("http://%1:%2/videocloud/media/%3/20.webm")
                                      .arg(host)
                                      .arg(m_server->port())
                                      .arg(m_videoId)));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.3, 20000);
        player.stop();

        const auto seen = proxy.seenTo("/videocloud/media/");
        if (!throughProxy) {
            QCOMPARE(proxy.seen().size(), 0);
            return;
        }
        // The engine may first ask without credentials; what passed carried the right ones.
        int passed = 0;
        for (const auto &request : seen) {
            if (!request.passed)
                continue;
            ++passed;
            QCOMPARE(request.credentials,
                     credentials ? jr::test::PlainProxy::Credentials::Right : jr::test::PlainProxy::Credentials::None);
        }
        QVERIFY(passed > 0);
        // The password goes in the clear only to a proxy that asked for Basic.
        if (!credentials || jr::test::PlainProxy::Scheme(scheme) != jr::test::PlainProxy::Scheme::Basic)
            QCOMPARE(proxy.headsAnsweringWith("Basic"), 0);
    }

    // Behind a proxy that checks a Digest answer's uri, a long lesson seeks near its
    // end, fetching from there on rather than the whole file, and plays to its end,
    // told as an end.
    void streamSeeksAndEndsThroughAStrictProxy()
    {
        const double size = longLesson();
        QVERIFY(size > 0);
        jr::test::PlainProxy proxy;
        QVERIFY(behindStrictProxy(proxy));

        VideoCloudPlayerController player({QStringLiteral("7D4A95E3B61C08F2"), QStringLiteral("key")});
        QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
        QSignalSpy finished(&player, &VideoCloudPlayerController::playbackDidFinish);
        player.setContentURL(
            QUrl(QStringLiteral("http://services.invalid:%1/videocloud/media/%2/20.webm").arg(m_server->port()).arg(m_videoId)));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 20000);
        QVERIFY(qAbs(player.duration() - 3600) < 10);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.3, 20000);
        player.setCurrentPlaybackTime(3596);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 3596, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.first().first().toInt(), int(VideoCloudPlayerController::PlaybackEnded));

        const QJsonObject log = QJsonDocument::fromJson(
            m_server->get(QStringLiteral("/videocloud/__control/served?video=") + m_videoId).body).object();
        bool nearTheEnd = false;
        for (const QJsonValue &start : log.value(QStringLiteral("starts")).toArray())
            nearTheEnd = nearTheEnd || start.toDouble() > size * 0.95;
        QVERIFY2(nearTheEnd, QJsonDocument(log).toJson().constData());
        QVERIFY2(log.value(QStringLiteral("bytes")).toDouble() < size * 0.5, QJsonDocument(log).toJson().constData());
        for (const auto &request : proxy.seenTo("/videocloud/media/"))
            QVERIFY(!request.passed || request.credentials == jr::test::PlainProxy::Credentials::Right);
    }

    // A paused lesson behind a strict proxy stops being fetched once a bounded stretch
    // of it came, and one whose player goes (the screen left, the app quitting) while
    // its bytes are on their way lets them go.
    void pausedOrLeftStreamStopsFetching()
    {
        const double size = longLesson();
        QVERIFY(size > 0);
        jr::test::PlainProxy proxy;
        QVERIFY(behindStrictProxy(proxy));
        const auto served = [this] {
            return QJsonDocument::fromJson(m_server->get(QStringLiteral("/videocloud/__control/served?video=") + m_videoId).body)
                .object()
                .value(QStringLiteral("bytes"))
                .toDouble();
        };
        // True once the bytes served stood still for a second.
        double last = -1;
        QElapsedTimer still;
        const auto standsStill = [&] {
            const double now = served();
            if (now != last) {
                last = now;
                still.start();
            }
            return still.elapsed() >= 1000;
        };

        auto player = std::make_unique<VideoCloudPlayerController>(
            jr::video::VideoCloudAccount{QStringLiteral("7D4A95E3B61C08F2"), QStringLiteral("key")});
        player->setContentURL(
            QUrl(QStringLiteral("http://services.invalid:%1/videocloud/media/%2/20.webm").arg(m_server->port()).arg(m_videoId)));
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->currentPlaybackTime() > 0.5, 20000);
        player->pause();
        QTRY_VERIFY_WITH_TIMEOUT(standsStill(), 30000);
        // How far the engine reads ahead before the pause lands grows with the machine's
        // load (a quarter of the file on a busy box); never most of it.
        QVERIFY2(last < size * 0.5, qPrintable(QString::number(last)));

        // Playing from the middle, then gone while it fetches.
        const double paused = last;
        player->setCurrentPlaybackTime(1800);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(served() > paused, 20000);
        player.reset();
        last = -1;
        QTRY_VERIFY_WITH_TIMEOUT(standsStill(), 30000);
        QVERIFY2(last - paused < size * 0.25, qPrintable(QString::number(last - paused)));
    }

    // The network gone while a lesson streams through the proxy (the proxy stops, its
    // connections drop): the player stops and says so as a failure; with the proxy back
    // ▶ plays on. Neither the relay's connections nor its thread outlive the player.
    void streamCutOffAndBackPlaysOn()
    {
        const double size = longLesson();
        QVERIFY(size > 0);
        jr::test::PlainProxy proxy;
        QVERIFY(behindStrictProxy(proxy));
        const QSet<QByteArray> socketsBefore = tcpSockets();

        auto player = std::make_unique<VideoCloudPlayerController>(
            jr::video::VideoCloudAccount{QStringLiteral("7D4A95E3B61C08F2"), QStringLiteral("key")});
        QSignalSpy finished(player.get(), &VideoCloudPlayerController::playbackDidFinish);
        player->setContentURL(
            QUrl(QStringLiteral("http://services.invalid:%1/videocloud/media/%2/20.webm").arg(m_server->port()).arg(m_videoId)));
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->currentPlaybackTime() > 0.5, 20000);
        QCOMPARE(relayThreads(), 1);
        // Far from what was read ahead, so the picture needs the network.
        player->setCurrentPlaybackTime(1800);
        proxy.cut();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QCOMPARE(finished.first().first().toInt(), int(VideoCloudPlayerController::PlaybackError));
        QVERIFY(player->playbackState() != VideoCloudPlayerController::Playing);

        QVERIFY(proxy.resume());
        const double stoppedAt = player->currentPlaybackTime();
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == VideoCloudPlayerController::Playing
                                     && player->currentPlaybackTime() > stoppedAt + 0.5,
                                 30000);
        player.reset();
        QTRY_COMPARE_WITH_TIMEOUT(relayThreads(), 0, 20000);
        // The proxy's own listening socket, made anew by its resume, goes too. Sockets
        // open before (a kept-alive read of the stand-in's) may close by themselves.
        proxy.cut();
        QTRY_COMPARE_WITH_TIMEOUT(tcpSockets() - socketsBefore, QSet<QByteArray>(), 20000);
    }

    // The relay answers only under the path it gave, on loopback, passing a range on
    // and its answer back; a path it gave before, or any other, reaches nothing.
    void relayServesOnlyItsOwnPath()
    {
        QVERIFY(jr::NetworkAccess::load());
        jr::video::StreamRelay relay([](const jr::HttpRequest &request) { return jr::NetworkAccess::get(request); });
        const QUrl media(QStringLiteral("%1/videocloud/media/%2/20.webm").arg(m_server->baseUrl(), m_videoId));
        const QUrl before = relay.serve(media);
        const QUrl served = relay.serve(media);
        QCOMPARE(served.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(before.path() != served.path());
        const auto requests = [this] {
            return QJsonDocument::fromJson(m_server->get(QStringLiteral("/videocloud/__control/served?video=") + m_videoId).body)
                .object()
                .value(QStringLiteral("requests"))
                .toInt();
        };
        const auto ask = [&served](const QByteArray &path) -> QByteArray {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(served.port()));
            if (!socket.waitForConnected(20000))
                return QByteArray("not connected");
            socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=100-199\r\n\r\n");
            QByteArray answer;
            while (socket.state() != QAbstractSocket::UnconnectedState && socket.waitForReadyRead(20000))
                answer += socket.readAll();
            return answer + socket.readAll();
        };
        const int asked = requests();
        for (const QByteArray &path : {before.path(QUrl::FullyEncoded).toLatin1(), QByteArray("/videocloud/media/x/20.webm"),
                                       served.path(QUrl::FullyEncoded).toLatin1().chopped(1)}) {
            const QByteArray answer = ask(path);
            QVERIFY2(answer.startsWith("HTTP/1.1 404 "), QByteArray(path + " -> " + answer).constData());
        }
        QCOMPARE(requests(), asked);
        const QByteArray answer = ask(served.path(QUrl::FullyEncoded).toLatin1());
        QVERIFY2(answer.startsWith("HTTP/1.1 206 "), answer.left(300).constData());
        QVERIFY2(answer.contains("\r\nContent-Range: bytes 100-199/"), answer.left(300).constData());
        QCOMPARE(answer.size() - answer.indexOf("\r\n\r\n") - 4, 100);
        QCOMPARE(requests(), asked + 1);
    }

private:
    // Threads named as the relay names its own.
    static int relayThreads()
    {
        int n = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            n += comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "jr stream relay";
        }
        return n;
    }
    // The TCP sockets this process holds open, listening or connected, by inode.
    static QSet<QByteArray> tcpSockets()
    {
        QSet<QByteArray> tcp;
        for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
            QFile f(QString::fromLatin1(table));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : f.readAll().split('\n').mid(1)) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() > 9)
                    tcp.insert(fields.at(9));
            }
        }
        QSet<QByteArray> open;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            if (::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1) <= 0)
                continue;
            const QByteArray link(target);
            if (link.startsWith("socket:[") && tcp.contains(link.mid(8).chopped(1)))
                open.insert(link.mid(8).chopped(1));
        }
        return open;
    }
    // The stand-in's lesson made an hour and 120 MB long; its size, 0 when not made.
    double longLesson()
    {
        const auto made = m_server->post(
            QStringLiteral("/videocloud/__control/long?video=%1&seconds=3600&bytes=120000000").arg(m_videoId), QByteArray(),
            "application/x-www-form-urlencoded");
        return made.status == 200 ? QJsonDocument::fromJson(made.body).object().value(QStringLiteral("size")).toDouble() : 0;
    }
    // The app's requests to services.invalid go through `proxy`, which asks for Digest
    // and checks its uri; the app has the right credentials.
    bool behindStrictProxy(jr::test::PlainProxy &proxy)
    {
        if (!proxy.start())
            return false;
        proxy.route("services.invalid", m_server->port());
        proxy.requireCredentials("jr", "s3cret", jr::test::PlainProxy::Scheme::Digest);
        proxy.requireExactDigestUri();
        for (const char *name : {"https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
            qunsetenv(name);
        qputenv("http_proxy", proxy.address().replace(QStringLiteral("http://"), QStringLiteral("http://jr:s3cret@")).toLatin1());
        return true;
    }

    std::unique_ptr<jr::test::TestServer> m_server;
    QString m_videoId;
};

JR_TEST_GUI_MAIN(TstStreamProxy)
#include "tst_stream_proxy.moc"
