/*
 * Sets up what the account-screen tests share. setUp starts a TestServer and points the shared web
 * client at it, forces Wi-Fi reachability, sets the countdown interval for testing, lets the
 * client read the current user from JRCenterInfo on each call, and installs an in-memory password
 * store. buildTree then makes a window around a navigation controller over a plain root screen,
 * builds a five-screen tab bar beside it, and registers both with JRAppContext; tearDownTree
 * undoes this. setUp must run before buildTree and loginDemo, since both rely on the server. The
 * static helpers read the HUD and the last visible alert, type, click and take screenshots.
 */
#pragma once

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRCodeButtonMachine.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "tests/account/AccountTestSupport.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "ui/core/GCDTimer.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "ui/core/JRColor.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

namespace jr::test {

// The outer stack in a window, a five-tab bar registered for the screens, the
// stand-in server and a quick countdown.
class ScreenFixture {
public:
    void setUp()
    {
        GCDTimer::setCountdownIntervalForTesting(5);
        // tearDownTree sets the same status again, so a test that changes reachability does not
        // leak the change into the next test.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        server = std::make_unique<TestServer>();
        QVERIFY(server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server->baseUrl()));
        // As the app does at launch: calls that need the user read it from the logged-in user.
        AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
            // The singleton is read at each call, not captured once, so a later login or logout is
            // seen. While the flag is off, calls get no user.
            const JRCenterInfo &info = JRCenterInfo::sharedInstance();
            if (!info.isLogin())
                return std::nullopt;
            return jr::WebServiceUser{info.UserId(), info.UserName()};
        });
        // Kept as a member so tests can inspect which password entries a screen stored.
        keychain = std::make_shared<MemoryPasswordStore>();
        JRCenterInfo::setPasswordStore(keychain);
    }

    void buildTree()
    {
        window = new jr::Window;
        root = new jr::ViewController;
        root->setTitle(QStringLiteral("root"));
        // The app's blue bar, as the screens are seen in the app.
        JRUINavigationBar::setAppearanceBarTintGradientColors(
            QList<QColor>{colorWithHexString(QStringLiteral("#2660AC")), colorWithHexString(QStringLiteral("#2660AC"))});
        // The bar comes from JRUINavigationBar::create, so it takes the appearance set just above;
        // it is opaque and hidden at the root.
        nav = new jr::NavigationController(root, &JRUINavigationBar::create);
        nav->navigationBar()->setTranslucent(false);
        nav->setNavigationBarHidden(true);
        tabs = new jr::TabBarController;
        QList<jr::ViewController *> screens;
        // Five empty screens, one per tab, registered on the tab bar but never placed in the
        // window.
        for (int i = 0; i < 5; ++i)
            screens << new jr::ViewController;
        tabs->setViewControllers(screens);
        // Registered so that screens under test reach both stacks through JRAppContext.
        JRAppContext::setNavigationController(nav);
        JRAppContext::setTabBarController(tabs);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Keys and clicks only reach the screens once the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void tearDownTree()
    {
        // Alerts are closed first, while the window they sit over still exists.
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        // Cleared before the deletes below, so the context does not name controllers that are
        // being destroyed.
        JRAppContext::setNavigationController(nullptr);
        JRAppContext::setTabBarController(nullptr);
        delete window;
        // The tab bar is never put in the window, so it is deleted on its own.
        delete tabs;
        window = nullptr;
        tabs = nullptr;
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        server->clearFaults();
    }

    void push(jr::ViewController *screen)
    {
        // Unanimated push; QTRY_COMPARE waits until the screen is on top, then a short wait lets
        // pending events run.
        nav->pushViewController(screen, false);
        QTRY_COMPARE(nav->topViewController(), screen);
        QTest::qWait(10);
    }

    // The demo user logged in the way the login stores it.
    QJsonObject loginDemo(const QString &password = QStringLiteral("demo2026"))
    {
        // On any failure, whether timeout, error or empty data, returns an empty object and leaves
        // the user untouched. On success it sets the password, then the record, then the flag, and
        // saves.
        std::optional<jr::WebServiceResult> result;
        AFWebServiceClient::sharedClient()->validateUserWithUserName(QStringLiteral("demo"), password,
                                                                     [&](const jr::WebServiceResult &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000) || !result->ok()
            || result->reply().data().isEmpty())
            return {};
        const QJsonObject rec = result->reply().data().first().toObject();
        JRCenterInfo &u = JRCenterInfo::sharedInstance();
        u.setPassWord(password);
        u.setUserInfosWithDict(rec);
        u.setIsLogin(true);
        u.saveUserInfo();
        return rec;
    }

    static QString hudText()
    {
        // With no HUD shown this is an empty string, so comparisons need no null check.
        jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
        return hud ? hud->labelText() : QString();
    }

    static QString alertTitle()
    {
        // The last alert in the visible list; with none shown, an empty title.
        const auto alerts = jr::AlertView::visibleAlerts();
        return alerts.isEmpty() ? QString() : alerts.last()->title();
    }
    static QString alertMessage()
    {
        const auto alerts = jr::AlertView::visibleAlerts();
        return alerts.isEmpty() ? QString() : alerts.last()->message();
    }
    static void closeAlerts()
    {
        // Presses button 0 on every visible alert, rather than dismissing them silently.
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0);
    }

    static void type(JRFormTextField *field, const QString &text)
    {
        field->textField()->setFocus();
        // Focus comes first so the key events go to the field, and the clear means text replaces
        // what was there.
        field->textField()->clear();
        for (const QChar c : text) {
            // ASCII goes as real key clicks. Any other character goes as a key event carrying the
            // text: "aé" is one keyClick and one sendKeyEvent.
            if (c.unicode() < 0x80)
                QTest::keyClick(field->textField(), c.toLatin1());
            else // typed through the input method, one character at a time
                QTest::sendKeyEvent(QTest::Click, field->textField(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    static void tap(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Screenshots for a look by eye: JR_ACCOUNT_SHOTS=<folder>.
    static void shot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("JR_ACCOUNT_SHOTS");
        // Does nothing unless JR_ACCOUNT_SHOTS names a folder, so normal runs write no files.
        if (dir.isEmpty() || !w)
            return;
        QDir().mkpath(dir);
        // Waits up to 2 s for a navigation animation to end, so the screenshot does not catch a
        // screen half in.
        if (auto *vc = qobject_cast<jr::ViewController *>(w); vc && vc->navigationController())
            (void)QTest::qWaitFor([vc] { return !vc->navigationController()->isAnimating(); }, 2000);
        QTest::qWait(50);
        QWidget *top = w->window();
        // Grabs the whole top-level window, not just the widget, and saves it as name plus ".png"
        // in the folder.
        top->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    // Owned by the fixture; built in setUp and used by loginDemo and by tests that set faults.
    std::unique_ptr<TestServer> server;
    std::shared_ptr<MemoryPasswordStore> keychain;
    // The raw pointers below are null until buildTree creates them.
    jr::Window *window = nullptr;
    jr::ViewController *root = nullptr;
    jr::NavigationController *nav = nullptr;
    jr::TabBarController *tabs = nullptr;
};

} // namespace jr::test
