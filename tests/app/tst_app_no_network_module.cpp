// The app of an install whose network module is missing: the first screen, the
// login and the tabs' covers say that the app lacks its network part, where they would otherwise blame a
// server that is down or the network. A process of its own: the module is looked
// for once.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "app/AppDelegate.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JRLearnOnlineController.h"
#include "net/AFWebServiceClient.h"
#include "news/screens/JRConsultingController.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarButton.h"
#include "platform/widgets/TabBarController.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/core/Util.h"
#include "ui/views/JRFormField.h"

#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/TestIsolation.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestAppNoNetworkModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstScreenAndLoginSayThePartIsMissing()
    {
        jr::test::TestServer server;
        QVERIFY(server.isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server.baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        JRCenterInfo::sharedInstance().setIsLogin(false);
        AppDelegate delegate;
        jr::Application::shared()->setDelegate(&delegate);
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        const QString missing = QString::fromUtf8("缺少联网组件，请重装应用");

        // The first pull of the news tab, with no rows to show: the reason stays in their place.
        auto *newsStack = qobject_cast<jr::NavigationController *>(delegate.tabBarController()->viewControllers().at(0));
        QVERIFY(newsStack);
        auto *news = qobject_cast<JRConsultingController *>(newsStack->rootViewController());
        QVERIFY(news);
        QTRY_VERIFY_WITH_TIMEOUT(news->failureView() && news->failureView()->isVisible(), 15000);
        QCOMPARE(news->failureView()->text(), missing + QString::fromUtf8("\n点击重新加载"));

        // A login.
        QTest::mouseClick(delegate.tabBarController()->tabButton(4), Qt::LeftButton);
        jr::NavigationController *outer = delegate.navigationController();
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer->topViewController()));
        auto *login = qobject_cast<JRLoginController *>(outer->topViewController());
        QTRY_VERIFY(login->isVisible());
        QApplication::setActiveWindow(delegate.window());
        for (auto [field, text] : {std::pair{login->userNameFieldView(), "demo"}, std::pair{login->passwordFieldView(), "demo2026"}}) {
            field->textField()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(field->textField(), QString::fromLatin1(text));
        }
        QTest::keyClick(login->passwordFieldView()->textField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(newstest::hudText(), missing, 5000);
        QVERIFY(!JRCenterInfo::sharedInstance().isLogin());

        // The tabs that cover themselves when their first load fails: the open classes
        // and, for a user kept logged in, "我的习题" (no user without products).
        outer->popToRootViewControllerAnimated(false);
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
        JRCenterInfo::sharedInstance().setIsLogin(true);
        for (int tab : {1, 4}) {
            QTest::mouseClick(delegate.tabBarController()->tabButton(tab), Qt::LeftButton);
            auto *stack = qobject_cast<jr::NavigationController *>(delegate.tabBarController()->viewControllers().at(tab));
            QVERIFY(stack);
            auto *root = qobject_cast<JRBaseController *>(stack->rootViewController());
            QVERIFY(root);
            QTRY_VERIFY_WITH_TIMEOUT(root->networkView() && root->networkView()->isVisible(), 15000);
            auto *reason = root->networkView()->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
            QVERIFY(reason);
            QTRY_COMPARE(reason->text(), missing);
        }

        // 在线学习's empty grid names the missing part, not courses the user never bought.
        QTest::mouseClick(delegate.tabBarController()->tabButton(2), Qt::LeftButton);
        auto *learn = qobject_cast<JRLearnOnlineController *>(
            qobject_cast<jr::NavigationController *>(delegate.tabBarController()->viewControllers().at(2))
                ->rootViewController());
        QVERIFY(learn);
        QTRY_VERIFY_WITH_TIMEOUT(learn->gridController() && learn->gridController()->isMessageShown(), 15000);
        QTRY_VERIFY(learn->gridController()->failureView());
        QTRY_COMPARE(learn->gridController()->failureView()->text(), missing + QString::fromUtf8("\n点击重新加载"));

        // Nothing reached the server.
        QVERIFY(!server.lastRequest(QStringLiteral("GetInfoListAboutFocus")).valid);
        QVERIFY(!server.lastRequest(QStringLiteral("ValidateUser")).valid);
        QVERIFY(!server.lastRequest(QStringLiteral("GetPublicCategoryList")).valid);
        QVERIFY(!server.lastRequest(QStringLiteral("GetPaperProductList")).valid);
        QVERIFY(!server.lastRequest(QStringLiteral("GetBuyProductList")).valid);
        jr::Application::shared()->setDelegate(nullptr);
    }
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    // As if libjrnetwork.so had not been installed.
    qputenv("JR_NETWORK_MODULE", QByteArrayLiteral("/nonexistent/libjrnetwork.so"));
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jrapp-test"));
    TestAppNoNetworkModule tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_app_no_network_module.moc"
