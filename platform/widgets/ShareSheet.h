#pragma once

#include "platform/core/SocialShare.h"

#include <QList>

#include <functional>

class QWidget;

namespace jr {

class ActionSheet;

// The share sheet of our sharing layer: what works on a desktop (copy the link,
// open it in the browser, e-mail it) and the connected social platforms, which
// post through jr::SocialShare (authorising first when needed). Outcomes are
// told through the status tip handler when tips are on.
class ShareSheet {
public:
    // Kinds of the sheet's own entries, beside the platform type numbers.
    static constexpr int CopyLink = -1;
    static constexpr int OpenInBrowser = -2;
    static constexpr int MailTo = -3;

    using Result = std::function<void(int kind, bool ok, const QString &message)>;

    // platforms empty: every connected platform. The sheet closes itself.
    static ActionSheet *show(QWidget *anchor, const SharePost &post, const QList<int> &platforms, bool statusBarTips,
                             const ShareAuthOptions &authOptions, Result result);
    // Runs one entry without the sheet.
    static void perform(int kind, const SharePost &post, bool statusBarTips, const ShareAuthOptions &authOptions,
                        Result result);

    static QString titleOf(int kind);
    // The e-mail a post becomes.
    static QUrl mailAddress(const SharePost &post);

    static void setStatusTipHandler(std::function<void(const QString &tip)> handler);
};

} // namespace jr
