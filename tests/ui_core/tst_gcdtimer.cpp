/*
 * Checks the countdown and general timers of GCDTimer, both driven by Qt's event loop. The
 * countdown cases start a timer with a block and then call setTimeout(). The block gets one title
 * per step and then one finished call. The cases check the title text, the pacing, stopping (also
 * from another thread), invalidating, and a block that deletes its own timer. init() shortens the
 * countdown step to kStep before every case, and cleanup() puts it back afterwards.
 */
#include "ui/core/GCDTimer.h"

#include <QThreadPool>
#include "tests/support/TestIsolation.h"

#include <QElapsedTimer>
#include <QThread>
#include <memory>

namespace {
// At 30 ms per step, the longest case (62 steps) needs about 1.9 s, well inside the 10 s wait in
// countdownSequence.
constexpr int kStep = 30; // ms per countdown step in these tests

// Gathers what a countdown block reports: each title with the time it arrived, and how many
// finished calls came.
struct Recorder {
    QStringList titles;
    int ends = 0;
    QList<qint64> at;
    QElapsedTimer clock;
    Recorder() { clock.start(); }
    // The block captures this, so the Recorder must outlive the timer. Each case declares rec
    // before the timer's unique_ptr, so the timer is destroyed first.
    GCDTimer::CountdownBlock block()
    {
        return [this](bool finished, const QString &title) {
            // A failing QCOMPARE inside the lambda records the failure and returns from the
            // lambda, so that call is neither counted nor recorded.
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            if (finished) {
                QVERIFY(title.isEmpty());
                ++ends;
            } else {
                titles.append(title);
                at.append(clock.elapsed());
            }
        };
    }
};
}

class TestGCDTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { GCDTimer::setCountdownIntervalForTesting(kStep); }
    // Zero brings back the real one-second step, as firstTickSeesTimeoutAndComesAtOnce relies on.
    void cleanup() { GCDTimer::setCountdownIntervalForTesting(0); }
    void titles_data();
    void titles();
    void countdownSequence_data();
    void countdownSequence();
    void firstTickSeesTimeoutAndComesAtOnce();
    void stopSilencesEverything();
    void stopFromAnotherThread();
    void generalTimer();
    void queueVariants_data();
    void queueVariants();
    void blockMayDeleteItsTimer();
};

// Each row shows one title rule. The seconds left over after whole minutes are shown as two
// digits, and an exact multiple of 60 shows the full count. For example, 125 leaves 5, giving
// "05秒". 61 gives "01秒". 120 leaves 0, so it shows "120秒".
void TestGCDTimer::titles_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("title");
    QTest::newRow("60") << 60 << "60秒";
    QTest::newRow("59") << 59 << "59秒";
    QTest::newRow("5") << 5 << "05秒";
    QTest::newRow("125") << 125 << "05秒";
    QTest::newRow("120") << 120 << "120秒";
    QTest::newRow("61") << 61 << "01秒";
}

void TestGCDTimer::titles()
{
    QFETCH(int, seconds);
    QFETCH(QString, title);
    QCOMPARE(GCDTimer::titleForTimeout(seconds), title);
}

void TestGCDTimer::countdownSequence_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("3") << 3 << QStringList{"03秒", "02秒", "01秒"};
    QTest::newRow("1") << 1 << QStringList{"01秒"};
    QTest::newRow("never set") << 0 << QStringList{};
    QStringList from62;
    // The expected list is built from titleForTimeout itself, so this row checks the order and the
    // count of the steps, not the wording. 62 and 61 give "02秒" and "01秒", so "60秒" comes third.
    for (int s = 62; s >= 1; --s)
        from62 << GCDTimer::titleForTimeout(s);
    QTest::newRow("62 passes through 60秒") << 62 << from62;
}

void TestGCDTimer::countdownSequence()
{
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    Recorder rec;
    std::unique_ptr<GCDTimer> timer(GCDTimer::startDCDTimerBlock(rec.block()));
    timer->setTimeout(count);
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends, 1, 10000);
    QCOMPARE(rec.titles, expected);
    // Once the countdown has ended, the timer reports no time left.
    QCOMPARE(timer->timeout(), 0);
    if (expected.contains(QStringLiteral("60秒")))
        QCOMPARE(rec.titles.at(2), QStringLiteral("60秒"));
    // Nothing after the end signal.
    QTest::qWait(4 * kStep);
    QCOMPARE(rec.ends, 1);
    QCOMPARE(rec.titles.size(), expected.size());
    // One step per title at a fixed rate, not a burst (single late ticks may be caught up).
    if (rec.at.size() > 1) {
        const qint64 span = rec.at.last() - rec.at.first();
        // Each gap between titles must average at least 80% of a step. For three titles, that is 2
        // × 30 × 8 / 10 = 48 ms, so titles sent in a burst fail.
        QVERIFY2(span >= (rec.at.size() - 1) * kStep * 8 / 10, qPrintable(QString::number(span)));
    }
}

void TestGCDTimer::firstTickSeesTimeoutAndComesAtOnce()
{
    GCDTimer::setCountdownIntervalForTesting(0); // the real one-second step
    Recorder rec;
    std::unique_ptr<GCDTimer> timer(GCDTimer::startDCDTimerBlock(rec.block()));
    timer->setTimeout(60);
    // 300 ms is far shorter than the one-second step, so the first title must come straight away,
    // not one interval after setTimeout().
    QTRY_COMPARE_WITH_TIMEOUT(rec.titles.size(), 1, 300);
    QCOMPARE(rec.titles.first(), QStringLiteral("60秒"));
    QCOMPARE(rec.ends, 0);
    // Stopping here keeps the remaining 59 seconds from running before the unique_ptr deletes the
    // timer.
    timer->stopGCDTimer();
}

void TestGCDTimer::stopSilencesEverything()
{
    // Steps long enough that a stalled test process cannot see the whole countdown
    // go by before it stops it; how many titles came by then does not matter.
    constexpr int step = 200;
    GCDTimer::setCountdownIntervalForTesting(step);
    Recorder rec;
    std::unique_ptr<GCDTimer> timer(GCDTimer::startDCDTimerBlock(rec.block()));
    timer->setTimeout(60);
    QTRY_VERIFY(rec.titles.size() >= 2);
    timer->stopGCDTimer();
    QCOMPARE(timer->timeout(), 0);
    const int seen = rec.titles.size();
    // 6 × 200 = 1200 ms, room for six more steps, so a timer that was still running would add
    // titles.
    QTest::qWait(6 * step);
    QCOMPARE(rec.titles.size(), seen);
    QCOMPARE(rec.ends, 0);
}

void TestGCDTimer::stopFromAnotherThread()
{
    Recorder rec;
    std::unique_ptr<GCDTimer> timer(GCDTimer::startDCDTimerBlock(rec.block()));
    timer->setTimeout(60);
    QTRY_COMPARE(rec.titles.size(), 1);
    std::unique_ptr<QThread> stopper(QThread::create([&] { timer->stopGCDTimer(); }));
    stopper->start();
    // The main thread is blocked in wait(), so it cannot run a queued block until stopGCDTimer()
    // has returned.
    QVERIFY(stopper->wait(2000));
    const int seen = rec.titles.size(); // nothing ran on the main thread meanwhile
    QTest::qWait(6 * kStep);
    QCOMPARE(rec.titles.size(), seen);
    QCOMPARE(rec.ends, 0);
}

void TestGCDTimer::generalTimer()
{
    int once = 0, repeated = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 firstAt = -1;
    // Intervals are in seconds, so 0.1 is 100 ms.
    std::unique_ptr<GCDTimer> single(GCDTimer::scheduledTimerWithTimeInterval(0.1, false, [&] {
        ++once;
        firstAt = clock.elapsed();
    }));
    std::unique_ptr<GCDTimer> repeating(GCDTimer::scheduledTimerWithTimeInterval(0.02, true, [&] { ++repeated; }));
    QTRY_COMPARE(once, 1);
    // One interval of 100 ms, less 20 ms for timer slack.
    QVERIFY2(firstAt >= 80, qPrintable(QString::number(firstAt))); // one interval after creation
    QTRY_VERIFY(repeated >= 3);
    repeating->invalidate();
    QVERIFY(!repeating->isValid());
    const int stoppedAt = repeated;
    // Over 100 ms, a live 20 ms timer would fire about five more times, and the single-shot timer
    // must not fire a second time.
    QTest::qWait(100);
    QCOMPARE(once, 1);
    QCOMPARE(repeated, stoppedAt);
}

void TestGCDTimer::blockMayDeleteItsTimer()
{
    // The verification-code button drops its timer as soon as the countdown ends.
    GCDTimer *timer = nullptr;
    // alive is copied into the block. Its use count returns to 1 only once the deleted timer has
    // also let go of the block.
    auto alive = std::make_shared<int>(0);
    int ends = 0;
    timer = GCDTimer::startDCDTimerBlock([&, alive](bool finished, const QString &) {
        if (finished) {
            ++ends;
            delete timer;
            timer = nullptr;
        }
    });
    // Two steps of kStep, then the finished call that deletes the timer.
    timer->setTimeout(2);
    QTRY_COMPARE(ends, 1);
    QVERIFY(!timer);
    QCOMPARE(alive.use_count(), 1);

    int once = 0;
    // The timer repeats, so only the delete inside the block can keep it from firing again. single
    // is assigned before the first 10 ms tick.
    GCDTimer *single = GCDTimer::scheduledTimerWithTimeInterval(0.01, true, [&] {
        ++once;
        delete single;
    });
    QTRY_COMPARE(once, 1);
    // 50 ms covers five more intervals.
    QTest::qWait(50);
    QCOMPARE(once, 1);
}

void TestGCDTimer::queueVariants_data()
{
    QTest::addColumn<int>("queue");
    QTest::addColumn<bool>("onMain");
    QTest::newRow("main queue") << int(GCDTimer::Queue::Main) << true;
    QTest::newRow("global queue") << int(GCDTimer::Queue::Global) << false;
}

// The block runs on the queue it was given, repeatedly, and never after invalidate().
void TestGCDTimer::queueVariants()
{
    QFETCH(int, queue);
    QFETCH(bool, onMain);
    // Atomics, because on the global queue the block runs on other threads while the main thread
    // polls the counts.
    std::atomic<int> calls{0};
    std::atomic<int> offMain{0};
    QThread *main = QThread::currentThread();
    std::unique_ptr<GCDTimer> timer(GCDTimer::scheduledTimerWithTimeInterval(0.02, true, GCDTimer::Queue(queue), [&] {
        if (QThread::currentThread() != main)
            ++offMain;
        ++calls;
    }));
    QTRY_VERIFY(calls.load() >= 3);
    // A main-queue block must never run off the main thread. A global-queue block must have done
    // so at least once.
    QCOMPARE(offMain.load() == 0, onMain);
    timer->invalidate();
    // Waits for any block call still running on a thread of the global pool, so it is counted
    // before the snapshot.
    QThreadPool::globalInstance()->waitForDone();
    const int stopped = calls.load();
    QTest::qWait(100);
    QCOMPARE(calls.load(), stopped);
}

JR_TEST_MAIN(TestGCDTimer)
#include "tst_gcdtimer.moc"
