/*
 * Drives a step callback from a 16 ms timer owned by the animation object. Progress comes from a
 * shared monotonic clock rather than from counting ticks, so late frames jump ahead instead of
 * making the animation longer. The object is a child of its context, so deleting the context
 * deletes the animation, its timer and both callbacks. finish() lets the completion run at most
 * once.
 */
#include "ui/views/JRViewAnimation.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {
qint64 nowMs()
{
    // This clock is started on first use and shared by every animation; only differences between
    // its readings are used.
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}
} // namespace

JRViewAnimation::JRViewAnimation(QObject *context, int durationMs)
    : QObject(context), m_duration(qMax(0, durationMs)), m_startedAt(nowMs())
{
}

JRViewAnimation *JRViewAnimation::animate(QObject *context, int durationMs,
                                          std::function<void(qreal)> step,
                                          std::function<void(bool)> completion)
{
    auto *a = new JRViewAnimation(context, durationMs);
    a->m_step = std::move(step);
    a->m_completion = std::move(completion);
    if (a->m_duration == 0) {
        if (a->m_step)
            a->m_step(1.0);
        // The single shot is bound to the animation, so it never fires if the context is destroyed
        // first.
        QTimer::singleShot(0, a, [a] { a->finish(true); });
    } else {
        auto *timer = new QTimer(a);
        timer->setInterval(16);
        QObject::connect(timer, &QTimer::timeout, a, &JRViewAnimation::tick);
        timer->start();
    }
    return a;
}

void JRViewAnimation::tick()
{
    if (m_done)
        return;
    // Progress is the elapsed time over the duration, clamped to 0..1. For example, 150 ms into a
    // 300 ms animation gives 0.5, and a frame at 320 ms gives 1.0, which finishes it.
    const qreal t = qBound<qreal>(0.0, qreal(nowMs() - m_startedAt) / m_duration, 1.0);
    if (m_step)
        m_step(t);
    if (t >= 1.0)
        finish(true);
}

void JRViewAnimation::cancel()
{
    finish(false);
}

void JRViewAnimation::finish(bool finished)
{
    if (m_done)
        return;
    m_done = true;
    // Completions may start new animations or delete the context; run last.
    auto completion = std::move(m_completion);
    m_step = nullptr;
    deleteLater();
    if (completion)
        completion(finished);
}
