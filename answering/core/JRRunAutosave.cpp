#include "answering/core/JRRunAutosave.h"

#include "answering/core/JRQuestionTestManger.h"
#include "exam/core/JRExamUser.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRQuestionArchive.h"
#include "exam/core/JRTopicSnapshot.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <algorithm>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <utility>

namespace jr::answering {
namespace {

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

QString runOf(const JRProgressRecord &r)
{
    return r.userId + u'\x1f' + r.paperId + u'\x1f' + r.productId + u'\x1f' + r.productType;
}

QAtomicInt g_saves;

// One answer's save as the main thread hands it over: the record without its blobs,
// which the writer makes of the changed topics and a copy of the paper record.
struct Save {
    JRProgressRecord record;
    JRTopicChanges changes;
    PaperItem paper;
    std::shared_ptr<JRQuestionArchive::TopicsBlobMaker> blobs;
};

// What the writer has: the write under way and, per run, the latest one waiting.
QMutex g_lock;
QWaitCondition g_ended;
bool g_writing = false;
QString g_current;
QList<Save> g_waiting;

void writeWhatWaits()
{
    for (;;) {
        Save save;
        {
            QMutexLocker locked(&g_lock);
            if (g_waiting.isEmpty()) {
                g_writing = false;
                g_current.clear();
                g_ended.wakeAll();
                return;
            }
            save = g_waiting.takeFirst();
            g_current = runOf(save.record);
        }
        g_saves.fetchAndAddRelaxed(1);
        save.blobs->update(save.changes.count, save.changes.topics);
        save.record.topicsBlob = save.blobs->blob();
        save.record.paperBlob = JRQuestionArchive::paperItemBlob(save.paper);
        JRExaminationCacheTool::writeProgress(save.record);
    }
}

QString keyOf(const RunKey &key)
{
    JRProgressRecord r;
    r.userId = JRExamUser::userId();
    r.paperId = key.paperItem ? key.paperItem->PaperId : QString();
    r.productId = key.productId;
    r.productType = key.productType;
    return runOf(r);
}
} // namespace

RunAutosave::RunAutosave(RunKey key, TopicList topics, std::shared_ptr<JRQuestionTestManger> run, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_run(std::move(run)), m_snapshot(topics),
      m_blobs(std::make_shared<JRQuestionArchive::TopicsBlobMaker>())
{
    // However the app ends cleanly, no answer handed to the writer is cut off.
    static const bool atExit = [] {
        qAddPostRoutine(&RunAutosave::flush);
        return true;
    }();
    Q_UNUSED(atExit);
    // What the first answer would pay once (the writer's thread, the time stored before)
    // is paid here, after the screen is up. Posted: a redo resets the stored run right
    // after opening its screen, and the time must be read after that.
    writer().start([] {});
    QTimer::singleShot(0, this, [this] {
        if (m_key.paperItem && m_run)
            RunRecorder::secondsSoFar(m_key, *m_run);
    });
}

RunAutosave::~RunAutosave() = default;

void RunAutosave::topicTouched(const TopicPtr &topic) { m_snapshot.mark(topic.get()); }

void RunAutosave::answerMade(const TopicPtr &topic)
{
    m_snapshot.mark(topic.get());
    if (!m_key.paperItem || !m_run)
        return;
    const int seconds = RunRecorder::secondsSoFar(m_key, *m_run);
    JRProgressRecord record = JRExaminationCacheTool::progressRecordHead(m_key.productId, m_key.productType,
                                                                         m_key.paperItem->PaperId, seconds);
    if (!record.isValid())
        return;
    JRTopicChanges changes = std::exchange(m_unsent, {});
    changes.add(m_snapshot.take());
    Save save{std::move(record), std::move(changes), *m_key.paperItem, m_blobs};
    QMutexLocker locked(&g_lock);
    // While a write is under way only the latest answer of a run waits for the next,
    // carrying what the answers it stands for changed. (The writer's bytes of a run
    // are kept per visit: a save of another visit of the same paper waits beside it.)
    bool replaced = false;
    for (Save &waiting : g_waiting) {
        if (waiting.blobs == m_blobs) {
            waiting.changes.add(save.changes);
            save.changes = std::move(waiting.changes);
            waiting = std::move(save);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        g_waiting.append(std::move(save));
    if (!g_writing) {
        g_writing = true;
        writer().start(writeWhatWaits);
    }
}

void RunAutosave::cancel()
{
    const QString run = keyOf(m_key);
    QMutexLocker locked(&g_lock);
    // What a dropped write of this visit changed still goes with its next one.
    for (const Save &s : std::as_const(g_waiting)) {
        if (s.blobs == m_blobs)
            m_unsent.add(s.changes);
    }
    g_waiting.removeIf([&](const Save &s) { return runOf(s.record) == run; });
}

bool RunAutosave::isPending() const
{
    const QString run = keyOf(m_key);
    QMutexLocker locked(&g_lock);
    if (g_current == run)
        return true;
    return std::any_of(g_waiting.cbegin(), g_waiting.cend(), [&](const Save &s) { return runOf(s.record) == run; });
}

void RunAutosave::flush()
{
    QMutexLocker locked(&g_lock);
    while (g_writing)
        g_ended.wait(&g_lock);
}

int RunAutosave::savesStarted() { return g_saves.loadRelaxed(); }

} // namespace jr::answering
