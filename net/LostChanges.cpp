#include "net/LostChanges.h"

#include "net/AFWebServiceClient.h"
#include "platform/core/HeldNotice.h"
#include "platform/core/PrivateFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <ctime>

namespace jr {

namespace {

// A mark holds one comment or feedback at most: a few of them, kilobytes each.
constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr int kMaxMarks = 200;

struct Mark {
    QString what;
    QString content;
    qint64 sentAt = 0;  // wall clock, ms since the epoch
    QString boot;       // the device's start it went out in; empty in a file of before
    qint64 upAt = -1;   // LostChanges::now() then
};

HeldNotice &setAsideNotice()
{
    static HeldNotice notice;
    return notice;
}

HeldNotice &notStoredNotice()
{
    static HeldNotice notice;
    return notice;
}

// A failure to store is said once, until a mark is stored again.
bool g_notStoredTold = false;

qint64 wallNow() { return QDateTime::currentMSecsSinceEpoch(); }

// Names this start of the device: a mark of the same start is timed by now(), which
// no setting of the clock moves.
const QString &bootId()
{
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.read(64)).trimmed();
    }();
    return id;
}

qint64 ageOf(const Mark &mark)
{
    const qint64 up = LostChanges::now();
    if (!mark.boot.isEmpty() && mark.boot == bootId() && mark.upAt >= 0 && mark.upAt <= up)
        return up - mark.upAt;
    return qMax<qint64>(0, wallNow() - mark.sentAt);
}

void setAside(const QString &path, const char *why)
{
    qWarning() << "lost changes:" << why << "; set aside, a fresh record is started";
    PrivateFiles::setAside(path);
    setAsideNotice().tell();
}

// The marks; what cannot be read is set aside (and said), and counts as none.
// `*stale`, when given, tells whether the file holds more than them. A file of before
// (no start of the device in its marks) reads as it is: its marks are timed by the
// wall clock.
QList<Mark> readMarks(bool *stale = nullptr)
{
    if (stale)
        *stale = false;
    const QString path = LostChanges::filePath();
    QByteArray bytes;
    switch (PrivateFiles::readOwn(path, kMaxBytes, &bytes)) {
    case PrivateFiles::ReadStatus::Ok:
        break;
    case PrivateFiles::ReadStatus::Missing:
        return {};
    case PrivateFiles::ReadStatus::NotRegular:
    case PrivateFiles::ReadStatus::TooLarge:
    case PrivateFiles::ReadStatus::Unreadable:
        setAside(path, "the file cannot be read");
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const QJsonValue changes = doc.object().value(QStringLiteral("changes"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !changes.isArray()) {
        setAside(path, "the file is not a record of changes");
        return {};
    }
    QList<Mark> marks;
    for (const QJsonValue &value : changes.toArray()) {
        const QJsonObject o = value.toObject();
        const QJsonValue what = o.value(QStringLiteral("what"));
        const QJsonValue content = o.value(QStringLiteral("content"));
        const QJsonValue sentAt = o.value(QStringLiteral("sentAt"));
        const QJsonValue upAt = o.value(QStringLiteral("upAt"));
        const Mark mark{what.toString(), content.toString(), qint64(sentAt.toDouble()),
                        o.value(QStringLiteral("boot")).toString(), upAt.isDouble() ? qint64(upAt.toDouble()) : -1};
        if (what.isString() && content.isString() && sentAt.isDouble())
            marks.append(mark);
        else if (stale)
            *stale = true;
    }
    // The newest are kept of a record grown past its bound.
    if (marks.size() > kMaxMarks) {
        marks.remove(0, marks.size() - kMaxMarks);
        if (stale)
            *stale = true;
    }
    return marks;
}

// The whole record in place of the old one, on disk before this returns.
void writeMarks(QList<Mark> marks)
{
    while (marks.size() > kMaxMarks)
        marks.removeFirst();
    QJsonArray changes;
    for (const Mark &mark : std::as_const(marks)) {
        QJsonObject o{{QStringLiteral("what"), mark.what},
                      {QStringLiteral("content"), mark.content},
                      {QStringLiteral("sentAt"), double(mark.sentAt)}};
        if (!mark.boot.isEmpty() && mark.upAt >= 0) {
            o.insert(QStringLiteral("boot"), mark.boot);
            o.insert(QStringLiteral("upAt"), double(mark.upAt));
        }
        changes.append(o);
    }
    const QString path = LostChanges::filePath();
    PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    const bool stored = PrivateFiles::writeRegular(
        path, QJsonDocument(QJsonObject{{QStringLiteral("changes"), changes}}).toJson(QJsonDocument::Compact));
    if (stored) {
        g_notStoredTold = false;
        return;
    }
    qWarning() << "lost changes: the record cannot be written to" << path;
    if (!g_notStoredTold) {
        g_notStoredTold = true;
        notStoredNotice().tell();
    }
}

qsizetype indexOf(const QList<Mark> &marks, const QString &what, const QString &content)
{
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks.at(i).what == what && marks.at(i).content == content)
            return i;
    }
    return -1;
}

// `keep`: the same change already marked stands, with the time it went out.
void put(const Mark &mark, bool keep)
{
    QList<Mark> marks = readMarks();
    const qsizetype i = indexOf(marks, mark.what, mark.content);
    if (keep && i >= 0)
        return;
    if (i >= 0)
        marks.removeAt(i);
    marks.append(mark);
    writeMarks(marks);
}

Mark markOf(const QString &what, const QString &content, qint64 sentAt)
{
    const QString &boot = bootId();
    return Mark{what, content, wallNow() - qMax<qint64>(0, LostChanges::now() - sentAt), boot,
                boot.isEmpty() ? -1 : sentAt};
}

} // namespace

qint64 LostChanges::now()
{
#ifdef CLOCK_BOOTTIME
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#endif
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

qint64 LostChanges::sending(const QString &what, const QString &content)
{
    const qint64 sentAt = now();
    put(markOf(what, content, sentAt), false);
    return sentAt;
}

void LostChanges::note(const QString &what, const QString &content, qint64 sentAt)
{
    put(markOf(what, content, sentAt), true);
}

std::optional<qint64> LostChanges::pending(const QString &what, const QString &content)
{
    bool stale = false;
    const QList<Mark> marks = readMarks(&stale);
    // What could not be read as a mark goes from the file too.
    if (stale)
        writeMarks(marks);
    const qsizetype i = indexOf(marks, what, content);
    if (i < 0)
        return std::nullopt;
    return ageOf(marks.at(i));
}

void LostChanges::forget(const QString &what, const QString &content)
{
    bool stale = false;
    QList<Mark> marks = readMarks(&stale);
    const qsizetype i = indexOf(marks, what, content);
    if (i >= 0)
        marks.removeAt(i);
    if (i >= 0 || stale)
        writeMarks(marks);
}

bool LostChanges::mayStillArrive(qint64 sentAt)
{
    return now() < sentAt + AFWebServiceClient::sharedClient()->changeDeadlineMs();
}

QString LostChanges::filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(kFileName);
}

void LostChanges::setSetAsideNotice(std::function<void()> show)
{
    setAsideNotice().setShow(std::move(show));
}

void LostChanges::setNotStoredNotice(std::function<void()> show)
{
    notStoredNotice().setShow(std::move(show));
}

} // namespace jr
