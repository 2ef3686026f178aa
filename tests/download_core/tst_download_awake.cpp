// While a lesson downloads, the machine is kept from sleeping through the desktop's
// inhibit services, and let go after. A private message bus of this test stands in for
// the system and session buses; the services on it are the test's own.
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "platform/core/SleepInhibitor.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

using jr::test::TestServer;

namespace {

// Connection name used by initTestCase to connect to the private bus and by each test row to find
// that connection again, register the fake services on it and remove them afterwards.
const char *const kFakeBus = "jr-fake-services";

// logind's manager: the lock is a descriptor; it holds while any copy stays open.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Each Inhibit call is recorded as "what|who|why|mode", with who reduced to "app" or "?" so
    // the expected rows need not spell out the caller's name.
    QStringList calls;
    // Read end of the pipe handed out by the latest Inhibit; -1 until the first call.
    int readEnd = -1;
    ~FakeLogind() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }
    // Open: nobody has closed the lock's last copy yet.
    bool lockHeld() const
    {
        // Polls with a zero timeout. The read end becomes ready once every copy of the write end
        // is closed, so zero ready descriptors means some copy is still open.
        if (readEnd < 0)
            return false;
        pollfd p{readEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
public Q_SLOTS:
    // Creates a pipe, keeps its read end and returns the write end as the lock.
    // QDBusUnixFileDescriptor duplicates fds[1], so closing the local copy right away leaves only
    // the copy sent to the caller. A failed pipe returns an invalid descriptor, and a new call
    // stops watching the previous lock.
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        calls << QStringList{what, who.isEmpty() ? QStringLiteral("?") : QStringLiteral("app"), why, mode}.join(
            QLatin1Char('|'));
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = fds[0];
        QDBusUnixFileDescriptor out(fds[1]);
        ::close(fds[1]);
        return out;
    }
};

// Records Inhibit and UnInhibit. Inhibit returns cookie 7, so an expected "UnInhibit|7" proves the
// cookie from Inhibit was handed back.
class FakePowerManagement : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PowerManagement.Inhibit")
public:
    QStringList calls;
public Q_SLOTS:
    uint Inhibit(const QString &, const QString &why)
    {
        calls << QStringLiteral("Inhibit|") + why;
        return 7;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit|%1").arg(cookie); }
};

// Same as the power-management fake, with cookie 9 so the two services' release calls differ.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
public Q_SLOTS:
    uint Inhibit(const QString &, const QString &why)
    {
        calls << QStringLiteral("Inhibit|") + why;
        return 9;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit|%1").arg(cookie); }
};

// A bus of our own, for as long as the test runs.
struct PrivateBus {
    // Holds the bus config and the daemon's socket; the destructor sends SIGTERM to the daemon
    // before the directory is removed.
    QTemporaryDir dir;
    pid_t pid = -1;
    QByteArray address;

    // Writes a session-type config that listens on a socket in the temporary directory with a
    // policy that allows any name and destination. It then runs dbus-daemon forked and reads its
    // output, the address line first and the pid line second. It returns false when popen fails or
    // either line is missing.
    bool start()
    {
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><keep_umask/><listen>unix:dir=" + QFile::encodeName(dir.path())
                + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                  "<allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        const QByteArray command = "dbus-daemon --config-file=" + QFile::encodeName(config)
                                   + " --fork --print-address=1 --print-pid=1";
        FILE *out = ::popen(command.constData(), "r");
        if (!out)
            return false;
        char line[1024];
        if (std::fgets(line, sizeof line, out))
            address = QByteArray(line).trimmed();
        if (std::fgets(line, sizeof line, out))
            pid = pid_t(QByteArray(line).trimmed().toInt());
        ::pclose(out);
        return !address.isEmpty() && pid > 0;
    }
    ~PrivateBus()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
};

// Stays null when no private bus could be started, and initTestCase then skips every test.
PrivateBus *g_bus = nullptr;

} // namespace

class TestDownloadAwake : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    // Builds a lesson in class "W" with video "awake<id>" and registers it with the cache tool
    // without starting it. The server is told to serve 1 MiB and stall after 4096 bytes.
    JRDownloadCourseModelPtr runningLesson(const QString &id)
    {
        auto item = std::make_shared<JRCourseItem>();
        item->setCourseId(id);
        item->setCourseName(QStringLiteral("第%1讲").arg(id));
        item->setCCVideoId(QStringLiteral("awake%1").arg(id));
        item->setClassId(QStringLiteral("W"));
        auto model = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
        model->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), id));
        // It holds its connection open, so it runs until paused.
        m_server->post(QStringLiteral("/__media/set?video=awake%1&size=1048576&stallAfter=4096").arg(id), QByteArray());
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        return model;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_bus)
            QSKIP("no dbus-daemon to run a private bus");
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl()));
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
        // A named connection of its own on the private bus, on which the test rows register the
        // fake services that the code under test reaches over its system or session bus.
        QVERIFY(QDBusConnection::connectToBus(QString::fromLatin1(g_bus->address), QString::fromLatin1(kFakeBus))
                    .isConnected());
    }

    // Each row names the one fake service to offer. whileRunning lists the calls expected while
    // downloads run, and after the calls expected once both have stopped. For logind, after equals
    // whileRunning because its lock ends by closing the descriptor, not by a call.
    void heldWhileDownloading_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("whileRunning");
        QTest::addColumn<QStringList>("after");
        const QString why = QStringLiteral("正在下载课程视频");
        QTest::newRow("logind") << QStringLiteral("login1")
                                << QStringList{QStringLiteral("sleep|app|") + why + QStringLiteral("|block")}
                                << QStringList{QStringLiteral("sleep|app|") + why + QStringLiteral("|block")};
        QTest::newRow("session power management")
            << QStringLiteral("PowerManagement") << QStringList{QStringLiteral("Inhibit|") + why}
            << QStringList{QStringLiteral("Inhibit|") + why, QStringLiteral("UnInhibit|7")};
        QTest::newRow("screen saver") << QStringLiteral("ScreenSaver") << QStringList{QStringLiteral("Inhibit|") + why}
                                      << QStringList{QStringLiteral("Inhibit|") + why, QStringLiteral("UnInhibit|9")};
        // With no service offered, no calls are expected and nothing inhibits.
        QTest::newRow("nothing offered") << QString() << QStringList() << QStringList();
    }
    void heldWhileDownloading()
    {
        QFETCH(QString, offered);
        QFETCH(QStringList, whileRunning);
        QFETCH(QStringList, after);
        QDBusConnection services(QString::fromLatin1(kFakeBus));
        FakeLogind logind;
        FakePowerManagement power;
        FakeScreenSaver saver;
        struct Offer {
            QString key, service, path;
            QObject *object;
        };
        const QList<Offer> offers{
            {QStringLiteral("login1"), QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"), &logind},
            {QStringLiteral("PowerManagement"), QStringLiteral("org.freedesktop.PowerManagement"),
             QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"), &power},
            {QStringLiteral("ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
             QStringLiteral("/org/freedesktop/ScreenSaver"), &saver},
        };
        // Registers only the entry whose key matches the row; the "nothing offered" row registers
        // none.
        for (const Offer &o : offers) {
            if (o.key != offered)
                continue;
            QVERIFY(services.registerObject(o.path, o.object, QDBusConnection::ExportAllSlots));
            QVERIFY(services.registerService(o.service));
        }
        // Concatenated in the fixed order logind, power management, screen saver.
        const auto calls = [&] { return logind.calls + power.calls + saver.calls; };

        auto a = runningLesson(QStringLiteral("1"));
        auto b = runningLesson(QStringLiteral("2"));
        QVERIFY(!ZSShareDownloadOperation::keepsMachineAwake());
        for (const auto &m : {a, b})
            ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(m, {}, {}, {});
        // keepsMachineAwake is true as soon as the tasks are added, while the inhibitor may take
        // the bus round trip, hence QTRY_VERIFY below.
        QVERIFY(ZSShareDownloadOperation::keepsMachineAwake());
        if (!whileRunning.isEmpty()) {
            QTRY_VERIFY(jr::SleepInhibitor::shared()->isInhibiting());
            QCOMPARE(calls(), whileRunning); // one lock for both downloads
            if (offered == QLatin1String("login1"))
                QVERIFY(logind.lockHeld());
        } else {
            // Gives a lock 300 ms in which it could appear, then checks that none was taken.
            QTest::qWait(300);
            QVERIFY(!jr::SleepInhibitor::shared()->isInhibiting());
        }
        // One of two stops: still held.
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(a->courseId());
        QVERIFY(ZSShareDownloadOperation::keepsMachineAwake());
        QCOMPARE(calls(), whileRunning);
        // The last stops: let go.
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(b->courseId());
        QVERIFY(!ZSShareDownloadOperation::keepsMachineAwake());
        QVERIFY(!jr::SleepInhibitor::shared()->isInhibiting());
        // QTRY because the release calls reach the fake services over the bus after isInhibiting
        // has already turned false.
        QTRY_COMPARE(calls(), after);
        if (offered == QLatin1String("login1"))
            QTRY_VERIFY(!logind.lockHeld());

        // Removes this row's service and object so the next row starts with none registered.
        for (const Offer &o : offers) {
            if (o.key != offered)
                continue;
            services.unregisterService(o.service);
            services.unregisterObject(o.path);
        }
    }
};

int main(int argc, char **argv)
{
    // The bus addresses are exported before QCoreApplication and the test run, so both the system
    // and session bus connections resolve to the private daemon. If it cannot start, the run goes
    // on and initTestCase skips.
    jr::test::IsolatedEnvironment isolation;
    PrivateBus bus;
    if (bus.start()) {
        g_bus = &bus;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address);
    }
    QCoreApplication app(argc, argv);
    TestDownloadAwake tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_download_awake.moc"
