// The online-study tab's paged switcher: its two titles, and a tap on a title
// turning the page and hiding the menu button on the download page.
#include "course/screens/JRLearnOnlineController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"
#include "ui/views/JRMenu.h"
#include "ui/views/JRScrollMenu.h"
#include "ui/views/JRScrollPane.h"

#include <QtTest/QtTest>

class TestLearnOnline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesFollowTheTitles_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("leftHidden");
        QTest::newRow("my courses") << 0 << false;
        QTest::newRow("downloads") << 1 << true;
    }

    void pagesFollowTheTitles()
    {
        QFETCH(int, index);
        QFETCH(bool, leftHidden);
        jr::Window window;
        auto *screen = new JRLearnOnlineController;
        auto *nav = new jr::NavigationController(screen);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(screen->slideSwitchView() != nullptr);

        JRScrollMenu *menu = screen->slideSwitchView()->scrollMenu();
        QTRY_COMPARE(menu->menuButtons().size(), 2);
        QCOMPARE(menu->menuButtons().at(0)->text(), QString::fromUtf8("我的课程"));
        QCOMPARE(menu->menuButtons().at(1)->text(), QString::fromUtf8("下载管理"));

        // Start from the other page so that the tap is a real change.
        screen->slideSwitchView()->setSelectedIndex(1 - index, false, true);
        QTest::mouseClick(menu->menuButtons().at(index), Qt::LeftButton);
        JRScrollPane *pages = screen->slideSwitchView()->rootScrollView();
        QTRY_COMPARE(qRound(pages->contentOffset().x()), index * pages->width());
        // Read afresh: the grid's load, however it ends, puts the chooser's button in.
        const auto left = [screen] { return screen->navigationItem()->leftBarButtonItem(); };
        QTRY_VERIFY(left());
        QTRY_COMPARE(left()->isHidden(), leftHidden); // told once the page has settled
    }
};

JR_TEST_GUI_MAIN(TestLearnOnline)
#include "tst_learn_online.moc"
