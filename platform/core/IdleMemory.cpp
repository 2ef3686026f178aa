#include "platform/core/IdleMemory.h"

#include "platform/core/Dispatch.h"
#include "platform/core/PrivateFiles.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QTimer>

#include <malloc.h>
#include <sys/mman.h>

namespace jr {

namespace {

bool isFontFile(const QByteArray &path)
{
    const QByteArray p = path.toLower();
    return p.startsWith('/') && (p.endsWith(".ttf") || p.endsWith(".ttc") || p.endsWith(".otf") || p.endsWith(".otc"));
}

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
        if (event->type() == QEvent::UpdateRequest && (!m_last.isValid() || m_last.elapsed() >= kAtMostEveryMs))
            m_quiet.start();
        return false;
    }

private:
    static constexpr int kQuietMs = 1500;
    static constexpr qint64 kAtMostEveryMs = 60000;
    QTimer m_quiet;
    QElapsedTimer m_last;
};

} // namespace

QList<MappedRange> fontFileMappings(const QByteArray &smaps)
{
    QList<MappedRange> out;
    MappedRange current;
    bool candidate = false;
    const auto close = [&] {
        if (candidate)
            out.append(current);
        candidate = false;
    };
    for (const QByteArray &line : smaps.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.at(0).isEmpty())
            continue;
        if (fields.at(0).endsWith(':')) {
            // A page of the mapping that is no longer the file's (written to once)
            // would lose what was written. ("Private_Dirty" also counts the file's
            // own pages not yet written back, which are safe.)
            if (candidate && fields.at(0) == "Anonymous:" && fields.value(1) != "0")
                candidate = false;
            continue;
        }
        // "start-end perms offset dev inode path": a new mapping.
        close();
        if (fields.size() < 6 || fields.at(1) != "r--p" || !isFontFile(fields.mid(5).join(' ')))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool okStart = false;
        bool okEnd = false;
        current.start = quintptr(range.value(0).toULongLong(&okStart, 16));
        current.end = quintptr(range.value(1).toULongLong(&okEnd, 16));
        candidate = range.size() == 2 && okStart && okEnd && current.end > current.start;
    }
    close();
    return out;
}

qint64 releaseFontFilePages()
{
    // A few hundred mappings of some twenty lines each; the bound only guards a
    // runaway read. Cut short, the last mapping would be judged without the lines
    // that tell whether it was written to: nothing goes then.
    QByteArray text;
    if (PrivateFiles::readRegular(QStringLiteral("/proc/self/smaps"), 16 << 20, &text) != PrivateFiles::ReadStatus::Ok)
        return 0;
    qint64 released = 0;
    for (const MappedRange &m : fontFileMappings(text)) {
        if (::madvise(reinterpret_cast<void *>(m.start), m.end - m.start, MADV_DONTNEED) == 0)
            released += qint64(m.end - m.start);
    }
    return released;
}

void releaseIdleMemory()
{
    releaseFontFilePages();
    ::malloc_trim(0);
}

void releaseIdleMemoryWhenQuiet(QObject *window)
{
    if (window)
        new QuietWatch(window);
}

} // namespace jr
