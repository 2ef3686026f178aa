/*
 * Gates a download on the current reachability: no network shows a notice and stops, a cellular
 * link asks first, and any other status proceeds at once. After asking, `proceed` runs only for
 * the second button, and only while `context` lives, watched by a QPointer.
 */
#include "download/screens/JRDownloadNetworkCheck.h"

#include "net/JRReachabilityManger.h"
#include "platform/widgets/AlertView.h"

#include <QPointer>

void jrCheckNetworkBeforeDownload(QObject *context, std::function<void()> proceed)
{
    const auto status = JRReachabilityManger::sharedInstance()->currentReachabilityStatus();
    if (status == JRReachabilityManger::NotReachable) {
        (new jr::AlertView(QString(), QString::fromUtf8("您现在没有网络!"), QString::fromUtf8("明白")))->show();
    } else if (status == JRReachabilityManger::ReachableViaWWAN) {
        QPointer<QObject> guard(context);
        (new jr::AlertView(QString(), QString::fromUtf8("您现在用的不是WIFI，您确定要下载？"),
                           QString::fromUtf8("不下载"), {QString::fromUtf8("继续")},
                           [guard, proceed = std::move(proceed)](jr::AlertView *, int index) {
                               if (index == 1 && guard)
                                   proceed();
                           }))
            ->show();
    } else {
        proceed();
    }
}
