/*
 * Sends the comment typed in a comment bar for one article. Before posting it checks the login and
 * blank text, and it keeps a progress HUD up while the post is out. The post, the success path and
 * a check that reads the first comment page are built as closures. They are handed to
 * JRChangeOutcome::sendOnce, keyed by user, article and text. Each reply is sorted by
 * changeOutcomeOf into done, refused or unknown, and only unknown goes on to confirmLost.
 * lostCommentTexts supplies the wording for a lost answer, shared with class comments.
 */
#include "news/screens/CommentSending.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRUserTurn.h"
#include "news/core/ConsultingManger.h"
#include "news/core/NewsText.h"
#include "news/core/PostedComment.h"
#include "net/AFWebServiceClient.h"
#include "news/screens/JRCommentToolBar.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/widgets/JRHUDManager.h"

#include <QPointer>

namespace jr::news {

bool isBlankComment(const QString &text)
{
    return QString(text).remove(QLatin1Char(' ')).isEmpty();
}

void sendComment(JRBaseController *screen, JRCommentToolBar *bar, const ConsultingItemPtr &item,
                 std::function<void()> posted)
{
    // A press while a post is under way returns before any HUD is raised.
    if (!screen || !bar || bar->isPosting())
        return;
    const QString text = bar->text();
    jr::NavigationController *nav = screen->navigationController();
    if (!JRCenterInfo::sharedInstance().isLogin()) {
        auto *login = new JRLoginController;
        login->setControllerTag(3);
        if (nav)
            nav->pushViewController(login, true);
        else
            delete login;
        return;
    }
    JRHUDManager *hud = JRHUDManager::sharedInstance();
    // The HUD goes over the navigation controller when there is one, else over the screen; the
    // same view goes into place.
    QWidget *hudView = nav ? static_cast<QWidget *>(nav) : static_cast<QWidget *>(screen);
    // The outcome takes the place of this HUD alone: another request's HUD raised
    // meanwhile stays, and the outcome is told as a toast.
    const JRHUDManager::Handle sending = hud->progressHUDOnView(hudView, nullptr, 0, QString::fromUtf8("正在发表"), QString());
    // The HUD is raised first so this refusal replaces it. The bar is not yet marked posting, so
    // there is nothing to undo.
    if (isBlankComment(text) || !item) {
        hud->progressHUDDismissWithText(sending, kCommentEmptyText);
        return;
    }
    // Set only after every early return: each path below must reach settle to free the bar again.
    bar->setPosting(true);
    // The reply can come after the screen or bar is destroyed; settle and made test these guards
    // before touching either.
    QPointer<JRBaseController> guard(screen);
    QPointer<JRCommentToolBar> barGuard(bar);
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    const QString userId = user.UserId();
    const QString infoId = item->InfoId();
    // The user's comment on this article: one whose answer was lost is checked
    // against the list before the same text goes out again.
    const QString what = QStringLiteral("articleComment/%1/%2").arg(userId, infoId);
    // Told to the user who posted it alone: after a log-out or another login its reply
    // says nothing then, and is told at that user's next login, naming the article.
    const JRUserTurn turn = JRUserTurn::now();
    const JRChangeOutcome::Place place{screen, hudView, [turn] { return turn.loginHolds(); }, userId};
    JRChangeOutcome::Texts texts = lostCommentTexts();
    // The decoded title names the article when the outcome is told to a user who has left.
    texts.subject = JRChangeOutcome::titleSubject(decodeServerText(item->Title()));
    const auto settle = [barGuard] {
        if (barGuard)
            barGuard->setPosting(false);
    };
    // The server holds it: what a reply of success does.
    const auto made = [guard, item, settle, posted] {
        settle();
        // The count is kept as text; a non-number reads as 0, so "abc" becomes "1". The item is
        // updated even after the screen is gone, but posted runs only while it lives.
        item->setRemarkCount(QString::number(item->RemarkCount().toInt() + 1));
        if (guard && posted)
            posted();
    };
    // Both names are captured at send time; postedCommentIn treats a match under any other name as
    // unknown.
    const JRChangeOutcome::Check check = [infoId, authors = QStringList{user.NickName(), user.UserName()},
                                          text](qint64 sentAt, JRChangeOutcome::Done done) {
        CommentProbe probe;
        probe.readFirstPage = [infoId](jr::WebServiceCompletion reply) {
            // Page 1, ten a page, empty stamp: the newest comments, the same page size
            // postedCommentIn assumes.
            AFWebServiceClient::sharedClient()->getInfoCommentListWithInfoId(infoId, QStringLiteral("1"),
                                                                             QStringLiteral("10"), QStringLiteral(""),
                                                                             std::move(reply));
        };
        probe.authors = authors;
        probe.text = text;
        findPostedComment(probe, sentAt, std::move(done));
    };
    const auto post = [=](const JRHUDManager::Handle &sending) {
        // The send time recorded here later bounds how far back the list is searched.
        const qint64 sentAt = jr::LostChanges::sending(what, text);
        ConsultingManger::SubInfoCommentFromUserID(userId, infoId, text, [=](const Result &result) {
            const jr::ChangeOutcome outcome = changeOutcomeOf(result);
            // The told text is worked out before goneBeforeReply, which may need it prefixed with
            // the article's title.
            const QString told = outcome == jr::ChangeOutcome::Done ? QString::fromUtf8("发表评论成功！")
                               : outcome == jr::ChangeOutcome::Refused
                                   ? displayText(result, kCommentPostFailedText)
                                   : JRChangeOutcome::unknownText(lostCommentTexts());
            // When this returns true the outcome is dealt with there, and nothing below runs.
            if (JRChangeOutcome::goneBeforeReply(sending, place, outcome, what, text, sentAt, settle,
                                                 texts.subject + told))
                return;
            switch (outcome) {
            case jr::ChangeOutcome::Done:
                // A definite answer clears the record, so the same text sent next time goes out
                // without a check.
                jr::LostChanges::forget(what, text);
                made();
                JRHUDManager::sharedInstance()->progressHUDDismissWithText(sending, QString::fromUtf8("发表评论成功！"));
                return;
            case jr::ChangeOutcome::Unknown:
                // Unknown keeps the record and hands the HUD, check and made to confirmLost.
                JRChangeOutcome::confirmLost(sending, place, texts, what, text, sentAt, check, made,
                                             settle, settle);
                return;
            case jr::ChangeOutcome::Refused:
                jr::LostChanges::forget(what, text);
                settle();
                JRHUDManager::sharedInstance()->progressHUDDismissWithText(sending,
                                                                           displayText(result, kCommentPostFailedText));
                return;
            }
        });
    };
    // Handed both check and post, so sendOnce decides whether the list is read before the text
    // goes out.
    JRChangeOutcome::sendOnce(sending, place, texts, what, text, check, post, made, settle);
}

JRChangeOutcome::Texts lostCommentTexts()
{
    // Positional, in Texts' field order; the failure entry is the same constant the refused path
    // falls back to.
    return {QString::fromUtf8("评论结果未知"),   QString::fromUtf8("未收到确切答复，正在读取评论"),
            QString::fromUtf8("请稍后刷新评论列表查看"), QString::fromUtf8("发表评论成功！"),
            kCommentPostFailedText,                    QString::fromUtf8("这条评论可能已经发表"),
            QString::fromUtf8("确定再发表一次吗？"),   QString::fromUtf8("再次发表"),
            QString::fromUtf8("正在发表")};
}

} // namespace jr::news
