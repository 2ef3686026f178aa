// The real program started as the user starts it, several times over one data
// folder: one process per folder however the starts meet, and crafted files in
// the folder that a start sets aside instead of crashing on.
#include "news/core/JRConsultingFileManger.h"
#include "platform/core/Analytics.h"
#include "platform/core/PushKit.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {
// How long a start may take to hold its lock: on a machine busy with other builds an
// app start has taken twenty seconds, and only the lock's holder is waited for.
constexpr int kStartMs = 60000;

// The pid the data folder's lock file names (0: no lock).
qint64 lockHolder()
{
    QFile lock(jr::SingleInstance::lockFilePath());
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

// An archive whose one value is a text format holding lists `depth` deep: Qt's
// own reader of a text format has no depth bound.
// The window state the app saved at its last quit: its magic number and the normal
// geometry, read in the layout of QWidget::saveGeometry.
struct SavedGeometry {
    quint32 magic = 0;
    QRect normal;
};

SavedGeometry savedWindowGeometry()
{
    QSettings defaults(jr::UserDefaults::standard().fileName(), QSettings::IniFormat);
    QDataStream state(defaults.value(QStringLiteral("windowGeometry")).toByteArray());
    SavedGeometry saved;
    quint16 major = 0, minor = 0;
    QRect frame;
    state >> saved.magic >> major >> minor >> frame >> saved.normal;
    return saved;
}

QByteArray craftedArchive(int depth)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(QMetaType::QTextFormat) << qint8(0) << qint32(2) << quint32(1) << qint32(0x100000);
        for (int i = 0; i < depth; ++i)
            out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        out << quint32(QMetaType::QString) << qint8(0) << QStringLiteral("底");
    }
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(payload.constData()), uInt(payload.size())));
    out << quint32(0x4A524B41) << quint32(1) << crc << payload;
    return file;
}

} // namespace

class TestAppProcesses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void oneProcessPerDataFolder_data();
    void oneProcessPerDataFolder();
    void secondStartWaitsForABusyFirst();
    void handOverLeavesBeforeTheFontThreadRuns();
    void killedHolderIsTakenOver();
    void craftedNewsArchiveIsSetAside();
    void signalsQuitCleanly_data();
    void signalsQuitCleanly();
    void firstStartFitsASmallScreen();
    void secondStartIsToldTheServerKept_data();
    void secondStartIsToldTheServerKept();
    void plantedFilesAreSetAside_data();
    void plantedFilesAreSetAside();

private:
    QProcess *start(const QStringList &extra = {}, const QByteArray &probe = "stay");

    std::unique_ptr<jr::test::TestServer> m_server;
    QList<QProcess *> m_processes;
};

void TestAppProcesses::initTestCase()
{
    // The app's own names, so the folders worked out here are the children's.
    QCoreApplication::setApplicationName(QStringLiteral("jrapp"));
    QCoreApplication::setOrganizationName(QStringLiteral("jrapp"));
    // The welcome pages were seen on an earlier start.
    jr::UserDefaults::standard().setObject(QStringLiteral("userFistLogin"), true);
    jr::UserDefaults::standard().synchronize();
    m_server = std::make_unique<jr::test::TestServer>();
    QVERIFY(m_server->isRunning());
}

void TestAppProcesses::cleanup()
{
    for (QProcess *p : std::as_const(m_processes)) {
        if (p->state() != QProcess::NotRunning) {
            ::kill(pid_t(p->processId()), SIGCONT);
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_processes.clear();
    // What the killed ones left behind.
    QFile::remove(jr::SingleInstance::lockFilePath());
    QFile::remove(jr::SingleInstance::serverName());
}

QProcess *TestAppProcesses::start(const QStringList &extra, const QByteArray &probe)
{
    auto *p = new QProcess;
    m_processes.append(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QString::fromLatin1(probe));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(JRAPP_BIN), QStringList{QStringLiteral("--server"), m_server->baseUrl()} + extra);
    return p;
}

void TestAppProcesses::oneProcessPerDataFolder_data()
{
    QTest::addColumn<int>("starts");
    QTest::newRow("two at the same moment") << 2;
    QTest::newRow("five at the same moment") << 5;
}

// Started together, the starts agree on one process; the others hand over and leave.
void TestAppProcesses::oneProcessPerDataFolder()
{
    QFETCH(int, starts);
    QList<QProcess *> group;
    for (int i = 0; i < starts; ++i)
        group.append(start());
    for (QProcess *p : std::as_const(group))
        QVERIFY(p->waitForStarted(10000));
    auto running = [&] {
        return std::count_if(group.cbegin(), group.cend(), [](QProcess *p) { return p->state() != QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(running(), 1, 60000);
    // ... and it stays alone, not one more coming up late.
    QTest::qWait(1000);
    QCOMPARE(running(), 1);
    QProcess *survivor = nullptr;
    for (QProcess *p : std::as_const(group)) {
        if (p->state() != QProcess::NotRunning) {
            survivor = p;
            continue;
        }
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    QTRY_COMPARE(lockHolder(), survivor->processId());
    // A start made later hands over as well.
    QProcess *late = start({QStringLiteral("--push"), QStringLiteral(R"({"Type":"1","RelationId":"5"})")});
    QVERIFY(late->waitForFinished(30000));
    QCOMPARE(late->exitCode(), 0);
    QCOMPARE(survivor->state(), QProcess::Running);
}

// A first start that does not answer (stopped, as a busy one looks) is waited
// for; the second never starts beside it and hands over once it answers.
void TestAppProcesses::secondStartWaitsForABusyFirst()
{
    QProcess *first = start();
    // Up and showing its list: a start made now reaches it.
    QByteArray out;
    while (!out.contains("list-painted") && first->waitForReadyRead(30000))
        out += first->readAllStandardOutput();
    QVERIFY(out.contains("list-painted"));
    QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);

    QProcess *second = start({QStringLiteral("--push"), QStringLiteral(R"({"Type":"2","RelationId":"77"})")});
    QVERIFY(second->waitForStarted(10000));
    QVERIFY(!second->waitForFinished(4000)); // still there, waiting for an answer

    QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(lockHolder(), first->processId());
}

// A start that hands over leaves main() at once, and the font configuration's thread
// made at its top may not have run at all by then (a loaded machine): run only once
// joined, it still leaves the start whole.
void TestAppProcesses::handOverLeavesBeforeTheFontThreadRuns()
{
    QProcess *first = start();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first->processId(), kStartMs);
    auto *second = new QProcess;
    m_processes.append(second);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LATE_FONT_THREAD_LIB));
    second->setProcessEnvironment(env);
    second->start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
    QVERIFY(second->waitForFinished(30000));
    const QByteArray err = second->readAllStandardError();
    QVERIFY2(second->exitStatus() == QProcess::NormalExit, err.constData());
    QCOMPARE(second->exitCode(), 0);
    // The thread did wait for the join, and was the fonts' one.
    QVERIFY2(err.contains("late-font-thread: loading once joined"), err.constData());
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(lockHolder(), first->processId());
}

// A holder killed outright leaves its lock behind; the next start takes it.
void TestAppProcesses::killedHolderIsTakenOver()
{
    QProcess *first = start();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first->processId(), kStartMs);
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    QVERIFY(QFileInfo::exists(jr::SingleInstance::lockFilePath()));

    QProcess *second = start();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), second->processId(), kStartMs);
    QCOMPARE(second->state(), QProcess::Running);
}

// Planted in the news caches, the archive used to crash every start; the first
// start now sets it aside and both show the list.
void TestAppProcesses::craftedNewsArchiveIsSetAside()
{
    const QStringList planted{JRConsultingFileManger::getFilePath(), JRConsultingFocusFileManger::getFilePath()};
    for (const QString &path : planted) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(craftedArchive(300000));
    }
    for (int run = 0; run < 2; ++run) {
        QProcess *p = start({}, "exit");
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(p->readAllStandardOutput().contains("list-painted"));
        for (const QString &path : planted)
            QVERIFY2(QFileInfo::exists(path + QStringLiteral(".unreadable")), qPrintable(path));
    }
}

void TestAppProcesses::signalsQuitCleanly_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A logout, a shutdown or Ctrl+C in a terminal: the app quits as its own quit does,
// and saves what was still to be saved (here the window's new size, written half a
// second after a resize).
void TestAppProcesses::signalsQuitCleanly()
{
    QFETCH(int, number);
    QProcess *p = start();
    QByteArray out;
    while (!out.contains("list-painted") && p->waitForReadyRead(30000))
        out += p->readAllStandardOutput();
    QVERIFY(out.contains("list-painted"));
    p->write("resize\n");
    out.clear();
    while (!out.contains("done") && p->waitForReadyRead(10000))
        out += p->readAllStandardOutput();
    QVERIFY(out.contains("done"));
    QCOMPARE(::kill(pid_t(p->processId()), number), 0);
    QVERIFY(p->waitForFinished(20000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    // The data folder is free again.
    QVERIFY(!QFileInfo::exists(jr::SingleInstance::lockFilePath()));

    // Saved by the quit: the normal geometry in the window's saved state is 500 x 700.
    const SavedGeometry saved = savedWindowGeometry();
    QCOMPARE(saved.magic, quint32(0x1D9D0CB));
    QCOMPARE(saved.normal.size(), QSize(500, 700));
}

// The first start on a screen smaller than the default window: the window fits the
// screen instead of running off its bottom, where the tab bar is.
void TestAppProcesses::firstStartFitsASmallScreen()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 320, "height": 480,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    const QString defaultsFile = jr::UserDefaults::standard().fileName();
    {
        QSettings defaults(defaultsFile, QSettings::IniFormat);
        defaults.remove(QStringLiteral("windowGeometry"));
    }
    auto *p = new QProcess;
    m_processes.append(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QStringLiteral("stay"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
    QByteArray out;
    while (!out.contains("list-painted") && p->waitForReadyRead(30000))
        out += p->readAllStandardOutput();
    QVERIFY(out.contains("list-painted"));
    // Closed by the quit, the window saves its place.
    QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
    QVERIFY(p->waitForFinished(20000));
    const SavedGeometry saved = savedWindowGeometry();
    QCOMPARE(saved.magic, quint32(0x1D9D0CB));
    const QRect normal = saved.normal;
    // Not larger than the screen (a frame of the window system's may still lie beside it).
    QVERIFY2(normal.width() <= 320 && normal.height() <= 480 && QRect(0, 0, 320, 480).intersects(normal),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(normal.x()).arg(normal.y()).arg(normal.width()).arg(normal.height())));
}

void TestAppProcesses::secondStartIsToldTheServerKept_data()
{
    QTest::addColumn<QString>("server"); // the second start's --server; empty: none
    QTest::addColumn<bool>("told");
    QTest::newRow("another server") << "http://127.0.0.1:1" << true;
    QTest::newRow("the same server") << "" << false;
    QTest::newRow("no --server") << "-" << false;
}

// A second start hands over and leaves; asked for another server than the running
// app's, it says on standard error that the running app keeps its own.
void TestAppProcesses::secondStartIsToldTheServerKept()
{
    QFETCH(QString, server);
    QFETCH(bool, told);
    QProcess *first = start();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first->processId(), kStartMs);
    QStringList args;
    if (server.isEmpty())
        args << QStringLiteral("--server") << m_server->baseUrl() + QLatin1Char('/');
    else if (server != QLatin1String("-"))
        args << QStringLiteral("--server") << server;
    auto *second = new QProcess;
    m_processes.append(second);
    second->start(QStringLiteral(JRAPP_BIN), args);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QByteArray err = second->readAllStandardError();
    if (told) {
        QVERIFY2(err.contains(QByteArray("keeps " + m_server->baseUrl().toUtf8())), err.constData());
        QVERIFY2(err.contains(QByteArray("--server " + server.toUtf8())), err.constData());
    } else {
        QVERIFY2(!err.contains("--server"), err.constData());
    }
    QCOMPARE(first->state(), QProcess::Running);
}

void TestAppProcesses::plantedFilesAreSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("link to another file") << "link";
    QTest::newRow("folder") << "folder";
    QTest::newRow("100 MB") << "huge";
}

// The files the app reads as it starts, each replaced by something it did not write:
// it still starts, says on standard error what it set aside, never writes through a
// link, and quits cleanly.
void TestAppProcesses::plantedFilesAreSetAside()
{
    QFETCH(QString, kind);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QStringList planted{jr::SingleInstance::lockFilePath(), jr::UserDefaults::standard().fileName(),
                        jr::Analytics::logFilePath(), QDir(data).filePath(QStringLiteral("device-token")),
                        jr::PushKit::statisticsFile()};
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    for (const QString &path : std::as_const(planted)) {
        QDir(path).removeRecursively();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".unreadable"));
        QDir(path + QStringLiteral(".unreadable")).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(victim, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(100 * 1024 * 1024)); // sparse
        }
    }
    // A log is a file of its own however large: it moves on, unread. A lock is a
    // file to hold, whatever it says: it is taken in place.
    if (kind == QLatin1String("huge")) {
        planted.removeAll(jr::Analytics::logFilePath());
        planted.removeAll(jr::SingleInstance::lockFilePath());
    }

    auto *p = new QProcess;
    m_processes.append(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QStringLiteral("stay"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
    p->setReadChannel(QProcess::StandardError);
    QByteArray err;
    auto saidAll = [&] {
        for (const QString &path : std::as_const(planted)) {
            if (!err.contains(QByteArray(QFile::encodeName(path) + " could not be used and was set aside")))
                return false;
        }
        return true;
    };
    while (!saidAll() && p->waitForReadyRead(30000))
        err += p->readAllStandardError();
    err += p->readAllStandardError();
    QVERIFY2(saidAll(), err.constData());
    for (const QString &path : std::as_const(planted)) {
        const QString aside = path + QStringLiteral(".unreadable");
        QVERIFY2(QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(), qPrintable(aside));
    }
    // Running: it quits as asked, its lock taken and given back.
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), p->processId(), kStartMs);
    QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
    QVERIFY(p->waitForFinished(20000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("keep"));
    for (const QString &path : std::as_const(planted)) {
        QFile::remove(path + QStringLiteral(".unreadable"));
        QDir(path + QStringLiteral(".unreadable")).removeRecursively();
    }
    // The welcome pages stay seen for the cases after this one.
    jr::UserDefaults::standard().setObject(QStringLiteral("userFistLogin"), true);
    jr::UserDefaults::standard().synchronize();
}

JR_TEST_GUI_MAIN(TestAppProcesses)
#include "tst_app_processes.moc"
