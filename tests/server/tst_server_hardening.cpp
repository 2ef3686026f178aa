// The stand-in under hostile or careless peers: big form bodies, made-up methods,
// browser pages reaching loopback, guessing, and slow connections. Two programs share
// this source: the forms, peers and ranges, and the media's conditions, the replies'
// encodings, the brake, the sizes and the logs (JR_SERVER_HARDENING_LATER).
#include "tests/server/ServerTestClient.h"
#include "tests/support/TestIsolation.h"

#include "ui/core/JRStringCipher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QDirIterator>
#include <QtTest/QtTest>

#include <sys/stat.h>

using namespace jr::test;

namespace {

// A jrserver of our own, for what TestServer keeps to itself: the printed token
// and a small worker pool.
struct OwnServer {
    // Temporary folder handed to the server as --data; `cloudClipPath` reads the server's SQLite
    // file from it, and it is removed when the OwnServer is destroyed.
    QTemporaryDir dir;
    QProcess process;
    // Stays 0 until `start` reads the port the server printed; the server is asked for `--port 0`,
    // so it picks a free port itself.
    quint16 port = 0;
    // Read from the server's second line of output and sent back by `tokenLine` as the
    // X-Control-Token header.
    QByteArray token;

    bool start(const QStringList &extra = {})
    {
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/jrserver"),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dir.path()}
                          + extra);
        if (!process.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Reading stops at two newlines, after 20 s, or when the process exits, so a server that
        // dies early does not cost the full 20 s.
        while (out.count('\n') < 2 && clock.elapsed() < 20000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
        const QList<QByteArray> lines = out.split('\n');
        const QByteArray listening = "listening on http://127.0.0.1:";
        const QByteArray control = "control token ";
        // `value` yields an empty array for a missing line, so a server that printed only one line
        // fails here instead of indexing past the end.
        if (!lines.value(0).startsWith(listening) || !lines.value(1).startsWith(control))
            return false;
        port = quint16(lines.value(0).mid(listening.size()).trimmed().toUInt());
        token = lines.value(1).mid(control.size()).trimmed();
        return port != 0;
    }

    // Asks the server to stop, then kills it if it is still running after 5 s. The last wait reaps
    // the process in either case.
    ~OwnServer()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }

    // One raw exchange; returns the status code (0 when none came back).
    int raw(const QByteArray &request, QByteArray *body = nullptr, QByteArray *head = nullptr) const
    {
        // Each call opens its own connection, so no keep-alive state carries from one call to the
        // next.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return 0;
        socket.write(request);
        QByteArray reply;
        // Keeps reading until the head and a body of the announced length have arrived. A 5 s
        // silence or a closed connection ends the loop with whatever came.
        while (socket.waitForReadyRead(5000)) {
            reply += socket.readAll();
            // Inside the loop, `head` is the offset of the blank line and hides the out-parameter
            // of the same name.
            const qsizetype head = reply.indexOf("\r\n\r\n");
            if (head < 0)
                continue;
            const QByteArray lengthKey = "Content-Length: ";
            const qsizetype at = reply.indexOf(lengthKey);
            // The length runs from after the key to the next CRLF, so "Content-Length: 12\r\n"
            // gives 12. A reply without the key counts as having an empty body, and reading stops
            // once the head is in.
            const qsizetype length = at < 0 ? 0 : reply.mid(at + lengthKey.size(), reply.indexOf("\r\n", at) - at - lengthKey.size()).toLongLong();
            // `head + 4` is where the body starts, just past the blank line.
            if (reply.size() >= head + 4 + length)
                break;
        }
        if (body)
            *body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
        if (head)
            *head = reply.left(reply.indexOf("\r\n\r\n") + 2);
        // In "HTTP/1.1 206 Partial Content", bytes 9 to 11 are "206". An empty or foreign reply
        // gives 0.
        return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
    }

    // Uses the numeric loopback name. `controlRefusesStrangers` builds its own Host header to try
    // other names.
    QByteArray hostLine() const { return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"; }
    QByteArray tokenLine() const { return "X-Control-Token: " + token + "\r\n"; }
};

// A photo-like picture: noise does not compress, as a real photo barely does.
QByteArray noisyPng(int side)
{
    // Every pixel gets three uniform random channels, which PNG cannot shrink much. The file stays
    // close to three bytes a pixel, so the `side` value sets the upload size.
    QImage image(side, side, QImage::Format_RGB32);
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < side; ++y) {
        // `Format_RGB32` stores one 32-bit `QRgb` per pixel, so a scan line can be written as an
        // array of `QRgb`.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(int(rng->bounded(256)), int(rng->bounded(256)), int(rng->bounded(256)));
    }
    // Encodes into memory. If `save` fails, the result is an empty array.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Every reply on one connection, interim ones too, to a request written in slices of
// `slice` bytes (0: at once); read until `finals` final replies came or the peer closed.
struct Exchange {
    // Statuses in arrival order, 1xx interim replies included. `bodies` runs in parallel, so index
    // i of each list belongs to the same reply.
    QList<int> statuses;
    QList<QByteArray> bodies;
};

// Only the first of the two programs of this source sends its requests in slices.
[[maybe_unused]] Exchange exchange(quint16 port, const QByteArray &request, int slice, int finals)
{
    Exchange out;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return out;
    QByteArray buffer;
    // A peer that asks whether to go on sends its body once told to.
    const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
    // With "Expect: 100-continue" only the head goes out first, and the body waits for the
    // server's reply. Otherwise the whole request counts as the first part and no waiting happens.
    const qsizetype firstPart = request.contains("Expect: 100-continue") ? headEnd : request.size();
    for (qsizetype at = 0; at < request.size();) {
        // Reached only when the first part is shorter than the request. It waits for one complete
        // reply head, either the 100 Continue or a final refusal. The bytes stay in `buffer`, so
        // the interim reply is still counted below.
        if (at == firstPart) {
            while (!buffer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
                buffer += socket.readAll();
        }
        // The first part and the rest are sliced separately. With `slice` 3, a 10-byte part goes
        // out as 3, 3, 3 and 1 bytes.
        const qsizetype end = at < firstPart ? firstPart : request.size();
        const qsizetype n = slice > 0 ? qMin<qsizetype>(slice, end - at) : end - at;
        socket.write(request.mid(at, n));
        socket.waitForBytesWritten(5000);
        at += n;
        // The pause gives the server a chance to read each slice on its own, which exercises the
        // parsers that resume mid-chunk.
        if (slice > 0)
            QTest::qWait(5); // each slice its own read on the server's side
    }
    // Counts final replies. The caller passes the number of statuses of 200 or more that it
    // expects.
    int finalsSeen = 0;
    QElapsedTimer clock;
    clock.start();
    // Parses every complete reply already in the buffer before reading more. 20 s is the overall
    // cap.
    while (finalsSeen < finals && clock.elapsed() < 20000) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QByteArray head = buffer.left(headEnd);
            const qsizetype at = head.indexOf("Content-Length: ");
            // The length is read from this reply's head alone; 16 is the size of the
            // "Content-Length: " key. An interim 100 carries no length and gets an empty body.
            const qsizetype length = at < 0 ? 0 : head.mid(at + 16, head.indexOf('\r', at) - at - 16).toLongLong();
            if (buffer.size() >= headEnd + 4 + length) {
                const int status = head.startsWith("HTTP/1.1 ") ? head.mid(9, 3).toInt() : 0;
                out.statuses << status;
                out.bodies << buffer.mid(headEnd + 4, length);
                buffer.remove(0, headEnd + 4 + length);
                // A reply that does not start with "HTTP/1.1 " counts as final, so an unreadable
                // answer still ends the wait.
                if (status >= 200 || status == 0)
                    ++finalsSeen;
                continue;
            }
        }
        // Stops when nothing is buffered and nothing arrives within 5 s, as when the server closed
        // the connection or has nothing more to send.
        if (!socket.waitForReadyRead(5000) && socket.bytesAvailable() == 0)
            break;
        buffer += socket.readAll();
    }
    return out;
}

// Sends a ValidateUser call with the name and password each passed through `JRStringCipher::seal`,
// and sourceId 1. The login brake tests go through it.
MethodReply login(TestServer &s, const QString &name, const QString &password)
{
    return callMethod(s, kUsersService, "ValidateUser",
                      {{"username", JRStringCipher::seal(name)}, {"pwd", JRStringCipher::seal(password)}, {"sourceId", "1"}});
}

} // namespace

class TestServerHardening : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
#ifndef JR_SERVER_HARDENING_LATER
    void avatarFormOfRealSize_data();
    void avatarFormOfRealSize();
    void madeUpMethodsAreNotKept();
    void controlRefusesStrangers_data();
    void controlRefusesStrangers();
    void controlChangesArePostOnly();
    void codeRequestsAreLimitedPerTarget();
    void failedLoginsAreSlowed();
    void slowPeersCannotHoldEveryWorker();
    void slowBodiesAndIdlePeersHoldNoWorker();
    void unfinishedRequestsHoldNoWorker_data();
    void unfinishedRequestsHoldNoWorker();
    void everyFramingIsReadWhole_data();
    void everyFramingIsReadWhole();
    void rangesAreCheckedFirst_data();
    void rangesAreCheckedFirst();
    void cloudMediaRangesPastTheEnd_data();
    void cloudMediaRangesPastTheEnd();
#else
    void mediaAnswersIfRange_data();
    void mediaAnswersIfRange();
    void aLongLessonChangedToTheSameLength();
    void repliesAreNeverBrotli_data();
    void repliesAreNeverBrotli();
    void loginBrakeOutlivesAFloodOfNames();
    void oversizeFieldsAreRefused_data();
    void oversizeFieldsAreRefused();
    void longCommentsAreRefusedNotCut_data();
    void longCommentsAreRefusedNotCut();
    void logsStayBounded();
    void dataIsOwnerOnly_data();
    void dataIsOwnerOnly();
#endif

private:
    // One TestServer shared by every test in the build. Tests that change its limits set them back
    // at their end for the tests that follow.
    std::unique_ptr<TestServer> m_server;
    // One server of our own for the rows that change nothing on it, started once.
    std::unique_ptr<OwnServer> m_reader;
    // Starts the shared OwnServer on first use. When the start fails it resets to null, so the
    // caller's QVERIFY fails that row and a later call tries again.
    OwnServer *reader()
    {
        if (!m_reader) {
            m_reader = std::make_unique<OwnServer>();
            if (!m_reader->start())
                m_reader.reset();
        }
        return m_reader.get();
    }
};

// One TestServer for the whole run. A failed check in `initTestCase` makes QtTest skip every test
// function.
void TestServerHardening::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
}

// The media path of the first open class's clip on the video cloud, or empty.
static QByteArray cloudClipPath(const OwnServer &s)
{
    // Looks up the first open class's video_id by reading the server's SQLite file directly, under
    // its own connection name "clips".
    QString videoId;
    {
        // The database and query live in this inner scope so they are destroyed before
        // `removeDatabase`. Qt warns about removing a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("clips"));
        db.setDatabaseName(s.dir.filePath(QStringLiteral("jrserver.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT video_id FROM open_classes ORDER BY id LIMIT 1")) && q.next())
                videoId = q.value(0).toString();
        }
    }
    // Removing the named connection lets the next call add "clips" again without a duplicate-name
    // warning.
    QSqlDatabase::removeDatabase(QStringLiteral("clips"));
    // A video_id of "abc" gives "/videocloud/media/abc/20.webm". No open class gives an empty
    // path, and the callers check for that.
    return videoId.isEmpty() ? QByteArray() : "/videocloud/media/" + videoId.toUtf8() + "/20.webm";
}

#ifndef JR_SERVER_HARDENING_LATER
void TestServerHardening::avatarFormOfRealSize_data()
{
    // Each row uploads a square noise PNG of this side length as the avatar of user 1.
    QTest::addColumn<int>("side");
    // The app's avatar size, and a picture big enough to pass 1 MB as a form.
    QTest::newRow("400x400") << 400;
    QTest::newRow("700x700") << 700;
}

void TestServerHardening::avatarFormOfRealSize()
{
    QFETCH(int, side);
    // The PNG goes into the form as Base64 text in the headImg field, next to userId.
    const QByteArray png = noisyPng(side);
    const QByteArray form = formEncode({{"userId", "1"}, {"headImg", QString::fromLatin1(png.toBase64())}});
    // Confirms the form is more than a small request before relying on it to test body size.
    QVERIFY(form.size() > 8 * 1024);
    const MethodReply r = unwrap(m_server->post("/UsersManagement.asmx/UpUserHeadImage", form));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.result(), QStringLiteral("1"));
    QCOMPARE(r.error(), QStringLiteral("上传成功"));

    // The stored avatar must come back byte for byte, so a body cut short or re-encoded on the way
    // in would fail this comparison.
    const TestServer::Reply stored = m_server->get("/avatars/1.png");
    QCOMPARE(stored.status, 200);
    QCOMPARE(stored.body, png);
}

// Requests to names that do not exist leave nothing behind, however many come.
void TestServerHardening::madeUpMethodsAreNotKept()
{
    // Each of the three bodies is 256 KB, enough that keeping them would be noticeable.
    const QByteArray big(256 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        // Posts to MadeUpA, MadeUpB and MadeUpC. Unknown methods must be refused with 500.
        const TestServer::Reply r =
            m_server->post(QStringLiteral("/UsersManagement.asmx/MadeUp%1").arg(QChar(u'A' + i)), "junk=" + big);
        QCOMPARE(r.status, 500);
    }
    // No record is found by the bare name or by the service-qualified path.
    QVERIFY(!m_server->lastRequest("MadeUpA").valid);
    QVERIFY(!m_server->lastRequest("UsersManagement.asmx/MadeUpB").valid);
    // A real method is still kept.
    callMethod(*m_server, kUsersService, "IsBindEmail", {{"userId", "1"}});
    QVERIFY(m_server->lastRequest("IsBindEmail").valid);
}

void TestServerHardening::controlRefusesStrangers_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("authorize"); // an authorisation asks for no token, only a local caller
    // Without the token, control calls are refused, but the authorize grant needs only a local
    // caller and still gives 200.
    QTest::newRow("no token") << QByteArray("127.0.0.1") << false << QByteArray() << 403 << 200;
    // A Host name other than a loopback name is refused everywhere, even with the right token.
    QTest::newRow("rebound name") << QByteArray("attacker.example") << true << QByteArray() << 403 << 403;
    // An Origin header naming another site is refused everywhere, even with the token and a
    // loopback Host.
    QTest::newRow("page of another origin") << QByteArray("127.0.0.1") << true << QByteArray("http://attacker.example") << 403 << 403;
    // The numeric loopback Host with the token and no Origin passes, and so does "localhost"
    // below.
    QTest::newRow("the tests") << QByteArray("127.0.0.1") << true << QByteArray() << 200 << 200;
    QTest::newRow("by name") << QByteArray("localhost") << true << QByteArray() << 200 << 200;
}

void TestServerHardening::controlRefusesStrangers()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, withToken);
    QFETCH(QByteArray, origin);
    QFETCH(int, status);
    // Every row gets a fresh server, because the allowed rows clear, seed and deny on it.
    OwnServer s;
    QVERIFY(s.start());
    // The printed control token is 32 bytes long.
    QCOMPARE(s.token.size(), 32);

    // A sign-in whose body the "last" call would hand out.
    const QByteArray login = "username=x&pwd=secret";
    // Records a sign-in whose body holds "secret". It needs no token, since it is an ordinary
    // service call.
    QCOMPARE(s.raw("POST /UsersManagement.asmx/ValidateUser HTTP/1.1\r\n" + s.hostLine()
                   + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + QByteArray::number(login.size()) + "\r\n\r\n" + login),
             200);

    QByteArray headers = "Host: " + host + ':' + QByteArray::number(s.port) + "\r\n";
    if (withToken)
        headers += s.tokenLine();
    if (!origin.isEmpty())
        headers += "Origin: " + origin + "\r\n";
    QByteArray body;
    QCOMPARE(s.raw("GET /__control/last?method=ValidateUser HTTP/1.1\r\n" + headers + "\r\n", &body), status);
    // The recorded body, and its password with it, may appear only in an allowed reply.
    QCOMPARE(body.contains("secret"), status == 200);
    // Every control endpoint below gets the same headers and must answer with the row's status.
    QCOMPARE(s.raw("GET /__control/code?key=13800000000 HTTP/1.1\r\n" + headers + "\r\n"), status);
    QCOMPARE(s.raw("POST /__control/clear HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n"), status);
    const QByteArray seed = "openClasses=3";
    QCOMPARE(s.raw("POST /__control/seed HTTP/1.1\r\n" + headers + "Content-Type: application/x-www-form-urlencoded\r\n"
                   + "Content-Length: " + QByteArray::number(seed.size()) + "\r\n\r\n" + seed),
             status);
    QCOMPARE(s.raw("POST /__control/seed?articles=1 HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n"), status);
    // The video cloud's and the lesson media's own controls answer the same way.
    QCOMPARE(s.raw("GET /videocloud/__control/count HTTP/1.1\r\n" + headers + "\r\n"), status);
    QCOMPARE(s.raw("POST /videocloud/__control/delay?ms=0 HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n"),
             status);
    QCOMPARE(s.raw("GET /__media/log?video=v1 HTTP/1.1\r\n" + headers + "\r\n"), status);
    QCOMPARE(s.raw("POST /__media/clear HTTP/1.1\r\n" + headers + "Content-Length: 0\r\n\r\n"), status);
    // So do the social platforms' test calls; a page cannot mint tokens either.
    QFETCH(int, authorize);
    QCOMPARE(s.raw("GET /sns/posts HTTP/1.1\r\n" + headers + "\r\n"), status);
    const QByteArray deny = "deny=1";
    QCOMPARE(s.raw("POST /sns/control HTTP/1.1\r\n" + headers + "Content-Type: application/x-www-form-urlencoded\r\n"
                   + "Content-Length: " + QByteArray::number(deny.size()) + "\r\n\r\n" + deny),
             status);
    const QByteArray key = "app_key=376250914";
    QByteArray reply;
    const int granted = s.raw("POST /sns/wechat/authorize HTTP/1.1\r\n" + headers
                                  + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                  + QByteArray::number(key.size()) + "\r\n\r\n" + key,
                              &reply);
    // A denying /sns/control that went through refuses the grant itself.
    QCOMPARE(granted, authorize == 200 && status == 200 ? 403 : authorize);
    // An access token may appear only in a granted reply.
    QCOMPARE(reply.contains("access_token"), granted == 200);
}

// A plain link or image tag (a GET) cannot change the server.
void TestServerHardening::controlChangesArePostOnly()
{
    // A private server, because the last step below sets a fault on it.
    OwnServer s;
    QVERIFY(s.start());
    const QByteArray headers = s.hostLine() + s.tokenLine();
    // Each state-changing control call made as a GET must get 405 even with a valid token.
    QCOMPARE(s.raw("GET /__control/fault?method=GetInfo&kind=500 HTTP/1.1\r\n" + headers + "\r\n"), 405);
    QCOMPARE(s.raw("GET /__control/version?num=9.9.9&isUpdate=True HTTP/1.1\r\n" + headers + "\r\n"), 405);
    QCOMPARE(s.raw("GET /__control/clear HTTP/1.1\r\n" + headers + "\r\n"), 405);
    QCOMPARE(s.raw("GET /__control/seed?openClasses=3 HTTP/1.1\r\n" + headers + "\r\n"), 405);
    QCOMPARE(s.raw("GET /__control/seed?articles=10 HTTP/1.1\r\n" + headers + "\r\n"), 405);
    // Integer division by 100 accepts any 4xx: 405 / 100 and 404 / 100 both give 4.
    QCOMPARE(s.raw("GET /videocloud/__control/delay?ms=9000 HTTP/1.1\r\n" + headers + "\r\n") / 100, 4);
    QCOMPARE(s.raw("GET /__media/set?video=v1&size=1 HTTP/1.1\r\n" + headers + "\r\n") / 100, 4);
    QCOMPARE(s.raw("GET /sns/control?deny=1 HTTP/1.1\r\n" + headers + "\r\n"), 405);
    QByteArray body;
    // An ordinary method still answers a GET. This one carries no token.
    QCOMPARE(s.raw("GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=3 HTTP/1.1\r\n" + s.hostLine() + "\r\n", &body), 200);
    // The Result is accepted either HTML-escaped inside the reply or as plain JSON.
    QVERIFY(body.contains("&quot;Result&quot;:&quot;1&quot;") || body.contains("\"Result\":\"1\""));

    // The same fault sent as a POST form takes effect and the next GetInfo fails with 500. The
    // 405s above therefore came from the method check, not from an endpoint that does nothing.
    const QByteArray form = "method=GetInfo&kind=500";
    QCOMPARE(s.raw("POST /__control/fault HTTP/1.1\r\n" + headers
                   + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + QByteArray::number(form.size()) + "\r\n\r\n" + form),
             200);
    QCOMPARE(s.raw("GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=3 HTTP/1.1\r\n" + s.hostLine() + "\r\n"), 500);
}

void TestServerHardening::codeRequestsAreLimitedPerTarget()
{
    // Allows three code requests per target on the shared server.
    QCOMPARE(m_server->post("/__control/limits", "codes=3").status, 200);
    const QString mobile = QStringLiteral("13912345670");
    QString last;
    // The three allowed sends succeed. `last` keeps the code the server issued last.
    for (int i = 0; i < 3; ++i) {
        const MethodReply r = callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", mobile}});
        QCOMPARE(r.result(), QStringLiteral("1"));
        last = m_server->latestCode(mobile);
    }
    // A fourth send to the same number is refused with the service's rate message.
    const MethodReply refused = callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", mobile}});
    QCOMPARE(refused.result(), QStringLiteral("0"));
    QCOMPARE(refused.error(), QStringLiteral("验证码发送过于频繁，请稍后再试"));
    // The refused request issued no new code.
    QCOMPARE(m_server->latestCode(mobile), last);
    // Another target is not held up by the first.
    QCOMPARE(callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", "13912345671"}}).result(),
             QStringLiteral("1"));
    // Sets the limit back to 5 for the tests that follow on the shared server.
    QCOMPARE(m_server->post("/__control/limits", "codes=5").status, 200);
}

void TestServerHardening::failedLoginsAreSlowed()
{
    // Allows three free misses and caps the wait at 300.
    QCOMPARE(m_server->post("/__control/limits", "freeLogins=3&maxLoginWait=300&reset=1").status, 200);
    // Within the free allowance, each miss gets the plain wrong-password error.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(login(*m_server, "demo", "wrong" + QString::number(i)).error(), QStringLiteral("用户名或密码错误"));
    // Now even the right password waits; the refusal says so.
    const MethodReply held = login(*m_server, "demo", "demo2026");
    QCOMPARE(held.result(), QStringLiteral("0"));
    QVERIFY2(held.error().startsWith(QStringLiteral("密码错误次数过多，请")), qPrintable(held.error()));
    QVERIFY(held.error().endsWith(QStringLiteral("秒后再试")));
    // Counted per account, whichever name is typed, and no one else is held.
    QCOMPARE(login(*m_server, "zz_nobody", "x").error(), QStringLiteral("用户名或密码错误"));

    // Lifts the allowance and resets, after which the right password signs in again.
    QCOMPARE(m_server->post("/__control/limits", "freeLogins=5&reset=1").status, 200);
    QCOMPARE(login(*m_server, "demo", "demo2026").result(), QStringLiteral("1"));
}

// Peers that dribble their request head, or connect and say nothing, give their
// worker back; a real client is served meanwhile.
void TestServerHardening::slowPeersCannotHoldEveryWorker()
{
    OwnServer s;
    // Four workers against the eight slow peers below.
    QVERIFY(s.start({QStringLiteral("--threads"), QStringLiteral("4")}));
    // Sets both the `head` and `idle` limits to 1, which the dribbling and silent peers must run
    // into.
    const QByteArray limits = "head=1&idle=1";
    QCOMPARE(s.raw("POST /__control/limits HTTP/1.1\r\n" + s.hostLine() + s.tokenLine()
                   + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + QByteArray::number(limits.size()) + "\r\n\r\n" + limits),
             200);

    std::vector<std::unique_ptr<QTcpSocket>> peers;
    // Even-numbered peers send a request line and then dribble header lines. Odd-numbered ones
    // connect and send nothing. That makes eight peers for four workers.
    for (int i = 0; i < 8; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port);
        QVERIFY(socket->waitForConnected(5000));
        if (i % 2 == 0)
            socket->write("GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=3 HTTP/1.1\r\n");
        peers.push_back(std::move(socket));
    }
    // A header line every 200 ms, well inside any per-read time-out.
    QTimer dribble;
    int line = 0;
    connect(&dribble, &QTimer::timeout, this, [&] {
        // Steps by two, so only the peers that started a request dribble.
        for (size_t i = 0; i < peers.size(); i += 2) {
            if (peers[i]->state() == QAbstractSocket::ConnectedState)
                peers[i]->write("X-Dribble-" + QByteArray::number(line) + ": 1\r\n");
        }
        ++line;
    });
    dribble.start(200);

    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/NewsAndInfosManagement.asmx/GetInfo?InfoId=3").arg(s.port)));
    QNetworkReply *reply = nam.get(request);
    // QTRY processes events while it waits, so the dribble timer keeps firing during the client's
    // request.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 8000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();

    // Every slow peer, dribbling or silent, must be closed by the server. The dribblers keep
    // sending throughout, so only a limit on the whole head, not on each read, can end them.
    for (auto &peer : peers)
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 8000);
    dribble.stop();
}

// Bodies dribbled below the body rate, and kept-alive connections that say nothing
// more, hold no worker: a real client is served meanwhile, and the dribblers are let go.
void TestServerHardening::slowBodiesAndIdlePeersHoldNoWorker()
{
    OwnServer s;
    // Two workers against twelve slow connections.
    QVERIFY(s.start({QStringLiteral("--threads"), QStringLiteral("2")}));
    // Idle connections and body reads may last 60, but the body must arrive at `bodyRate=1000` or
    // faster.
    const QByteArray limits = "idle=60&body=60&bodyRate=1000";
    QCOMPARE(s.raw("POST /__control/limits HTTP/1.1\r\n" + s.hostLine() + s.tokenLine()
                   + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + QByteArray::number(limits.size()) + "\r\n\r\n" + limits),
             200);

    std::vector<std::unique_ptr<QTcpSocket>> dribblers;
    // Six peers each announce a 100000-byte body and then send only a trickle of it.
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port);
        QVERIFY(socket->waitForConnected(5000));
        socket->write("POST /UsersManagement.asmx/InsertSuggest HTTP/1.1\r\n" + s.hostLine()
                      + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\n");
        dribblers.push_back(std::move(socket));
    }
    // Kept alive after one answered request, then silent for up to a minute.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Six peers make one complete request and then stay connected without a word.
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port);
        QVERIFY(socket->waitForConnected(5000));
        socket->write("GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=3 HTTP/1.1\r\n" + s.hostLine() + "\r\n");
        // Waits for the first bytes of the reply, so each connection is kept alive after a
        // finished exchange.
        QTRY_VERIFY_WITH_TIMEOUT(socket->bytesAvailable() > 0 || socket->waitForReadyRead(100), 8000);
        idle.push_back(std::move(socket));
    }
    // 20 bytes a second each: a thirtieth of the rate asked for.
    QTimer dribble;
    connect(&dribble, &QTimer::timeout, this, [&] {
        for (auto &peer : dribblers)
            if (peer->state() == QAbstractSocket::ConnectedState)
                peer->write("suggestContent=aaaa");
    });
    // At one write a second, a 100000-byte body would take far longer than any limit allows.
    dribble.start(1000);

    QNetworkAccessManager nam;
    // Three client requests must each be answered within 8 s while the twelve slow peers are still
    // connected.
    for (int i = 0; i < 3; ++i) {
        QNetworkReply *reply = nam.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/NewsAndInfosManagement.asmx/GetInfo?InfoId=3").arg(s.port))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 8000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    // Only the dribblers are expected to be closed, for falling below the body rate. The idle
    // peers are within their 60 and are not checked.
    for (auto &peer : dribblers)
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 10000);
    dribble.stop();
}

// A body past the payload limit, a chunked body, a POST that names no length and a
// head past its limit wait in the waiting loop, not on a worker: with two workers and
// six such peers, a client is served at once while the slow ones are still there.
void TestServerHardening::unfinishedRequestsHoldNoWorker_data()
{
    // The request head each of the six peers sends at once.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("dribble"); // every 200 ms
    QTest::addColumn<bool>("kept");          // the peer still connected once the client is served
    const QByteArray post = "POST /UsersManagement.asmx/InsertSuggest HTTP/1.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    // Announces 104857600 bytes, that is 100 × 1024 × 1024, far past the payload limit.
    QTest::newRow("100 MB body") << post + "Content-Length: 104857600\r\n\r\n" << QByteArray("suggestContent=a") << true;
    // Sends 4-byte chunks, each framed with its hex size, and never the closing zero chunk.
    QTest::newRow("chunked body") << post + "Transfer-Encoding: chunked\r\n\r\n" << QByteArray("4\r\naaaa\r\n") << true;
    QTest::newRow("chunked, 100-continue")
        << post + "Transfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n" << QByteArray("4\r\naaaa\r\n") << true;
    // A POST with neither a length nor a coding. No dribble follows it.
    QTest::newRow("POST without a length") << post + "\r\n" << QByteArray() << true;
    // Header lines are added until the head reaches 24 × 1024 bytes. It is never closed with a
    // blank line, and the server may drop the peer, so it is not expected to stay connected.
    QByteArray longHead = "GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=3 HTTP/1.1\r\n";
    for (int i = 0; longHead.size() < 24 * 1024; ++i)
        longHead += "X-Line-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("head past its limit") << longHead << QByteArray() << false;
}

void TestServerHardening::unfinishedRequestsHoldNoWorker()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, dribble);
    QFETCH(bool, kept);
    OwnServer s;
    // Two workers against six unfinished requests.
    QVERIFY(s.start({QStringLiteral("--threads"), QStringLiteral("2")}));
    // A body may come as slowly as it likes for a minute: only the waiting loop may hold it.
    const QByteArray limits = "idle=60&body=60&bodyRate=1";
    QCOMPARE(s.raw("POST /__control/limits HTTP/1.1\r\n" + s.hostLine() + s.tokenLine()
                   + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + QByteArray::number(limits.size()) + "\r\n\r\n" + limits),
             200);

    std::vector<std::unique_ptr<QTcpSocket>> peers;
    // All six peers send the same head, and each waits until the head has left the socket before
    // the next connects.
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, s.port);
        QVERIFY(socket->waitForConnected(5000));
        socket->write(head);
        QVERIFY(socket->waitForBytesWritten(5000));
        peers.push_back(std::move(socket));
    }
    QTimer trickle;
    // Every 200 ms each connected peer sends the row's dribble. Rows with an empty dribble send
    // nothing more.
    connect(&trickle, &QTimer::timeout, this, [&] {
        for (auto &peer : peers)
            if (peer->state() == QAbstractSocket::ConnectedState && !dribble.isEmpty())
                peer->write(dribble);
    });
    trickle.start(200);

    QNetworkAccessManager nam;
    for (int i = 0; i < 3; ++i) {
        QNetworkReply *reply = nam.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/NewsAndInfosManagement.asmx/GetInfo?InfoId=3").arg(s.port))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 8000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    // The rows that should be kept show that the client was served without dropping the slow peers
    // to make room.
    if (kept) {
        for (auto &peer : peers)
            QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    }
    trickle.stop();
}

// However a body is framed, the request reaches its handler whole or is refused at
// once with the reason: chunks in any slices, with extensions and trailers, a length
// named twice, codings the server does not speak, bodies past the 16 MB limit.
void TestServerHardening::everyFramingIsReadWhole_data()
{
    // A whole raw request, sent to the shared server.
    QTest::addColumn<QByteArray>("request");
    // Bytes per write, with 0 meaning one write.
    QTest::addColumn<int>("slice");
    // Every status expected on the connection, interim ones included, in order.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("infoId"); // of the first final reply's article, if any

    // Posts to GetInfo. The Host carries no port.
    const QByteArray post = "POST /NewsAndInfosManagement.asmx/GetInfo HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    // One chunk of hex size 8 holding "InfoId=3", then the zero chunk and an empty trailer.
    const QByteArray chunked = post + "Transfer-Encoding: chunked\r\n\r\n8\r\nInfoId=3\r\n0\r\n\r\n";
    QTest::newRow("chunked") << chunked << 0 << QList<int>{200} << "3";
    QTest::newRow("chunked, 3 bytes a read") << chunked << 3 << QList<int>{200} << "3";
    // Mixes the case of "Chunked", adds a chunk extension and a trailer field, and splits the form
    // across chunks of 3 and 5 bytes that join to "InfoId=3". It is sent 2 bytes at a time.
    QTest::newRow("chunked, extension and trailer")
        << post + "Transfer-Encoding: Chunked\r\n\r\n3;part=1\r\nInf\r\n5\r\noId=3\r\n0\r\nX-Sum: 8\r\n\r\n" << 2
        << QList<int>{200} << "3";
    // A second request follows on the same connection, so two final replies are expected. `infoId`
    // is checked on the first.
    QTest::newRow("chunked, then another request")
        << chunked + "GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" << 0
        << QList<int>{200, 200} << "3";
    // The body is held back until the 100 Continue arrives, so the interim reply comes before the
    // 200.
    QTest::newRow("100-continue") << post + "Expect: 100-continue\r\nContent-Length: 8\r\n\r\nInfoId=3" << 0
                                  << QList<int>{100, 200} << "3";
    // A POST with no length is read as having an empty body and answered at once. No article is
    // checked.
    QTest::newRow("no length: an empty body") << post + "\r\n" << 0 << QList<int>{200} << "";
    // Two different lengths are refused with 400 instead of being resolved in favour of either
    // one.
    QTest::newRow("two lengths") << post + "Content-Length: 8\r\nContent-Length: 9\r\n\r\nInfoId=3" << 0
                                 << QList<int>{400} << "";
    QTest::newRow("a length that is no number") << post + "Content-Length: 8x\r\n\r\nInfoId=3" << 0
                                                << QList<int>{400} << "";
    // A length together with chunked coding is refused.
    QTest::newRow("length and chunks") << post + "Content-Length: 8\r\nTransfer-Encoding: chunked\r\n\r\n8\r\nInfoId=3\r\n0\r\n\r\n"
                                       << 0 << QList<int>{400} << "";
    // A transfer coding the server does not implement gets 501.
    QTest::newRow("gzip coding") << post + "Transfer-Encoding: gzip\r\n\r\nInfoId=3" << 0 << QList<int>{501} << "";
    QTest::newRow("a chunk size that is no number") << post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nInfoId=3\r\n0\r\n\r\n"
                                                    << 0 << QList<int>{400} << "";

    // Past the limit, by length or in chunks: the body is taken in and thrown away, then refused.
    const QByteArray big(17 * 1024 * 1024, 'a');
    // 17 × 1024 × 1024 bytes of body, announced by length.
    QTest::newRow("17 MB by length") << post + "Content-Length: " + QByteArray::number(big.size()) + "\r\n\r\n" + big << 0
                                     << QList<int>{413} << "";
    QByteArray inChunks = post + "Transfer-Encoding: chunked\r\n\r\n";
    // Seventeen 1 MB chunks. Each size is written in hex as "100000".
    for (qsizetype at = 0; at < big.size(); at += 1024 * 1024)
        inChunks += QByteArray::number(1024 * 1024, 16) + "\r\n" + big.mid(at, 1024 * 1024) + "\r\n";
    inChunks += "0\r\n\r\n";
    QTest::newRow("17 MB in chunks") << inChunks << 0 << QList<int>{413} << "";
}

void TestServerHardening::everyFramingIsReadWhole()
{
    QFETCH(QByteArray, request);
    QFETCH(int, slice);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, infoId);
    QElapsedTimer clock;
    clock.start();
    // The finals to wait for are the statuses of 200 or more, so {100, 200} waits for 1 and {200,
    // 200} waits for 2.
    const Exchange got = exchange(m_server->port(), request, slice, int(std::count_if(statuses.begin(), statuses.end(), [](int s) { return s >= 200; })));
    // The whole status list must match, interim replies included.
    QCOMPARE(got.statuses, statuses);
    // None of them waits for more than it was sent.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    if (!infoId.isEmpty()) {
        // The first 200 is wrapped as a Reply so `unwrap` can parse it. Because the lists compared
        // equal, `indexOf(200)` also indexes `got.bodies`; for {100, 200} it gives 1.
        const MethodReply article = unwrap(TestServer::Reply{200, "text/xml", got.bodies.at(statuses.indexOf(200))});
        QCOMPARE(article.result(), QStringLiteral("1"));
        QCOMPARE(article.first().value(QStringLiteral("InfoId")).toString(), infoId);
    }
}

void TestServerHardening::rangesAreCheckedFirst_data()
{
    // The value of the Range header.
    QTest::addColumn<QByteArray>("ranges");
    QTest::addColumn<int>("status");
    // 3 KB of header, each part the whole file again.
    QByteArray repeated = "bytes=0-";
    for (int i = 0; i < 999; ++i)
        repeated += ",0-";
    // Up to four parts that neither overlap nor touch are served as 206.
    QTest::newRow("one part") << QByteArray("bytes=0-99") << 206;
    QTest::newRow("from an offset to the end") << QByteArray("bytes=100-") << 206;
    QTest::newRow("two apart") << QByteArray("bytes=0-9,20-29") << 206;
    QTest::newRow("four apart") << QByteArray("bytes=0-9,20-29,40-49,60-") << 206;
    QTest::newRow("the same part 1,000 times") << repeated << 416;
    // 0-99 and 50-149 share bytes 50 to 99.
    QTest::newRow("overlapping") << QByteArray("bytes=0-99,50-149") << 416;
    // "100-" runs to the end and so contains 150-160.
    QTest::newRow("touching an open part") << QByteArray("bytes=100-,150-160") << 416;
    QTest::newRow("five parts") << QByteArray("bytes=0-1,3-4,6-7,9-10,12-13") << 416;
    // A suffix range next to an ordinary part is refused even though they may not overlap.
    QTest::newRow("a suffix beside a part") << QByteArray("bytes=0-9,-10") << 416;
}

// The bundled HTTP library builds a multi-part reply in memory once per part,
// however often the parts repeat: such requests never reach it.
void TestServerHardening::rangesAreCheckedFirst()
{
    QFETCH(QByteArray, ranges);
    QFETCH(int, status);
    // The shared reader server, since a Range request changes nothing.
    OwnServer *own = reader();
    QVERIFY(own);
    const OwnServer &s = *own;
    // A media file, a static image and a page are all checked.
    for (const QByteArray &path : {QByteArray("/media/v1"), QByteArray("/images/focus/1.png"), QByteArray("/Default.aspx")}) {
        QByteArray body;
        QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "Range: " + ranges + "\r\n\r\n", &body), status);
        // A refusal must stay small, so no multi-part body was built.
        if (status == 416)
            QVERIFY(body.size() < 1024);
    }
    // The server answers the next client as usual.
    QCOMPARE(s.raw("GET /NewsAndInfosManagement.asmx/GetInfo?InfoId=3 HTTP/1.1\r\n" + s.hostLine() + "\r\n"), 200);
}

void TestServerHardening::cloudMediaRangesPastTheEnd_data()
{
    QTest::addColumn<QByteArray>("ranges");
    QTest::addColumn<int>("status");
    // `%last` and `%size` are replaced in the test by the clip's last offset and its size. For a
    // 5000-byte clip, "bytes=4999-" gives 206 and "bytes=5000-" gives 416.
    QTest::newRow("from the last byte") << QByteArray("bytes=%last-") << 206;
    QTest::newRow("from the end") << QByteArray("bytes=%size-") << 416;
    QTest::newRow("far past the end") << QByteArray("bytes=99999999-") << 416;
    // The last ten bytes exist in any clip longer than ten bytes, so this gives 206.
    QTest::newRow("a suffix") << QByteArray("bytes=-10") << 206;
}

// A download resuming past the end of a clip must learn that nothing is left.
void TestServerHardening::cloudMediaRangesPastTheEnd()
{
    QFETCH(QByteArray, ranges);
    QFETCH(int, status);
    OwnServer *own = reader();
    QVERIFY(own);
    const OwnServer &s = *own;
    // The clip path comes from the server's own database, so the test depends on it having at
    // least one open class.
    const QByteArray path = cloudClipPath(s);
    QVERIFY(!path.isEmpty());
    QByteArray whole;
    // A plain GET gives the clip's true size, which the ranges below are built from.
    QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "\r\n", &whole), 200);
    QVERIFY(whole.size() > 1000);
    const QByteArray size = QByteArray::number(whole.size());
    // The QFETCH value is a local copy, so it can be edited in place.
    ranges.replace("%last", QByteArray::number(whole.size() - 1)).replace("%size", size);
    QByteArray head;
    QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "Range: " + ranges + "\r\n\r\n", nullptr, &head),
             status);
    if (status == 416)
        QVERIFY2(head.contains(QByteArray("Content-Range: bytes */" + size + "\r\n")), head.constData());
    else
        QVERIFY2(head.contains(QByteArray("/" + size + "\r\n")), head.constData());
}

#else
void TestServerHardening::mediaAnswersIfRange_data()
{
    QTest::addColumn<QByteArray>("path");    // "cloud": a clip of the video cloud
    QTest::addColumn<QByteArray>("ifRange"); // "tag": the ETag of the file's plain reply
    QTest::addColumn<int>("status");
    // For the lesson media and a cloud clip alike, only the file's own strong ETag gives a part. A
    // foreign tag, a weak form of its own tag, or a date all give the whole file.
    for (const QByteArray &path : {QByteArray("/media/v1"), QByteArray("cloud")}) {
        QTest::newRow(QByteArray(path + ", its own tag").constData()) << path << QByteArray("tag") << 206;
        QTest::newRow(QByteArray(path + ", another tag").constData()) << path << QByteArray("\"0123-4\"") << 200;
        QTest::newRow(QByteArray(path + ", its own tag, weak").constData()) << path << QByteArray("W/tag") << 200;
        QTest::newRow(QByteArray(path + ", a date").constData()) << path << QByteArray("Tue, 14 Nov 2023 22:13:20 GMT") << 200;
    }
    // /media/dated is given a known modified time in the test. If-Range equal to its Last-Modified
    // gives a part, and one second later gives the whole file.
    QTest::newRow("its Last-Modified") << QByteArray("/media/dated") << QByteArray("Tue, 14 Nov 2023 22:13:20 GMT")
                                       << 206;
    QTest::newRow("a second later") << QByteArray("/media/dated") << QByteArray("Tue, 14 Nov 2023 22:13:21 GMT") << 200;
}

// As a media server: a resume for another version of the file than the one on the
// server gets the whole file, never a part of the new one.
void TestServerHardening::mediaAnswersIfRange()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, ifRange);
    QFETCH(int, status);
    // The shared reader. Every row sets the same size and time for "dated" on it again, so the
    // order of rows does not matter.
    OwnServer *own = reader();
    QVERIFY(own);
    const OwnServer &s = *own;
    if (path == "cloud")
        path = cloudClipPath(s);
    QVERIFY(!path.isEmpty());
    // Makes the video "dated" 4096 bytes long with modified time 1700000000. That time must come
    // back as the Last-Modified checked below.
    QCOMPARE(s.raw("POST /__media/set?video=dated&size=4096&modified=1700000000 HTTP/1.1\r\n" + s.hostLine()
                   + s.tokenLine() + "Content-Length: 0\r\n\r\n"),
             200);
    QByteArray whole, head;
    // A plain GET supplies the whole file and the validators a resume would send.
    QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "\r\n", &whole, &head), 200);
    // Matches "\r\n<name>: " so that only the start of a header counts. The value runs from after
    // ": " (name size plus 4 past the CRLF) to the next CRLF.
    const auto field = [&head](const QByteArray &name) {
        const qsizetype at = head.indexOf(QByteArray("\r\n" + name + ": "));
        return at < 0 ? QByteArray() : head.mid(at + name.size() + 4, head.indexOf("\r\n", at + 2) - at - name.size() - 4);
    };
    const QByteArray tag = field("ETag");
    // The ETag must be a strong quoted tag, or the weak row below would not differ from the strong
    // one.
    QVERIFY2(tag.startsWith('"') && tag.endsWith('"'), head.constData());
    QVERIFY(!field("Date").isEmpty());
    if (path == "/media/dated")
        QCOMPARE(field("Last-Modified"), QByteArray("Tue, 14 Nov 2023 22:13:20 GMT"));
    // Turns "tag" into the real ETag. "W/tag" becomes the weak form of the same tag.
    ifRange.replace("tag", tag);
    QByteArray part;
    QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "Range: bytes=100-199\r\nIf-Range: " + ifRange
                       + "\r\n\r\n",
                   &part, &head),
             status);
    // A 206 must carry exactly bytes 100 to 199 of the whole file. Anything else must carry the
    // whole file.
    QCOMPARE(part, status == 206 ? whole.mid(100, 100) : whole);
}

// A lesson the video cloud makes again as another version, of the same length: a
// resume of the old one gets the new file whole.
void TestServerHardening::aLongLessonChangedToTheSameLength()
{
    // A private server, because the test rebuilds its clip.
    OwnServer s;
    QVERIFY(s.start());
    const QByteArray path = cloudClipPath(s);
    QVERIFY(!path.isEmpty());
    // Splitting "/videocloud/media/<id>/20.webm" on '/' gives "", "videocloud", "media", <id>, so
    // index 3 is the video id.
    const QByteArray video = path.split('/').value(3);
    // Rebuilds the clip as 60 seconds and 3145728 bytes (3 × 1024 × 1024) in the given version, so
    // both versions have the same length.
    const auto make = [&](int version) {
        return s.raw("POST /videocloud/__control/long?video=" + video + "&seconds=60&bytes=3145728&version="
                     + QByteArray::number(version) + " HTTP/1.1\r\n" + s.hostLine() + s.tokenLine()
                     + "Content-Length: 0\r\n\r\n");
    };
    QCOMPARE(make(0), 200);
    QByteArray before, head;
    QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "\r\n", &before, &head), 200);
    // The ETag value starts 8 bytes past the CRLF, after "\r\nETag: ".
    const qsizetype at = head.indexOf("\r\nETag: ");
    QVERIFY2(at >= 0, head.constData());
    const QByteArray tag = head.mid(at + 8, head.indexOf("\r\n", at + 2) - at - 8);
    QCOMPARE(make(1), 200);
    QByteArray after;
    // Resumes from 1 MB with the old version's tag. The server must send the whole new file with
    // 200.
    QCOMPARE(s.raw("GET " + path + " HTTP/1.1\r\n" + s.hostLine() + "Range: bytes=1048576-\r\nIf-Range: " + tag
                       + "\r\n\r\n",
                   &after),
             200);
    // The lengths match and the bytes differ, so a check on length alone could not have told the
    // versions apart.
    QCOMPARE(after.size(), before.size());
    QVERIFY(after != before);
}

void TestServerHardening::repliesAreNeverBrotli_data()
{
    // The Accept-Encoding value to send, with empty meaning no header.
    QTest::addColumn<QByteArray>("accepted");
    // The Content-Encoding expected back, with empty meaning none.
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("what Qt sends") << QByteArray("gzip, deflate, br") << QByteArray("gzip");
    QTest::newRow("brotli first, weighted") << QByteArray("br;q=1.0, gzip;q=0.8") << QByteArray("gzip");
    // When only brotli is acceptable, the reply goes out without any encoding.
    QTest::newRow("brotli alone") << QByteArray("br") << QByteArray();
    QTest::newRow("gzip alone") << QByteArray("gzip") << QByteArray("gzip");
    QTest::newRow("none asked") << QByteArray() << QByteArray();
}

// Brotli at the library's quality cost some milliseconds on every short reply.
void TestServerHardening::repliesAreNeverBrotli()
{
    QFETCH(QByteArray, accepted);
    QFETCH(QByteArray, encoding);
    OwnServer *own = reader();
    QVERIFY(own);
    const OwnServer &s = *own;
    // An empty row sends no Accept-Encoding header at all.
    const QByteArray acceptLine = accepted.isEmpty() ? QByteArray() : "Accept-Encoding: " + accepted + "\r\n";
    QByteArray body, head;
    QCOMPARE(s.raw("GET /NewsAndInfosManagement.asmx/PublicCoursePlay?courseId=101&userId=0&hitNum=0&sourceId=1 HTTP/1.1\r\n"
                   + s.hostLine() + acceptLine + "\r\n",
                   &body, &head),
             200);
    const QByteArray key = "Content-Encoding: ";
    const qsizetype at = head.indexOf(key);
    // The value runs from after the key to the next CRLF. An absent header gives an empty value.
    const QByteArray sent = at < 0 ? QByteArray() : head.mid(at + key.size(), head.indexOf("\r\n", at) - at - key.size());
    QCOMPARE(sent, encoding);
    // Gzip data starts with the bytes 1f 8b. An unencoded reply must show its JSON text directly.
    if (encoding == "gzip")
        QVERIFY(body.startsWith("\x1f\x8b"));
    else
        QVERIFY2(body.contains("CCVideoId"), body.left(200).constData());
}

// A flood of made-up names makes room by letting go of names that were never
// braked, not by forgetting the account that is being guessed at.
void TestServerHardening::loginBrakeOutlivesAFloodOfNames()
{
    // Two free misses, room for 20 tracked names, and a reset.
    QCOMPARE(m_server->post("/__control/limits", "freeLogins=2&maxLoginWait=300&loginNames=20&reset=1").status, 200);
    // Four misses, each after the brake's wait: the fifth try waits 4 s.
    for (int i = 0; i < 4; ++i) {
        // Before the third and fourth misses, the test waits 1100 and 2200 ms; 1100 << 0 is 1100
        // and 1100 << 1 is 2200.
        if (i >= 2)
            QTest::qWait(1100 << (i - 2));
        QCOMPARE(login(*m_server, "demo", "wrong" + QString::number(i)).error(), QStringLiteral("用户名或密码错误"));
    }
    // Sixty made-up names, three times the room allowed, each missing once.
    for (int i = 0; i < 60; ++i)
        QCOMPARE(login(*m_server, QStringLiteral("flood%1").arg(i), "x").error(), QStringLiteral("用户名或密码错误"));
    // The guessed account is still braked after the flood.
    const MethodReply held = login(*m_server, "demo", "demo2026");
    QCOMPARE(held.result(), QStringLiteral("0"));
    QVERIFY2(held.error().startsWith(QStringLiteral("密码错误次数过多，请")), qPrintable(held.error()));
    // Restores the allowance and name room and resets, after which the right password signs in.
    QCOMPARE(m_server->post("/__control/limits", "freeLogins=5&loginNames=20000&reset=1").status, 200);
    QCOMPARE(login(*m_server, "demo", "demo2026").result(), QStringLiteral("1"));
}

void TestServerHardening::oversizeFieldsAreRefused_data()
{
    // The service and method to call.
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    // The other fields, at ordinary sizes.
    QTest::addColumn<Pairs>("fields");
    // The name of the field that is filled to `size` characters.
    QTest::addColumn<QString>("big");
    QTest::addColumn<int>("size");
    // 1024 × 1024 characters. The answer sheet row uses three times that.
    const int mb = 1024 * 1024;
    QTest::newRow("feedback link type") << kUsersService << "InsertSuggest"
                                        << Pairs{{"userId", "1"}, {"linkMethod", ""}, {"suggestContent", "YWJj"}} << "linkType" << mb;
    // IsBindEmail gets only the oversized userId.
    QTest::newRow("user id") << kUsersService << "IsBindEmail" << Pairs{} << "userId" << mb;
    QTest::newRow("product comment type") << kUsersService << "CommentHandIn"
                                          << Pairs{{"userId", "1"}, {"productId", "1"}, {"content", "YWJj"}} << "type" << mb;
    QTest::newRow("class answer course") << kUsersService << "AnswerHandIn" << Pairs{{"userId", "1"}, {"jsonAnswer", "{}"}}
                                         << "courseId" << mb;
    QTest::newRow("class answer") << kUsersService << "AnswerHandIn" << Pairs{{"userId", "1"}, {"courseId", "1101"}}
                                  << "jsonAnswer" << mb;
    QTest::newRow("paper product type") << kStudyService << "SubmitPaper"
                                        << Pairs{{"userId", "1"}, {"paperId", "102"}, {"productId", "1"},
                                                 {"yourAnswerString", "{}"}}
                                        << "productType" << mb;
    QTest::newRow("answer sheet") << kStudyService << "SubmitPaper"
                                  << Pairs{{"userId", "1"}, {"paperId", "102"}, {"productId", "1"}, {"productType", "1"}}
                                  << "yourAnswerString" << 3 * mb;
}

// Values far beyond their use get the service's refusal; nothing is stored.
void TestServerHardening::oversizeFieldsAreRefused()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(Pairs, fields);
    QFETCH(QString, big);
    QFETCH(int, size);
    // The big value is all the digit '7', so it passes any check for numbers and only its length
    // can be refused.
    fields.append({big, QString(size, QLatin1Char('7'))});
    const MethodReply r = callMethod(*m_server, service, method, fields, true);
    QCOMPARE(r.status, 200);
    QVERIFY(r.jsonOk);
    QCOMPARE(r.result(), QStringLiteral("0"));
    // The refusal names the field that was too long.
    QCOMPARE(r.error(), QStringLiteral("参数过长：") + big);
}

void TestServerHardening::longCommentsAreRefusedNotCut_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("method");
    QTest::addColumn<Pairs>("fields");
    QTest::addColumn<QString>("list");
    QTest::addColumn<Pairs>("listFields");
    QTest::addColumn<QString>("field");
    // A class comment, read back through the study service's comment list.
    QTest::newRow("class") << kStudyService << "SubInfoCourseComment"
                           << Pairs{{"userId", "1"}, {"courseId", "1101"}, {"packageId", "1"}} << "GetInfoCourseCommentList"
                           << Pairs{{"courseId", "1101"}, {"packageId", "1"}, {"pageIndex", "1"}, {"pageSize", "10"}, {"time", ""}}
                           << "Comment";
    // An article comment, read back through the news service's comment list.
    QTest::newRow("article") << kNewsService << "SubInfoComment" << Pairs{{"userId", "1"}, {"infoId", "5"}}
                             << "GetInfoCommentList"
                             << Pairs{{"InfoId", "5"}, {"pageIndex", "1"}, {"pageSize", "10"}, {"time", ""}}
                             << "Remark";
}

void TestServerHardening::longCommentsAreRefusedNotCut()
{
    QFETCH(QString, service);
    QFETCH(QString, method);
    QFETCH(Pairs, fields);
    QFETCH(QString, list);
    QFETCH(Pairs, listFields);
    QFETCH(QString, field);
    // The comment goes out as Base64 of its UTF-8 bytes in the content field.
    const auto post = [&](const QString &text) {
        Pairs p = fields;
        p.append({"content", QString::fromLatin1(text.toUtf8().toBase64())});
        return callMethod(*m_server, service, method, p, true);
    };
    // 501 characters are refused. The limit counts characters, not bytes; these are three UTF-8
    // bytes each.
    const MethodReply refused = post(QString(501, QChar(u'长')));
    QCOMPARE(refused.result(), QStringLiteral("0"));
    QCOMPARE(refused.error(), QStringLiteral("评论内容不能超过500字"));

    // Exactly 500 characters with a different last one, so a cut at any point would lose that
    // character and fail the comparison below.
    const QString whole = QString(499, QChar(u'字')) + QStringLiteral("末");
    QCOMPARE(post(whole).result(), QStringLiteral("1"));
    // For both rows this picks the service the comment was posted to.
    const MethodReply listed = callMethod(*m_server, service == kNewsService ? kNewsService : kStudyService, list, listFields);
    // The newest comment is taken as the first entry of InfoList.
    const QJsonObject newest = listed.first().value("InfoList").toArray().at(0).toObject();
    // The stored comment must equal what was sent, all 500 characters.
    QCOMPARE(JRStringCipher::decodeText(newest.value(field).toString()), whole);
}

// What the server keeps of past requests stays small however big or many they were.
void TestServerHardening::logsStayBounded()
{
    // A 3 MB pad after userId.
    const QByteArray big = "userId=1&pad=" + QByteArray(3 * 1024 * 1024, 'p');
    m_server->post("/UsersManagement.asmx/IsBindEmail", big);
    const TestServer::Reply last = m_server->get(QStringLiteral("/__control/last?method=IsBindEmail"));
    const QJsonObject kept = QJsonDocument::fromJson(last.body).object();
    // The record keeps the full body size, 3 MB plus the 13 bytes of "userId=1&pad=".
    QCOMPARE(kept.value("bodySize").toDouble(), double(big.size()));
    // Only the first 128 KB of the body are kept.
    QCOMPARE(QByteArray::fromBase64(kept.value("bodyBase64").toString().toLatin1()), big.left(128 * 1024));

    // The lesson media's start log forgets the oldest of many ids.
    for (int i = 0; i < 300; ++i) {
        // A new manager for each request, destroyed at the end of the iteration.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(m_server->baseUrl() + QStringLiteral("/media/flood%1").arg(i)));
        request.setRawHeader("Range", "bytes=0-0");
        QNetworkReply *reply = nam.get(request);
        // Woken by the reply itself: a polling wait costs its step each of the 300 times.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        // The reply is deleted at once, with no event loop wait, so the 300 replies do not pile
        // up.
        delete reply;
    }
    const auto starts = [this](int i) {
        const TestServer::Reply log = m_server->get(QStringLiteral("/__media/log?video=flood%1").arg(i));
        return QJsonDocument::fromJson(log.body).object().value("starts").toArray();
    };
    // The oldest id has been dropped from the log, while the newest still holds its one entry.
    QVERIFY(starts(0).isEmpty());
    QCOMPARE(starts(299), QJsonArray{0});
}


void TestServerHardening::dataIsOwnerOnly_data()
{
    QTest::addColumn<int>("mask");
    // The usual mask, and none at all, which on its own would leave new files open to everyone.
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 000") << 0;
}

// Reset codes, password hashes and avatars are for the server's user alone,
// whatever umask it was started under.
void TestServerHardening::dataIsOwnerOnly()
{
    QFETCH(int, mask);
    QTemporaryDir root;
    // A new nested path: the folders made above the data are no one else's either.
    const QString data = root.filePath(QStringLiteral("new/nested/server-data"));
    // The mask is process-wide, so it is set only around the server's start and restored right
    // after. Files the test makes later keep the old mask.
    const mode_t previous = ::umask(mode_t(mask));
    TestServer server(data);
    ::umask(previous);
    QVERIFY(server.isRunning());
    // A reset code in the journal and an uploaded avatar.
    QCOMPARE(callMethod(server, kUsersService, "SMSSendByMobile", {{"mobilePhone", JRStringCipher::seal("13800138000")}})
                 .result(),
             QStringLiteral("1"));
    // Uploads a small avatar so an avatar file exists.
    QCOMPARE(callMethod(server, kUsersService, "UpUserHeadImage",
                        {{"userId", "1"}, {"headImg", QString::fromLatin1(noisyPng(40).toBase64())}}, true)
                 .result(),
             QStringLiteral("1"));

    // Uses `lstat` so a link is judged by itself, and keeps the permission and special bits only.
    // It gives -1 when the path is missing.
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // Each folder made on the way to the data path must be private too, not only the last one.
    QCOMPARE(modeOf(root.filePath(QStringLiteral("new"))), 0700);
    QCOMPARE(modeOf(root.filePath(QStringLiteral("new/nested"))), 0700);
    QCOMPARE(modeOf(data), 0700);
    QCOMPARE(modeOf(data + QStringLiteral("/avatars")), 0700);
    QCOMPARE(modeOf(data + QStringLiteral("/jrserver.sqlite")), 0600);
    // The SQLite write-ahead file holds data as well and must be private like the database.
    QCOMPARE(modeOf(data + QStringLiteral("/jrserver.sqlite-wal")), 0600);
    QCOMPARE(modeOf(data + QStringLiteral("/avatars/1.png")), 0600);
    // And whatever else lies there.
    QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const int expected = QFileInfo(path).isDir() ? 0700 : 0600;
        // On failure the message shows the path and its mode in octal.
        QVERIFY2(modeOf(path) == expected, qPrintable(QStringLiteral("%1 is %2").arg(path).arg(modeOf(path), 0, 8)));
    }
}

#endif
JR_TEST_MAIN(TestServerHardening)
#include "tst_server_hardening.moc"
