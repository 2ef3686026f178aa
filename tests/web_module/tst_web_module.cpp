// The web engine is loaded on demand: neither starting the app nor using the news
// list maps it (nor a GL driver); opening an article does, and the body's wheel and
// keys scroll the page around it.
#include "app/AppDelegate.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarButton.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "tests/support/TestIsolation.h"
#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/TestServer.h"
#include "ui/core/Util.h"
#include "ui/web/JRWebModule.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

QByteArray mapsOf(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool engineMapped(const QByteArray &maps)
{
    return maps.contains("libQt6WebEngineCore") || maps.contains("libjrweb");
}

// A GL driver (Mesa's DRI drivers, the software rasteriser) is only mapped once a
// GL context is made.
bool glDriverMapped(const QByteArray &maps)
{
    return maps.contains("_dri.so") || maps.contains("libgallium") || maps.contains("swrast")
        || maps.contains("libLLVM");
}

// A wheel turn at pos, as the window system delivers it.
void wheel(QWidget *widget, QPoint pos, int delta)
{
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestWebModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0")); // every call carries it
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    }

    // The launch builds the first screen only; the other tabs wait until shown.
    void launchBuildsOnlyTheFirstTab()
    {
        AppDelegate delegate;
        jr::Application::shared()->setDelegate(&delegate);
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        const auto tabs = delegate.tabBarController()->viewControllers();
        QCOMPARE(tabs.size(), 5);
        QVERIFY(qobject_cast<jr::NavigationController *>(tabs.at(0))->rootViewController()->isViewLoaded());
        for (int i = 1; i < tabs.size(); ++i)
            QVERIFY2(!qobject_cast<jr::NavigationController *>(tabs.at(i))->rootViewController()->isViewLoaded(),
                     qPrintable(QString::number(i)));
        QTest::mouseClick(delegate.tabBarController()->tabButton(1), Qt::LeftButton);
        QVERIFY(qobject_cast<jr::NavigationController *>(tabs.at(1))->rootViewController()->isViewLoaded());
        QVERIFY(!engineMapped(mapsOf(QStringLiteral("self"))));
        jr::Application::shared()->setDelegate(nullptr);
    }

    // In this process: the news list filled and scrolled, then an article.
    void engineOnlyWithTheFirstArticle()
    {
        auto *news = new JRConsultingController;
        newstest::Stage stage(news);
        jr::NavigationController *nav = stage.nav;
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(news->listModel()->articleCount() >= 10, 20000);

        // Scrolling the list down and back.
        QWidget *viewport = news->tableView()->viewport();
        const QPoint mid = viewport->rect().center();
        for (int i = 0; i < 6; ++i)
            wheel(viewport, mid, -360);
        QTRY_VERIFY(news->tableView()->verticalScrollBar()->value() > 0);
        for (int i = 0; i < 6; ++i)
            wheel(viewport, mid, 360);
        QTRY_COMPARE(news->tableView()->verticalScrollBar()->value(), 0);
        QVERIFY(!engineMapped(mapsOf(QStringLiteral("self"))));
        QVERIFY(!jr::web::isLoaded());

        // The first article brings the engine.
        QTRY_VERIFY(news->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped);
        const QRect row = news->tableView()->visualRect(news->listModel()->index(1));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
        auto *detail = qobject_cast<JRConsultingDetailController *>(nav->topViewController());
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->webView() && detail->bodyHeight() > 1, 60000);
        QVERIFY(jr::web::isLoaded());
        QVERIFY(engineMapped(mapsOf(QStringLiteral("self"))));
        QCOMPARE(jr::web::module()->renderingMode(), QStringLiteral("software"));
    }

    // The real program, started as a user starts it: after its list has painted
    // with rows, neither the engine nor a GL driver is in its memory.
    void realAppStartsWithoutEngineOrGl()
    {
        // The app's own profile (this test's home): welcome pages already seen.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + QStringLiteral("/jrapp/jrapp");
        QVERIFY(QDir().mkpath(dir));
        QFile defaults(dir + QStringLiteral("/UserDefaults.ini"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write("[General]\nuserFistLogin=true\n");
        defaults.close();

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QStringLiteral("stay"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
        QVERIFY(app.waitForStarted());
        QByteArray out;
        while (!out.contains("list-painted") && app.waitForReadyRead(30000))
            out += app.readAllStandardOutput();
        QVERIFY2(out.contains("list-painted"), out.constData());
        const QByteArray maps = mapsOf(QString::number(app.processId()));
        QVERIFY(!maps.isEmpty());
        QVERIFY(maps.contains("libQt6Widgets"));
        QVERIFY(!engineMapped(maps));
        QVERIFY(!glDriverMapped(maps));
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
    }

private:
    std::unique_ptr<jr::test::TestServer> m_server;
};

JR_TEST_GUI_MAIN(TestWebModule)
#include "tst_web_module.moc"
