/*
 * Posts a comment on a class and settles its outcome on the main thread. Done forgets the pending
 * record, runs `taken` and shows success with `reload` after it. Refused forgets the record and
 * shows the server's text. Unknown keeps the record and hands the answer to `confirmLost`, whose
 * check looks for the text among the first comments under either of the user's names. `sendOnce`
 * gets both the post and that check.
 */
#include "video/screens/ClassCommentSending.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRUserTurn.h"
#include "course/core/CourseResult.h"
#include "course/core/JRLearnningOnlineCommentsManger.h"
#include "net/AFWebServiceClient.h"
#include "news/core/PostedComment.h"
#include "news/screens/CommentSending.h"
#include "platform/core/Dispatch.h"

namespace jr::video {

void sendClassComment(const JRHUDManager::Handle &sending, JRChangeOutcome::Place place,
                      const QString &packageId, const QString &courseId, const QString &text,
                      std::function<void()> taken, std::function<void()> reload, const QString &title)
{
    // Runs `taken` then `reload` back to back with no HUD text between them, each skipped when
    // empty; `sendOnce` and `confirmLost` are given it.
    const auto made = [taken, reload] {
        if (taken)
            taken();
        if (reload)
            reload();
    };
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    const QString userId = user.UserId();
    // With the text this names the pending post among the lost changes: user "u1", package "p2",
    // course "c3" give "classComment/u1/p2/c3".
    const QString what = QStringLiteral("classComment/%1/%2/%3").arg(userId, packageId, courseId);
    // Told to the user who posted it alone: after a log-out or another login its reply
    // says nothing.
    const JRUserTurn turn = JRUserTurn::now();
    place.theirs = [turn] { return turn.loginHolds(); };
    place.owner = userId;
    JRChangeOutcome::Texts texts = jr::news::lostCommentTexts();
    texts.subject = JRChangeOutcome::titleSubject(title);
    // The exact words on the class's own screen; elsewhere they say which class.
    const auto told = [place, subject = texts.subject](const QString &text) {
        return JRChangeOutcome::showing(place) ? text : subject + text;
    };
    // Both the nickname and the user name count as the author, so the posted comment is found
    // under either.
    const JRChangeOutcome::Check check = [packageId, courseId, authors = QStringList{user.NickName(), user.UserName()},
                                          text](qint64 sentAt, JRChangeOutcome::Done done) {
        jr::news::CommentProbe probe;
        probe.readFirstPage = [packageId, courseId](jr::WebServiceCompletion reply) {
            // Only the first page of the class's comments is read.
            AFWebServiceClient::sharedClient()->getInfoCourseCommentListWithcourseId(
                courseId, packageId, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral(""), std::move(reply));
        };
        probe.remarkKey = QStringLiteral("Comment");
        probe.authorKey = QStringLiteral("CreateUserName");
        probe.authors = authors;
        probe.text = text;
        jr::news::findPostedComment(probe, sentAt, std::move(done));
    };
    const auto post = [=](const JRHUDManager::Handle &sending) {
        // Recorded before the request goes out; the same `sentAt` goes to `goneBeforeReply` and
        // `confirmLost`.
        const qint64 sentAt = jr::LostChanges::sending(what, text);
        JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(
            userId, packageId, courseId, text, [=](const jr::course::Result &r) {
                // The reply may come on another thread; the HUD and the lost-change record are
                // handled on the main one.
                jr::Dispatch::mainAsync([=] {
                    auto *hud = JRHUDManager::sharedInstance();
                    const jr::ChangeOutcome outcome = jr::course::changeOutcomeOf(r);
                    const QString refused = jr::course::displayText(r, QStringLiteral("发表评论失败！"));
                    // What is told once the user has left the class, prefixed with the subject:
                    // the success text, the refusal text, or the lost-comment text while the
                    // outcome is unknown.
                    const QString away = outcome == jr::ChangeOutcome::Done      ? QStringLiteral("发表评论成功！")
                                       : outcome == jr::ChangeOutcome::Refused ? refused
                                                                               : JRChangeOutcome::unknownText(
                                                                                     jr::news::lostCommentTexts());
                    // True when the user is no longer there to be told; this reply then shows
                    // nothing more.
                    if (JRChangeOutcome::goneBeforeReply(sending, place, outcome, what, text, sentAt, {},
                                                         texts.subject + away))
                        return;
                    switch (outcome) {
                    case jr::ChangeOutcome::Done:
                        // Forgotten before `taken` runs, so a taken post is not looked for again.
                        jr::LostChanges::forget(what, text);
                        if (taken)
                            taken();
                        // `reload` goes to the HUD's dismissal rather than being called here.
                        hud->progressHUDDismissWithText(sending, told(QStringLiteral("发表评论成功！")), reload);
                        return;
                    case jr::ChangeOutcome::Unknown:
                        // The record is kept; the check decides what is told.
                        JRChangeOutcome::confirmLost(sending, place, texts, what, text, sentAt, check, made, {});
                        return;
                    case jr::ChangeOutcome::Refused:
                        // A refused post runs neither `taken` nor `reload`.
                        jr::LostChanges::forget(what, text);
                        hud->progressHUDDismissWithText(sending, told(refused));
                        return;
                    }
                });
            });
    };
    JRChangeOutcome::sendOnce(sending, place, texts, what, text, check, post, made);
}

} // namespace jr::video
