#pragma once

// Shared rig of the settings screen tests: the account screens' fixture (stand-in
// server, window with the outer stack and a five-tab bar) with the sharing
// platforms connected, and the news tests' readers of toasts, HUDs and forms.
#include "platform/core/SocialShare.h"
#include "platform/widgets/ActionSheet.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/TestIsolation.h"

#include <QtTest>

namespace settingstest {

using jr::test::TestServer;
using newstest::formValue;
using newstest::hudText;
using newstest::toasts;

// Types any text (Chinese too) into a widget, key by key.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class Fixture : public jr::test::ScreenFixture {
public:
    void setUp()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        jr::test::ScreenFixture::setUp();
        auto &kit = jr::SocialShare::shared();
        kit.setServiceUrl(QUrl(server->baseUrl()));
        kit.disconnectAll();
        kit.connectPlatform(jr::SocialShare::TencentWeibo, QStringLiteral("376250914"));
        kit.connectPlatform(jr::SocialShare::WeChatSession, QStringLiteral("wx5c1e7b20d94af368"));
    }

    void buildTree()
    {
        jr::test::ScreenFixture::buildTree();
        window->resize(375, 667);
    }

    void tearDownTree()
    {
        for (auto *sheet : jr::ActionSheet::visibleSheets())
            sheet->dismiss();
        JRHUDManager::dismissTotast();
        jr::test::ScreenFixture::tearDownTree();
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
