#include "platform/core/SingleInstance.h"
#include "tests/support/TestIsolation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <memory>

using jr::SingleInstance;

namespace {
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

JR_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
