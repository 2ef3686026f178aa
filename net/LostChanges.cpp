#include "net/LostChanges.h"

#include "net/AFWebServiceClient.h"
#include "platform/core/HeldNotice.h"
#include "platform/core/PrivateFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace jr {

namespace {

// A mark holds one comment or feedback at most: a few of them, kilobytes each.
constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr int kMaxMarks = 200;

struct Mark {
    QString what;
    QString content;
    qint64 sentAt = 0; // wall clock, ms since the epoch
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

// A mark outlives its change's deadline: only then can a read that does not find the
// change prove it was not made, and a change with nothing to read it back is still
// asked about. A day bounds the record; a clock set back past the deadline leaves
// nothing to go by.
constexpr qint64 kKeptMs = 24 * 60 * 60 * 1000;

bool live(const Mark &mark)
{
    const qint64 age = wallNow() - mark.sentAt;
    const qint64 deadline = AFWebServiceClient::sharedClient()->changeDeadlineMs();
    return age < kKeptMs && age > -deadline;
}

void setAside(const QString &path, const char *why)
{
    qWarning() << "lost changes:" << why << "; set aside, a fresh record is started";
    PrivateFiles::setAside(path);
    setAsideNotice().tell();
}

// The live marks; what cannot be read is set aside (and said), and counts as none.
// `*stale`, when given, tells whether the file holds more than them.
QList<Mark> readMarks(bool *stale = nullptr)
{
    if (stale)
        *stale = false;
    const QString path = LostChanges::filePath();
    QByteArray bytes;
    switch (PrivateFiles::readRegular(path, kMaxBytes, &bytes)) {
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
        const Mark mark{what.toString(), content.toString(), qint64(sentAt.toDouble())};
        if (what.isString() && content.isString() && sentAt.isDouble() && live(mark) && marks.size() < kMaxMarks)
            marks.append(mark);
        else if (stale)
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
    for (const Mark &mark : std::as_const(marks))
        changes.append(QJsonObject{{QStringLiteral("what"), mark.what},
                                   {QStringLiteral("content"), mark.content},
                                   {QStringLiteral("sentAt"), double(mark.sentAt)}});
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

qsizetype indexOf(const QList<Mark> &marks, const QString &what)
{
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks.at(i).what == what)
            return i;
    }
    return -1;
}

// `keep`: a mark of the same content already there stands, with the time it went out.
void put(const Mark &mark, bool keep)
{
    QList<Mark> marks = readMarks();
    const qsizetype i = indexOf(marks, mark.what);
    if (keep && i >= 0 && marks.at(i).content == mark.content)
        return;
    if (i >= 0)
        marks.removeAt(i);
    marks.append(mark);
    writeMarks(marks);
}

} // namespace

qint64 LostChanges::now()
{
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
    put(Mark{what, content, wallNow()}, false);
    return sentAt;
}

void LostChanges::note(const QString &what, const QString &content, qint64 sentAt)
{
    put(Mark{what, content, wallNow() - qMax<qint64>(0, now() - sentAt)}, true);
}

std::optional<qint64> LostChanges::pending(const QString &what, const QString &content)
{
    bool stale = false;
    const QList<Mark> marks = readMarks(&stale);
    // One kept past its day goes from the file too.
    if (stale)
        writeMarks(marks);
    const qsizetype i = indexOf(marks, what);
    if (i < 0 || marks.at(i).content != content)
        return std::nullopt;
    return qMax<qint64>(0, wallNow() - marks.at(i).sentAt);
}

void LostChanges::forget(const QString &what)
{
    bool stale = false;
    QList<Mark> marks = readMarks(&stale);
    const qsizetype i = indexOf(marks, what);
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
