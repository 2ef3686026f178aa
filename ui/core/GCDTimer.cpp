#include "ui/core/GCDTimer.h"

#include "platform/core/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
std::atomic<int> g_countdownIntervalMs{0};

int countdownInterval()
{
    const int ms = g_countdownIntervalMs.load();
    return ms > 0 ? ms : 1000;
}

void ensureMainThread(QObject *object)
{
    // The block must run on the main thread, so the timer lives there.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && object->thread() != app->thread() && !object->parent())
        object->moveToThread(app->thread());
}
}

GCDTimer::GCDTimer(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    ensureMainThread(this);
}

GCDTimer::GCDTimer(double seconds, bool repeats, std::function<void()> block, QObject *parent)
    : GCDTimer(seconds, repeats, Queue::Main, std::move(block), parent)
{
}

GCDTimer::GCDTimer(double seconds, bool repeats, Queue queue, std::function<void()> block, QObject *parent)
    : GCDTimer(parent)
{
    m_queue = queue;
    m_block = std::move(block);
    m_repeats = repeats;
    m_timer->setSingleShot(!repeats);
    m_timer->setInterval(int(qMax(0.0, seconds) * 1000.0 + 0.5));
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_cancelled.load())
            return;
        if (!m_repeats)
            invalidate();
        // A copy: the block may delete this timer.
        const auto block = m_block;
        if (!block)
            return;
        if (m_queue == Queue::Main) {
            block();
            return;
        }
        // The pool may start it late: a timer invalidated meanwhile stays silent.
        auto cancelled = m_cancelledShared;
        jr::Dispatch::globalAsync([block, cancelled] {
            if (!cancelled->load())
                block();
        });
    });
    QMetaObject::invokeMethod(m_timer, qOverload<>(&QTimer::start), Qt::AutoConnection);
}

GCDTimer::~GCDTimer()
{
    m_cancelled = true;
    m_cancelledShared->store(true);
}

GCDTimer *GCDTimer::startDCDTimerBlock(CountdownBlock block, QObject *parent)
{
    auto *timer = new GCDTimer(parent);
    timer->m_countdown = std::move(block);
    connect(timer->m_timer, &QTimer::timeout, timer, &GCDTimer::countdownTick);
    // First tick on the next turn of the event loop, so it sees the caller's
    // setTimeout(); from then on one tick per interval.
    timer->m_timer->setInterval(0);
    QMetaObject::invokeMethod(timer->m_timer, qOverload<>(&QTimer::start), Qt::AutoConnection);
    return timer;
}

GCDTimer *GCDTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats, std::function<void()> block,
                                                   QObject *parent)
{
    return new GCDTimer(seconds, repeats, std::move(block), parent);
}

GCDTimer *GCDTimer::scheduledTimerWithTimeInterval(double seconds, bool repeats, Queue queue,
                                                   std::function<void()> block, QObject *parent)
{
    return new GCDTimer(seconds, repeats, queue, std::move(block), parent);
}

void GCDTimer::setTimeout(int seconds)
{
    m_timeout = seconds;
}

int GCDTimer::timeout() const
{
    return m_timeout.load();
}

void GCDTimer::stopGCDTimer()
{
    m_timeout = 0;
    invalidate();
}

void GCDTimer::invalidate()
{
    // The flag alone guarantees silence: ticks check it on the main thread
    // right before calling the block, even if one was already queued.
    m_cancelled = true;
    m_cancelledShared->store(true);
    if (QThread::currentThread() == thread())
        m_timer->stop();
    else
        QMetaObject::invokeMethod(m_timer, &QTimer::stop, Qt::QueuedConnection);
}

bool GCDTimer::isValid() const
{
    return !m_cancelled.load();
}

QString GCDTimer::titleForTimeout(int seconds)
{
    int shown = seconds % 60;
    if (shown == 0 && seconds / 60 > 0)
        shown = seconds;
    return QString::asprintf("%.2d", shown) + QStringLiteral("秒");
}

void GCDTimer::setCountdownIntervalForTesting(int ms)
{
    g_countdownIntervalMs = ms;
}

void GCDTimer::countdownTick()
{
    if (m_cancelled.load())
        return;
    if (m_timer->interval() == 0)
        m_timer->setInterval(countdownInterval());
    const int left = m_timeout.load();
    // Copies: the caller may delete this timer from inside its block.
    const CountdownBlock block = m_countdown;
    if (left > 0) {
        m_timeout = left - 1;
        if (block)
            block(false, titleForTimeout(left));
        return;
    }
    m_cancelled = true;
    m_timer->stop();
    if (block)
        block(true, QString());
}
