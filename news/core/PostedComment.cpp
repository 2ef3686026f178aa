#include "news/core/PostedComment.h"

#include "news/core/NewsText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace jr::news {

namespace {

constexpr int kPageSize = 10;
// Server stamps have whole seconds, and the comment is dated a moment after the
// request arrived: a little before "went out" still counts as after it.
constexpr qint64 kSlackSeconds = 2;

QDateTime stampOf(const QString &text)
{
    QDateTime at = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    return at;
}

} // namespace

jr::ChangeHeld postedCommentIn(const jr::WebServiceResult &firstPage, const CommentProbe &probe, qint64 sinceSentMs)
{
    if (!firstPage.ok() || !firstPage.reply().isSuccess())
        return jr::ChangeHeld::Unknown;
    const QDateTime serverNow = stampOf(firstPage.reply().stamp());
    if (!serverNow.isValid())
        return jr::ChangeHeld::Unknown;
    const QDateTime wentOut = serverNow.addSecs(-((sinceSentMs + 999) / 1000 + kSlackSeconds));
    const QString trimmed = probe.text.trimmed();
    const QJsonArray items = firstPage.reply().infoList();
    QDateTime oldest;
    // The same words under a name the user is not known by: somebody else's, or the
    // user's under a name changed elsewhere. Not enough to say either way.
    bool namesDiffer = false;
    for (const QJsonValue &value : items) {
        const QJsonObject record = value.toObject();
        const QDateTime made = stampOf(record.value(QStringLiteral("CreateDate")).toString());
        if (!made.isValid())
            return jr::ChangeHeld::Unknown;
        if (!oldest.isValid() || made < oldest)
            oldest = made;
        if (made < wentOut)
            continue;
        const QString remark = decodeServerText(record.value(probe.remarkKey).toString());
        const QString author = decodeServerText(record.value(probe.authorKey).toString());
        if (remark != probe.text && remark != trimmed)
            continue;
        if (!author.isEmpty() && probe.authors.contains(author))
            return jr::ChangeHeld::Made;
        namesDiffer = true;
    }
    // Not on the page: only a page that reaches back before the post went out says so.
    if (namesDiffer)
        return jr::ChangeHeld::Unknown;
    if (items.size() < kPageSize || (oldest.isValid() && oldest < wentOut))
        return jr::ChangeHeld::NotMade;
    return jr::ChangeHeld::Unknown;
}

void findPostedComment(const CommentProbe &probe, qint64 sentAt, std::function<void(jr::ChangeHeld)> done)
{
    if (!probe.readFirstPage) {
        done(jr::ChangeHeld::Unknown);
        return;
    }
    probe.readFirstPage([probe, sentAt, done = std::move(done)](const jr::WebServiceResult &result) {
        done(postedCommentIn(result, probe, jr::LostChanges::now() - sentAt));
    });
}

} // namespace jr::news
