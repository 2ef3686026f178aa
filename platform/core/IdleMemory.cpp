/*
 * Attaches a watcher to a window that waits for 1.5 seconds without repaint requests. It then
 * trims the heap on a pool thread, where malloc_trim(0) returns free heap memory to the system.
 */
#include "platform/core/IdleMemory.h"

#include "platform/core/Dispatch.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <malloc.h>

namespace jr {

namespace {

// Restarted by each frame the window asks for; fires once it has been quiet.
class QuietWatch : public QObject {
public:
    explicit QuietWatch(QObject *window) : QObject(window)
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(kQuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] {
            m_last.start();
            Dispatch::globalAsync([] { releaseIdleMemory(); });
        });
        window->installEventFilter(this);
        m_quiet.start();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Once a release has run, repaints re-arm the timer only after a minute has passed since
        // it. A busy window therefore triggers at most one release a minute.
        if (event->type() == QEvent::UpdateRequest && (!m_last.isValid() || m_last.elapsed() >= kAtMostEveryMs))
            m_quiet.start();
        // The filter only watches: every event still reaches the window.
        return false;
    }

private:
    static constexpr int kQuietMs = 1500;
    static constexpr qint64 kAtMostEveryMs = 60000;
    QTimer m_quiet;
    QElapsedTimer m_last;
};

} // namespace

void releaseIdleMemory()
{
    ::malloc_trim(0);
}

void releaseIdleMemoryWhenQuiet(QObject *window)
{
    if (window)
        new QuietWatch(window);
}

} // namespace jr
