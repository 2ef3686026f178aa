/*
 * Runs the version checks against the shared web-service client and turns each reply into an alert
 * through an installable presenter. manualAlert and silentAlert map a reply to what each mode
 * shows. present keeps overlapping alerts apart through m_alertShowing, and the chosen button
 * opens the update address through the installable URL opener.
 */
#include "settings/core/JRVersion.h"

#include "net/AFWebServiceClient.h"
#include "platform/core/Dispatch.h"
#include "settings/core/JRVersionItem.h"
#include "ui/core/Util.h"

#include <QDesktopServices>

namespace {

JRVersion::Presenter &presenter()
{
    // This stays empty until setPresenter is called, and present does nothing while it is empty.
    static JRVersion::Presenter p;
    return p;
}

JRVersion::UrlOpener &urlOpener()
{
    static JRVersion::UrlOpener o = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return o;
}

QString replyResult(const jr::WebServiceResult &result)
{
    // A transport failure yields an empty code, which matches neither "0" nor "1".
    return result.ok() ? result.reply().result() : QString();
}

// The record and message of a reply that announces a version; nothing when its
// "Data" has no first record to read.
std::optional<JRVersionItem> announcedItem(const jr::WebServiceResult &result)
{
    const QJsonArray data = result.reply().data();
    if (data.isEmpty() || !data.first().isObject())
        return std::nullopt;
    return JRVersionItem(data.first().toObject());
}

} // namespace

JRVersion &JRVersion::sharedInstance()
{
    // The instance is created once and never destroyed, so callbacks that capture this stay valid
    // until the process ends.
    static JRVersion *version = new JRVersion;
    return *version;
}

void JRVersion::setPresenter(Presenter p) { presenter() = std::move(p); }
void JRVersion::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

void JRVersion::openAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return;
    if (urlOpener())
        urlOpener()(url);
}

std::optional<JRVersionAlert> JRVersion::manualAlert(const jr::WebServiceResult &result)
{
    // Every outcome yields an alert, never nothing; only the update alert has an open button,
    // index 1 (立即更新).
    const QString code = replyResult(result);
    if (result.ok() && code == QLatin1String("0"))
        return JRVersionAlert{QString::fromUtf8("未检测到新版本"), result.reply().errorMsg(),
                              {QString::fromUtf8("确定")}, -1, {}};
    if (code == QLatin1String("1")) {
        if (const auto item = announcedItem(result))
            return JRVersionAlert{QString::fromUtf8("检测到新版本"), item->displayDescription(),
                                  {QString::fromUtf8("取消"), QString::fromUtf8("立即更新")}, 1,
                                  JRVersionItem::updateAddress(item->LoadUrl)};
    }
    // No reply, an unreadable one, another "Result", or a "1" without a record.
    return JRVersionAlert{QString::fromUtf8("检测版本失败"), QString(),
                          {QString::fromUtf8("取消"), QString::fromUtf8("确定")}, -1, {}};
}

std::optional<JRVersionAlert> JRVersion::silentAlert(const jr::WebServiceResult &result)
{
    if (replyResult(result) != QLatin1String("1"))
        return std::nullopt;
    const auto item = announcedItem(result);
    if (!item)
        return std::nullopt;
    const QString address = JRVersionItem::updateAddress(item->LoadUrl);
    // A compulsory ("True") update gets one button, otherwise 立即更新 and 取消; in both cases button 0
    // opens the address.
    if (item->IsUpdate == QLatin1String("True"))
        return JRVersionAlert{QString::fromUtf8("版本更新"), item->displayDescription(),
                              {QString::fromUtf8("立即更新")}, 0, address};
    return JRVersionAlert{QString::fromUtf8("检测到新版本"), item->displayDescription(),
                          {QString::fromUtf8("立即更新"), QString::fromUtf8("取消")}, 0, address};
}

void JRVersion::present(const std::optional<JRVersionAlert> &alert)
{
    // One version alert at a time: activations in quick succession must not stack them.
    if (!alert || m_alertShowing || !presenter())
        return;
    m_alertShowing = true;
    // The alert is copied because the lambda outlives the caller's reference. Until the presenter
    // calls done, every later alert is dropped.
    const JRVersionAlert shown = *alert;
    presenter()(shown, [this, shown](int button) {
        m_alertShowing = false;
        if (button == shown.openButton)
            openAddress(shown.address);
    });
}

void JRVersion::updateVersion(Answered answered)
{
    AFWebServiceClient::sharedClient()->existsNewVersionWithVersionNum(
        Util::getAppVersion(), [this, answered = std::move(answered)](const jr::WebServiceResult &result) {
            // The caller hears the raw reply before any alert, and checkFinished(true) follows
            // whether or not an alert was shown.
            if (answered)
                answered(result);
            present(manualAlert(result));
            Q_EMIT checkFinished(true);
        });
}

void JRVersion::updateCheck()
{
    // The check is counted before the hop to the main thread, so the count includes checks whose
    // reply has not come yet.
    m_checks.fetch_add(1);
    // Started from a background queue; the client lives on the main thread.
    jr::Dispatch::mainAsync([this] {
        AFWebServiceClient::sharedClient()->existsNewVersionWithVersionNum(
            Util::getAppVersion(), [this](const jr::WebServiceResult &result) {
                present(silentAlert(result));
                Q_EMIT checkFinished(false);
            });
    });
}
