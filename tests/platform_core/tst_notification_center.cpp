/*
 * Exercises the single process-wide notification center and the dispatch helpers. Each test ties
 * its observers to an owner QObject, posts by name and counts the callbacks that run. Tests whose
 * owner outlives them remove it at the end, because every test shares `defaultCenter()`. Posts
 * from another thread are queued to the main thread, so they run only while the QTRY_ macros spin
 * its event loop. The dispatch tests check that a timed main-thread call is dropped once its
 * context dies, and that a global async job runs off the main thread and can post back to it.
 */
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/TestIsolation.h"

#include <QThread>
#include <memory>

using jr::NotificationCenter;

class TestNotificationCenter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversByNameWithSenderAndInfo();
    void ownerDeathRemovesObserver();
    void removeByNameOrAll();
    void observerRemovedDuringDeliveryIsSkipped();
    void crossThreadPostArrivesOnMainThread();
    void mainAfterDroppedWhenContextDies();
    void globalAsyncRunsOffMainThread();
};

void TestNotificationCenter::deliversByNameWithSenderAndInfo()
{
    QObject owner;
    QObject sender;
    QList<jr::Notification> seen;
    // The observer listens for UserChange only, so the reachability post below must not reach it;
    // a final size of 1 proves that delivery is filtered by name.
    NotificationCenter::defaultCenter().addObserver(&owner, jr::kUserChangeNotification,
                                                    [&](const jr::Notification &n) { seen.append(n); });
    NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification);
    // The second argument arrives as `object` and the map as `userInfo`, as the checks below read
    // them.
    NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification, &sender,
                                                         {{QStringLiteral("k"), 1}});
    QCOMPARE(seen.size(), 1); // synchronous on the main thread
    QCOMPARE(seen.first().name, QStringLiteral("UserChange"));
    QCOMPARE(seen.first().object, &sender);
    QCOMPARE(seen.first().userInfo.value(QStringLiteral("k")).toInt(), 1);
    QCOMPARE(jr::kReachabilityChangedNotification, QStringLiteral("kReachabilityChangedNotification"));
    // The owner lives on the stack, so its entry is removed explicitly before the test ends.
    NotificationCenter::defaultCenter().removeObserver(&owner);
}

void TestNotificationCenter::ownerDeathRemovesObserver()
{
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    NotificationCenter::defaultCenter().addObserver(owner.get(), QStringLiteral("ping"), [&](const jr::Notification &) { ++calls; });
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("ping"));
    // Destroying the owner between the two posts must drop its entry, so the count stays at 1.
    owner.reset();
    // Would call into a dead screen if the entry survived.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("ping"));
    QCOMPARE(calls, 1);
}

void TestNotificationCenter::removeByNameOrAll()
{
    QObject owner;
    int a = 0, b = 0;
    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(&owner, QStringLiteral("a"), [&](const jr::Notification &) { ++a; });
    center.addObserver(&owner, QStringLiteral("b"), [&](const jr::Notification &) { ++b; });
    // Removing by name leaves the "b" entry, so a stays 0 and b becomes 1; the nameless removal
    // further down drops the rest, and b stays at 1.
    center.removeObserver(&owner, QStringLiteral("a"));
    center.postNotification(QStringLiteral("a"));
    center.postNotification(QStringLiteral("b"));
    QCOMPARE(a, 0);
    QCOMPARE(b, 1);
    center.removeObserver(&owner);
    center.postNotification(QStringLiteral("b"));
    QCOMPARE(b, 1);
}

void TestNotificationCenter::observerRemovedDuringDeliveryIsSkipped()
{
    auto &center = NotificationCenter::defaultCenter();
    auto second = std::make_unique<QObject>();
    QObject first;
    int secondCalls = 0;
    // The first observer destroys the second's owner during delivery of the same post. A count of
    // 0 needs the entries to be called in registration order, with the dead one skipped.
    center.addObserver(&first, QStringLiteral("x"), [&](const jr::Notification &) { second.reset(); });
    center.addObserver(second.get(), QStringLiteral("x"), [&](const jr::Notification &) { ++secondCalls; });
    center.postNotification(QStringLiteral("x"));
    QCOMPARE(secondCalls, 0);
    // The second entry is already gone with its owner, so only the first needs removing.
    center.removeObserver(&first);
}

void TestNotificationCenter::crossThreadPostArrivesOnMainThread()
{
    QObject owner;
    QThread *deliveredOn = nullptr;
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(&owner, jr::kReachabilityChangedNotification,
                                                    [&](const jr::Notification &n) {
                                                        deliveredOn = QThread::currentThread();
                                                        ++calls;
                                                        QCOMPARE(n.userInfo.value(QStringLiteral("from")).toString(),
                                                                 QStringLiteral("worker"));
                                                    });
    std::unique_ptr<QThread> worker(QThread::create([] {
        NotificationCenter::defaultCenter().postNotification(jr::kReachabilityChangedNotification, nullptr,
                                                             {{QStringLiteral("from"), QStringLiteral("worker")}});
    }));
    worker->start();
    QVERIFY(worker->wait(5000));
    // The worker has finished, yet nothing has run: delivery waits in the main event loop, which
    // QTRY_COMPARE then spins until the call arrives.
    QCOMPARE(calls, 0); // queued, not run on the worker
    QTRY_COMPARE(calls, 1);
    QCOMPARE(deliveredOn, QThread::currentThread());
    NotificationCenter::defaultCenter().removeObserver(&owner);
}

void TestNotificationCenter::mainAfterDroppedWhenContextDies()
{
    auto context = std::make_unique<QObject>();
    QObject survivor;
    bool droppedRan = false, keptRan = false;
    jr::Dispatch::mainAfter(20, context.get(), [&] { droppedRan = true; });
    jr::Dispatch::mainAfter(20, &survivor, [&] { keptRan = true; });
    QCoreApplication::processEvents(); // the timers are armed on the main thread
    // The context dies after its timer is armed but before the 20 ms delay ends, so any drop comes
    // from its death and not from a timer that never started.
    context.reset();
    QTRY_VERIFY(keptRan);
    // Waiting 50 ms, well past the 20 ms delay, gives a surviving timer time to fire.
    QTest::qWait(50);
    QVERIFY(!droppedRan);
}

void TestNotificationCenter::globalAsyncRunsOffMainThread()
{
    // It is atomic because the pool thread writes it and the main thread reads it; `backOn` is
    // written only on the main thread, by the `mainAsync` job.
    std::atomic<QThread *> ranOn{nullptr};
    QThread *backOn = nullptr;
    jr::Dispatch::globalAsync([&] {
        ranOn = QThread::currentThread();
        jr::Dispatch::mainAsync([&] { backOn = QThread::currentThread(); });
    });
    QTRY_VERIFY(backOn != nullptr);
    QVERIFY(ranOn.load() != QThread::currentThread());
    QCOMPARE(backOn, QThread::currentThread());
}

JR_TEST_MAIN(TestNotificationCenter)
#include "tst_notification_center.moc"
