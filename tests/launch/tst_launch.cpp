// The launch loads what the first screen uses and no more: the real program, once
// its news list has painted with rows and it has settled, maps none of what only
// other screens need.
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class TestLaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        // The app's own profile (this test's home): welcome pages already seen.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + QStringLiteral("/jrapp/jrapp");
        QVERIFY(QDir().mkpath(dir));
        QFile defaults(dir + QStringLiteral("/UserDefaults.ini"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write("[General]\nuserFistLogin=true\n");
    }

    void cleanupTestCase()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(10000))
                m_app.kill();
        }
    }

    // What the news tab never uses stays out of the process until a screen asks for
    // it: the media framework and its sound libraries (a player), libyuv (a
    // player's picture) and the keychain (a password kept or read).
    void settledAppLacks_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::newRow("Qt Multimedia") << QByteArray("libQt6Multimedia.so");
        QTest::newRow("sound server client") << QByteArray("libpulse.so");
        QTest::newRow("sound files") << QByteArray("libsndfile.so");
        QTest::newRow("libyuv") << QByteArray("libyuv.so");
        QTest::newRow("QtKeychain") << QByteArray("libqt6keychain.so");
        QTest::newRow("media module") << QByteArray("libjrmedia");
        QTest::newRow("keychain module") << QByteArray("libjrkeychain");
    }

    void settledAppLacks()
    {
        QFETCH(QByteArray, library);
        const QByteArray maps = settledAppMaps();
        QVERIFY(maps.contains("libQt6Widgets.so"));
        QVERIFY2(!maps.contains(library), library.constData());
    }

private:
    // The maps of the real program once its list painted with rows and its start-up
    // work (archived rows, pictures, the first replies) has had time to finish.
    QByteArray settledAppMaps()
    {
        if (!m_maps.isEmpty())
            return m_maps;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QStringLiteral("stay"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
        if (!m_app.waitForStarted())
            return {};
        QByteArray out;
        while (!out.contains("list-painted") && m_app.waitForReadyRead(30000))
            out += m_app.readAllStandardOutput();
        if (!out.contains("list-painted"))
            return {};
        QTest::qWait(2000);
        QFile f(QStringLiteral("/proc/%1/maps").arg(m_app.processId()));
        if (f.open(QIODevice::ReadOnly))
            m_maps = f.readAll();
        return m_maps;
    }

    std::unique_ptr<jr::test::TestServer> m_server;
    QProcess m_app;
    QByteArray m_maps;
};

JR_TEST_GUI_MAIN(TestLaunch)
#include "tst_launch.moc"
