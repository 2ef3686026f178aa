/*
 * Exercises the shared Application object: its delegate callbacks, state changes, background
 * tasks, keep-alive handler, remote-notification token, badge number and interface idiom. Each
 * test fetches Application::shared(), and most of the state tests install the same Recorder. The
 * Recorder lists each delegate callback by name together with the state the application reported
 * during it. That lets a test check both the order of the callbacks and when the state flips
 * relative to them. Tests after the first one drive the state with setApplicationStateForTesting
 * rather than with real windows. backgroundTaskExpiry and keepAlive put the state back to Active
 * before returning.
 */
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

using namespace jr;

namespace {

// Delegate that stands in for an app. The four lifecycle callbacks all go through note(), while
// the token callback only collects tokens. So calls and statesDuringCalls always grow together,
// and index i of one matches index i of the other.
struct Recorder : ApplicationDelegate {
    QStringList calls;
    QList<QByteArray> tokens;
    // Sampled inside each callback, so it shows whether Application changes its state before or
    // after it tells the delegate.
    QList<Application::State> statesDuringCalls;
    void applicationWillResignActive(Application *a) override { note("resign", a); }
    void applicationDidEnterBackground(Application *a) override { note("background", a); }
    void applicationWillEnterForeground(Application *a) override { note("foreground", a); }
    void applicationDidBecomeActive(Application *a) override { note("active", a); }
    void didRegisterForRemoteNotificationsWithDeviceToken(Application *, const QByteArray &token) override
    {
        tokens << token;
    }
    void note(const char *what, Application *a)
    {
        calls << QString::fromLatin1(what);
        statesDuringCalls << a->applicationState();
    }
};

} // namespace

// Test object whose slots QtTest runs in the order they are declared. m_rec lives across all of
// them, so each test that reads it clears the lists it checks first.
class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs first: once a test forces a state the window system is no longer followed.
    void minimisingAllWindowsGoesToBackground();
    void transitions_data();
    void transitions();
    void backgroundTaskExpiry();
    void keepAlive();
    void remoteNotificationToken();
    void badgeAndIdiom();

private:
    Recorder m_rec;
};

void TestApplication::minimisingAllWindowsGoesToBackground()
{
    Application *app = Application::shared();
    app->setDelegate(&m_rec);
    Window window;
    window.makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Showing the window moves the application out of Background. The poll waits for that before
    // the callbacks are cleared, so the minimise below starts from a known state.
    QTRY_VERIFY(app->applicationState() != Application::Background);
    m_rec.calls.clear();

    // Minimising the only window is the sole trigger here. The application must reach Background
    // without any call to setApplicationStateForTesting, and the last delegate call must be
    // "background".
    window.showMinimized();
    QTRY_COMPARE(app->applicationState(), Application::Background);
    QVERIFY(m_rec.calls.endsWith(QStringLiteral("background")));

    m_rec.calls.clear();
    window.showNormal();
    QTRY_VERIFY(app->applicationState() != Application::Background);
    // Restoring must call "foreground" first, and an "active" may follow, so only index 0 is
    // checked. value(0) yields an empty string rather than failing if no call came at all.
    QCOMPARE(m_rec.calls.value(0), QStringLiteral("foreground"));
    // The restored window is still the key window.
    QCOMPARE(Window::keyWindow(), &window);
}

// Each row gives a start state, a target state and the exact delegate calls expected; the states
// are stored as int and cast back in transitions(). Active to Background goes through both
// "resign" and "background". Background to Inactive only comes back to the foreground, and an
// unchanged state calls nothing.
void TestApplication::transitions_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("active -> background") << int(Application::Active) << int(Application::Background)
                                          << QStringList{"resign", "background"};
    QTest::newRow("background -> active") << int(Application::Background) << int(Application::Active)
                                          << QStringList{"foreground", "active"};
    QTest::newRow("active -> inactive") << int(Application::Active) << int(Application::Inactive)
                                        << QStringList{"resign"};
    QTest::newRow("inactive -> active") << int(Application::Inactive) << int(Application::Active)
                                        << QStringList{"active"};
    QTest::newRow("background -> inactive") << int(Application::Background) << int(Application::Inactive)
                                            << QStringList{"foreground"};
    QTest::newRow("same state") << int(Application::Active) << int(Application::Active) << QStringList{};
}

void TestApplication::transitions()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, calls);
    Application *app = Application::shared();
    app->setDelegate(&m_rec);
    // The starting state is set first and the recorder cleared afterwards, so only the calls of
    // the from-to step are compared.
    app->setApplicationStateForTesting(Application::State(from));
    m_rec.calls.clear();
    m_rec.statesDuringCalls.clear();
    // Created after the first state change, so the spy sees only the step under test.
    QSignalSpy changed(app, &Application::applicationStateChanged);
    app->setApplicationStateForTesting(Application::State(to));
    QCOMPARE(m_rec.calls, calls);
    QCOMPARE(int(app->applicationState()), to);
    // Resigning and returning happen while still in the old state; the others in the new one.
    for (int i = 0; i < calls.size(); ++i) {
        // In the active -> background row, "resign" at index 0 must still see Active, while
        // "background" at index 1 must already see Background. The final else covers "active",
        // which sees the new Active state.
        const Application::State during = m_rec.statesDuringCalls.at(i);
        if (calls.at(i) == "resign")
            QCOMPARE(during, Application::Active);
        else if (calls.at(i) == "foreground")
            QCOMPARE(during, Application::Background);
        else if (calls.at(i) == "background")
            QCOMPARE(during, Application::Background);
        else
            QCOMPARE(during, Application::Active);
    }
    // The same-state row expects no calls and so may emit no signal; last() is only read when
    // something changed.
    if (!calls.isEmpty())
        QCOMPARE(changed.last().at(0).value<Application::State>(), Application::State(to));
}

void TestApplication::backgroundTaskExpiry()
{
    Application *app = Application::shared();
    app->setApplicationStateForTesting(Application::Active);
    // The limit is 60 ms, while the wait below is 150 ms, well past it. No expiry there shows that
    // the countdown does not run while the application is Active.
    app->setBackgroundTimeLimitMs(60);

    int expired = 0, endedInTime = 0;
    const quint64 lazy = app->beginBackgroundTask([&] { ++expired; }); // never ends itself
    const quint64 prompt = app->beginBackgroundTask([&] { ++endedInTime; });
    // Each begin returns its own id, and neither is kInvalidBackgroundTask.
    QVERIFY(lazy != kInvalidBackgroundTask && prompt != kInvalidBackgroundTask && lazy != prompt);
    QTest::qWait(150);
    QCOMPARE(expired, 0); // no countdown while in front

    app->setApplicationStateForTesting(Application::Background);
    // The prompt task is ended right after the switch to Background, so only the lazy task's
    // expiry handler may fire. The extra 100 ms wait checks that it fires exactly once.
    app->endBackgroundTask(prompt);
    QTRY_COMPARE(expired, 1);
    QTest::qWait(100);
    QCOMPARE(expired, 1);
    QCOMPARE(endedInTime, 0);
    // The forgotten task was ended after its expiry handler ran.
    QCOMPARE(app->runningBackgroundTaskCount(), 0);
    app->endBackgroundTask(lazy); // already gone: harmless
    // Ending kInvalidBackgroundTask must be tolerated too.
    app->endBackgroundTask(kInvalidBackgroundTask);
    app->setApplicationStateForTesting(Application::Active);
}

void TestApplication::keepAlive()
{
    Application *app = Application::shared();
    app->setApplicationStateForTesting(Application::Active);
    int calls = 0;
    // A timeout of 599 is refused even with a handler, and 600 with an empty handler is refused as
    // well. Neither call leaves a handler installed.
    QVERIFY(!app->setKeepAliveTimeout(599, [&] { ++calls; }));
    QVERIFY(!app->setKeepAliveTimeout(600, {}));
    QVERIFY(!app->hasKeepAliveHandler());
    // The firing interval drops to 30 ms, while the timeout passed below still has to meet the 600
    // minimum.
    app->setKeepAliveIntervalForTesting(30);
    QVERIFY(app->setKeepAliveTimeout(600, [&] { ++calls; }));
    // 120 ms is four intervals of 30 ms; while the application is Active none may fire.
    QTest::qWait(120);
    QCOMPARE(calls, 0);
    app->setApplicationStateForTesting(Application::Background);
    // In Background at least two firings are awaited, which shows the handler repeats.
    QTRY_VERIFY(calls >= 2);
    app->setApplicationStateForTesting(Application::Active);
    // After returning to Active the count must not grow over another four intervals.
    const int atReturn = calls;
    QTest::qWait(120);
    QCOMPARE(calls, atReturn);
    app->clearKeepAliveTimeout();
}

void TestApplication::remoteNotificationToken()
{
    Application *app = Application::shared();
    app->setDelegate(&m_rec);
    m_rec.tokens.clear();
    // The value 7 is passed as the notification types and must be read back unchanged by
    // enabledRemoteNotificationTypes().
    app->registerForRemoteNotifications(7);
    QVERIFY(m_rec.tokens.isEmpty()); // never handed over inside the call
    // The token arrives later from the event loop and is 32 bytes long.
    QTRY_COMPARE(m_rec.tokens.size(), 1);
    QCOMPARE(m_rec.tokens.first().size(), 32);
    QCOMPARE(app->enabledRemoteNotificationTypes(), 7);
    // Registering again hands over a second token equal to the first.
    app->registerForRemoteNotifications(7);
    QTRY_COMPARE(m_rec.tokens.size(), 2);
    QCOMPARE(m_rec.tokens.at(1), m_rec.tokens.at(0));
    // Kept for the installation, so the next start hands over the same token.
    QFile stored(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("device-token"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromHex(stored.readAll().trimmed()), m_rec.tokens.first());
}

void TestApplication::badgeAndIdiom()
{
    Application *app = Application::shared();
    QSignalSpy badge(app, &Application::badgeNumberChanged);
    // Setting 3 twice emits once, because the repeat changes nothing. Setting -1 is stored as 0
    // and emits again, which gives two signals in all.
    app->setApplicationIconBadgeNumber(3);
    app->setApplicationIconBadgeNumber(3);
    app->setApplicationIconBadgeNumber(-1);
    QCOMPARE(app->applicationIconBadgeNumber(), 0);
    QCOMPARE(badge.count(), 2);

    // JR_IDIOM is removed first so that the default idiom 0, with its 375x667 default window, is
    // seen.
    qunsetenv("JR_IDIOM");
    QCOMPARE(Application::interfaceIdiom(), 0);
    QCOMPARE(Window::defaultSize(), QSize(375, 667));
    // The environment value "pad" gives idiom 1, and a Window created while it is set takes the
    // 768x1024 size.
    qputenv("JR_IDIOM", "pad");
    QCOMPARE(Application::interfaceIdiom(), 1);
    Window pad;
    QCOMPARE(pad.size(), QSize(768, 1024));
    qunsetenv("JR_IDIOM");
    // With the environment variable gone, the interfaceIdiom user default gives the same result,
    // and removing that key brings the idiom back to 0.
    UserDefaults::standard().setObject(QStringLiteral("interfaceIdiom"), QStringLiteral("pad"));
    QCOMPARE(Application::interfaceIdiom(), 1);
    UserDefaults::standard().removeObjectForKey(QStringLiteral("interfaceIdiom"));
    QCOMPARE(Application::interfaceIdiom(), 0);
}

JR_TEST_GUI_MAIN(TestApplication)
#include "tst_application.moc"
