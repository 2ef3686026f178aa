#pragma once

#include <QObject>

#include <functional>

// A timed animation in the style of a view animation block: `step` receives the
// linear progress 0..1 on every frame, `completion` runs once afterwards with
// true when it ran to the end and false when it was cancelled. A zero duration
// applies the end state at once and still delivers the completion on the next
// turn of the event loop, so callers see the same ordering either way.
// Both callbacks are dropped when `context` dies.
class JRViewAnimation : public QObject {
    Q_OBJECT
public:
    static JRViewAnimation *animate(QObject *context, int durationMs,
                                    std::function<void(qreal progress)> step,
                                    std::function<void(bool finished)> completion = {});
    // Stops without reaching the end; the completion runs with false.
    void cancel();

private:
    JRViewAnimation(QObject *context, int durationMs);
    void tick();
    void finish(bool finished);

    std::function<void(qreal)> m_step;
    std::function<void(bool)> m_completion;
    int m_duration = 0;
    qint64 m_startedAt = 0;
    bool m_done = false;
};
