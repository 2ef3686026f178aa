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
                      std::function<void()> taken, std::function<void()> reload)
{
    const auto made = [taken, reload] {
        if (taken)
            taken();
        if (reload)
            reload();
    };
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    const QString userId = user.UserId();
    const QString what = QStringLiteral("classComment/%1/%2/%3").arg(userId, packageId, courseId);
    // Told to the user who posted it alone: after a log-out or another login its reply
    // says nothing.
    const JRUserTurn turn = JRUserTurn::now();
    place.theirs = [turn] { return turn.loginHolds(); };
    const JRChangeOutcome::Check check = [packageId, courseId, authors = QStringList{user.NickName(), user.UserName()},
                                          text](qint64 sentAt, JRChangeOutcome::Done done) {
        jr::news::CommentProbe probe;
        probe.readFirstPage = [packageId, courseId](jr::WebServiceCompletion reply) {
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
        const qint64 sentAt = jr::LostChanges::sending(what, text);
        JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(
            userId, packageId, courseId, text, [=](const jr::course::Result &r) {
                jr::Dispatch::mainAsync([=] {
                    auto *hud = JRHUDManager::sharedInstance();
                    const jr::ChangeOutcome outcome = jr::course::changeOutcomeOf(r);
                    if (JRChangeOutcome::goneBeforeReply(sending, place, outcome, what, text, sentAt))
                        return;
                    switch (outcome) {
                    case jr::ChangeOutcome::Done:
                        jr::LostChanges::forget(what, text);
                        if (taken)
                            taken();
                        hud->progressHUDDismissWithText(sending, QStringLiteral("发表评论成功！"), reload);
                        return;
                    case jr::ChangeOutcome::Unknown:
                        JRChangeOutcome::confirmLost(sending, place, jr::news::lostCommentTexts(), what, text, sentAt,
                                                     check, made, {});
                        return;
                    case jr::ChangeOutcome::Refused:
                        jr::LostChanges::forget(what, text);
                        hud->progressHUDDismissWithText(sending,
                                                        jr::course::displayText(r, QStringLiteral("发表评论失败！")));
                        return;
                    }
                });
            });
    };
    JRChangeOutcome::sendOnce(sending, place, jr::news::lostCommentTexts(), what, text, check, post, made);
}

} // namespace jr::video
