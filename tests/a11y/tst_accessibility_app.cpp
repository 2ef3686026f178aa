// Every screen of the app walked as a screen reader user would: each control
// has a Chinese name, and a news row opens its article by the "press" action.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "account/screens/JRRegistrViewController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "settings/screens/JRRegistrationController.h"
#include "app/AppDelegate.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "platform/widgets/TabBarButton.h"
#include "settings/core/JRVersion.h"
#include "tests/a11y/AppStage.h"
#include "tests/support/AccessibleCheck.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QAbstractButton>
#include <QAccessible>
#include "platform/widgets/DrawerController.h"
#include <QtTest>

class TstAccessibilityApp : public QObject {
    Q_OBJECT
    std::unique_ptr<jr::test::TestServer> m_server;
    // Stays null between tests because close() nulls it, so cleanup after the news test, which
    // never launches the app, does nothing.
    AppDelegate *m_delegate = nullptr;

    // The outer stack that login, register and the other screens are pushed onto; it is only valid
    // while a launched delegate exists.
    jr::NavigationController *outer() const { return m_delegate->navigationController(); }

    // Fails with the caller's label followed by one unnamed control per line, so the failure shows
    // both the screen and each offending widget.
    void expectAllNamed(const char *where)
    {
        const QStringList bad = jr::test::unnamedControls(m_delegate->window());
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("%1:\n%2").arg(QLatin1String(where), bad.join(QLatin1Char('\n')))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // startStandIn returns nullptr when the server isn't running, and this check then stops
        // every test in the run.
        m_server = a11ytest::startStandIn();
        QVERIFY(m_server);
    }

    // Every other test starts as a guest on a newly launched app; tests that need a signed-in user
    // switch the login on after launch.
    void init()
    {
        // That one stages the news tab on its own.
        if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("newsRowOpensArticleByPress"))
            return;
        JRCenterInfo::sharedInstance().setIsLogin(false);
        m_delegate = a11ytest::launch();
        QVERIFY(m_delegate);
    }

    // Dismisses any visible alerts, detaches the delegate from the application and deletes it, so
    // the next init launches from scratch.
    void cleanup() { a11ytest::close(m_delegate); }

    void tabsAreNamed_data()
    {
        QTest::addColumn<int>("tab");
        // Five rows, one for each tab index from 0 to 4.
        for (int tab = 0; tab < 5; ++tab)
            QTest::addRow("tab %d", tab) << tab;
    }
    void tabsAreNamed()
    {
        QFETCH(int, tab);
        // A signed-in reader sees every tab's own screen rather than the login.
        JRCenterInfo::sharedInstance().setIsLogin(true);
        QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton);
        // Fixed pause before the names are checked, because no condition is polled here.
        QTest::qWait(300);
        expectAllNamed("tab");
        // The tab buttons answer the press action as a click does.
        if (tab != 0) {
            QAccessibleInterface *first = QAccessible::queryAccessibleInterface(m_delegate->tabBarController()->tabButton(0));
            // The accessible press goes through the button's action interface rather than a mouse
            // click, and the selection is then polled until it reaches 0.
            first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE(m_delegate->tabBarController()->selectedIndex(), 0);
        }
    }

    // Tab walks from the news list to every tab and to "我的"; the keys then open them.
    void keyboardReachesTabsAndMine()
    {
        jr::TabBarController *tabs = m_delegate->tabBarController();
        // The window must be active for the simulated keys to reach the focused widget.
        QApplication::setActiveWindow(m_delegate->window());
        QVERIFY(QTest::qWaitForWindowActive(m_delegate->window()));
        auto *news = m_delegate->consultingController();
        // The walk starts inside the news list so that Tab has to leave the list to reach the tab
        // bar.
        news->tableView()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(news->tableView()->hasFocus());
        QStringList reached;
        QAbstractButton *mine = nullptr;
        // At most 40 presses; steps that land on anything other than a button are skipped, and
        // names are kept once each, in the order first reached.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            if (!button)
                continue;
            const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            if (!reached.contains(name))
                reached << name;
            if (name == QStringLiteral("我的"))
                mine = button;
        }
        // Each of the six names must have been reached at least once; on failure the message lists
        // every name that was reached.
        for (const char *name : {"资讯", "公开课", "在线学习", "发现", "我的习题", "我的"})
            QVERIFY2(reached.contains(QString::fromUtf8(name)), qPrintable(reached.join(QLatin1Char(','))));

        QVERIFY(mine);
        mine->setFocus(Qt::TabFocusReason);
        // Space on "我的" must open the right drawer; openSide is compared as an int against the
        // enum.
        QTest::keyClick(mine, Qt::Key_Space);
        QTRY_COMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideRight));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideNone));

        // Return on the second tab button selects index 1 at once, so a plain QCOMPARE is used
        // rather than polling.
        tabs->tabButton(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tabs->tabButton(1), Qt::Key_Return);
        QCOMPARE(tabs->selectedIndex(), 1);
        // Ctrl with a digit selects by position: Ctrl+4 gives index 3 here, and Ctrl+1 gives index
        // 0 further down.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(tabs->selectedIndex(), 3);
        // Ctrl+Shift+Tab asks for the previous tab from index 3.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        // "在线学习" is refused to a guest: the tab stays and the login screen comes.
        QCOMPARE(tabs->selectedIndex(), 3);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        // Over the login a tab asked for, the tab keys still tap a tab: the login goes.
        QTRY_VERIFY(!tabs->isVisible());
        // The next key is only sent once the push animation has ended.
        QTRY_VERIFY(!outer()->isAnimating());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(tabs->selectedIndex(), 0);
        // Ctrl+1 both selects tab 0 and pops the login, leaving only the root on the outer stack.
        QTRY_COMPARE(outer()->viewControllers().size(), 1);
    }

    void drawerByKeyboard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("key");
        // Three window sizes, each with two keys for a signed-in user and Return for a guest, give
        // nine rows.
        for (const QSize &s : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)}) {
            const QString at = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
            QTest::newRow(qPrintable(at + QStringLiteral(" logged in, Return"))) << s << true << int(Qt::Key_Return);
            QTest::newRow(qPrintable(at + QStringLiteral(" logged in, Space"))) << s << true << int(Qt::Key_Space);
            QTest::newRow(qPrintable(at + QStringLiteral(" guest, Return"))) << s << false << int(Qt::Key_Return);
        }
    }
    // The open drawer holds Tab: its avatar and four rows, all on screen, round and
    // round; Escape hands the keys back to "我的"; the avatar opens the user centre
    // (or the login) from the keys.
    void drawerByKeyboard()
    {
        QFETCH(QSize, size);
        QFETCH(bool, loggedIn);
        QFETCH(int, key);
        // A user id, a name and the login flag together make the avatar open the user centre
        // instead of the login.
        if (loggedIn) {
            JRCenterInfo &user = JRCenterInfo::sharedInstance();
            user.setUserId(QStringLiteral("1"));
            user.setUserName(QStringLiteral("demo"));
            user.setIsLogin(true);
        }
        jr::Window *window = m_delegate->window();
        window->resize(size);
        // Polls until the window has actually taken the requested size before anything is
        // measured.
        QTRY_COMPARE(window->size(), size);
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Keys go to the window handle rather than a widget, so they reach whichever widget holds
        // focus at that moment.
        const auto press = [window](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(window->windowHandle(), Qt::Key(k), mods);
        };
        // Returns an empty string when nothing has focus or the widget has no accessible
        // interface.
        const auto focusName = [] {
            QWidget *w = QApplication::focusWidget();
            QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
            return iface ? iface->text(QAccessible::Name) : QString();
        };
        QAbstractButton *mine = nullptr;
        // If several visible buttons are named "我的", the last one found is used.
        for (auto *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) == QString::fromUtf8("我的"))
                mine = button;
        }
        QVERIFY(mine);
        mine->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        jr::DrawerController *drawer = m_delegate->drawerController();
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideRight));
        // Waits for the slide to finish, so the on-screen checks below measure the rows in their
        // final places.
        QTRY_VERIFY(!drawer->isAnimating());

        const QStringList ring{QString::fromUtf8("头像"), QString::fromUtf8("Wifi下观看"), QString::fromUtf8("推送"),
                               QString::fromUtf8("微博绑定"), QString::fromUtf8("关于")};
        QStringList reached;
        QStringList offScreen;
        // Ten presses over five stops must read the ring twice, which proves that Tab wraps from
        // "关于" back to "头像".
        for (int i = 0; i < 2 * ring.size(); ++i) {
            press(Qt::Key_Tab);
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            reached << focusName();
            // The focused widget's rectangle in window coordinates must lie wholly inside the
            // window and also pass isOnScreen.
            const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!jr::test::isOnScreen(w) || !window->rect().contains(inWindow))
                offScreen << jr::test::describe(w);
        }
        QCOMPARE(reached, ring + ring);
        QVERIFY2(offScreen.isEmpty(), qPrintable(offScreen.join(QLatin1String("; "))));
        // After ten presses focus sits on "关于", the fifth stop, so one Shift+Tab must land on
        // "微博绑定".
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QString::fromUtf8("微博绑定"));
        // Escape closes it and gives the keys back to the button that opened it.
        press(Qt::Key_Escape);
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideNone));
        QCOMPARE(QApplication::focusWidget(), mine);

        // Focus is back on "我的", so Return opens the drawer again and the first Tab reaches the
        // avatar.
        press(Qt::Key_Return);
        QTRY_COMPARE(drawer->openSide(), int(jr::DrawerController::SideRight));
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), QString::fromUtf8("头像"));
        // The key from the data row: Return or Space.
        press(key);
        if (loggedIn) {
            QTRY_VERIFY(qobject_cast<JRPersonalCenterController *>(outer()->topViewController()));
            QTRY_VERIFY(!outer()->isAnimating());
            QCOMPARE(outer()->topViewController()->title(), QString::fromUtf8("用户中心"));
            // Its rows are buttons to a screen reader, named by their titles.
            const auto rows = outer()->topViewController()->findChildren<JRUserInfoCell *>();
            QVERIFY(!rows.isEmpty());
            for (JRUserInfoCell *row : rows) {
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
                QCOMPARE(iface->role(), QAccessible::Button);
                QVERIFY(!iface->text(QAccessible::Name).isEmpty());
                QVERIFY(iface->actionInterface()
                        && iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            }
        } else {
            // A guest who presses the avatar gets the login screen on the outer stack instead.
            QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
        }
    }

    void pushedScreensAreNamed_data()
    {
        // Each data tag is also the title the navigation bar must be named by.
        QTest::addColumn<QString>("screen");
        QTest::newRow("登录") << QStringLiteral("login");
        QTest::newRow("注册") << QStringLiteral("register");
        QTest::newRow("忘记密码") << QStringLiteral("forgot");
    }
    void pushedScreensAreNamed()
    {
        QFETCH(QString, screen);
        jr::ViewController *pushed = nullptr;
        // Any value other than "login" or "register" falls through to the forgotten-password
        // screen.
        if (screen == QLatin1String("login"))
            pushed = new JRLoginController;
        else if (screen == QLatin1String("register"))
            pushed = new JRRegistrViewController;
        else
            pushed = new JRForgotPasswordController;
        outer()->pushViewController(pushed, false);
        QTRY_COMPARE(outer()->topViewController(), pushed);
        // Fixed pause before the bar's name and the controls are read.
        QTest::qWait(300);
        // The bar's accessible name must equal the current data tag, for example "登录" for the
        // login row.
        QCOMPARE(QAccessible::queryAccessibleInterface(outer()->navigationBar())->text(QAccessible::Name),
                 QString::fromUtf8(QTest::currentDataTag()));
        expectAllNamed(QTest::currentDataTag());
    }

    void barReadsLeftToRight_data()
    {
        // A value that parses as an integer selects that tab, and anything else names a screen to
        // push.
        QTest::addColumn<QString>("screen"); // a tab's, by its index, or one pushed over them
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("公开课") << QStringLiteral("1") << QStringLiteral("公开课分类") << QStringLiteral("我的");
        QTest::newRow("在线学习") << QStringLiteral("2") << QStringLiteral("系列分类") << QStringLiteral("我的");
        QTest::newRow("面授班报名") << QStringLiteral("registration") << QStringLiteral("返回") << QStringLiteral("选择城市");
        QTest::newRow("修改昵称") << QStringLiteral("nickname") << QStringLiteral("返回") << QStringLiteral("保存");
    }
    // Tab reads a bar as the eye does: from its left button on to its right one, and
    // Shift+Tab back, whichever of them the screen put in last.
    void barReadsLeftToRight()
    {
        QFETCH(QString, screen);
        QFETCH(QString, left);
        QFETCH(QString, right);
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        user.setUserId(QStringLiteral("1"));
        user.setUserName(QStringLiteral("demo"));
        user.setIsLogin(true);
        jr::Window *window = m_delegate->window();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        bool isTab = false;
        // toInt's ok flag tells the two kinds apart: "1" becomes tab 1, while "registration" fails
        // to parse and is pushed instead.
        const int tab = screen.toInt(&isTab);
        if (isTab) {
            QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton);
            QTRY_COMPARE(m_delegate->tabBarController()->selectedIndex(), tab);
        } else {
            jr::ViewController *pushed = screen == QLatin1String("registration")
                                             ? static_cast<jr::ViewController *>(new JRRegistrationController)
                                             : new JRChangeUserInfoController(0, {});
            outer()->pushViewController(pushed, false);
            QTRY_COMPARE(outer()->topViewController(), pushed);
            QTRY_VERIFY(!outer()->isAnimating());
        }
        // Searches afresh on each call and returns the first on-screen button whose parent is a
        // navigation bar and whose accessible name matches, or nullptr.
        const auto shown = [window](const QString &name) -> QAbstractButton * {
            for (auto *b : window->findChildren<QAbstractButton *>()) {
                if (jr::test::isOnScreen(b) && qobject_cast<jr::NavigationBar *>(b->parentWidget())
                    && QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name) == name)
                    return b;
            }
            return nullptr;
        };
        // Both buttons must show up before their order in the bar can be compared.
        QTRY_VERIFY(shown(left) && shown(right));
        QCOMPARE(shown(left)->parentWidget(), shown(right)->parentWidget());
        // The left button must lie to the left of the right one within the same bar.
        QVERIFY(shown(left)->x() < shown(right)->x());

        // Named, not held: a page's load may put a new button of the same name in.
        const auto focused = [] {
            QWidget *w = QApplication::focusWidget();
            if (!w)
                return QStringLiteral("nothing");
            if (!qobject_cast<jr::NavigationBar *>(w->parentWidget()))
                return jr::test::describe(w);
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        shown(left)->setFocus(Qt::TabFocusReason);
        QCOMPARE(focused(), left);
        // A single Tab must step from the left button to the right one, and Shift+Tab must step
        // straight back.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QCOMPARE(focused(), right);
        QTest::keyClick(window->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), left);
    }

    void newsRowOpensArticleByPress()
    {
        // The news tab on its own stack, as the news tests stage it.
        jr::Window window;
        // Builds its own window and news stack without the app delegate; init skips this test so
        // that nothing else is launched.
        auto *news = new JRConsultingController;
        auto *nav = new jr::NavigationController(news, &JRUINavigationBar::create);
        window.setRootViewController(nav);
        window.resize(375, 667);
        window.makeKeyAndVisible();
        // Registers this stack in the app context, and the detail screen is then expected at its
        // top after the press.
        JRAppContext::setNavigationController(nav);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(news->listModel()->articleCount() > 0, 15000);

        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(news->tableView());
        QCOMPARE(list->role(), QAccessible::List);
        QStringList bad = jr::test::unnamedControls(&window);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
        // Row 0 is the banner; row 1 the first article, named by its title.
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("轮播图"));
        QAccessibleInterface *row = list->child(1);
        // The title shown by model row 1 must be the accessible name of list child 1.
        const QString title = news->listModel()->index(1, 0).data(Qt::DisplayRole).toString();
        QVERIFY(!title.isEmpty());
        QCOMPARE(row->text(QAccessible::Name), title);
        QVERIFY(row->text(QAccessible::Description).contains(QStringLiteral("阅读")));
        // The press action alone, with no click, must open the article's detail screen on this
        // stack.
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(qobject_cast<JRConsultingDetailController *>(nav->topViewController()));
        // Fixed pause so the detail screen's controls exist before their names are checked.
        QTest::qWait(500);
        bad = jr::test::unnamedControls(&window);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
        // Clears the stack from the app context before the window on the stack goes away.
        JRAppContext::setNavigationController(nullptr);
    }
};

JR_TEST_GUI_MAIN(TstAccessibilityApp)
#include "tst_accessibility_app.moc"
