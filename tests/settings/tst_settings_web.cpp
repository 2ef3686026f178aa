// The settings screens that hold a web page: the activity tab with its music
// scripts, the about screen's pages and the store's document page.
#include "SettingsTestSupport.h"

#include "platform/core/NotificationCenter.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRAcitivityController.h"
#include "settings/screens/JRMoreCell.h"
#include "settings/screens/JRPdfModule.h"
#include "settings/screens/JRProductDetailsController.h"
#include "settings/screens/JRWebSecondController.h"
#include "ui/web/JRLoadingManager.h"

#include <QDir>
#include <QPushButton>

using namespace settingstest;

// Qt Test suite for settings screens that host web content, all through the shared Fixture f. Each
// test pushes a controller onto f.nav, waits with f.settle and checks it, then pops back so that
// cleanup's tearDownTree starts from the root.
class TestSettingsWeb : public QObject {
    Q_OBJECT

    Fixture f;

    // Runs a script in the page and blocks until its callback hands back a string, for up to 10 s.
    // On timeout it returns "<timeout>", which never equals the expected page text, so the QTRY
    // macros that call it just try again.
    static QString runAndWait(JRWebController *web, const QString &script)
    {
        // An optional lets "no answer yet" be told apart from a script that really returned an
        // empty string.
        std::optional<QString> out;
        web->runPageScript(script, [&](const QVariant &v) { out = v.toString(); });
        // qWaitFor keeps processing events, which is what lets the asynchronous callback run at
        // all.
        if (!QTest::qWaitFor([&] { return out.has_value(); }, 10000))
            return QStringLiteral("<timeout>");
        return *out;
    }

private Q_SLOTS:
    // setUp runs once per suite, while init and cleanup rebuild the tree around every test
    // function, so each one starts on a fresh navigation stack.
    void initTestCase() { f.setUp(); }
    void init() { f.buildTree(); }
    void cleanup() { f.tearDownTree(); }
    // Runs after all tests and hands back the web view that JRLoadingManager holds for the whole
    // suite.
    void cleanupTestCase() { JRLoadingManager::sharedInstance()->releaseWebView(); }

    // The tab plays on showing and on load, pauses on leaving, and reloads on a logout.
    void activityMusic()
    {
        auto *activity = new JRAcitivityController;
        // Created before the push so the first load's signal cannot be missed.
        QSignalSpy loaded(activity, &JRAcitivityController::pageLoadFinished);
        f.nav->pushViewController(activity, false);
        QVERIFY(f.settle(2));
        QCOMPARE(activity->title(), QString::fromUtf8("发现"));
        // The play script is already issued when the tab is shown, before the load has ended.
        QVERIFY(activity->executedScripts().contains(QStringLiteral("playMusic();")));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        // The signal's first argument is the load's success flag.
        QVERIFY(loaded.first().first().toBool());
        QVERIFY(!activity->isLoading());
        // Once the load is done, the loading animation no longer belongs to this tab.
        QVERIFY(JRLoadingManager::sharedInstance()->host() != activity);
        // Play being the last script means the end of the load issued it again after the show-time
        // call.
        QCOMPARE(activity->executedScripts().last(), QStringLiteral("playMusic();"));
        // Retried, since the script only changes the page's music label some time after it is
        // issued.
        QTRY_COMPARE(runAndWait(activity->acitivityWebView(), QStringLiteral("document.getElementById('music').textContent")),
                     QString::fromUtf8("背景音乐：播放中"));

        // Leaving pauses it.
        f.nav->pushViewController(new jr::ViewController, false);
        // Covering the tab with another controller must issue the pause script.
        QVERIFY(f.settle(3));
        QCOMPARE(activity->executedScripts().last(), QStringLiteral("pauseMusic();"));
        QTRY_COMPARE(runAndWait(activity->acitivityWebView(), QStringLiteral("document.getElementById('music').textContent")),
                     QString::fromUtf8("背景音乐：已暂停"));

        // A logout reloads the page even while the tab is hidden, and its end plays again.
        jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
        // A second load, counted while the tab is still covered, shows the notification alone
        // caused the reload.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QCOMPARE(activity->executedScripts().last(), QStringLiteral("playMusic();"));
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // The row index on the about screen and the title expected on the page it opens. -1 means no
    // row, and the agreement button is clicked instead.
    void aboutPages_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("help") << 1 << QString::fromUtf8("使用帮助");
        QTest::newRow("about us") << 2 << QString::fromUtf8("关于我们");
        QTest::newRow("terms") << -1 << QString::fromUtf8("用户协议");
    }

    void aboutPages()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        auto *about = new JRAboutController;
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        if (row >= 0)
            QTest::mouseClick(about->row(row), Qt::LeftButton);
        else
            QTest::mouseClick(about->agreementButton(), Qt::LeftButton);
        QVERIFY(f.settle(3));
        // A null cast fails here rather than crashing on page->title().
        auto *page = qobject_cast<JRWebController *>(f.nav->topViewController());
        QVERIFY(page);
        QCOMPARE(page->title(), title);
        QVERIFY(!page->content().isEmpty());
        // The web page shows the navigation bar, and the about screen hides it again once it is
        // back on top (checked after the pop).
        QVERIFY(!f.nav->isNavigationBarHidden());
        // Escape closes the web page itself, so the single pop below removes only the about
        // screen.
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(f.settle(2));
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        QVERIFY(f.nav->isNavigationBarHidden());
    }

    void officialSite()
    {
        auto *about = new JRAboutController;
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        QTest::mouseClick(about->officialWebButton(), Qt::LeftButton);
        QVERIFY(f.settle(3));
        // The official site opens in JRWebSecondController, not in the plain JRWebController used
        // for the other about pages.
        auto *site = qobject_cast<JRWebSecondController *>(f.nav->topViewController());
        QVERIFY(site);
        QCOMPARE(site->title(), QStringLiteral("Velmora"));
        QVERIFY(site->website().endsWith(QStringLiteral("/Default.aspx")));
        QSignalSpy finished(site, &JRWebPage::loadFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!site->isLoading());
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // The loading animation goes away once the load ends, also when it failed; the
    // document shows its page, drawn, at the page's width.
    void documentPageLoading_data()
    {
        // reachable=false points the client at an address with no server behind it. size is
        // applied to the window before the page is pushed.
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QSize>("size");
        QTest::newRow("document, 375x667") << true << QSize(375, 667);
        QTest::newRow("document, 320x480") << true << QSize(320, 480);
        QTest::newRow("document, 1280x900") << true << QSize(1280, 900);
        QTest::newRow("no server") << false << QSize(375, 667);
    }

    void documentPageLoading()
    {
        QFETCH(bool, reachable);
        QFETCH(QSize, size);
        f.window->resize(size);
        // Looks in this process's memory map (Linux /proc) for the Qt PDF library.
        const auto viewerMapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Pdf");
        };
        // Nothing of the viewer is in the process before the first document.
        if (!jr::pdf::isLoaded())
            QVERIFY(!viewerMapped());
        if (!reachable)
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        auto *page = new JRProductDetailsWebController;
        QCOMPARE(page->title(), QString::fromUtf8("商品详情"));
        QSignalSpy finished(page, &JRProductDetailsWebController::loadFinished);
        f.nav->pushViewController(page, false);
        // Shown as the page is made, before any event can end the load.
        page->loadViewIfNeeded();
        QCOMPARE(JRLoadingManager::sharedInstance()->host(), page);
        QVERIFY(f.settle(2));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        // The success flag must match the row: true with a server, false without one.
        QCOMPARE(finished.first().first().toBool(), reachable);
        QVERIFY(JRLoadingManager::sharedInstance()->host() != page);
        QVERIFY(!page->isLoading());
        if (!reachable) {
            QVERIFY(!page->documentView());
            QCOMPARE(page->message(), QString::fromUtf8("商品详情未能载入，请检查网络后重试"));
        } else {
            // The stand-in serves the sample document the page asks for.
            const TestServer::Reply doc = f.server->get(page->address().path());
            QCOMPARE(doc.status, 200);
            QCOMPARE(doc.contentType, QByteArray("application/pdf"));
            QVERIFY(doc.body.startsWith("%PDF-1.4"));
            QCOMPARE(page->pageCount(), 1);
            // Set against the check before the first document, this shows the PDF library loads
            // only once a document is opened.
            QVERIFY(viewerMapped());
            QWidget *view = page->documentView();
            QVERIFY(view && view->isVisible());
            // The viewer fills the page exactly, at every row's window size.
            QCOMPARE(view->size(), page->size());
            QVERIFY(page->message().isEmpty());
            // The page is drawn: white paper across the view's width, with the
            // document's dark lettering on it, not an empty grey frame.
            const auto drawn = [view] {
                const QImage shot = view->grab().toImage();
                int white = 0, ink = 0;
                // On the middle row, more than three quarters of the pixels must be near white
                // (gray > 245); at width 375 that means more than 281. Over the whole image, more
                // than 50 pixels darker than 100 count as lettering.
                const int row = shot.height() / 2;
                for (int x = 0; x < shot.width(); ++x)
                    white += qGray(shot.pixel(x, row)) > 245;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        ink += qGray(shot.pixel(x, y)) < 100;
                return white > shot.width() * 3 / 4 && ink > 50;
            };
            // Retried for up to 10 s because the page may be drawn some time after the load ends.
            QTRY_VERIFY_WITH_TIMEOUT(drawn(), 10000);
            // The page as a user sees it goes to $JR_SCREENSHOT_DIR when it is set.
            if (const QString dir = qEnvironmentVariable("JR_SCREENSHOT_DIR"); !dir.isEmpty())
                f.window->grab().save(QDir(dir).filePath(QStringLiteral("product-document-%1x%2.png")
                                                             .arg(size.width()).arg(size.height())));
        }
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(f.server->baseUrl()));
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        // Back to the default size, so the next row or test starts at 375x667.
        f.window->resize(375, 667);
    }
};

JR_TEST_GUI_MAIN(TestSettingsWeb)
#include "tst_settings_web.moc"
