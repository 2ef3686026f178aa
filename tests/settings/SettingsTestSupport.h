#pragma once

// Shared rig of the settings screen tests: the stand-in server, a window with the
// outer stack and a five-tab bar registered for the screens, and readers of what
// the screens show.
#include "account/core/JRCenterInfo.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/SocialShare.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "tests/account/AccountTestSupport.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace settingstest {

using jr::test::TestServer;

inline QString formValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(req.body).replace(QLatin1Char('+'), QStringLiteral("%2B")))
        .queryItemValue(key, QUrl::FullyDecoded);
}

// The texts of the toasts now on the key window.
inline QStringList toasts()
{
    QStringList texts;
    if (QWidget *window = jr::Window::keyWindow())
        for (QObject *child : window->children())
            if (auto *hud = qobject_cast<jr::ProgressHUD *>(child); hud && jr::viewTag(hud) == JRHUDManager::kToastTag)
                texts << hud->detailsLabelText();
    return texts;
}

inline QString hudText()
{
    jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
    return hud ? hud->labelText() : QString();
}

// Types any text (Chinese too) into a widget, key by key.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class Fixture {
public:
    std::unique_ptr<TestServer> server;
    jr::Window *window = nullptr;
    jr::NavigationController *nav = nullptr;
    jr::TabBarController *tabs = nullptr;
    jr::ViewController *root = nullptr;

    void setUp()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        server = std::make_unique<TestServer>();
        QVERIFY(server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server->baseUrl()));
        JRCenterInfo::setPasswordStore(std::make_shared<jr::test::MemoryPasswordStore>());
        auto &kit = jr::SocialShare::shared();
        kit.setServiceUrl(QUrl(server->baseUrl()));
        kit.disconnectAll();
        kit.connectPlatform(jr::SocialShare::TencentWeibo, QStringLiteral("376250914"));
        kit.connectPlatform(jr::SocialShare::WeChatSession, QStringLiteral("wx5c1e7b20d94af368"));
    }

    void buildTree()
    {
        window = new jr::Window;
        root = new jr::ViewController;
        root->setTitle(QStringLiteral("root"));
        nav = new jr::NavigationController(root, &JRUINavigationBar::create);
        nav->setNavigationBarHidden(true);
        tabs = new jr::TabBarController;
        QList<jr::ViewController *> screens;
        for (int i = 0; i < 5; ++i)
            screens << new jr::ViewController;
        tabs->setViewControllers(screens);
        JRAppContext::setNavigationController(nav);
        JRAppContext::setTabBarController(tabs);
        window->resize(375, 667);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void tearDownTree()
    {
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        for (auto *sheet : jr::ActionSheet::visibleSheets())
            sheet->dismiss();
        JRHUDManager::dismissTotast();
        JRAppContext::setNavigationController(nullptr);
        JRAppContext::setTabBarController(nullptr);
        delete window;
        delete tabs;
        window = nullptr;
        tabs = nullptr;
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        server->clearFaults();
    }

    // Waits until `count` screens are on the outer stack and the top has settled.
    bool settle(int count)
    {
        const bool ok = QTest::qWaitFor([&] { return nav->viewControllers().size() == count && !nav->isAnimating(); }, 5000);
        QTest::qWait(20);
        return ok;
    }

    template <typename T> T *top() const { return qobject_cast<T *>(nav->topViewController()); }

    static void logIn(const QString &userId = QStringLiteral("1"), const QString &name = QStringLiteral("demo"))
    {
        auto &u = JRCenterInfo::sharedInstance();
        u.setUserId(userId);
        u.setUserName(name);
        u.setIsLogin(true);
        u.saveUserInfo();
    }

    static void logOut()
    {
        auto &u = JRCenterInfo::sharedInstance();
        u.setIsLogin(false);
        u.saveUserInfo();
    }
};

} // namespace settingstest
