#pragma once

#include "net/LostChanges.h"
#include "net/WebServiceReply.h"

#include <QString>
#include <QStringList>

#include <functional>

// Whether a comment whose answer was lost is on the server: its list's first page,
// newest first, is read for the comment by that user with that text, made since it
// went out. Articles and classes alike.
namespace jr::news {

struct CommentProbe {
    // Page 1 of the list, ten a page, with an empty stamp: the newest comments.
    std::function<void(jr::WebServiceCompletion)> readFirstPage;
    QString remarkKey = QStringLiteral("Remark");   // "Comment" for a class
    QString authorKey = QStringLiteral("UserName"); // "CreateUserName" for a class
    QStringList authors; // the names the list may show for the user (nickname, user name)
    QString text;        // as it was sent
};

// What the page says, read `sinceSentMs` after the comment went out: made when it
// holds the comment, dated no earlier than that (on the server's own clock, the
// reply's "time"); not made when it does not and reaches back past that moment (or
// holds every comment there is); unknown otherwise (the same words under another
// name among them), or when the page did not come.
jr::ChangeHeld postedCommentIn(const jr::WebServiceResult &firstPage, const CommentProbe &probe, qint64 sinceSentMs);

// Reads the page and says, on the main thread.
void findPostedComment(const CommentProbe &probe, qint64 sentAt, std::function<void(jr::ChangeHeld)> done);

} // namespace jr::news
