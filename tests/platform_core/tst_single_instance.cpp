#include "platform/core/SingleInstance.h"
#include "tests/support/TestIsolation.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

using jr::SingleInstance;

namespace {
// A later start, claiming from a thread of its own as a second process would.
SingleInstance::Claim claimFromWorker(const QStringList &args, int waitMs, QString *reason = nullptr)
{
    std::atomic<int> claimed{-1};
    QString why;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        SingleInstance second;
        claimed = int(second.claim(args, waitMs));
        why = second.unreachableReason();
    }));
    worker->start();
    if (!QTest::qWaitFor([&] { return claimed.load() >= 0; }, waitMs + 20000))
        qWarning("the claim did not end");
    worker->wait();
    if (reason)
        *reason = why;
    return SingleInstance::Claim(claimed.load());
}

// Sets environment variables for one test and puts them back however it ends.
class Environment {
public:
    ~Environment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it->isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), *it);
        }
    }
    void set(const char *name, const QString &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private:
    QMap<QByteArray, QByteArray> m_saved;
};

// A folder at least `bytes` long, made below `base` (0700 at every level made).
QString folderOfLength(const QString &base, int bytes)
{
    QString path = base;
    while (QFile::encodeName(path).size() < bytes)
        path += QStringLiteral("/") + QString(qMin(40, qMax(1, int(bytes - path.size() - 1))), u'd');
    if (!QDir().mkpath(path))
        return {};
    for (QString level = path; level.size() > base.size(); level = QFileInfo(level).path())
        QFile::setPermissions(level, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool isOwnerOnly(const QString &path, mode_t kind)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind
           && (st.st_mode & 077) == 0 && st.st_uid == ::geteuid();
}

// Another user of the machine: a child process that gave up root for uid and gid
// 65534 and runs `body`, which tells the test what it saw through `report`. Only
// plain system calls run in the child (the test has threads).
class OtherUser {
public:
    static constexpr uid_t kNobody = 65534;

    ~OtherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0)
            ::close(m_report);
    }

    // False with *why when no other user can be had here.
    bool start(const std::function<void(int report)> &body, QString *why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("becoming another user needs root");
            return false;
        }
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Not the test's crash handlers: a peer gone is an error to read, not a crash.
            for (int sig : {SIGPIPE, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT})
                ::signal(sig, sig == SIGPIPE ? SIG_IGN : SIG_DFL);
            ::close(pipe[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                (void)!::write(pipe[1], "E", 1);
                ::_exit(1);
            }
            body(pipe[1]);
            ::_exit(0);
        }
        ::close(pipe[1]);
        m_report = pipe[0];
        if (m_pid < 0)
            return false;
        char ready = 0;
        pollfd p{m_report, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1 || ::read(m_report, &ready, 1) != 1 || ready != 'R') {
            *why = QStringLiteral("uid 65534 cannot reach the temporary folder here");
            return false;
        }
        return true;
    }

    // What the child reported since it was ready; waits for its end when `toTheEnd`.
    QByteArray report(bool toTheEnd = false)
    {
        QByteArray out;
        char buffer[4096];
        for (;;) {
            pollfd p{m_report, POLLIN, 0};
            if (::poll(&p, 1, toTheEnd ? 20000 : 0) != 1)
                return out;
            const ssize_t n = ::read(m_report, buffer, sizeof buffer);
            if (n <= 0)
                return out;
            out.append(buffer, n);
        }
    }

    bool hasEnded()
    {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid == -1;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
};

// In the child: answers every connection on `listening` as the app does ("1") and
// reports what it was sent.
void answerAsTheApp(int report, const std::vector<int> &listening)
{
    pollfd fds[8];
    size_t count = 0;
    for (int fd : listening) {
        if (count < 8 && ::listen(fd, 8) == 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    }
    (void)!::write(report, "R", 1);
    static char line[64 * 1024];
    for (;;) {
        if (::poll(fds, count, -1) <= 0)
            continue;
        for (size_t i = 0; i < count; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            const int peer = ::accept(fds[i].fd, nullptr, nullptr);
            if (peer < 0)
                continue;
            size_t got = 0;
            while (got < sizeof line) {
                const ssize_t n = ::read(peer, line + got, sizeof line - got);
                if (n <= 0)
                    break;
                got += size_t(n);
                if (memchr(line, '\n', got))
                    break;
            }
            (void)!::write(peer, "1\n", 2);
            (void)!::write(report, line, got);
            ::close(peer);
        }
    }
}

// A socket bound at path (not yet listening), or -1. Bound through a descriptor of
// its folder, so that any length of path fits the socket's address.
int boundAt(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const int folder = ::open(path.left(slash).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return -1;
    char at[108];
    const int length = snprintf(at, sizeof at, "/proc/self/fd/%d/%s", folder, path.constData() + slash + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int fd = -1;
    if (length > 0 && size_t(length) < sizeof address.sun_path) {
        memcpy(address.sun_path, at, size_t(length));
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(folder);
    return fd;
}

// The forwarding side blocks on its socket, as a second process would; it must
// not share the listener's thread.
bool forwardFromWorker(const QStringList &args)
{
    std::atomic<bool> forwarded{false};
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        SingleInstance second;
        forwarded = second.tryForwardToRunning(args, 3000);
        done = true;
    }));
    worker->start();
    if (!QTest::qWaitFor([&] { return done.load(); }, 10000))
        qWarning("forwarding did not finish");
    worker->wait();
    return forwarded.load();
}
}

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseArguments_data();
    void parseArguments();
    void noRunningInstance();
    void forwardsToRunningInstance_data();
    void forwardsToRunningInstance();
    void startWithArgumentsEmitsLocally();
    void takesOverStaleSocket();
    void nameFollowsTheProfile();
    void secondProcessForwards();
    void claimTakesTheFolderOrHandsOver();
    void claimNeverRunsBesideASilentHolder();
    void handOverTellsTheRunningServer();
    void lockWithoutALiveHolderIsTakenOver_data();
    void lockWithoutALiveHolderIsTakenOver();
    void handOverWhateverThePathLength_data();
    void handOverWhateverThePathLength();
    void anotherUsersSocketIsNeverSpokenTo_data();
    void anotherUsersSocketIsNeverSpokenTo();
    void anotherUsersListenerInTheRuntimeFolder_data();
    void anotherUsersListenerInTheRuntimeFolder();
    void anotherUsersStartIsNotHeard();
    void aRunningAppWithoutItsSocketIsSaidAtOnce_data();
    void aRunningAppWithoutItsSocketIsSaidAtOnce();
};

void TestSingleInstance::parseArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pushType");
    QTest::addColumn<QString>("url");
    const QString app = QStringLiteral("jrapp");
    QTest::newRow("push") << QStringList{app, QStringLiteral("--push"), QStringLiteral(R"({"Type":"1","RelationId":"9"})")}
                          << QStringLiteral("1") << QString();
    QTest::newRow("push=") << QStringList{app, QStringLiteral(R"(--push={"Type":"2"})")} << QStringLiteral("2") << QString();
    QTest::newRow("bad json ignored") << QStringList{app, QStringLiteral("--push"), QStringLiteral("{oops")} << QString() << QString();
    QTest::newRow("push without value") << QStringList{app, QStringLiteral("--push")} << QString() << QString();
    QTest::newRow("url") << QStringList{app, QStringLiteral("wx5c1e7b20d94af368://oauth?code=1")} << QString()
                         << QStringLiteral("wx5c1e7b20d94af368://oauth?code=1");
    QTest::newRow("no scheme is not a url") << QStringList{app, QStringLiteral("just-text")} << QString() << QString();
    QTest::newRow("program name is skipped") << QStringList{QStringLiteral("file:///usr/bin/jrapp")} << QString() << QString();
}

void TestSingleInstance::parseArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pushType);
    QFETCH(QString, url);
    const auto request = SingleInstance::parseArguments(args);
    QCOMPARE(request.push.value(QStringLiteral("Type")).toString(), pushType);
    QCOMPARE(request.hasPush(), !pushType.isEmpty());
    QCOMPARE(request.hasUrl() ? request.url.toString() : QString(), url);
}

void TestSingleInstance::noRunningInstance()
{
    SingleInstance lone;
    QVERIFY(!lone.tryForwardToRunning({QStringLiteral("jrapp"), QStringLiteral("x-app://a")}, 300));
}

void TestSingleInstance::forwardsToRunningInstance_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("pushes");
    QTest::addColumn<int>("urls");
    QTest::newRow("push") << QStringList{QStringLiteral("jrapp"), QStringLiteral("--push"),
                                         QStringLiteral(R"({"aps":{"alert":"新课上线"},"Type":"2","RelationId":"77"})")}
                          << 1 << 0;
    QTest::newRow("url") << QStringList{QStringLiteral("jrapp"), QStringLiteral("wx5c1e7b20d94af368://pay?x=1")} << 0 << 1;
    QTest::newRow("plain start just activates") << QStringList{QStringLiteral("jrapp")} << 0 << 0;
}

void TestSingleInstance::forwardsToRunningInstance()
{
    QFETCH(QStringList, args);
    QFETCH(int, pushes);
    QFETCH(int, urls);
    SingleInstance first;
    first.listen();
    QVERIFY(first.isListening());
    QSignalSpy pushSpy(&first, &SingleInstance::pushReceived);
    QSignalSpy urlSpy(&first, &SingleInstance::urlReceived);

    QVERIFY(forwardFromWorker(args));
    QTRY_COMPARE(pushSpy.size(), pushes);
    QCOMPARE(urlSpy.size(), urls);
    if (pushes) {
        const auto payload = pushSpy.first().first().toMap();
        QCOMPARE(payload.value(QStringLiteral("RelationId")).toString(), QStringLiteral("77"));
        QCOMPARE(payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert")).toString(),
                 QStringLiteral("新课上线"));
    }
    if (urls)
        QCOMPARE(urlSpy.first().first().toUrl(), QUrl(args.last()));
}

void TestSingleInstance::startWithArgumentsEmitsLocally()
{
    SingleInstance first;
    QSignalSpy pushSpy(&first, &SingleInstance::pushReceived);
    QSignalSpy urlSpy(&first, &SingleInstance::urlReceived);
    first.handleArguments({QStringLiteral("jrapp"), QStringLiteral("--push"), QStringLiteral(R"({"Type":"1"})"),
                           QStringLiteral("wx5c1e7b20d94af368://x")});
    QCOMPARE(pushSpy.size(), 1);
    QCOMPARE(urlSpy.size(), 1);
}

void TestSingleInstance::takesOverStaleSocket()
{
    const QString name = SingleInstance::serverName();
    QVERIFY(name.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    {
        // What a crashed instance leaves behind.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first;
    first.listen();
    QVERIFY(first.isListening());
    // The socket that replaced it answers its owner alone.
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(name).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_mode & 0077, 0u);
    QCOMPARE(st.st_uid, ::getuid());
    // A second listener must not steal a live socket.
    SingleInstance second;
    second.listen();
    QVERIFY(!second.isListening());
    QVERIFY(forwardFromWorker({QStringLiteral("jrapp")}));
}

void TestSingleInstance::nameFollowsTheProfile()
{
    const QString before = SingleInstance::serverName();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", saved + "/other-user");
    const QString other = SingleInstance::serverName();
    qputenv("XDG_CONFIG_HOME", saved);
    QVERIFY(before != other);
    QCOMPARE(SingleInstance::serverName(), before);
}

void TestSingleInstance::secondProcessForwards()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tst_single_instance"));
    const QString client = QCoreApplication::applicationDirPath() + QStringLiteral("/si_forward_client");
    QVERIFY(QFileInfo::exists(client));
    const QString payload = QStringLiteral(R"({"aps":{"alert":"新资讯"},"Type":"1","RelationId":"5"})");

    // Nobody listening yet: the second process must start normally.
    QProcess lone;
    lone.start(client, {QStringLiteral("--push"), payload});
    QVERIFY(lone.waitForFinished(10000));
    QCOMPARE(lone.exitCode(), 3);

    SingleInstance first;
    first.listen();
    QSignalSpy pushSpy(&first, &SingleInstance::pushReceived);
    QProcess second; // shares this test's isolated HOME/XDG through the environment
    second.start(client, {QStringLiteral("--push"), payload});
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(pushSpy.size(), 1);
    QCOMPARE(pushSpy.first().first().toMap().value(QStringLiteral("RelationId")).toString(), QStringLiteral("5"));
}

void TestSingleInstance::claimTakesTheFolderOrHandsOver()
{
    SingleInstance first;
    QCOMPARE(first.claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
    QVERIFY(first.holdsDataFolder());
    QVERIFY(first.isListening());
    QVERIFY(QFileInfo::exists(SingleInstance::lockFilePath()));
    QSignalSpy pushSpy(&first, &SingleInstance::pushReceived);
    QSignalSpy activateSpy(&first, &SingleInstance::activationRequested);

    std::atomic<int> claimed{-1};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        SingleInstance second;
        claimed = int(second.claim({QStringLiteral("jrapp"), QStringLiteral("--push"), QStringLiteral(R"({"Type":"1","RelationId":"8"})")},
                                   5000));
    }));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(claimed.load() >= 0, 10000);
    worker->wait();
    QCOMPARE(SingleInstance::Claim(claimed.load()), SingleInstance::Claim::HandedOver);
    QTRY_COMPARE(pushSpy.size(), 1);
    QCOMPARE(pushSpy.first().first().toMap().value(QStringLiteral("RelationId")).toString(), QStringLiteral("8"));
    QCOMPARE(activateSpy.size(), 1);
}

// A holder that never answers (no listener at all) is waited for, then the
// start gives up: it never takes the folder beside it.
void TestSingleInstance::claimNeverRunsBesideASilentHolder()
{
    QLockFile holder(SingleInstance::lockFilePath());
    QVERIFY(holder.tryLock(0));
    SingleInstance second;
    QCOMPARE(second.claim({QStringLiteral("jrapp")}, 600), SingleInstance::Claim::Busy);
    QVERIFY(!second.holdsDataFolder());
    QVERIFY(!second.isListening());
    holder.unlock();
    QCOMPARE(second.claim({QStringLiteral("jrapp")}, 600), SingleInstance::Claim::Primary);
}

// A later start learns which server the running one keeps, to tell the user when it
// asked for another.
void TestSingleInstance::handOverTellsTheRunningServer()
{
    SingleInstance first;
    first.setServerAddress(QStringLiteral("http://127.0.0.1:9000/"));
    QCOMPARE(first.claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
    QString told;
    std::atomic<int> claimed{-1};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        SingleInstance second;
        second.setServerAddress(QStringLiteral("http://10.0.0.5:8080"));
        claimed = int(second.claim({QStringLiteral("jrapp")}, 5000));
        told = second.runningServerAddress();
    }));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(claimed.load() >= 0, 10000);
    worker->wait();
    QCOMPARE(SingleInstance::Claim(claimed.load()), SingleInstance::Claim::HandedOver);
    QCOMPARE(told, QStringLiteral("http://127.0.0.1:9000/"));
}

void TestSingleInstance::lockWithoutALiveHolderIsTakenOver_data()
{
    QTest::addColumn<QString>("kind");
    // Kept beside as "jrapp.lock.unreadable": what is no file. A file of any content
    // is held in place, its lines replaced by the holder's.
    QTest::addColumn<bool>("setAside");
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("empty, just made") << "fresh empty" << false;
    QTest::newRow("random bytes") << "random" << false;
    QTest::newRow("zero bytes") << "zeros" << false;
    QTest::newRow("50 MB") << "huge" << false;
    QTest::newRow("a dead holder's lock") << "dead" << false;
    QTest::newRow("a live process's pid, nobody holding") << "unheld" << false;
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("link to /dev/zero") << "zero link" << true;
    QTest::newRow("link to nowhere") << "dangling link" << true;
    QTest::newRow("FIFO") << "fifo" << true;
}

// A lock file that no running holder keeps locked stops nothing: the start takes the
// folder at once instead of waiting for an answer that never comes.
void TestSingleInstance::lockWithoutALiveHolderIsTakenOver()
{
    QFETCH(QString, kind);
    QFETCH(bool, setAside);
    const QString path = SingleInstance::lockFilePath();
    const QString aside = path + QStringLiteral(".unreadable");
    QDir(aside).removeRecursively();
    QFile::remove(aside);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == QLatin1String("empty") || kind == QLatin1String("fresh empty")) {
        write({});
        if (kind == QLatin1String("empty")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    } else if (kind == QLatin1String("random")) {
        QByteArray bytes(1000, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        bytes[0] = 'x';
        write(bytes);
    } else if (kind == QLatin1String("zeros")) {
        write(QByteArray(4096, '\0'));
    } else if (kind == QLatin1String("huge")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'j');
        for (int i = 0; i < 50; ++i)
            QCOMPARE(f.write(block), qint64(block.size()));
    } else if (kind == QLatin1String("dead")) {
        QProcess gone;
        gone.start(QStringLiteral("/bin/true"));
        QVERIFY(gone.waitForStarted(5000));
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished(5000));
        write(QByteArray::number(pid) + "\njrapp\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    } else if (kind == QLatin1String("unheld")) {
        write(QByteArray::number(QCoreApplication::applicationPid()) + "\njrapp\n"
              + QSysInfo::machineHostName().toUtf8() + "\n");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    } else if (kind == QLatin1String("zero link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(path + QStringLiteral(".nowhere"), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    SingleInstance start;
    QCOMPARE(start.claim({QStringLiteral("jrapp")}, 3000), SingleInstance::Claim::Primary);
    QVERIFY(start.holdsDataFolder());
    QFile lock(path);
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
    QCOMPARE(QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(), setAside);
    QDir(aside).removeRecursively();
    QFile::remove(aside);
}

void TestSingleInstance::handOverWhateverThePathLength_data()
{
    // At least so many bytes; 0: no runtime folder, or the temporary folder as short as
    // this test's own allows.
    QTest::addColumn<int>("runtimeBytes");
    QTest::addColumn<int>("tempBytes");
    QTest::newRow("runtime folder of 200 bytes") << 200 << 0;
    QTest::newRow("no runtime folder, short temporary folder") << 0 << 0;
    QTest::newRow("no runtime folder, temporary folder of 200 bytes") << 0 << 200;
}

// The socket goes in the runtime folder, or without one in a folder of the user's
// own in the temporary folder, and is reached there however long the path: a
// socket's address holds 108 bytes.
void TestSingleInstance::handOverWhateverThePathLength()
{
    QFETCH(int, runtimeBytes);
    QFETCH(int, tempBytes);
    Environment env;
    const QString root = jr::test::IsolatedEnvironment::root();
    QString folder;
    if (runtimeBytes) {
        folder = folderOfLength(root + QStringLiteral("/run"), runtimeBytes);
        QVERIFY(QFile::encodeName(folder).size() >= runtimeBytes);
        env.set("XDG_RUNTIME_DIR", folder);
    } else {
        const QString temp = folderOfLength(root + QStringLiteral("/tmp"), tempBytes);
        QVERIFY(QFile::encodeName(temp).size() >= tempBytes);
        env.set("XDG_RUNTIME_DIR", QString());
        env.set("TMPDIR", temp);
        folder = temp + QStringLiteral("/tst_single_instance-") + QString::number(::geteuid());
    }
    SingleInstance first;
    QCOMPARE(first.claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
    QVERIFY(first.isListening());
    const QString name = SingleInstance::serverName();
    QCOMPARE(QFileInfo(name).path(), folder);
    QVERIFY(isOwnerOnly(folder, S_IFDIR));
    QVERIFY(isOwnerOnly(name, S_IFSOCK));
    QSignalSpy pushSpy(&first, &SingleInstance::pushReceived);
    QCOMPARE(claimFromWorker({QStringLiteral("jrapp"), QStringLiteral("--push"), QStringLiteral(R"({"Type":"1","RelationId":"12"})")},
                             10000),
             SingleInstance::Claim::HandedOver);
    QTRY_COMPARE(pushSpy.size(), 1);
    QCOMPARE(pushSpy.first().first().toMap().value(QStringLiteral("RelationId")).toString(), QStringLiteral("12"));
}

void TestSingleInstance::anotherUsersSocketIsNeverSpokenTo_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a listener") << "listener";
    QTest::newRow("a plain file") << "file";
    QTest::newRow("a dead socket") << "dead";
}

// Without a runtime folder (su, some remote logins) the socket's name in the shared
// temporary folder can be worked out by anyone. Another user (65534) plants there,
// before the app starts, whatever it likes, and the folder the app would keep its
// socket in: the user's (65533) first start still listens, and the next hands its
// push (tokens and all) to it, at once, never to the planted thing.
void TestSingleInstance::anotherUsersSocketIsNeverSpokenTo()
{
    QFETCH(QString, planted);
    constexpr uid_t kUser = 65533;
    // In the temporary folder every user shares, whatever this test's own is.
    QTemporaryDir shared(QStringLiteral("/tmp/jrshared-XXXXXX"));
    QVERIFY(shared.isValid());
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    // The user's own profile, in a folder of theirs.
    const QString profile = shared.filePath(QStringLiteral("user"));
    for (const char *sub : {"", "/home", "/config", "/data", "/cache"})
        QVERIFY(QDir().mkpath(profile + QLatin1String(sub)));
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kUser), profile});
    QVERIFY(chown.waitForFinished(10000));
    if (::geteuid() != 0 || chown.exitCode() != 0)
        QSKIP("two other users are needed: the test must run as root");
    QVERIFY(QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment userEnv = QProcessEnvironment::systemEnvironment();
    userEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    userEnv.insert(QStringLiteral("TMPDIR"), shared.path());
    userEnv.insert(QStringLiteral("HOME"), profile + QStringLiteral("/home"));
    userEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), profile + QStringLiteral("/config"));
    userEnv.insert(QStringLiteral("XDG_DATA_HOME"), profile + QStringLiteral("/data"));
    userEnv.insert(QStringLiteral("XDG_CACHE_HOME"), profile + QStringLiteral("/cache"));

    // The name the user's socket takes, as anyone can work it out.
    QString fileName;
    {
        Environment env;
        for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.set(var, userEnv.value(QLatin1String(var)));
        env.set("XDG_RUNTIME_DIR", QString());
        env.set("TMPDIR", jr::test::IsolatedEnvironment::root());
        fileName = QFileInfo(SingleInstance::serverName()).fileName();
    }
    QVERIFY(!fileName.isEmpty());
    const QByteArray squatted = QFile::encodeName(shared.path() + QStringLiteral("/tst_single_instance-%1").arg(kUser));
    const QByteArray targets[] = {QFile::encodeName(shared.filePath(fileName)), squatted + '/' + QFile::encodeName(fileName)};
    const int kind = planted == QLatin1String("listener") ? 0 : planted == QLatin1String("file") ? 1 : 2;
    OtherUser other;
    QString why;
    const bool started = other.start(
        [&](int report) {
            if (::mkdir(squatted.constData(), 0777) != 0 || ::chmod(squatted.constData(), 0777) != 0) {
                (void)!::write(report, "E", 1);
                return;
            }
            // Open to all, so that whoever it catches can reach it.
            std::vector<int> listening;
            for (const QByteArray &target : targets) {
                if (kind == 1) {
                    ::close(::open(target.constData(), O_CREAT | O_WRONLY, 0666));
                    ::chmod(target.constData(), 0666);
                    continue;
                }
                const int fd = boundAt(target);
                if (fd < 0) {
                    (void)!::write(report, "E", 1);
                    return;
                }
                ::chmod(target.constData(), 0777);
                if (kind == 0)
                    listening.push_back(fd);
                else
                    ::close(fd);
            }
            if (kind != 0) {
                (void)!::write(report, "R", 1);
                for (;;)
                    ::pause();
            }
            answerAsTheApp(report, listening);
        },
        &why);
    if (!started)
        QSKIP(qPrintable(why));

    const auto asTheUser = [&](QProcess &p, const QStringList &args) {
        p.setProcessEnvironment(userEnv);
        p.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(127);
        });
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/si_forward_client"),
                QStringList{QStringLiteral("--claim")} + args);
    };
    QProcess first;
    asTheUser(first, {});
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += first.readAllStandardOutput()).contains("primary\n"), 20000);

    QProcess second;
    asTheUser(second, {QStringLiteral("--push"), QStringLiteral(R"({"Type":"2","RelationId":"31","token":"s3cret"})"),
                       QStringLiteral("wx5c1e7b20d94af368://oauth?code=s3cret")});
    // At once: not after a wait for an answer that never comes.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((out += first.readAllStandardOutput()).contains("push 31\n"), 20000);
    QCOMPARE(other.report(), QByteArray());
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(10000));
}

void TestSingleInstance::anotherUsersListenerInTheRuntimeFolder_data()
{
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("put there before the app starts") << false;
    QTest::newRow("put in place of the running app's") << true;
}

// A listener of another user's where the socket goes (only root could put it in
// the private runtime folder) is never handed a request: planted before the app
// starts, the app replaces it with its own; put in place of the running app's
// socket, a later start refuses it and says at once that the app cannot be reached.
void TestSingleInstance::anotherUsersListenerInTheRuntimeFolder()
{
    QFETCH(bool, whileRunning);
    const QString name = SingleInstance::serverName();
    const QString planting = name + QStringLiteral(".planted");
    std::unique_ptr<SingleInstance> first;
    if (whileRunning) {
        first = std::make_unique<SingleInstance>();
        QCOMPARE(first->claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
        QVERIFY(first->isListening());
    }
    const std::vector<int> bound{boundAt(QFile::encodeName(planting))};
    QVERIFY(bound.front() >= 0);
    OtherUser other;
    QString why;
    const bool started = other.start([&](int report) { answerAsTheApp(report, bound); }, &why);
    ::close(bound.front());
    if (!started)
        QSKIP(qPrintable(why));
    QCOMPARE(::rename(QFile::encodeName(planting).constData(), QFile::encodeName(name).constData()), 0);
    if (!whileRunning) {
        first = std::make_unique<SingleInstance>();
        QCOMPARE(first->claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
        QVERIFY(first->isListening());
    }
    QSignalSpy pushSpy(first.get(), &SingleInstance::pushReceived);
    QElapsedTimer clock;
    clock.start();
    QString reason;
    const auto claimed = claimFromWorker({QStringLiteral("jrapp"), QStringLiteral("--push"),
                                          QStringLiteral(R"({"Type":"1","RelationId":"40","token":"s3cret"})")},
                                         20000, &reason);
    if (whileRunning) {
        QCOMPARE(claimed, SingleInstance::Claim::Unreachable);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(reason.contains(name), qPrintable(reason));
    } else {
        QCOMPARE(claimed, SingleInstance::Claim::HandedOver);
        QTRY_COMPARE(pushSpy.size(), 1);
    }
    QCOMPARE(other.report(), QByteArray());
}

// A start of another user's that reaches the socket (here through a folder opened
// for it) is not heard: its push never reaches the app, and nothing is answered.
void TestSingleInstance::anotherUsersStartIsNotHeard()
{
    SingleInstance first;
    QCOMPARE(first.claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
    QVERIFY(first.isListening());
    QSignalSpy pushSpy(&first, &SingleInstance::pushReceived);
    QSignalSpy activateSpy(&first, &SingleInstance::activationRequested);
    const QString name = SingleInstance::serverName();
    const QByteArray folder = QFile::encodeName(QFileInfo(name).path());
    QVERIFY(::chmod(folder.constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(name).constData(), 0666) == 0);
    const auto closeAgain = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
    // Reached through a descriptor of the folder: the folders above it are closed.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folderFd >= 0);
    const auto closeFd = qScopeGuard([folderFd] { ::close(folderFd); });
    const QByteArray viaFd = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + QFile::encodeName(QFileInfo(name).fileName());
    const QByteArray line = R"({"push":{"Type":"1","RelationId":"50"}})" "\n";
    OtherUser other;
    QString why;
    const bool started = other.start(
        [&](int report) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            memcpy(address.sun_path, viaFd.constData(), size_t(viaFd.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                (void)!::write(report, "E", 1);
                return;
            }
            (void)!::write(report, "R", 1);
            (void)!::write(fd, line.constData(), size_t(line.size()));
            char answer[256];
            ssize_t n;
            while ((n = ::read(fd, answer, sizeof answer)) > 0)
                (void)!::write(report, answer, size_t(n));
        },
        &why);
    if (!started)
        QSKIP(qPrintable(why));
    // The child ends once the app has closed the connection, or answered and closed it.
    QTRY_VERIFY_WITH_TIMEOUT(other.hasEnded(), 20000);
    QCOMPARE(other.report(true), QByteArray());
    QCOMPARE(pushSpy.size(), 0);
    QCOMPARE(activateSpy.size(), 0);
}

void TestSingleInstance::aRunningAppWithoutItsSocketIsSaidAtOnce_data()
{
    QTest::addColumn<bool>("withItsFolder");
    QTest::newRow("the socket alone") << false;
    QTest::newRow("its folder in the temporary folder") << true;
}

// The running app's socket taken away (a cleaner of the temporary folder), alone or
// with the folder of the user's own it lay in: a later start says so within seconds
// instead of waiting out its 30 s and losing its push silently.
void TestSingleInstance::aRunningAppWithoutItsSocketIsSaidAtOnce()
{
    QFETCH(bool, withItsFolder);
    Environment env;
    if (withItsFolder) {
        env.set("XDG_RUNTIME_DIR", QString());
        env.set("TMPDIR", folderOfLength(jr::test::IsolatedEnvironment::root() + QStringLiteral("/tmp"), 0));
    }
    SingleInstance first;
    QCOMPARE(first.claim({QStringLiteral("jrapp")}), SingleInstance::Claim::Primary);
    const QString name = SingleInstance::serverName();
    if (withItsFolder)
        QVERIFY(QDir(QFileInfo(name).path()).removeRecursively());
    else
        QVERIFY(QFile::remove(name));
    QElapsedTimer clock;
    clock.start();
    QString reason;
    QCOMPARE(claimFromWorker({QStringLiteral("jrapp"), QStringLiteral("--push"), QStringLiteral(R"({"Type":"1"})")}, 30000,
                             &reason),
             SingleInstance::Claim::Unreachable);
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reason, QStringLiteral("its socket %1 is gone").arg(name));
}

JR_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
