#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QTimer;

// A countdown (one title a second, then an end signal) and a general timer.
// Lives on the main thread and calls its block there. Once stopGCDTimer() or
// invalidate() has returned, the block is never called again.
class GCDTimer : public QObject {
    Q_OBJECT
public:
    // finished = false with a title ("60秒", "05秒" ...) per tick; true with an empty text at the end.
    using CountdownBlock = std::function<void(bool finished, const QString &title)>;

    // A new running countdown. Set the count with setTimeout() right after the
    // call: the first tick comes on the next turn of the event loop and sees it.
    static GCDTimer *startDCDTimerBlock(CountdownBlock block, QObject *parent = nullptr);

    void setTimeout(int seconds);
    int timeout() const;
    // Sets timeout to 0 and cancels; no end signal, no late title.
    void stopGCDTimer();

    // Where the general timer's block runs: the main thread, or the shared pool of
    // worker threads (one call at a time is not promised there).
    enum class Queue { Main, Global };

    // General timer: first call one interval after creation, on the main thread
    // or on the given queue.
    static GCDTimer *scheduledTimerWithTimeInterval(double seconds, bool repeats, std::function<void()> block,
                                                    QObject *parent = nullptr);
    static GCDTimer *scheduledTimerWithTimeInterval(double seconds, bool repeats, Queue queue,
                                                    std::function<void()> block, QObject *parent = nullptr);
    GCDTimer(double seconds, bool repeats, std::function<void()> block, QObject *parent = nullptr);
    GCDTimer(double seconds, bool repeats, Queue queue, std::function<void()> block, QObject *parent = nullptr);
    void invalidate();
    bool isValid() const;

    ~GCDTimer() override;

    // Title of a countdown tick for a count: "%.2d秒" of count % 60, or of the
    // whole count when it is a whole number of minutes.
    static QString titleForTimeout(int seconds);

    // Tests shorten the countdown's one-second step; 0 restores it.
    static void setCountdownIntervalForTesting(int ms);

private:
    explicit GCDTimer(QObject *parent);
    void countdownTick();

    QTimer *m_timer = nullptr;
    CountdownBlock m_countdown;
    std::function<void()> m_block;
    bool m_repeats = false;
    Queue m_queue = Queue::Main;
    std::atomic<int> m_timeout{0};
    std::atomic<bool> m_cancelled{false};
    // Outlives the timer: a pool call already queued reads it.
    std::shared_ptr<std::atomic<bool>> m_cancelledShared = std::make_shared<std::atomic<bool>>(false);
};
