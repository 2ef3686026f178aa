#include "platform/core/ThreadHome.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>

#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace jr {

namespace {
// The homes made so far: a post routine is a plain function, so one ends them all.
QList<ThreadHome *> &homes()
{
    static QList<ThreadHome *> made;
    return made;
}
} // namespace

QObject *ThreadHome::object()
{
    if (m_object)
        return m_object;
    m_thread = new QThread;
    m_thread->setObjectName(QString::fromLatin1(m_name));
    m_object = new QObject;
    m_object->moveToThread(m_thread);
    m_thread->start();
    if (m_turns == Turns::AfterTheWindow)
        QMetaObject::invokeMethod(m_object, &giveWayToTheWindow, Qt::QueuedConnection);
    if (homes().isEmpty())
        qAddPostRoutine(&ThreadHome::endAll);
    homes().append(this);
    return m_object;
}

void ThreadHome::endAll()
{
    while (!homes().isEmpty())
        homes().takeLast()->end();
}

void ThreadHome::end()
{
    QObject *object = std::exchange(m_object, nullptr);
    QThread *thread = std::exchange(m_thread, nullptr);
    QMetaObject::invokeMethod(object, [object] { delete object; }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete thread;
    if (m_afterEnded)
        m_afterEnded();
}

void giveWayToTheWindow()
{
#ifdef Q_OS_LINUX
    // A thread's own nice value; threads made later inherit it.
    ::setpriority(PRIO_PROCESS, ::gettid(), 5);
#endif
}

} // namespace jr
