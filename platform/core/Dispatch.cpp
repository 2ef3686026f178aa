#include "platform/core/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace jr {

void Dispatch::mainAsync(std::function<void()> fn)
{
    if (!fn)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    // Without the application (it is being torn down) there is no main thread to run
    // on: the work is dropped rather than run on the caller's thread.
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void Dispatch::mainAfter(int ms, QObject *context, std::function<void()> fn)
{
    if (!fn)
        return;
    QObject *target = context ? context : QCoreApplication::instance();
    if (!target)
        return;
    QPointer<QObject> guard(target);
    // Hop to the main thread first so the timer lives there whatever thread asked.
    mainAsync([guard, ms, fn = std::move(fn)]() mutable {
        if (guard)
            QTimer::singleShot(ms, guard.data(), std::move(fn));
    });
}

void Dispatch::globalAsync(std::function<void()> fn)
{
    if (fn)
        QThreadPool::globalInstance()->start(std::move(fn));
}

} // namespace jr
