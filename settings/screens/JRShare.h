#pragma once

#include "platform/core/SocialShare.h"

#include <memory>

class ConsultingItem;
class JRShareViewDelegate;
class QWidget;

namespace jr {
class ActionSheet;
}

// The one way the app shares: builds the post of an article or an open class and
// opens the share sheet with it. Each share is fire-and-forget; the sheet tells
// the outcome in a toast.
class JRShare {
public:
    static JRShare &sharedInstance();
    JRShareViewDelegate *shareSheetDelegate() const { return m_delegate.get(); }

    // The entry of the article page and the video screen. imageUrl empty: the app's icon.
    static jr::ActionSheet *share(QWidget *parent, const QString &title, const QString &text, const QString &url,
                                  const QString &imageUrl);
    // An article (nullptr: an empty post with the icon).
    static jr::ActionSheet *shareContent(QWidget *parent, const ConsultingItem *item);
    // An open class: its description, "Lumidor-公开课" and its link.
    static jr::ActionSheet *shareOpenClass(QWidget *parent, const QString &description, const QString &shareLink);
    static jr::ActionSheet *sharePost(QWidget *parent, const jr::SharePost &post);
    // The sharing test: the text with a fixed title and the maker's home page,
    // no picture; authorisation views dressed by authViewDelegate.
    static jr::ActionSheet *shareText(QWidget *parent, const QString &text, const void *authViewDelegate);

    // The authorisation options every share and binding uses.
    jr::ShareAuthOptions authOptions() const;

private:
    JRShare();
    std::unique_ptr<JRShareViewDelegate> m_delegate;
};
