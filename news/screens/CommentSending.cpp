#include "news/screens/CommentSending.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "news/core/ConsultingManger.h"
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
    QWidget *hudView = nav ? static_cast<QWidget *>(nav) : static_cast<QWidget *>(screen);
    // The outcome takes the place of this HUD alone: another request's HUD raised
    // meanwhile stays, and the outcome is told as a toast.
    const JRHUDManager::Handle sending = hud->progressHUDOnView(hudView, nullptr, 0, QString::fromUtf8("正在发表"), QString());
    if (isBlankComment(text) || !item) {
        hud->progressHUDDismissWithText(sending, kCommentEmptyText);
        return;
    }
    bar->setPosting(true);
    QPointer<JRBaseController> guard(screen);
    QPointer<JRCommentToolBar> barGuard(bar);
    ConsultingManger::SubInfoCommentFromUserID(
        JRCenterInfo::sharedInstance().UserId(), item->InfoId(), text,
        [guard, barGuard, item, sending, posted = std::move(posted)](const Result &result) {
            if (barGuard)
                barGuard->setPosting(false);
            if (isSuccess(result)) {
                item->setRemarkCount(QString::number(item->RemarkCount().toInt() + 1));
                if (guard && posted)
                    posted();
                JRHUDManager::sharedInstance()->progressHUDDismissWithText(sending, QString::fromUtf8("发表评论成功！"));
            } else {
                JRHUDManager::sharedInstance()->progressHUDDismissWithText(sending,
                                                                           displayText(result, kCommentPostFailedText));
            }
        });
}

} // namespace jr::news
