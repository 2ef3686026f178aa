#include "answering/core/JRRunAutosave.h"

#include "answering/core/JRQuestionTestManger.h"
#include "exam/core/JRExaminationCacheTool.h"

#include <QAtomicInt>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

namespace jr::answering {
namespace {
constexpr int kBusyRetryMs = 100;

// One writer thread for the whole process, kept for good: its database connection
// lives with it, and one thread writes the saves in the order they were made.
QThreadPool &writer()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

QAtomicInt g_saves;

// The writes handed over and not ended yet (the pool's own wait would end its thread).
QMutex g_lock;
QWaitCondition g_ended;
int g_inFlight = 0;
} // namespace

RunAutosave::RunAutosave(RunKey key, TopicList topics, std::shared_ptr<JRQuestionTestManger> run, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_topics(std::move(topics)), m_run(std::move(run))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RunAutosave::saveNow);
}

RunAutosave::~RunAutosave() = default;

void RunAutosave::answerMade()
{
    // The first answer since the last save sets the time; later ones join it.
    if (!m_timer.isActive())
        m_timer.start(kDelayMs);
}

void RunAutosave::saveNow()
{
    if (!m_key.paperItem || !m_run)
        return;
    if (m_busy && m_busy()) {
        m_timer.start(kBusyRetryMs);
        return;
    }
    const int seconds = RunRecorder::secondsSoFar(m_key, *m_run);
    JRProgressRecord record = JRExaminationCacheTool::progressRecord(
        m_topics, m_key.productId, m_key.productType, m_key.paperItem->PaperId, m_key.paperItem, seconds);
    if (!record.isValid())
        return;
    g_saves.fetchAndAddRelaxed(1);
    {
        QMutexLocker locked(&g_lock);
        ++g_inFlight;
    }
    writer().start([record = std::move(record)] {
        JRExaminationCacheTool::writeProgress(record);
        QMutexLocker locked(&g_lock);
        --g_inFlight;
        g_ended.wakeAll();
    });
}

void RunAutosave::flush()
{
    QMutexLocker locked(&g_lock);
    while (g_inFlight > 0)
        g_ended.wait(&g_lock);
}

int RunAutosave::savesStarted() { return g_saves.loadRelaxed(); }

} // namespace jr::answering
