/*
 * Installs the settings alerts, configures the shared SocialShare kit from AppConfig, and routes
 * the article page's share button to JRShare.
 */
#include "app/WireSettings.h"

#include "app/AppDelegate.h"
#include "net/AFWebServiceClient.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/AppConfig.h"
#include "platform/core/SocialShare.h"
#include "settings/screens/JRSettingsAlerts.h"
#include "settings/screens/JRShare.h"

void wireSettings(AppDelegate &)
{
    JRSettingsAlerts::install();

    // The platforms are reached through the web-service host's stand-in unless configured.
    auto &kit = jr::SocialShare::shared();
    const QString service = jr::AppConfig::string(QStringLiteral("sharing/serviceUrl"));
    // With no configured URL, the web-service client's base URL is used.
    kit.setServiceUrl(service.isEmpty() ? AFWebServiceClient::sharedClient()->baseUrl() : QUrl(service));
    const QString weibo = jr::AppConfig::string(QStringLiteral("sharing/weiboAppKey"));
    if (!weibo.isEmpty())
        kit.connectPlatform(jr::SocialShare::TencentWeibo, weibo);
    const QString wechat = jr::AppConfig::string(QStringLiteral("sharing/wechatAppId"));
    // One WeChat app id connects both the session platform and the timeline platform.
    if (!wechat.isEmpty()) {
        kit.connectPlatform(jr::SocialShare::WeChatSession, wechat);
        kit.connectPlatform(jr::SocialShare::WeChatTimeline, wechat);
    }

    JRConsultingDetailController::setShareHook([](JRConsultingDetailController *screen, const ConsultingItemPtr &item) {
        // Hands JRShare the raw item pointer, which the shared pointer keeps alive for the call.
        JRShare::shareContent(screen, item.get());
    });
}
