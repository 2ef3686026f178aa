// The login brake on its own, on a clock the test steps: an account's wait
// outlives any flood of made-up names, and made-up names are bounded by rate.
#include "server/Throttle.h"
#include "tests/support/TestIsolation.h"

#include <QtTest/QtTest>

using namespace jr::server;

class TestServerThrottle : public QObject {
    Q_OBJECT

    qint64 m_now = 1'700'000'000'000;

    // Misses an account until its wait is `seconds`, each try after the last wait ran out.
    void brakeAccount(const QString &name, int seconds)
    {
        while (throttle::loginWaitSeconds(name, true) < seconds) {
            m_now += qint64(throttle::loginWaitSeconds(name, true)) * 1000;
            throttle::loginFailed(name, true);
        }
    }

private Q_SLOTS:
    void init()
    {
        throttle::setLimits(throttle::Limits());
        throttle::reset();
        throttle::setClockForTesting([this] { return m_now; });
    }

    void cleanupTestCase() { throttle::setClockForTesting({}); }

    // The flood that once freed the demo account: 21,000 made-up names, five misses each.
    void accountWaitOutlivesAFloodOfMadeUpNames_data()
    {
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("missesEach");
        QTest::newRow("21,000 names x 5") << 21000 << 5;
        QTest::newRow("21,000 names x 1") << 21000 << 1;
        QTest::newRow("40 names x 6, within the minute's allowance") << 40 << 6;
    }

    void accountWaitOutlivesAFloodOfMadeUpNames()
    {
        QFETCH(int, names);
        QFETCH(int, missesEach);
        brakeAccount(QStringLiteral("demo"), 64);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("demo"), true), 64);
        // Name after name, each missed in a row, the whole flood within 28 s.
        const qint64 start = m_now;
        const qint64 requests = qint64(names) * missesEach;
        qint64 sent = 0;
        for (int i = 0; i < names; ++i) {
            for (int miss = 0; miss < missesEach; ++miss) {
                m_now = start + 28'000 * ++sent / requests;
                throttle::loginFailed(QStringLiteral("flood%1").arg(i), false);
            }
        }
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("demo"), true), 36);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("DEMO"), true), 36);
        // Only the wait running out frees it.
        m_now += 36 * 1000;
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("demo"), true), 0);
    }

    // A made-up name that only looks like an account is never the account.
    void madeUpNameIsNotTheAccount()
    {
        brakeAccount(QStringLiteral("demo"), 8);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("demo"), false), 0);
        for (int i = 0; i < 50; ++i)
            throttle::loginFailed(QStringLiteral("demo"), false);
        throttle::loginSucceeded(QStringLiteral("someone"));
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("demo"), true), 8);
    }

    // Within the minute's allowance each made-up name has its own brake; past it
    // they share one, which slows the whole flood.
    void madeUpNamesAreBoundedByRate()
    {
        throttle::Limits l;
        l.madeUpNamesPerMinute = 100;
        throttle::setLimits(l);
        for (int i = 0; i < 100; ++i)
            throttle::loginFailed(QStringLiteral("early%1").arg(i), false);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("early7"), false), 0);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("late0"), false), 0);
        // Five free misses among all the late names, then they wait together.
        for (int i = 0; i < 5; ++i)
            throttle::loginFailed(QStringLiteral("late%1").arg(i), false);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("late0"), false), 1);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("never-seen"), false), 1);
        // Names that joined in time keep their own count.
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("early7"), false), 0);
        // Each further miss after the shared wait doubles it.
        m_now += 1000;
        throttle::loginFailed(QStringLiteral("late9"), false);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("late1"), false), 2);
        // A new minute lets new names in one by one again.
        m_now += 60 * 1000;
        throttle::loginFailed(QStringLiteral("next"), false);
        QCOMPARE(throttle::loginWaitSeconds(QStringLiteral("next"), false), 0);
    }
};

JR_TEST_MAIN(TestServerThrottle)
#include "tst_server_throttle.moc"
