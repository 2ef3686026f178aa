// The question bank, the courses, settings, the store and sharing walked as a screen
// reader user would: every control named in Chinese, every screen's title readable,
// and rows, drawer entries and cards operated by the "press" action alone.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "app/AppDelegate.h"
#include "course/core/JRCourseManger.h"
#include "course/screens/JRCourseSideList.h"
#include "course/screens/JRCoursewareController.h"
#include "course/screens/JRLearnCategoryController.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JRLearnOnlineController.h"
#include "course/screens/JROpenClassCategoryController.h"
#include "course/screens/JROpenClassController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "exam/screens/JRExamController.h"
#include "exam/screens/JRExamMenuCell.h"
#include "exam/screens/JRExercisesController.h"
#include "exam/screens/JRPaperHandOver.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/TabBarButton.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRAcitivityController.h"
#include "settings/screens/JRCityListViewController.h"
#include "settings/screens/JRFeedBackController.h"
#include "settings/screens/JRMoreController.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "settings/screens/JRProductDetailsController.h"
#include "settings/screens/JRRegistrationController.h"
#include "settings/screens/JRShare.h"
#include "settings/screens/JRShareAuthController.h"
#include "settings/screens/JRStoreController.h"
#include "settings/screens/JRStoreMenuController.h"
#include "settings/screens/JRStoreProductsController.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRBarButton.h"
#include "tests/a11y/AppStage.h"
#include "tests/support/AccessibleCheck.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Returns whatever interface Qt's accessibility factory gives for the object; most callers here
// use the result at once without checking it.
QAccessibleInterface *accessible(QObject *o) { return QAccessible::queryAccessibleInterface(o); }

// Each check fails the current test with its own message: the interface is null, it has no actions
// (the message is the element's read name), or its actions lack "press". Only when all three pass
// is the press action run, so a row or card passes only if the reader's own action works.
void press(QAccessibleInterface *iface)
{
    QVERIFY(iface);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY2(actions, qPrintable(iface->text(QAccessible::Name)));
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

// The shown windows: the main one, and a sheet or page that opens on its own.
QList<QWidget *> shownWindows()
{
    // Only visible top-level widgets are kept, so hidden windows left over from earlier screens
    // are not walked or searched for titles.
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << w;
    return out;
}

// A screen's title as a reader finds it: a shown navigation bar named by it, a shown
// label that says it, or a shown screen (a drawer, a page without a bar) named by it.
bool titleReadable(const QString &title)
{
    // Each shown window is searched in a fixed order: its own name and those of its visible view
    // controllers, then visible navigation bars, then visible labels. The first match returns
    // true. Names must equal the title exactly, while label text is trimmed first, so " 关于 " still
    // matches "关于".
    for (QWidget *top : shownWindows()) {
        // The window itself starts the list, so a drawer or page shown as its own window with no
        // bar can carry the title by its accessible name.
        QList<QWidget *> screens{top};
        for (auto *screen : top->findChildren<jr::ViewController *>())
            screens << screen;
        for (QWidget *screen : std::as_const(screens))
            if (screen->isVisible() && accessible(screen)->text(QAccessible::Name) == title)
                return true;
        for (auto *bar : top->findChildren<jr::NavigationBar *>())
            if (bar->isVisible() && accessible(bar)->text(QAccessible::Name) == title)
                return true;
        for (auto *label : top->findChildren<QLabel *>())
            if (label->isVisible() && label->text().trimmed() == title)
                return true;
    }
    // False both when no window is shown and when none of them says the title.
    return false;
}

} // namespace

class TstAccessibilityScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<jr::test::TestServer> m_server;
    // Set fresh by launch() in init() and closed in cleanup(), so every test function runs against
    // its own launched app.
    AppDelegate *m_delegate = nullptr;

    // Both accessors go through the current delegate and are only usable between init() and
    // cleanup().
    jr::NavigationController *outer() const { return m_delegate->navigationController(); }
    jr::DrawerController *drawers() const { return m_delegate->drawerController(); }

    // Clicks the tab's button as a mouse user would, then takes the selected controller as a
    // navigation stack and returns its first screen cast to T. It returns null when the selection
    // is not a stack, the stack is empty (value(0) gives null) or the root is of another type. For
    // example, tabRoot<JRExamController>(4) returns null if tab 4's root is any other screen.
    template <typename T> T *tabRoot(int tab)
    {
        QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton);
        auto *stack = qobject_cast<jr::NavigationController *>(m_delegate->tabBarController()->selectedViewController());
        return stack ? qobject_cast<T *>(stack->viewControllers().value(0)) : nullptr;
    }

    // Pushes onto the outer stack without animation, then waits up to 5 s until the screen is on
    // top and no transition is running. On timeout it returns null so the caller's QVERIFY fails;
    // otherwise it returns the same pointer for chaining.
    template <typename T> T *push(T *screen)
    {
        outer()->pushViewController(screen, false);
        if (!QTest::qWaitFor([&] { return outer()->topViewController() == screen && !outer()->isAnimating(); }, 5000))
            return nullptr;
        return screen;
    }

    // Opens without animation and gives the event loop 100 ms to lay the drawer out; whether the
    // drawer really opened is left to the caller's later checks.
    void openDrawer(int side)
    {
        drawers()->openDrawerSide(side, false);
        QTest::qWait(100);
    }

    // Collects one line of text per problem over all shown windows, from three checks: controls
    // without names, operable controls the accessibility tree never reaches, and picture-only
    // buttons whose tooltip differs from their read name.
    QStringList unnamedEverywhere() const
    {
        QStringList bad;
        for (QWidget *top : shownWindows()) {
            bad << jr::test::unnamedControls(top);
            // Every shown control is found by walking the tree down from its window (a sheet
            // is a window of its own, walked on its turn).
            QSet<QObject *> reached;
            // Depth-first walk from the window's interface. It stops past depth 40 or on a null
            // child, and skips any object already reached, so an object listed twice is not walked
            // again. Interfaces with no object behind them are still descended.
            std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *iface, int depth) {
                if (!iface || depth > 40)
                    return;
                if (QObject *o = iface->object()) {
                    if (reached.contains(o))
                        return;
                    reached.insert(o);
                }
                for (int i = 0; i < iface->childCount(); ++i)
                    walk(iface->child(i), depth + 1);
            };
            // The walk starts at the window, as a screen reader's traversal does.
            walk(accessible(top), 0);
            QList<QWidget *> all = top->findChildren<QWidget *>();
            // A widget is reported only if it is visible, operable, not reached by the walk, and
            // has this window as its own window. Widgets inside a separate sheet window are left
            // for that window's turn.
            for (QWidget *w : std::as_const(all))
                if (w->isVisible() && jr::test::isOperable(w) && !reached.contains(w) && w->window() == top)
                    bad << QStringLiteral("%1 '%2': out of the tree")
                               .arg(QString::fromLatin1(w->metaObject()->className()),
                                    accessible(w)->text(QAccessible::Name));
            // A button showing a picture and no words shows the words it is read by as its tooltip.
            for (auto *button : top->findChildren<QAbstractButton *>()) {
                // JRBarButton keeps its words and pictures per state, so the Normal-state title,
                // image and background are read. Any other button is judged by its plain text and
                // icon.
                auto *bar = qobject_cast<JRBarButton *>(button);
                // Picture-only means no words after trimming plus at least one picture. A bar
                // button with an empty title and only a background image counts, and so does a
                // plain button with an icon and blank text.
                const bool pictureOnly = bar ? bar->title(JRBarButton::Normal).trimmed().isEmpty()
                                                   && (!bar->image(JRBarButton::Normal).isNull()
                                                       || !bar->backgroundImage(JRBarButton::Normal).isNull())
                                             : button->text().trimmed().isEmpty() && !button->icon().isNull();
                // Hidden buttons and buttons that show words are not held to the tooltip rule.
                if (!button->isVisible() || !pictureOnly)
                    continue;
                const QString name = accessible(button)->text(QAccessible::Name);
                // The tooltip must equal the read name exactly, so a differing tooltip or a
                // missing one on a named button is reported.
                if (button->toolTip() != name)
                    bad << QStringLiteral("%1 %2: tooltip '%3', name '%4'")
                               .arg(QString::fromLatin1(button->metaObject()->className()), button->objectName(),
                                    button->toolTip(), name);
            }
        }
        // An empty list means every shown window passed all three checks.
        return bad;
    }

    // Opens tab 4 and waits up to 15 s for at least ten paper rows from the test server. The
    // wait's result is not checked, so the screen comes back either way and callers' own checks
    // see whatever rows have arrived.
    JRExamController *examWithPapers()
    {
        auto *exam = tabRoot<JRExamController>(4);
        if (exam)
            QTest::qWaitFor([&] { return exam->listModel() && exam->listModel()->rowCount() >= 10; }, 15000);
        return exam;
    }

    // Pushes a new store menu and waits up to 15 s for three sub-lists with the first one filled.
    // As above, the wait's result is ignored; null comes back only when the push itself timed out.
    JRStoreMenuController *storeMenu()
    {
        auto *menu = push(new JRStoreMenuController);
        if (menu)
            QTest::qWaitFor([&] { return menu->subControllers().size() == 3 && !menu->subControllers().at(0)->rows().isEmpty(); },
                            15000);
        return menu;
    }

private Q_SLOTS:
    // Starts the test server once for all test functions; if it fails to start, the whole case
    // fails here before any app is launched.
    void initTestCase()
    {
        m_server = a11ytest::startStandIn();
        QVERIFY(m_server);
    }

    // Order matters: reachability and the signed-in user are set before launch() so the screens
    // built at launch see them.
    void init()
    {
        // Wi-Fi is forced for every test; the no-network test switches it off again after launch.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        // Signed in: the question bank and the online study show their own screens.
        auto &user = JRCenterInfo::sharedInstance();
        user.setUserId(QStringLiteral("1"));
        user.setUserName(QStringLiteral("demo"));
        user.setIsLogin(true);
        // The app is launched after the user state is set, and each test gets a new delegate.
        m_delegate = a11ytest::launch();
        QVERIFY(m_delegate);
    }

    // Sheets and the shared More panel live outside the delegate, so they are closed by hand
    // before the app is torn down. Otherwise a sheet from the share test or the More drawer could
    // stay shown into the next test's window walk.
    void cleanup()
    {
        for (auto *sheet : jr::ActionSheet::visibleSheets())
            sheet->dismiss();
        JRMoreController::sharedInstance()->hide();
        a11ytest::close(m_delegate);
    }

    // Each row pairs a screen key, matched by screensAreNamed's branches, with the title a reader
    // must find once that screen is up.
    void screensAreNamed_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        const auto row = [](const char *tag, const char *screen, const char *title) {
            // Keys are ASCII, while titles are UTF-8 literals and must be decoded as UTF-8 to
            // compare against the Chinese names on screen.
            QTest::newRow(tag) << QString::fromLatin1(screen) << QString::fromUtf8(title);
        };
        row("exam tab with its papers", "exam", "我的习题");
        row("exam product menu", "examMenu", "我的习题");
        row("exercise menu", "exercises", "我的习题");
        row("exercise category drawer", "exercisesDrawer", "我的习题");
        row("sample papers", "samplePapers", "试卷");
        row("open-class tab", "openClass", "公开课");
        row("open-class category drawer", "openClassDrawer", "公开课分类");
        row("online-study tab with the class grid", "learnOnline", "在线学习");
        row("package chooser", "chooser", "系列分类");
        row("courseware", "courseware", "我的课件");
        row("learning history", "history", "学习记录");
        row("more drawer", "more", "更多");
        row("about", "about", "关于");
        row("feedback", "feedback", "反馈");
        row("account binding", "binding", "微博绑定");
        row("welcome pages", "welcome", "新功能介绍");
        row("activity tab", "activity", "发现");
        row("store home", "store", "商城");
        row("store menu with the product lists", "storeMenu", "商城");
        row("product details", "details", "面授详情");
        row("sign-up form", "signUp", "面授班报名");
        row("city picker", "city", "选择城市");
        row("share sheet", "share", "分享到");
    }
    // Brings up the screen named by the row, lets it settle, then requires every shown window to
    // have no problem lines and the title to be readable somewhere. A key with no branch just
    // checks the launched app as it stands.
    void screensAreNamed()
    {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        // Owns the welcome pages, which are shown as a top-level window of their own; they are
        // destroyed when the function returns, after both checks.
        std::unique_ptr<JRNewfeatureViewController> pages;

        if (screen == QLatin1String("exam")) {
            QVERIFY(examWithPapers());
        } else if (screen == QLatin1String("examMenu")) {
            JRExamController *exam = examWithPapers();
            QVERIFY(exam);
            // Opens the exam tab's menu through its right bar button, then expects four menu
            // buttons before the walk.
            exam->rightNavBtn();
            QTRY_VERIFY(exam->isMenuOpen());
            QCOMPARE(exam->btnArray().size(), 4);
        } else if (screen == QLatin1String("exercises") || screen == QLatin1String("exercisesDrawer")) {
            QVERIFY(push(new JRExercisesController));
            if (screen == QLatin1String("exercisesDrawer"))
                openDrawer(jr::DrawerController::SideLeft);
        } else if (screen == QLatin1String("samplePapers")) {
            // The sample-paper screen is a JRExamViewController pushed on the outer stack.
            QVERIFY(push(new JRExamViewController));
        } else if (screen == QLatin1String("openClass") || screen == QLatin1String("openClassDrawer")) {
            auto *open = tabRoot<JROpenClassController>(1);
            QVERIFY(open);
            // The category menu's list must have rows before its drawer is opened, or the drawer
            // would be walked empty.
            QTRY_VERIFY_WITH_TIMEOUT(open->menuController() && open->menuController()->listModel()->rowCount() > 0, 15000);
            if (screen == QLatin1String("openClassDrawer"))
                openDrawer(jr::DrawerController::SideLeft);
        } else if (screen == QLatin1String("learnOnline") || screen == QLatin1String("chooser")) {
            auto *online = tabRoot<JRLearnOnlineController>(2);
            QVERIFY(online);
            QTRY_VERIFY_WITH_TIMEOUT(online->gridController() && online->gridController()->cardAt(0, 0), 15000);
            if (screen == QLatin1String("chooser"))
                openDrawer(jr::DrawerController::SideLeft);
        } else if (screen == QLatin1String("courseware") || screen == QLatin1String("history")) {
            // The course manager carries the class, package and organisation ids the lesson list
            // loads by. The history screen is pushed through a JRCoursewareController pointer and
            // shares the same setup.
            auto manager = std::make_shared<JRCourseManger>();
            manager->setClassId(QStringLiteral("11"));
            manager->setPackageId(QStringLiteral("1"));
            manager->setOrgCode(QStringLiteral("JR0001"));
            JRCoursewareController *lessons =
                screen == QLatin1String("history") ? new JRHistoryLearnController : new JRCoursewareController;
            lessons->setCourseManger(manager);
            QVERIFY(push(lessons));
            // Waits up to 15 s for lessons, so rows are present when names are checked.
            QTRY_VERIFY_WITH_TIMEOUT(lessons->listModel()->rowCount() > 0, 15000);
        } else if (screen == QLatin1String("more")) {
            // The More drawer opens on the right side over the exam tab.
            QVERIFY(tabRoot<JRExamController>(4));
            openDrawer(jr::DrawerController::SideRight);
        } else if (screen == QLatin1String("about")) {
            QVERIFY(push(new JRAboutController));
        } else if (screen == QLatin1String("feedback")) {
            QVERIFY(push(new JRFeedBackController));
        } else if (screen == QLatin1String("binding")) {
            QVERIFY(push(new JRShareAuthController));
        } else if (screen == QLatin1String("welcome")) {
            pages = std::make_unique<JRNewfeatureViewController>();
            // The pages are sized to a phone-shaped 375×667, loaded, shown and exposed before
            // jumping to page 4, so the page under test is laid out when walked.
            pages->resize(375, 667);
            pages->loadViewIfNeeded();
            pages->show();
            QVERIFY(QTest::qWaitForWindowExposed(pages.get()));
            pages->showPage(4);
        } else if (screen == QLatin1String("activity")) {
            QVERIFY(tabRoot<JRAcitivityController>(3));
        } else if (screen == QLatin1String("store")) {
            // A tab root: hosted on a tab's own stack whose bar stays (the exam tab hides its bar when it goes).
            auto *host = tabRoot<JRAcitivityController>(3);
            QVERIFY(host);
            auto *store = new JRStoreController;
            host->navigationController()->pushViewController(store, false);
            // Uses QTRY's default timeout, about 5 s, for the push to settle on the tab's own
            // stack.
            QTRY_VERIFY(host->navigationController()->topViewController() == store && !host->navigationController()->isAnimating());
        } else if (screen == QLatin1String("storeMenu")) {
            QVERIFY(storeMenu());
        } else if (screen == QLatin1String("details")) {
            QVERIFY(push(new JRProductDetailsController(1)));
        } else if (screen == QLatin1String("signUp")) {
            QVERIFY(push(new JRRegistrationController));
        } else if (screen == QLatin1String("city")) {
            QVERIFY(push(new JRCityListViewController));
        } else if (screen == QLatin1String("share")) {
            // Shares with null content and only requires the call to succeed and an action sheet
            // to appear; the sheet is walked as its own window.
            QVERIFY(JRShare::shareContent(m_delegate->window(), nullptr));
            QTRY_VERIFY(!jr::ActionSheet::visibleSheets().isEmpty());
        }
        // 300 ms for layout and late loads to settle before the tree is walked.
        QTest::qWait(300);

        const QStringList bad = unnamedEverywhere();
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
        // The title is checked after naming, so a naming failure is reported first.
        QVERIFY2(titleReadable(title), qPrintable(title));
    }

    // Rows, drawer entries and cards answer the press action as a click does.
    void openClassDrawerRowShowsItsCategory()
    {
        // More than one class must be loaded so that drawer row 1 exists.
        auto *open = tabRoot<JROpenClassController>(1);
        QVERIFY(open);
        QTRY_VERIFY_WITH_TIMEOUT(open->classArray().size() > 1, 15000);
        openDrawer(jr::DrawerController::SideLeft);
        QListView *rows = open->leftController()->tableView();
        QAccessibleInterface *second = accessible(rows)->child(1);
        QVERIFY(second);
        QCOMPARE(second->text(QAccessible::Name), open->leftController()->rowText(1));
        // Before the press only row 0 carries the selected description and row 1 carries none.
        QCOMPARE(accessible(rows)->child(0)->text(QAccessible::Description), QString::fromUtf8("已选中"));
        QCOMPARE(second->text(QAccessible::Description), QString());
        // Pressing row 1 must select it in the controller, mark the row, move the selected
        // description onto it, and close the drawer.
        press(second);
        QTRY_COMPARE(open->selectedIndex(), 1);
        QTRY_VERIFY(open->leftController()->isRowMarked(1));
        // The row is looked up again after the press, so the check reads the list's current state.
        QCOMPARE(accessible(rows)->child(1)->text(QAccessible::Description), QString::fromUtf8("已选中"));
        // SideNone means the drawer closed itself after the pick.
        QTRY_COMPARE(drawers()->openSide(), int(jr::DrawerController::SideNone));
    }

    void exerciseCategoryRowOpensTheProductScreen()
    {
        auto *exercises = push(new JRExercisesController);
        QVERIFY(exercises);
        openDrawer(jr::DrawerController::SideLeft);
        // The drawer's left controller must be the exercise category panel; any other type fails
        // here.
        auto *panel = qobject_cast<JRExercisesCategory *>(drawers()->leftDrawerViewController());
        QVERIFY(panel);
        // The row shows a widget of labels; it is still read and pressed as a row.
        QAccessibleInterface *row = accessible(panel->categoryTableView())->child(1);
        QVERIFY(row);
        QCOMPARE(row->text(QAccessible::Name), QString::fromUtf8("选择学科"));
        QCOMPARE(row->text(QAccessible::Description), QString::fromUtf8("必填"));
        // Pressing the required row must push the product exercises screen onto the outer stack.
        press(row);
        QTRY_VERIFY(qobject_cast<JRProduct_ExercisesController *>(outer()->topViewController()));
    }

    void noNetworkCoverReloadsByPress()
    {
        // No network is forced before the tab opens, so the tab shows its cover instead of a list.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        auto *open = tabRoot<JROpenClassController>(1);
        QVERIFY(open);
        QTRY_VERIFY(open->networkView() && open->networkView()->isVisible());
        QAccessibleInterface *cover = accessible(open->networkView());
        QCOMPARE(cover->text(QAccessible::Name), QString::fromUtf8("点击屏幕重新加载"));
        // Wi-Fi is restored before the press, so the reload that the press starts can succeed and
        // fill more than one class within 15 s.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        press(cover);
        QTRY_VERIFY_WITH_TIMEOUT(open->classArray().size() > 1, 15000);
    }

    void moreAvatarOpensTheLoginByPress()
    {
        // Overrides the signed-in state set in init(); signed out, pressing the avatar must lead
        // to the login screen.
        JRCenterInfo::sharedInstance().setIsLogin(false);
        QVERIFY(tabRoot<JROpenClassController>(1));
        openDrawer(jr::DrawerController::SideRight);
        JRMoreController *more = JRMoreController::sharedInstance();
        QTRY_VERIFY(more->isVisible());
        QAccessibleInterface *avatar = accessible(more->headImageView());
        QCOMPARE(avatar->text(QAccessible::Name), QString::fromUtf8("头像"));
        press(avatar);
        QTRY_VERIFY(qobject_cast<JRLoginController *>(outer()->topViewController()));
    }

    void paperRowIsReadAndOpened()
    {
        JRExamController *exam = examWithPapers();
        QVERIFY(exam);
        // Row 2 of the paper list is compared with model item 2; both come from the same loaded
        // list.
        QAccessibleInterface *row = accessible(exam->examTableView())->child(2);
        QVERIFY(row);
        const JRExamCellItemPtr item = exam->listModel()->itemAtRow(2);
        QCOMPARE(row->text(QAccessible::Name), item->PaperName);
        // The badge, the issue date and the question count are what the row says besides.
        const QString more = row->text(QAccessible::Description);
        QVERIFY2(more.contains(QStringLiteral("出卷日期：")), qPrintable(more));
        QVERIFY2(more.contains(JRExamListModel::dateText(*item)), qPrintable(more));
        // What the tab hands over to the answering screens (those are walked on their own).
        QList<JRPaperHandOver> handed;
        // The hook catches what the tab hands to the answering screens. It captures a local list
        // by reference, so it is cleared before the function returns.
        JRPaperHandOverHooks::setHook([&handed](const JRPaperHandOver &h) { handed << h; });
        press(row);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 15000);
        JRPaperHandOverHooks::setHook({});
        QVERIFY(handed.first().paperItem);
        QCOMPARE(handed.first().paperItem->PaperName, item->PaperName);
        // After the press the exam tab records row 2 as its selection.
        QCOMPARE(exam->selectedIndex(), 2);
    }

    void storeProductRowOpensItsDetails()
    {
        JRStoreMenuController *menu = storeMenu();
        QVERIFY(menu);
        // Sub-list 1 is the one whose first product must open the details screen titled 面授详情.
        auto *faceToFace = menu->subControllers().at(1);
        QVERIFY(!faceToFace->rows().isEmpty());
        QAccessibleInterface *row = accessible(faceToFace->rows().first());
        // The row's name is its product name label, and its description must mention the current
        // price.
        QCOMPARE(row->text(QAccessible::Name), faceToFace->rows().first()->productsNameLabe()->text());
        QVERIFY2(row->text(QAccessible::Description).contains(QString::fromUtf8("现价")), qPrintable(row->text(QAccessible::Description)));
        press(row);
        QTRY_VERIFY(qobject_cast<JRProductDetailsController *>(outer()->topViewController()));
        QCOMPARE(outer()->topViewController()->title(), QString::fromUtf8("面授详情"));
    }

    void classCardOpensByPress()
    {
        auto *online = tabRoot<JRLearnOnlineController>(2);
        QVERIFY(online);
        // Waits up to 15 s for the grid's first card.
        QTRY_VERIFY_WITH_TIMEOUT(online->gridController() && online->gridController()->cardAt(0, 0), 15000);
        JRLearnMenuCell *card = online->gridController()->cardAt(0, 0);
        QAccessibleInterface *iface = accessible(card);
        // Reached from the grid's own tree, as a reader walks it: a line of cards is one row.
        QAccessibleInterface *grid = accessible(online->gridController()->collectionView());
        bool reached = false;
        // Walks the grid's children as lines and each line's children as cards, stopping once the
        // card's own interface is found.
        for (int i = 0; i < grid->childCount() && !reached; ++i)
            if (QAccessibleInterface *line = grid->child(i))
                for (int k = 0; k < line->childCount(); ++k)
                    reached = reached || line->child(k) == iface;
        QVERIFY(reached);
        // The card is read by its class name, and pressing it must emit clicked exactly once, as a
        // tap would.
        QCOMPARE(iface->text(QAccessible::Name), card->item()->className());
        QSignalSpy clicked(card, &QAbstractButton::clicked);
        press(iface);
        QTRY_COMPARE(clicked.count(), 1);
    }
};

JR_TEST_GUI_MAIN(TstAccessibilityScreens)
#include "tst_accessibility_screens.moc"
