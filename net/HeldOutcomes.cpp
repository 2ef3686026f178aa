/*
 * Keeps outcome texts per user in one JSON file under the app data folder, as an "outcomes" array
 * of user and text pairs. Both keep() and takeFirst() read the whole record, change the list in
 * memory and write it all back. The array's order is therefore arrival order, and the first entry
 * for a user is that user's oldest. Malformed entries are dropped on read and so vanish at the
 * next write.
 */
#include "net/HeldOutcomes.h"

#include "platform/core/PrivateFiles.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace jr {

namespace {

// A few short sentences each; a record grown past this keeps its newest.
constexpr qint64 kMaxBytes = 256 * 1024;
// writeHeld trims from the front to this many, so with 101 held the oldest one goes, whoever it
// belongs to.
constexpr int kMaxOutcomes = 100;

struct Held {
    QString user;
    QString text;
};

QList<Held> readHeld()
{
    const QString path = HeldOutcomes::filePath();
    QByteArray bytes;
    // A false return is treated as no record at all.
    if (!PrivateFiles::readOrSetAside(path, kMaxBytes, &bytes))
        return {};
    const QJsonValue outcomes = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("outcomes"));
    if (!outcomes.isArray()) {
        qWarning() << "held outcomes: the file is not a record of outcomes; set aside";
        PrivateFiles::setAside(path);
        return {};
    }
    QList<Held> held;
    for (const QJsonValue &value : outcomes.toArray()) {
        const QJsonObject o = value.toObject();
        const QJsonValue user = o.value(QStringLiteral("user"));
        const QJsonValue text = o.value(QStringLiteral("text"));
        // Entries without a non-empty string user and text are skipped, matching what keep()
        // refuses to store.
        if (user.isString() && text.isString() && !user.toString().isEmpty() && !text.toString().isEmpty())
            held.append({user.toString(), text.toString()});
    }
    return held;
}

void writeHeld(QList<Held> held)
{
    const QString path = HeldOutcomes::filePath();
    // An empty list deletes the file instead of writing an empty array, so taking the last outcome
    // leaves no file behind.
    if (held.isEmpty()) {
        PrivateFiles::removeFile(path);
        return;
    }
    while (held.size() > kMaxOutcomes)
        held.removeFirst();
    QJsonArray outcomes;
    for (const Held &h : std::as_const(held))
        outcomes.append(QJsonObject{{QStringLiteral("user"), h.user}, {QStringLiteral("text"), h.text}});
    PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    if (!PrivateFiles::writeRegular(
            path, QJsonDocument(QJsonObject{{QStringLiteral("outcomes"), outcomes}}).toJson(QJsonDocument::Compact)))
        qWarning() << "held outcomes: the record cannot be written to" << path;
}

} // namespace

void HeldOutcomes::keep(const QString &userId, const QString &text)
{
    // Empty ids or texts are never stored, which is the same rule readHeld uses to drop entries.
    if (userId.isEmpty() || text.isEmpty())
        return;
    QList<Held> held = readHeld();
    held.append({userId, text});
    writeHeld(held);
}

QString HeldOutcomes::takeFirst(const QString &userId)
{
    if (userId.isEmpty())
        return {};
    QList<Held> held = readHeld();
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (held.at(i).user == userId) {
            // The first match is this user's oldest, because keep() always appends.
            const QString text = held.takeAt(i).text;
            writeHeld(held);
            return text;
        }
    }
    return {};
}

QString HeldOutcomes::filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(kFileName);
}

} // namespace jr
