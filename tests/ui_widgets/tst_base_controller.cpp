// The base screen: the no-network cover, the spinner, page views, the network
// re-check on appearance and the drawer operations.
#include "net/JRReachabilityManger.h"
#include "platform/core/Analytics.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"
#include "ui/widgets/JRActivityIndicator.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>

namespace {
class Screen : public JRBaseController {
public:
    using JRBaseController::JRBaseController;
    int networkTaps = 0;
    bool failsAgain = false; // a press finds no network at once, as a screen does offline
    void onNetworkView() override
    {
        ++networkTaps;
        if (failsAgain)
            detectionNetwork();
    }
};

QList<QWidget *> covers(QWidget *screen)
{
    QList<QWidget *> out;
    for (QObject *o : screen->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && jr::viewTag(w) == 1024)
            out << w;
    return out;
}
} // namespace

class TestBaseController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::Analytics::shared().startWithAppKey(QStringLiteral("test"));
    }

    void init()
    {
        m_window = new jr::Window;
        m_screen = new Screen;
        m_screen->setTitle(QStringLiteral("首页"));
        m_nav = new jr::NavigationController(m_screen, &JRUINavigationBar::create);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        delete m_window;
    }

    void looksLikeTheApp()
    {
        QCOMPARE(m_screen->palette().color(QPalette::Window), QColor(0xf0, 0xf0, 0xf0));
        QCOMPARE(m_nav->navigationBar()->titleColor(), QColor(Qt::white));
        QCOMPARE(m_nav->navigationBar()->titleFont().pixelSize(), 20);
        // The back button replaces the platform's and is as large as its image.
        QCOMPARE(m_screen->navigationItem()->leftBarButtonItem(), m_screen->backButton());
        QCOMPARE(m_screen->backButton()->size(), QSize(24, 30));
    }

    void backButtonPopsTheStack()
    {
        auto *second = new Screen;
        m_nav->pushViewController(second, false);
        QTRY_COMPARE(m_nav->topViewController(), second);
        QTest::mouseClick(second->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 1);
    }

    void twoCoversLeaveOne()
    {
        auto *content = new QLabel(QStringLiteral("content"), m_screen);
        content->setGeometry(m_screen->rect());
        content->show();
        m_screen->detectionNetwork();
        m_screen->detectionNetwork();
        QCOMPARE(covers(m_screen).size(), 1);
        QWidget *cover = covers(m_screen).first();
        QVERIFY(cover->isVisible());
        // The cover is on top of everything else in the screen.
        QWidget *hit = m_screen->childAt(QPoint(10, 10));
        QVERIFY(hit == cover || cover->isAncestorOf(hit));
        auto *text = cover->findChild<QLabel *>(QStringLiteral("noNetworkText"));
        QVERIFY(text);
        QCOMPARE(text->text(), QString::fromUtf8("点击屏幕重新加载"));
    }

    void logoTakesItsPixelSize()
    {
        m_screen->detectionNetwork();
        auto *logo = covers(m_screen).first()->findChild<QLabel *>(QStringLiteral("noNetworkLogo"));
        QVERIFY(logo);
        // A 2x bitmap of 60 points shows 120 wide: the cover always used the pixel size.
        QCOMPARE(logo->size(), QSize(120, 120));
    }

    void tapOnCoverCallsOnNetworkView_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::newRow("centre") << QPoint(187, 300);
        QTest::newRow("corner") << QPoint(3, 3);
        QTest::newRow("on the text") << QPoint(-1, -1);
    }

    void tapOnCoverCallsOnNetworkView()
    {
        QFETCH(QPoint, where);
        m_screen->detectionNetwork();
        QWidget *cover = covers(m_screen).first();
        if (where.x() < 0)
            where = cover->findChild<QLabel *>(QStringLiteral("noNetworkText"))->geometry().center();
        QTest::mouseClick(cover, Qt::LeftButton, {}, where);
        QCOMPARE(m_screen->networkTaps, 1);
    }

    void coverTakesTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }

    // What the cover hides leaves the Tab order, the cover is the stop in its place,
    // and its keys press it as a tap does.
    void coverTakesTheKeys()
    {
        QFETCH(int, key);
        auto *second = new Screen;
        m_nav->pushViewController(second, false);
        QTRY_COMPARE(m_nav->topViewController(), second);
        auto *hidden = new QPushButton(QStringLiteral("内容"), second);
        hidden->show();
        hidden->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), hidden);
        second->detectionNetwork();
        QWidget *cover = covers(second).first();
        QTRY_COMPARE(QApplication::focusWidget(), cover);
        QVERIFY(cover->focusPolicy() & Qt::TabFocus);
        QWidget *back = second->backButton();
        QVERIFY(back->focusPolicy() & Qt::TabFocus);
        // Round and round the window both ways: the cover and the back button, never
        // what lies under the cover.
        QSet<QWidget *> seen;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
            seen << QApplication::focusWidget();
            QVERIFY(QApplication::focusWidget() != hidden);
        }
        QVERIFY(seen.contains(back));
        // Focus put on what it hides comes to it.
        hidden->setFocus();
        QCOMPARE(QApplication::focusWidget(), cover);
        QTest::keyClick(cover, Qt::Key(key));
        QCOMPARE(second->networkTaps, 1);
        // Gone, the keys it had are on the screen's own first stop, not on whatever
        // follows the screen; the screen's stops are back.
        second->removeNetworkView();
        QCOMPARE(QApplication::focusWidget(), hidden);
        back->setFocus();
        hidden->setFocus();
        QCOMPARE(QApplication::focusWidget(), hidden);
    }

    // A cover pressed on a screen that has nothing to take the keys yet (what it
    // reloads is on its way) leaves them on the screen, not on the next screen's
    // controls; Tab goes on from there to what the screen then shows.
    void coverGoneBeforeTheScreenHasStops()
    {
        auto *second = new Screen;
        m_nav->pushViewController(second, false);
        QTRY_COMPARE(m_nav->topViewController(), second);
        second->detectionNetwork();
        QWidget *cover = covers(second).first();
        cover->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), cover);
        QTest::keyClick(cover, Qt::Key_Space);
        QCOMPARE(second->networkTaps, 1);
        second->removeNetworkView();
        QCOMPARE(QApplication::focusWidget(), second);
        auto *loaded = new QPushButton(QStringLiteral("内容"), second);
        loaded->show();
        QTest::keyClick(second, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), loaded);
    }

    // A bar the screen raises over its cover (the article's comment bar) stays the
    // user's: Tab reaches its controls, and keys given to them stay there.
    void barRaisedOverTheCoverKeepsItsKeys()
    {
        auto *second = new Screen;
        m_nav->pushViewController(second, false);
        QTRY_COMPARE(m_nav->topViewController(), second);
        auto *hidden = new QPushButton(QStringLiteral("内容"), second);
        hidden->setGeometry(0, 0, 200, 40);
        hidden->show();
        auto *bar = new QWidget(second);
        bar->setGeometry(0, second->height() - 50, second->width(), 50);
        auto *field = new QLineEdit(bar);
        field->setAccessibleName(QStringLiteral("来说点什么吧"));
        field->setGeometry(0, 0, 200, 40);
        auto *share = new QPushButton(QStringLiteral("分享"), bar);
        share->setGeometry(210, 0, 60, 40);
        bar->show();
        hidden->setFocus();
        second->detectionNetwork();
        second->raiseOverNetworkView(bar);
        QWidget *cover = covers(second).first();
        QTRY_COMPARE(QApplication::focusWidget(), cover);
        QSet<QWidget *> seen;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
        }
        QVERIFY(seen.contains(field));
        QVERIFY(seen.contains(share));
        QVERIFY(!seen.contains(hidden));
        // Typing in the bar's field is not taken back by the cover.
        field->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("ok"));
        QCOMPARE(field->text(), QStringLiteral("ok"));
        hidden->setFocus();
        QCOMPARE(QApplication::focusWidget(), cover);
    }

    // Pressed by its keys and put up again at once (still no network), the cover
    // keeps the keys: they never land nowhere.
    void coverPutUpAgainKeepsTheKeys()
    {
        auto *second = new Screen;
        second->failsAgain = true;
        m_nav->pushViewController(second, false);
        QTRY_COMPARE(m_nav->topViewController(), second);
        second->detectionNetwork();
        QWidget *first = covers(second).first();
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(second->networkTaps, 1);
        QTRY_COMPARE(covers(second).size(), 1);
        QWidget *again = covers(second).first();
        QVERIFY(again != first);
        QCOMPARE(QApplication::focusWidget(), again);
        QTest::keyClick(again, Qt::Key_Space);
        QCOMPARE(second->networkTaps, 2);
    }

    void coverFollowsTheScreenAndSaysWhy_data()
    {
        QTest::addColumn<QString>("given"); // null: the screen names no cause
        QTest::addColumn<QString>("said");
        QTest::newRow("no network") << QString() << QString::fromUtf8("网络不可用，请检查网络连接后再试");
        QTest::newRow("the server failed") << QString::fromUtf8("服务器出错了（500），请稍后重试")
                                           << QString::fromUtf8("服务器出错了（500），请稍后重试");
        QTest::newRow("the network part missing") << QString::fromUtf8("缺少联网组件，请重装应用")
                                                  << QString::fromUtf8("缺少联网组件，请重装应用");
    }

    // Put up while the window was small, the cover still fills the screen once the
    // window grows, and it says why there is nothing to show: the cause the screen
    // names, or a missing network.
    void coverFollowsTheScreenAndSaysWhy()
    {
        QFETCH(QString, given);
        QFETCH(QString, said);
        m_window->resize(320, 480);
        QApplication::processEvents();
        if (given.isNull())
            m_screen->detectionNetwork();
        else
            m_screen->detectionNetwork(given);
        QWidget *cover = covers(m_screen).first();
        auto *text = cover->findChild<QLabel *>(QStringLiteral("noNetworkText"));
        auto *reason = cover->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), said);
        QCOMPARE(text->text(), QString::fromUtf8("点击屏幕重新加载"));
        QCOMPARE(cover->accessibleName(), QString::fromUtf8("点击屏幕重新加载"));
        QCOMPARE(cover->accessibleDescription(), said);
        QVERIFY(cover->rect().contains(reason->geometry()));
        m_window->resize(900, 800);
        QApplication::processEvents();
        QCOMPARE(cover->geometry(), m_screen->rect());
        QVERIFY(reason->isVisible());
        QVERIFY(qAbs(text->geometry().center().y() - cover->height() / 2) <= 1);
        QVERIFY(reason->geometry().top() > text->geometry().bottom());
        QVERIFY(cover->rect().contains(reason->geometry()));
    }

    void dragOnCoverIsNoTap()
    {
        m_screen->detectionNetwork();
        QWidget *cover = covers(m_screen).first();
        QTest::mousePress(cover, Qt::LeftButton, {}, QPoint(50, 200));
        QTest::mouseMove(cover, QPoint(150, 260));
        QTest::mouseRelease(cover, Qt::LeftButton, {}, QPoint(150, 260));
        QCOMPARE(m_screen->networkTaps, 0);
    }

    void removeNetworkView()
    {
        m_screen->showWaiting();
        QVERIFY(m_screen->progressInd()->isAnimating());
        // No cover: nothing happens, the spinner keeps spinning.
        m_screen->removeNetworkView();
        QVERIFY(m_screen->progressInd()->isAnimating());

        m_screen->detectionNetwork();
        m_screen->removeNetworkView();
        QVERIFY(covers(m_screen).isEmpty());
        QVERIFY(!m_screen->progressInd()->isAnimating());
        QVERIFY(!m_screen->progressInd()->parentWidget());
    }

    void spinnerFloatsOverTheStack()
    {
        m_screen->showWaiting();
        JRActivityIndicator *first = m_screen->progressInd();
        QCOMPARE(first->parentWidget(), static_cast<QWidget *>(m_nav));
        QCOMPARE(first->geometry().center().y(), 240);
        m_screen->showWaiting();
        QVERIFY(m_screen->progressInd() != first); // a fresh one replaces it
        m_screen->hideWaiting();
        m_screen->hideWaiting(); // twice is harmless
    }

    void appearanceRechecksTheNetwork()
    {
        int posts = 0;
        QObject owner;
        jr::NotificationCenter::defaultCenter().addObserver(&owner, jr::kReachabilityChangedNotification,
                                                            [&](const jr::Notification &) { ++posts; });
        auto *second = new Screen;
        m_nav->pushViewController(second, false);
        QTRY_VERIFY(posts >= 1);
    }

    void pageViewsArePairedByTitle()
    {
        auto *second = new Screen;
        second->setTitle(QStringLiteral("第二页"));
        m_nav->pushViewController(second, false);
        QTRY_COMPARE(m_nav->topViewController(), second);
        m_nav->popViewControllerAnimated(false);
        QTRY_COMPARE(m_nav->topViewController(), m_screen);
        QFile log(jr::Analytics::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QString::fromUtf8("第二页")), qPrintable(text));
        QCOMPARE(text.count(QString::fromUtf8("第二页")) % 2, 0); // begin and end
    }

    void drawerOperations()
    {
        auto *tabs = new jr::TabBarController;
        auto *home = new Screen;
        tabs->setViewControllers({new jr::NavigationController(home, &JRUINavigationBar::create)});
        auto *drawer = new jr::DrawerController(tabs);
        drawer->setMaximumRightDrawerWidth(260);
        m_window->setRootViewController(drawer);
        JRAppContext::setTabBarController(tabs);
        QCOMPARE(JRAppContext::drawerController(), drawer);

        auto *menu = new Screen;
        auto *more = new Screen;
        home->addLeftSidebarViewController(menu);
        home->addRightSidebarViewController(more);
        QCOMPARE(drawer->leftDrawerViewController(), menu);
        QCOMPARE(drawer->rightDrawerViewController(), more);
        home->addRightSidebarViewController(nullptr); // nil keeps what is there
        QCOMPARE(drawer->rightDrawerViewController(), more);

        home->rightSideButtonClicked();
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideRight));
        QTRY_COMPARE(drawer->visibleDrawerWidth(), 260.0);
        home->rightSideButtonClicked();
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideNone));
        home->leftSideButtonClicked();
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideLeft));
        home->closeDrawerAnimated(false);
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideNone));

        // The base forms take the drawers away.
        home->setupLeftItem();
        home->setupRightItem();
        QVERIFY(!drawer->leftDrawerViewController());
        QVERIFY(!drawer->rightDrawerViewController());
        delete menu;
        delete more;
        JRAppContext::setTabBarController(nullptr);
    }

private:
    jr::Window *m_window = nullptr;
    Screen *m_screen = nullptr;
    jr::NavigationController *m_nav = nullptr;
};

JR_TEST_GUI_MAIN(TestBaseController)
#include "tst_base_controller.moc"
