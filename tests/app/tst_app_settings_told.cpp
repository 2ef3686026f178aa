// What a start says of the settings file it finds: one emptied after a run that held
// a logged-in user is told as unreadable (the user is logged out by it), where the
// empty file of a first start, or one holding only an empty "[General]" group, loses
// nothing and is started from in silence. The file is read once a process, so each
// start is a run of this program of its own ("--start"), on the row's own profile.
#include "account/core/JRCenterInfo.h"
#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"
#include "ui/core/Util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

const QString kTold = QStringLiteral(
    "本机保存的设置无法读取，已另存一份并恢复默认设置。之前登录的账号请重新登录，推送、Wi-Fi下观看等请重新设置。");

// One start of the app, as the program starts it: prints what it was told over its
// first screen ("told: " and the words, or "told nothing") and whether a user is
// logged in; with "--log-in", a user then logs in, as a run the user left logged in.
int start(bool logIn)
{
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    jr::holdUntilFirstFrame();
    AppDelegate delegate;
    jr::Application::shared()->setDelegate(&delegate);
    const auto unset = qScopeGuard([] { jr::Application::shared()->setDelegate(nullptr); });
    if (!delegate.didFinishLaunchingWithOptions({}))
        return 2;
    bool painted = false;
    runAfterFirstPaint(delegate.window(), [&painted] {
        jr::firstFrameShown();
        painted = true;
    });
    if (!QTest::qWaitFor([&] { return painted; }, 20000))
        return 3;
    // A word about the file is on its way before the first frame: once a call queued
    // after it has run, it has been said, or nothing was.
    bool settled = false;
    QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&] { return settled; }, 20000))
        return 4;
    const QList<jr::AlertView *> alerts = jr::AlertView::visibleAlerts();
    if (alerts.isEmpty())
        std::printf("told nothing\n");
    for (const jr::AlertView *alert : alerts)
        std::printf("told: %s\n", alert->message().toUtf8().constData());
    std::printf("logged in: %s\n", JRCenterInfo::sharedInstance().isLogin() ? "yes" : "no");
    std::printf("file: %s\n", jr::UserDefaults::standard().fileName().toUtf8().constData());
    if (logIn) {
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        user.setUserName(QStringLiteral("demo"));
        user.setIsLogin(true);
        if (!user.saveUserInfo())
            return 5;
    }
    std::fflush(stdout);
    return 0;
}

// Bytes of no kind, the same each run, "=" and line ends among them.
QByteArray noise()
{
    QByteArray bytes(3000, Qt::Uninitialized);
    quint32 state = 7;
    for (char &b : bytes) {
        state = state * 1103515245u + 12345u;
        b = char(state >> 16);
    }
    return bytes;
}

// A database of another program's, with a table of its own.
QByteArray otherDatabase(const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("other.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        QSqlQuery(db).exec(QStringLiteral("create table notes (id integer primary key, body text)"));
        QSqlQuery(db).exec(QStringLiteral("insert into notes (body) values ('width=1')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAppSettingsTold : public QObject {
    Q_OBJECT

    // A profile of the row's own.
    std::unique_ptr<QTemporaryDir> m_profile;

    QString settingsPath() const
    {
        return m_profile->filePath(QStringLiteral("config/%1/UserDefaults.ini").arg(QCoreApplication::applicationName()));
    }

    // What a start on the row's profile printed; empty when it failed.
    QStringList started(bool logIn = false)
    {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, folder] : {std::pair{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}})
            environment.insert(QString::fromLatin1(name), m_profile->filePath(QString::fromLatin1(folder)));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(environment);
        QStringList arguments{QStringLiteral("--start")};
        if (logIn)
            arguments << QStringLiteral("--log-in");
        app.start(QCoreApplication::applicationFilePath(), arguments);
        if (!app.waitForFinished(60000) || app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
            qWarning() << "the start failed:" << app.exitCode() << app.readAllStandardError().right(2000);
            return {};
        }
        return QString::fromUtf8(app.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void init()
    {
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        for (const char *folder : {"home", "config", "data", "cache"})
            QVERIFY(QDir(m_profile->path()).mkpath(QString::fromLatin1(folder)));
    }

    void settingsFileFoundAtStart_data()
    {
        QTest::addColumn<bool>("earlierRun");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("loggedIn");
        // A run that left its user logged in, and what became of its file then.
        QTest::newRow("emptied after a logged-in run") << true << true << QByteArray() << true << false;
        QTest::newRow("only [General] after a logged-in run")
            << true << true << QByteArray("[General]\n") << true << false;
        QTest::newRow("as a logged-in run left it") << true << false << QByteArray() << false << true;
        // No run before: a file the app made and was ended before it wrote, or put there.
        QTest::newRow("0 bytes on a true first start") << false << true << QByteArray() << false << false;
        QTest::newRow("only [General] on a first start") << false << true << QByteArray("[General]\n") << false << false;
        QTest::newRow("damaged, bytes that are no settings")
            << false << true << QByteArray(60, char(0xc3)).append('\n').repeated(8) << true << false;
        // Another file's bytes over it, some read as keys ("=" among them).
        QTest::newRow("another file's bytes over a logged-in run's") << true << true << noise() << true << false;
        QTest::newRow("another program's database over a logged-in run's")
            << true << true << QByteArray("SQLite format 3") << true << false;
        // One damaged line in a profile: the settings around it are the user's, kept.
        QTest::newRow("one damaged line in a logged-in run's")
            << false << true
            << QByteArray("[General]\nuserFistLogin=true\nisLogin=true\nUserName=demo\n\x01\x7f\xc3\n") << false
            << true;
    }

    void settingsFileFoundAtStart()
    {
        QFETCH(bool, earlierRun);
        QFETCH(bool, written);
        QFETCH(QByteArray, content);
        QFETCH(bool, told);
        QFETCH(bool, loggedIn);
        const QString path = settingsPath();
        if (earlierRun) {
            const QStringList first = started(true);
            QVERIFY2(first.contains(QStringLiteral("told nothing")), qPrintable(first.join(QLatin1Char('\n'))));
            QVERIFY(QFileInfo(path).size() > 0);
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        }
        if (content == "SQLite format 3") {
            content = otherDatabase(m_profile->path());
            QVERIFY(content.startsWith("SQLite format 3"));
        }
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(content), qint64(content.size()));
        }

        const QStringList said = started();
        QVERIFY(!said.isEmpty());
        QVERIFY(said.contains(QStringLiteral("file: ") + path));
        const QString what = said.join(QLatin1Char('\n'));
        if (told) {
            QVERIFY2(said.contains(QStringLiteral("told: ") + kTold), qPrintable(what));
            QCOMPARE(said.count(QStringLiteral("told: ") + kTold), 1);
            // Kept beside as it was found, as the words say.
            QFile kept(path + QStringLiteral(".unreadable"));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        } else {
            QVERIFY2(said.contains(QStringLiteral("told nothing")), qPrintable(what));
            QVERIFY(!QFileInfo::exists(path + QStringLiteral(".unreadable")));
        }
        QVERIFY2(said.contains(loggedIn ? QStringLiteral("logged in: yes") : QStringLiteral("logged in: no")),
                 qPrintable(what));

        // Told once: the start after it finds a file of its own and says nothing.
        if (told) {
            const QStringList next = started();
            QVERIFY2(next.contains(QStringLiteral("told nothing")), qPrintable(next.join(QLatin1Char('\n'))));
        }
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--start") == 0) {
        QApplication app(argc, argv);
        return start(argc > 2 && qstrcmp(argv[2], "--log-in") == 0);
    }
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    TestAppSettingsTold test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_settings_told.moc"
