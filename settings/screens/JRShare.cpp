/*
 * Keeps one process-wide sharer and hands every share to the share sheet. Each static entry first
 * turns its inputs into a post through JRSharePosts. All entries except shareText then go through
 * sharePost. Every entry uses the same authorisation options, and shareText alone swaps in the
 * caller's authorisation view delegate. The constructor routes the sheet's status tips to a toast.
 */
#include "settings/screens/JRShare.h"

#include "platform/widgets/ShareSheet.h"
#include "settings/screens/JRAboutController.h"
#include "settings/core/JRSharePosts.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRShareViewDelegate.h"

JRShare &JRShare::sharedInstance()
{
    // Made on first use and never deleted, so the delegate pointer that authOptions hands out
    // stays valid for the rest of the run.
    static JRShare *share = new JRShare;
    return *share;
}

JRShare::JRShare() : m_delegate(std::make_unique<JRShareViewDelegate>())
{
    // Every status tip from any sheet becomes a toast, passed a null view.
    jr::ShareSheet::setStatusTipHandler([](const QString &tip) { JRHUDManager::totastOnView(nullptr, tip); });
}

jr::ShareAuthOptions JRShare::authOptions() const
{
    jr::ShareAuthOptions options;
    options.autoAuth = true;
    options.allowCallback = true;
    options.viewStyle = 2;
    options.viewDelegate = nullptr;
    // The options only borrow this pointer; m_delegate owns the delegate, and shareText replaces
    // it with the caller's.
    options.authManagerViewDelegate = m_delegate.get();
    return options;
}

jr::ActionSheet *JRShare::sharePost(QWidget *parent, const jr::SharePost &post)
{
    JRShare &self = sharedInstance();
    // The outcome is the sheet's to tell.
    return jr::ShareSheet::show(parent, post, {}, true, self.authOptions(), {});
}

jr::ActionSheet *JRShare::shareText(QWidget *parent, const QString &text, const void *authViewDelegate)
{
    jr::ShareAuthOptions options = sharedInstance().authOptions();
    options.authManagerViewDelegate = authViewDelegate;
    return jr::ShareSheet::show(parent, JRSharePosts::forText(text, JRAboutController::officialWebAddress().toString()),
                                {}, true, options, {});
}

jr::ActionSheet *JRShare::share(QWidget *parent, const QString &title, const QString &text, const QString &url,
                                const QString &imageUrl)
{
    return sharePost(parent, JRSharePosts::make(title, text, url, imageUrl));
}

jr::ActionSheet *JRShare::shareContent(QWidget *parent, const ConsultingItem *item)
{
    return sharePost(parent, JRSharePosts::forArticle(item));
}

jr::ActionSheet *JRShare::shareOpenClass(QWidget *parent, const QString &description, const QString &shareLink)
{
    return sharePost(parent, JRSharePosts::forOpenClass(description, shareLink));
}
