/*
 * Starts the server binary as a child process and reads its address and control token from the
 * first two lines it prints. It then talks to the server over HTTP through a QNetworkAccessManager
 * set to use no proxy, waiting up to 10 s in a local event loop for each reply. Control calls are
 * form-encoded requests under /__control/ that carry the token. Between a stop or crash and the
 * next start, a bound but non-listening socket holds the last port, so restartOnSamePort can take
 * it back. dbValue and dbExec open the server's SQLite file directly on short-lived named
 * connections.
 */
#include "tests/support/TestServer.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrlQuery>

namespace jr::test {

namespace {

// A non-empty JR_SERVER_BIN wins; otherwise jrserver in the test executable's own folder is used.
QString serverBinary()
{
    const QByteArray fromEnv = qgetenv("JR_SERVER_BIN");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    // Beside the test binaries in the build's bin folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/jrserver");
}

TestServer::Reply runRequest(QNetworkAccessManager &nam, QNetworkRequest request, const QByteArray &verb,
                             const QByteArray &body, const QByteArray &token)
{
    // The server refuses control calls without it; it is harmless elsewhere.
    if (!token.isEmpty())
        request.setRawHeader("X-Control-Token", token);
    TestServer::Reply out;
    // Any verb other than "POST" goes out as a GET, and the body is dropped.
    QNetworkReply *reply = verb == "POST" ? nam.post(request, body) : nam.get(request);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(10000);
    loop.exec();
    // The timer ended the loop first, so the request is aborted and the default Reply (status 0,
    // empty body) tells the caller that no answer came.
    if (!reply->isFinished()) {
        reply->abort();
        reply->deleteLater();
        return out;
    }
    // A reply with no HTTP status, such as a refused connection, gives 0 here.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.body = reply->readAll();
    reply->deleteLater();
    return out;
}

} // namespace

// The server starts at once. A given dataDir is never removed; an owned temporary folder lives
// exactly as long as this object.
TestServer::TestServer(const QString &dataDir)
{
    if (dataDir.isEmpty()) {
        m_ownedDir = std::make_unique<QTemporaryDir>();
        m_dataDir = m_ownedDir->path();
    } else {
        m_dataDir = dataDir;
    }
    start();
}

TestServer::~TestServer()
{
    // stop() takes a port hold, which is released right away because nothing can restart the
    // server after this.
    stop();
    releasePortHold();
}

void TestServer::holdLastPort()
{
#ifdef Q_OS_UNIX
    // This does nothing while a hold already exists or before any port was ever had, and does
    // nothing at all off Unix.
    if (m_portHold >= 0 || m_lastPort == 0)
        return;
    // SOCK_CLOEXEC keeps this descriptor from being inherited by the server process started later.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The server binds with SO_REUSEADDR too: it may listen beside this socket.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_lastPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the port was taken meanwhile, the bind fails and no hold is kept. A bound socket that
    // never listens makes connections to the port be refused.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return;
    }
    m_portHold = fd;
#endif
}

void TestServer::releasePortHold()
{
#ifdef Q_OS_UNIX
    if (m_portHold >= 0)
        ::close(m_portHold);
#endif
    m_portHold = -1;
}

// A port of 0 lets the server choose one. Any previous run is stopped first, but a hold survives
// that call because stop() returns early when no process exists.
bool TestServer::start(quint16 port)
{
    stop();
    m_process = std::make_unique<QProcess>();
    // The server's log (verification codes, errors) goes with the test's output.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // A test that crashes or aborts must not leave its server running.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process->start(serverBinary(),
                     {QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), m_dataDir});
    // m_process is reset so that isRunning() reports false.
    if (!m_process->waitForStarted(10000)) {
        qWarning("TestServer: cannot start %s", qPrintable(serverBinary()));
        m_process.reset();
        return false;
    }
    // "listening on http://127.0.0.1:PORT" then "control token TOKEN".
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // This reads until two newlines have come or 20 s pass. A server that exits ends the wait
    // early, once a 500 ms wait finds it no longer running.
    while (line.count('\n') < 2 && clock.elapsed() < 20000) {
        if (!m_process->waitForReadyRead(500) && m_process->state() != QProcess::Running)
            break;
        line += m_process->readAllStandardOutput();
    }
    const QList<QByteArray> lines = line.split('\n');
    const QByteArray first = lines.value(0).trimmed();
    const QByteArray tokenPrefix = "control token ";
    const QByteArray second = lines.value(1).trimmed();
    // Without a token line, m_token is empty and requests go without the header.
    m_token = second.startsWith(tokenPrefix) ? second.mid(tokenPrefix.size()) : QByteArray();
    const QByteArray prefix = "listening on http://127.0.0.1:";
    if (!first.startsWith(prefix)) {
        qWarning("TestServer: unexpected first line \"%s\"", first.constData());
        stop();
        return false;
    }
    m_port = quint16(first.mid(prefix.size()).toUInt());
    // Listening now (beside the hold, on its old port): the hold has done its work.
    releasePortHold();
    // This is remembered for holdLastPort and restartOnSamePort.
    m_lastPort = m_port;
    m_nam = std::make_unique<QNetworkAccessManager>();
    // Straight to the stand-in on loopback, whatever proxy a test puts the app behind.
    m_nam->setProxy(QNetworkProxy::NoProxy);
    return m_port != 0;
}

// Resetting m_nam first makes get and post return an empty Reply while the server is down.
// Termination is tried for 5 s before the process is killed.
void TestServer::stop()
{
    m_nam.reset();
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
    m_port = 0;
    holdLastPort();
}

// SIGKILL gives the server no chance to finish or clean up.
void TestServer::crash()
{
    m_nam.reset();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    m_port = 0;
    holdLastPort();
}

bool TestServer::restart()
{
    return start();
}

bool TestServer::restartOnSamePort()
{
    const quint16 port = m_lastPort;
    // This succeeds only if the server reports exactly the old port. The hold is released inside
    // start once the server listens beside it.
    return port != 0 && start(port) && m_port == port;
}

TestServer::Outage TestServer::outage(const QString &method, bool gone, const QString &kind)
{
    // The server stays up here, so the guard's destructor never restarts anything, and the fault
    // lasts until clearFaults(). taken is whether setFault was accepted.
    if (!gone)
        return Outage(this, setFault(method, kind));
    stop();
    return Outage(this, !isRunning());
}

bool TestServer::isRunning() const
{
    // m_port is non-zero only after the address line was parsed, so a process that started but
    // never announced itself does not count.
    return m_process && m_process->state() == QProcess::Running && m_port != 0;
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString TestServer::dataDir() const
{
    return m_dataDir;
}

TestServer::Reply TestServer::get(const QString &pathAndQuery)
{
    // m_nam is null after stop() or crash(), so this returns status 0 without trying to connect.
    if (!m_nam)
        return {};
    QNetworkRequest request(QUrl(baseUrl() + pathAndQuery));
    return runRequest(*m_nam, request, "GET", QByteArray(), m_token);
}

TestServer::Reply TestServer::post(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    if (!m_nam)
        return {};
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return runRequest(*m_nam, request, "POST", body, m_token);
}

namespace {
// Each value is percent-encoded before it is added so the query string carries it as it is. For
// example, "a b" becomes "a%20b". Keys are added unencoded.
QString formOf(const QList<QPair<QString, QString>> &items)
{
    QUrlQuery q;
    for (const auto &item : items)
        q.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    return q.query(QUrl::FullyEncoded);
}

// This builds the GET form used by lastRequest and latestCode; change() sends the same items as a
// POST body instead.
QString control(const QString &action, const QList<QPair<QString, QString>> &items)
{
    return QStringLiteral("/__control/") + action + u'?' + formOf(items);
}
} // namespace

bool TestServer::change(const QString &action, const QList<QPair<QString, QString>> &items)
{
    // Only a 200 counts. A timeout or a stopped server gives status 0 and therefore false.
    return post(QStringLiteral("/__control/") + action, formOf(items).toUtf8()).status == 200;
}

bool TestServer::setFault(const QString &method, const QString &kind, int delayMs)
{
    return change(QStringLiteral("fault"), {{QStringLiteral("method"), method},
                                            {QStringLiteral("kind"), kind},
                                            {QStringLiteral("delay"), QString::number(delayMs)}});
}

bool TestServer::clearFaults()
{
    return change(QStringLiteral("clear"), {});
}

bool TestServer::setClockShift(qint64 seconds)
{
    return change(QStringLiteral("clock"), {{QStringLiteral("shift"), QString::number(seconds)}});
}

bool TestServer::setLatestVersion(const QString &number, bool compulsory)
{
    return change(QStringLiteral("version"), {{QStringLiteral("num"), number},
                                              {QStringLiteral("isUpdate"), compulsory ? QStringLiteral("True") : QStringLiteral("False")}});
}

bool TestServer::addOpenClasses(int count, int subject)
{
    return change(QStringLiteral("seed"), {{QStringLiteral("openClasses"), QString::number(count)},
                                           {QStringLiteral("subject"), QString::number(subject)}});
}

bool TestServer::addClasses(int count, int perPackage)
{
    return change(QStringLiteral("seed"), {{QStringLiteral("classes"), QString::number(count)},
                                           {QStringLiteral("perPackage"), QString::number(perPackage)}});
}

int TestServer::addArticles(int count)
{
    const Reply r = post(QStringLiteral("/__control/seed"), formOf({{QStringLiteral("articles"), QString::number(count)}}).toUtf8());
    if (r.status != 200)
        return -1;
    // This is -1 on any status other than 200, or when the JSON has no numeric "articles" value.
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("articles")).toInt(-1);
}

TestServer::Request TestServer::lastRequest(const QString &method)
{
    Request out;
    const Reply r = get(control(QStringLiteral("last"), {{QStringLiteral("method"), method}}));
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // A stopped server or a body that is not JSON yields an empty object, so valid stays false.
    if (!o.value(QStringLiteral("found")).toBool())
        return out;
    out.valid = true;
    out.verb = o.value(QStringLiteral("verb")).toString();
    out.path = o.value(QStringLiteral("path")).toString();
    out.query = o.value(QStringLiteral("query")).toString();
    // The body arrives as base64 so that arbitrary bytes survive the JSON.
    out.body = QByteArray::fromBase64(o.value(QStringLiteral("bodyBase64")).toString().toLatin1());
    out.contentType = o.value(QStringLiteral("contentType")).toString();
    out.count = o.value(QStringLiteral("count")).toInt();
    return out;
}

QString TestServer::latestCode(const QString &key)
{
    const Reply r = get(control(QStringLiteral("code"), {{QStringLiteral("key"), key}}));
    // This is empty when no code was sent or the server did not answer.
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("code")).toString();
}

namespace {

// One statement on the stand-in's file, on a connection of its own closed at once.
template <typename Use>
void onDatabase(const QString &dataDir, const QString &sql, const QVariantList &binds, Use use)
{
    // The atomic counter gives each call its own connection name, so calls from several threads
    // never share a named QSqlDatabase connection.
    static QAtomicInt serial;
    const QString name = QStringLiteral("jr_test_server_db_%1").arg(serial.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("jrserver.sqlite")));
        // Waits up to 10 s for the running server's locks instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &b : binds)
                q.addBindValue(b);
            // If open, prepare or exec fails, use is never called, and the caller keeps its
            // default: an invalid QVariant or false.
            if (q.exec())
                use(q);
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QVariant TestServer::dbValue(const QString &sql, const QVariantList &binds) const
{
    QVariant out;
    onDatabase(m_dataDir, sql, binds, [&](QSqlQuery &q) {
        if (q.next())
            out = q.value(0);
    });
    return out;
}

bool TestServer::dbExec(const QString &sql, const QVariantList &binds) const
{
    bool changed = false;
    // A statement that ran but matched no rows also gives false.
    onDatabase(m_dataDir, sql, binds, [&](QSqlQuery &q) { changed = q.numRowsAffected() > 0; });
    return changed;
}

} // namespace jr::test
