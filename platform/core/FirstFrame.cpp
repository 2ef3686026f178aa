/*
 * Defers work while a global hold is on. afterFirstFrame runs work at once when nothing is held;
 * otherwise it queues the work with its optional context. firstFrameShown clears the hold and runs
 * the queue in order.
 */
#include "platform/core/FirstFrame.h"

#include <QList>
#include <QPointer>

namespace jr {

namespace {

struct Waiting {
    QPointer<QObject> context;
    // Tells a null context, whose work always runs, apart from one that was destroyed and nulled
    // the pointer.
    bool hasContext;
    std::function<void()> work;
};

bool g_held = false;

QList<Waiting> &waiting()
{
    static QList<Waiting> list;
    return list;
}

} // namespace

void holdUntilFirstFrame()
{
    g_held = true;
}

bool isFirstFrameHeld()
{
    return g_held;
}

void firstFrameShown()
{
    g_held = false;
    // Work queued by this work runs at once (nothing is held any more).
    const QList<Waiting> due = std::exchange(waiting(), {});
    for (const Waiting &w : due) {
        if (!w.hasContext || w.context)
            w.work();
    }
}

void afterFirstFrame(QObject *context, std::function<void()> work)
{
    if (!work)
        return;
    if (!g_held) {
        work();
        return;
    }
    waiting().append(Waiting{context, context != nullptr, std::move(work)});
}

} // namespace jr
