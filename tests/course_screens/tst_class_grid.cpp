// The package grid of the online-study tab against the stand-in: sections and card
// sizes, the picture rewrite, the header, and what a tap hands to the video screen
// (the first lesson still valid, a downloaded file preferred, expiry messages).
#include "account/core/JRCenterInfo.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JRLearnOnlineController.h"
#include "platform/core/NotificationCenter.h"

#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/RefreshableListView.h"
#include "tests/course_screens/CourseScreenTestSupport.h"
#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/AccessibleCheck.h"
#include "tests/support/TestIsolation.h"

#include "ui/views/JRScrollMenu.h"
#include "ui/views/JRSlideSwitchView.h"

#include <QAccessible>
#include <QCursor>
#include <QPaintEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <algorithm>
#include <QScrollBar>

using namespace newstest;
using coursetest::TabStage;

class TstClassGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    QList<JRVideoOpenRequest> m_opened;
    QString m_demoUser = QStringLiteral("1");

    void logIn(const QString &userId)
    {
        m_demoUser = userId;
        JRCenterInfo::sharedInstance().setUserId(userId);
        JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), true);
    }

    // The online-study tab shown, its grid loaded; null if it has not loaded in 15 s.
    JRLearnClassViewController *showGrid(Stage &stage, JRLearnOnlineController *tab)
    {
        if (!QTest::qWaitForWindowExposed(&stage.window))
            return nullptr;
        if (!QTest::qWaitFor([tab] { return tab->gridController() != nullptr; }, 5000))
            return nullptr;
        JRLearnClassViewController *grid = tab->gridController();
        const bool settled = QTest::qWaitFor([grid] { return grid->collectionView()->pullToRefreshState() == jr::RefreshableListView::Stopped
                                        && (JRLearningManger::sharedInstance().learnningInfoCount() > 0
                                            || grid->isMessageShown()); },
                        15000);
        return settled ? grid : nullptr;
    }

    // The tab in the app's shape, its grid loaded with the demo account's seven packages.
    JRLearnClassViewController *loadedGrid(TabStage &stage, JRLearnOnlineController *tab)
    {
        if (!QTest::qWaitForWindowExposed(&stage.window))
            return nullptr;
        if (!QTest::qWaitFor([tab] { return tab->gridController() != nullptr; }, 5000))
            return nullptr;
        JRLearnClassViewController *grid = tab->gridController();
        if (!QTest::qWaitFor([grid] { return JRLearningManger::sharedInstance().learnningInfoCount() == 7
                                             && grid->cardAt(0, 0); }, 15000))
            return nullptr;
        return grid;
    }

    // The grid as the keys find it at `size`: as wide as the window, and its rows as high
    // as the list once the pull's header has gone back (a page is a view's height).
    static bool settledAt(JRLearnClassViewController *grid, QSize size)
    {
        jr::RefreshableListView *list = grid->collectionView();
        return QTest::qWaitFor([list, size] {
            return list->width() == size.width() && list->pullToRefreshState() == jr::RefreshableListView::Stopped
                && list->viewport()->y() == 0 && list->viewport()->height() == list->height();
        }, 5000);
    }

    // The tab's grid loaded in the active window, laid out at `size` as the keys find it.
    JRLearnClassViewController *activeGrid(TabStage &stage, JRLearnOnlineController *tab, QSize size)
    {
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        if (!grid)
            return nullptr;
        QApplication::setActiveWindow(&stage.window);
        return QTest::qWaitForWindowActive(&stage.window) && settledAt(grid, size) ? grid : nullptr;
    }

    // A table of the window's two shapes: a phone's and a desk's.
    static void phoneAndDesk()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }

    // Loads the grid again: a pull over the packages shown, or another user's turn,
    // which empties the grid and loads at once. True once the load has ended.
    static bool reloadGrid(JRLearnClassViewController *grid, bool packagesShown)
    {
        if (packagesShown) {
            grid->collectionView()->triggerPullToRefresh();
        } else {
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            if (JRLearningManger::sharedInstance().learnningInfoCount() != 0)
                return false;
        }
        return QTest::qWaitFor([grid] {
            return grid->collectionView()->pullToRefreshState() == jr::RefreshableListView::Stopped;
        }, 15000);
    }

    // The cards of one package, its header brought into view with them.
    static QList<JRLearnMenuCell *> cardsOf(JRLearnClassViewController *grid, int section)
    {
        grid->categoryCurrentRow(section);
        QList<JRLearnMenuCell *> cards;
        for (int r = 0; grid->cardAt(section, r); ++r)
            cards << grid->cardAt(section, r);
        return cards;
    }

    // Where every card of the grid goes in the keys' order: package, then class.
    static QList<QPair<int, int>> cardOrder()
    {
        QList<QPair<int, int>> order;
        const auto &packages = JRLearningManger::sharedInstance().packages();
        for (int s = 0; s < packages.size(); ++s)
            for (int r = 0; r < qMax<int>(1, int(packages.at(s)->learningClassCourses().size())); ++r)
                order << qMakePair(s, r);
        return order;
    }

    // How many cards and headers the grid holds as widgets, shown or not.
    static int widgetsHeld(JRLearnClassViewController *grid)
    {
        return int(grid->findChildren<JRLearnMenuCell *>().size() + grid->findChildren<JRLearnOnlineHeaderView *>().size());
    }

    // The names a screen reader finds under the window, walking its accessibility tree.
    static QStringList spokenNames(QWidget *window)
    {
        QStringList names;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *iface, int depth) {
            if (!iface || depth > 40 || iface->state().invisible)
                return;
            names << iface->text(QAccessible::Name);
            for (int i = 0; i < iface->childCount(); ++i)
                walk(iface->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(window), 0);
        return names;
    }

    static QRect inViewport(JRLearnClassViewController *grid, QWidget *w)
    {
        return QRect(w->mapTo(grid->collectionView()->viewport(), QPoint(0, 0)), w->size());
    }

    // Shows the tab's grid in a window of `size`, resized while the grid was shown or
    // while the other tab was.
    JRLearnClassViewController *gridAtSize(TabStage &stage, JRLearnOnlineController *tab, QSize size, bool whileHidden)
    {
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        if (!grid)
            return nullptr;
        if (whileHidden)
            stage.tabs->setSelectedIndex(1);
        stage.window.resize(size);
        QTest::qWait(50);
        if (whileHidden)
            stage.tabs->setSelectedIndex(0);
        QTest::qWait(50);
        return grid;
    }

private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        AFWebServiceClient::setLoggedInUserProvider([this] {
            return std::optional<jr::WebServiceUser>(jr::WebServiceUser{m_demoUser, QStringLiteral("demo")});
        });
        jr::course::setOpenVideoHook([this](jr::NavigationController *, const JRVideoOpenRequest &r) { m_opened << r; });
    }

    void init()
    {
        if (!m_server->isRunning())
            QVERIFY(m_server->restartOnSamePort());
        QVERIFY(m_server->clearFaults());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        logIn(QStringLiteral("1"));
        JRLearningManger::sharedInstance().clearLearnningInfoData();
        m_opened.clear();
        jr::course::setLocalLessonFileHook({});
        clearToasts();
    }

    void cardSizesByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("one across") << 1 << QSizeF(300, 100);
        QTest::newRow("two across") << 2 << QSizeF(145, 100);
        QTest::newRow("three across") << 3 << QSizeF(96.5, 100);
    }
    void cardSizesByType()
    {
        QFETCH(int, type);
        QFETCH(QSizeF, size);
        QCOMPARE(JRLearnClassViewController::cardSizeOfType(type, 320), size);
    }

    void gridShowsThePackages()
    {
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        QVERIFY(grid);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);
        QVERIFY(!grid->isMessageShown());

        JRLearnOnlineHeaderView *header = grid->headerAt(0);
        QVERIFY(header);
        QCOMPARE(header->validLable()->text(), QString::fromUtf8("有效期:2027-06-30"));
        QCOMPARE(header->accessibleName(), QString::fromUtf8("2026年银行从业资格全科通关班"));

        // Five classes: two cards on one line, three on the next (seen: brought into view).
        const int five = 5;
        grid->categoryCurrentRow(five);
        QList<int> tops;
        for (int r = 0; r < five; ++r) {
            JRLearnMenuCell *card = grid->cardAt(five, r);
            QVERIFY(card);
            tops << card->mapTo(grid, QPoint()).y();
        }
        QCOMPARE(tops.at(0), tops.at(1));
        QVERIFY(tops.at(2) > tops.at(1));
        QCOMPARE(tops.at(2), tops.at(4));
        QVERIFY(grid->cardAt(five, 0)->width() > grid->cardAt(five, 2)->width());
        QCOMPARE(grid->cardAt(five, 0)->height(), 100);

        // Seven packages need the scroll bar: nothing goes under it, the dates stay whole.
        auto rightEdgeInView = [grid](QWidget *w) {
            auto *list = grid->findChild<QAbstractItemView *>();
            return w->mapTo(list->viewport(), QPoint(w->width(), 0)).x() <= list->viewport()->width();
        };
        QVERIFY(grid->findChild<QAbstractItemView *>()->verticalScrollBar()->isVisible());
        grid->categoryCurrentRow(0);
        QTRY_VERIFY(grid->cardAt(0, 2) && rightEdgeInView(grid->cardAt(0, 2)));
        QVERIFY(rightEdgeInView(grid->headerAt(0)->validLable()));

        // The picture address of a half-width card is rewritten once, in the data.
        const auto cls = JRLearningManger::sharedInstance().packages().at(five)->learningClassCourses().first();
        QVERIFY2(cls->classImageUrl().endsWith(QStringLiteral("_ios@2x.jpg")), qPrintable(cls->classImageUrl()));
        QCOMPARE(cls->classImageUrl().count(QStringLiteral("_ios@")), 1);
        QCOMPARE(cls->imageUnit(), QStringLiteral("_2"));
        grid->categoryCurrentRow(five);
        QCOMPARE(grid->cardAt(five, 0)->accessibleName(), cls->className());

        // A package without classes shows one placeholder card.
        grid->categoryCurrentRow(6);
        JRLearnMenuCell *placeholder = grid->cardAt(6, 0);
        QVERIFY(placeholder);
        QCOMPARE(placeholder->accessibleName(), QString::fromUtf8("该系列还不存在课件班"));
        QCOMPARE(placeholder->item()->imageUnit(), QStringLiteral("_1"));
        QVERIFY(!grid->cardAt(6, 1));

        // The chooser lists the packages by name once the grid has loaded them.
        QVERIFY(tab->leftController());
        QCOMPARE(tab->leftController()->rowCount(), 7);
        QCOMPARE(tab->leftController()->rowText(4), QString::fromUtf8("2026年期货从业单科冲刺班"));
    }

    // What a tap opens: the first lesson still valid, its downloaded file when finished.
    void tapHandsTheLessonToTheVideoScreen_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("localFile");
        QTest::addColumn<QString>("lessonId");
        QTest::newRow("first lesson expired, second opened") << 4 << QString() << "5102";
        QTest::newRow("downloaded file preferred") << 4 << "/tmp/course-5102.mp4" << "5102";
        QTest::newRow("first lesson valid") << 0 << QString() << "1101";
    }
    void tapHandsTheLessonToTheVideoScreen()
    {
        QFETCH(int, section);
        QFETCH(QString, localFile);
        QFETCH(QString, lessonId);
        jr::course::setLocalLessonFileHook([localFile](const QString &courseId) {
            return courseId == QLatin1String("5102") ? localFile : QString();
        });
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        QVERIFY(grid);
        grid->collectionView()->scrollTo(grid->collectionView()->model()->index(0, 0));
        grid->categoryCurrentRow(section);
        QTest::qWait(50);
        JRLearnMenuCell *card = grid->cardAt(section, 0);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(hudText(), QString::fromUtf8("正在加载.."));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 15000);

        const JRVideoOpenRequest &r = m_opened.first();
        QCOMPARE(r.type, 1);
        QVERIFY(r.learnningOnlineCourseItem);
        QCOMPARE(r.learnningOnlineCourseItem->CourseId(), lessonId);
        QCOMPARE(r.learnningOnlineCourseItem->IsStudy(), QStringLiteral("2"));
        QCOMPARE(r.videoLocalPath, localFile);
        QVERIFY(r.courseManager);
        QCOMPARE(r.courseManager->numbersOfInfoCount(), 8u);
        QCOMPARE(r.courseManager->PackageId(), JRLearningManger::sharedInstance().packages().at(section)->ProductId());
        QCOMPARE(r.courseManager->classImageUrl(),
                 JRLearningManger::sharedInstance().packages().at(section)->learningClassCourses().first()->classImageUrl());
        // The other lessons keep their state.
        QCOMPARE(r.courseManager->getConsultingItemWithIndex(0)->IsStudy() == QLatin1String("2"), lessonId == "1101");
        QTRY_COMPARE(hudText(), QString());
    }

    // A refresh that lands between the tap and the card's opening changes the list;
    // the class the user tapped is the one opened.
    void tapOpensTheTappedClassThoughTheListChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("packages in another order") << "reverse";
        QTest::newRow("fewer packages") << "shrink";
    }
    void tapOpensTheTappedClassThoughTheListChanges()
    {
        QFETCH(QString, change);
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        QVERIFY(grid);
        const int section = 4;
        grid->categoryCurrentRow(section);
        QTest::qWait(50);
        JRLearnMenuCell *card = grid->cardAt(section, 0);
        QVERIFY(card);
        auto &learning = JRLearningManger::sharedInstance();
        const JRLearningClassItemPtr tapped = learning.packages().at(section);
        const QString className = tapped->learningClassCourses().first()->className();

        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QList<JRLearningClassItemPtr> landed = learning.packages();
        if (change == QLatin1String("reverse"))
            std::reverse(landed.begin(), landed.end());
        else
            landed = landed.mid(0, 2);
        learning.si1()->setDataSourceArray(landed);

        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 15000);
        const JRVideoOpenRequest &r = m_opened.first();
        QVERIFY(r.courseManager);
        QCOMPARE(r.courseManager->PackageId(), tapped->ProductId());
        QCOMPARE(r.courseManager->ClassName(), className);
        QCOMPARE(r.learnningOnlineCourseItem->CourseId(), QStringLiteral("5102"));
        QTRY_COMPARE(hudText(), QString());
    }

    // Taps that open nothing, and what they say.
    void tapsThatOpenNothing_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isToast");
        QTest::newRow("package without classes") << 6 << 0 << QString::fromUtf8("该系列还不存在课件班") << true;
        QTest::newRow("every lesson expired") << 3 << 2 << QString::fromUtf8("哎呀~该课件包所有课程都已过期") << false;
    }
    void tapsThatOpenNothing()
    {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QString, message);
        QFETCH(bool, isToast);
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        QVERIFY(grid);
        grid->categoryCurrentRow(section);
        QTest::qWait(50);
        JRLearnMenuCell *card = grid->cardAt(section, row);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        if (isToast)
            QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{message}, 5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(hudText(), message, 15000);
        QVERIFY(m_opened.isEmpty());
    }

    void noPackageAndLogout()
    {
        // An account the stand-in does not know is refused: no package, the message says so.
        logIn(QStringLiteral("999"));
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        QVERIFY(grid);
        QTRY_VERIFY(grid->isMessageShown());
        QCOMPARE(grid->messageLable()->text(), QString::fromUtf8("亲，貌似没买课哦~~"));

        // Pulling again as the demo account fills the grid and takes the message away.
        logIn(QStringLiteral("1"));
        grid->collectionView()->triggerPullToRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount(), 7, 15000);
        QTRY_VERIFY(!grid->isMessageShown());
        QVERIFY(grid->cardAt(0, 0));

        // A logout empties the grid.
        JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), false);
        jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 0);
        QVERIFY(!grid->cardAt(0, 0));
    }

    // The packages asked for before a logout or a change of user belong to the one who
    // left: when they arrive, the grid shows nothing of them.
    void packagesOnTheWayAtAUserChange_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("packages");
        QTest::addColumn<QString>("message");
        QTest::newRow("logged out") << QString() << 0 << QString();
        QTest::newRow("another user") << QStringLiteral("999") << 0 << QString::fromUtf8("亲，貌似没买课哦~~");
        QTest::newRow("the same user again") << QStringLiteral("1") << 7 << QString();
    }
    void packagesOnTheWayAtAUserChange()
    {
        QFETCH(QString, next);
        QFETCH(int, packages);
        QFETCH(QString, message);
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        QVERIFY(grid);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);

        QVERIFY(m_server->setFault(QStringLiteral("GetBuyProductList"), TestServer::FaultDelay, 600));
        grid->collectionView()->triggerPullToRefresh();
        QTest::qWait(100);
        QCOMPARE(grid->collectionView()->pullToRefreshState(), jr::RefreshableListView::Loading);

        if (next.isEmpty())
            JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), false);
        else
            logIn(next);
        jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 0);

        // Past the first reply and, for a new user, past their own.
        QTest::qWait(1500);
        QTRY_COMPARE(grid->collectionView()->pullToRefreshState(), jr::RefreshableListView::Stopped);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), packages);
        QCOMPARE(grid->cardAt(0, 0) != nullptr, packages > 0);
        QCOMPARE(grid->isMessageShown(), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(grid->messageLable()->text(), message);
    }

    void noNetworkMessage()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        auto *tab = new JRLearnOnlineController;
        Stage stage(tab);
        JRLearnClassViewController *grid = showGrid(stage, tab);
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        QVERIFY(grid);
        QTRY_VERIFY(grid->isMessageShown());
        QVERIFY(grid->failureView());
        QCOMPARE(grid->failureView()->text(), QString::fromUtf8("亲，貌似没网哦~~\n点击重新加载"));
        QCOMPARE(grid->collectionView()->pullToRefreshState(), jr::RefreshableListView::Stopped);
    }

    // A logout clears the grid; whoever logs in next finds their packages, whichever
    // way the tab comes back (or stays) on screen.
    void gridReloadsForTheNextUser_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("back from another tab") << "tab";
        QTest::newRow("back from a screen over the tabs") << "screen";
        QTest::newRow("logged in while shown") << "shown";
    }
    void gridReloadsForTheNextUser()
    {
        QFETCH(QString, path);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);

        // The logout marks the user logged out, then tells everyone.
        JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), false);
        if (path == QLatin1String("tab")) {
            stage.tabs->setSelectedIndex(1);
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            logIn(QStringLiteral("1"));
            stage.tabs->setSelectedIndex(0);
        } else if (path == QLatin1String("screen")) {
            stage.outer->pushViewController(new jr::ViewController, false);
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            logIn(QStringLiteral("1"));
            stage.outer->popViewControllerAnimated(false);
        } else {
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 0);
            QVERIFY(!grid->cardAt(0, 0));
            logIn(QStringLiteral("1"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount(), 7, 15000);
        QTRY_VERIFY(grid->cardAt(0, 0) && grid->cardAt(0, 0)->isVisible());
        QVERIFY(!grid->isMessageShown());
        QCOMPARE(tab->leftController()->rowCount(), 7);
    }

    // The grid is laid out for the width it has, also when the window changed while
    // another tab was shown: cards sized by class count, every line full and ending under
    // its package's date; a wide window shows it in a column in its middle.
    void gridIsLaidOutForItsWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whileHidden");
        for (const QSize &size : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)}) {
            const QByteArray name = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            QTest::newRow(QByteArray(name + ", resized while shown").constData()) << size << false;
            QTest::newRow(QByteArray(name + ", resized on another tab").constData()) << size << true;
        }
    }
    void gridIsLaidOutForItsWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, whileHidden);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size == QSize(375, 667) ? QSize(1280, 900) : QSize(375, 667));
        JRLearnClassViewController *grid = gridAtSize(stage, tab, size, whileHidden);
        QVERIFY(grid);
        QWidget *viewport = grid->collectionView()->viewport();
        const bool wide = size.width() >= 1280;
        QTRY_VERIFY(viewport->width() < (wide ? 700 : size.width()));
        if (wide) {
            // A column in the middle of the window, as wide as the app's other lists.
            const QRect column(viewport->mapTo(&stage.window, QPoint(0, 0)), viewport->size());
            QVERIFY2(qAbs(column.center().x() - size.width() / 2) <= 8, qPrintable(QString::number(column.center().x())));
            QVERIFY2(column.width() >= 600, qPrintable(QString::number(column.width())));
        } else {
            QVERIFY(viewport->width() > size.width() - 30);
        }

        // Every card within the list, 10 from its sides.
        QTRY_VERIFY(inViewport(grid, grid->cardAt(0, 0)).right() < viewport->width());
        for (int s = 0; s < 7; ++s) {
            const QList<JRLearnMenuCell *> cards = cardsOf(grid, s);
            QVERIFY(!cards.isEmpty());
            for (JRLearnMenuCell *card : cards) {
                const QRect r = inViewport(grid, card);
                QVERIFY2(r.left() >= 10 && r.right() + 1 <= viewport->width() - 10 + 1,
                         qPrintable(QStringLiteral("%1 at %2..%3 in %4").arg(card->accessibleName()).arg(r.left())
                                        .arg(r.right()).arg(viewport->width())));
            }
        }

        // The phone's proportions: 300, 145 and 96.5 wide for 300 between the insets; in a
        // wide column the cards grow higher with them.
        const int five = 5, single = 4;
        const qreal content = viewport->width() - 20;
        grid->categoryCurrentRow(single);
        QVERIFY(qAbs(grid->cardAt(single, 0)->width() - content) <= 1);
        grid->categoryCurrentRow(five);
        JRLearnMenuCell *first = grid->cardAt(five, 0);
        if (wide) {
            QVERIFY2(first->height() > 100, qPrintable(QString::number(first->height())));
        } else {
            QVERIFY(qAbs(first->width() - 145.0 / 300 * content) <= 1.5);
            QVERIFY(qAbs(grid->cardAt(five, 2)->width() - 96.5 / 300 * content) <= 1.5);
            QCOMPARE(first->height(), 100);
        }
        grid->categoryCurrentRow(five);
        QCOMPARE(inViewport(grid, grid->cardAt(five, 1)).top(), inViewport(grid, first).top());
        QVERIFY(inViewport(grid, grid->cardAt(five, 2)).top() > inViewport(grid, first).top());

        // Every line is full: its last card ends where its package's date ends, but for the
        // phone's own 5 points (two half cards fill 295 of its 300).
        for (int s = 0; s < 7; ++s) {
            cardsOf(grid, s);
            JRLearnOnlineHeaderView *header = grid->headerAt(s);
            QLabel *date = header->validLable();
            const int dateRight = date->mapTo(header, QPoint(date->width(), 0)).x();
            for (int r = 0; JRLearnMenuCell *card = grid->cardAt(s, r); ++r) {
                JRLearnMenuCell *next = grid->cardAt(s, r + 1);
                if (next && next->parentWidget() == card->parentWidget())
                    continue;
                const int cardRight = card->geometry().right() + 1;
                QVERIFY2(cardRight <= dateRight + 1 && cardRight >= dateRight - 5 - 1,
                         qPrintable(QStringLiteral("%1: card ends at %2, date at %3").arg(card->accessibleName())
                                        .arg(cardRight).arg(dateRight)));
            }
        }
    }

    // A name too long for its line wraps, or ends in "…"; it is never cut in the middle.
    void packageTitlesAreWholeOrEndInEllipsis_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    void packageTitlesAreWholeOrEndInEllipsis()
    {
        QFETCH(QSize, size);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = gridAtSize(stage, tab, size, false);
        QVERIFY(grid);
        QTRY_VERIFY(grid->headerAt(0)->width() >= grid->collectionView()->viewport()->width() - 1);
        for (int s = 0; s < 7; ++s) {
            grid->categoryCurrentRow(s);
            JRLearnOnlineHeaderView *header = grid->headerAt(s);
            QVERIFY(header);
            QLabel *name = header->categoryLable();
            const QString full = header->accessibleName();
            const QString shown = name->text();
            if (shown != full) {
                QVERIFY2(shown.endsWith(QStringLiteral("…")) && full.startsWith(shown.chopped(1)), qPrintable(shown));
            }
            // What is shown fits its label, and the label fits its header.
            QVERIFY(name->heightForWidth(name->width()) <= name->height());
            QVERIFY2(name->geometry().bottom() < header->height(), qPrintable(QStringLiteral("%1 %2 %3").arg(name->geometry().y()).arg(name->height()).arg(header->height())));
            QVERIFY(name->geometry().right() < header->validLable()->geometry().left());
        }
        // The longest demo name has room for the whole of it on two lines at every width.
        grid->categoryCurrentRow(0);
        QCOMPARE(grid->headerAt(0)->categoryLable()->text(), QString::fromUtf8("2026年银行从业资格全科通关班"));
        if (size.width() >= 1280)
            QCOMPARE(grid->headerAt(0)->height(), 30);
    }

    // An empty grid says so, where it can be seen, at every size.
    void emptyGridSaysSo_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("afterLogout");
        QTest::newRow("320x480") << QSize(320, 480) << false;
        QTest::newRow("1280x900") << QSize(1280, 900) << false;
        QTest::newRow("1280x900, after a logout and a login") << QSize(1280, 900) << true;
    }
    void emptyGridSaysSo()
    {
        QFETCH(QSize, size);
        QFETCH(bool, afterLogout);
        if (!afterLogout)
            QVERIFY(m_server->setFault(QStringLiteral("GetBuyProductList"), TestServer::FaultEmptyData));
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size);
        JRLearnClassViewController *grid = nullptr;
        if (afterLogout) {
            grid = loadedGrid(stage, tab);
            QVERIFY(grid);
            stage.tabs->setSelectedIndex(1);
            JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), false);
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            logIn(QStringLiteral("1"));
            QVERIFY(m_server->setFault(QStringLiteral("GetBuyProductList"), TestServer::FaultEmptyData));
            stage.tabs->setSelectedIndex(0);
        } else {
            QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
            QTRY_VERIFY(tab->gridController());
            grid = tab->gridController();
        }
        QTRY_VERIFY_WITH_TIMEOUT(grid->isMessageShown(), 15000);
        QCOMPARE(grid->messageLable()->text(), QString::fromUtf8("亲，貌似没买课哦~~"));
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 0);
        QVERIFY(!grid->cardAt(0, 0));
        QVERIFY(grid->messageLable()->isVisible());
        // Over the rows, in the middle of them.
        QWidget *rows = grid->collectionView()->viewport();
        const QRect shown(grid->messageLable()->mapToGlobal(QPoint(0, 0)), grid->messageLable()->size());
        const QRect area(rows->mapToGlobal(QPoint(0, 0)), rows->size());
        QVERIFY(area.contains(shown));
        QVERIFY(qAbs(shown.center().x() - area.center().x()) <= 1);
    }

    // A card without its picture yet shows the drawn placeholder of its size, and the
    // name's band darkens towards the card's bottom, as its picture does.
    void cardPlaceholderAndNameBand_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QSize>("size");
        QTest::newRow("one across") << "_1" << QSize(300, 100);
        QTest::newRow("two across") << "_2" << QSize(145, 100);
        QTest::newRow("three across") << "_3" << QSize(97, 100);
    }
    void cardPlaceholderAndNameBand()
    {
        QFETCH(QString, unit);
        QFETCH(QSize, size);
        auto cls = std::make_shared<JRLearningClassCourseInfoItem>();
        cls->setClassName(QString::fromUtf8("风险管理"));
        cls->setImageUnit(unit);
        JRLearnMenuCell card;
        card.resize(size);
        card.updatCellWithCourseItem(cls);
        const QImage shot = card.grab().toImage();
        // Above the band: the placeholder's picture, not one flat colour.
        QSet<QRgb> picture;
        for (int y = 2; y < 40; y += 3)
            for (int x = 2; x < size.width() - 2; x += 5)
                picture.insert(shot.pixel(x, y));
        QVERIFY2(picture.size() > 4, qPrintable(QString::number(picture.size())));
        // The band: the same column darker at its foot than at its head.
        const int bandTop = size.height() - int(card.classInfolableHight()) - 5;
        const int x = size.width() - 3;
        QVERIFY2(qGray(shot.pixel(x, size.height() - 2)) + 20 < qGray(shot.pixel(x, bandTop + 1)),
                 qPrintable(QStringLiteral("%1 vs %2").arg(qGray(shot.pixel(x, size.height() - 2)))
                                .arg(qGray(shot.pixel(x, bandTop + 1)))));
    }

    // The message label's look: dark text with a white shadow one point below.
    void messageLabelShadow()
    {
        auto *grid = new JRLearnClassViewController;
        grid->loadViewIfNeeded();
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(grid->messageLable()->graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->offset(), QPointF(0, 1));
        QCOMPARE(shadow->color().rgb(), QColor(Qt::white).rgb());
        QCOMPARE(qRound(shadow->color().alphaF() * 100), 75);
        QCOMPARE(grid->messageLable()->palette().color(QPalette::WindowText).name(), QStringLiteral("#383838"));
        delete grid;
    }

    // A pressed card grows to 1.1 times its size over a short animation, drawn over its
    // neighbours, and shrinks back when let go.
    void pressedCardGrows()
    {
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        JRLearnMenuCell *card = grid->cardAt(0, 1);
        QVERIFY(card);
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        QVERIFY(card->property("pressScale").toReal() < 1.1); // animated, not at once
        QTRY_COMPARE(card->property("pressScale").toReal(), 1.1);
        auto *lift = grid->collectionView()->viewport()->findChild<QWidget *>(QStringLiteral("cardLift"));
        QVERIFY(lift && lift->isVisible());
        const QRect r = inViewport(grid, card);
        QVERIFY(qAbs(lift->width() - r.width() * 1.1) <= 1 && qAbs(lift->height() - r.height() * 1.1) <= 1);
        QVERIFY(qAbs(lift->geometry().center().x() - r.center().x()) <= 1);
        QVERIFY(lift->geometry().left() < r.left() && lift->geometry().right() > r.right());

        // Dragged off and let go: no tap, back to its size. The lift shrinks away as it
        // is; dropping and grabbing it again would free it while its list paints.
        const QPointer<QWidget> liftShown(lift);
        QTest::mouseMove(card, QPoint(-40, -40));
        QVERIFY(liftShown);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-40, -40));
        QTRY_COMPARE(card->property("pressScale").toReal(), 1.0);
        QTRY_VERIFY(!grid->collectionView()->viewport()->findChild<QWidget *>(QStringLiteral("cardLift")));
        QVERIFY(m_opened.isEmpty());
    }

    // Pressed and then dragged sideways, a card gives its press to the pages, which
    // take it with no release for the card; let go where it began, they settle back on
    // the grid, and the card is back to its size.
    void cardDraggedByThePagesShrinks()
    {
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        JRScrollPane *pages = tab->slideSwitchView()->rootScrollView();
        QVERIFY(pages);
        QTRY_VERIFY(pages->canScroll(Qt::Horizontal));
        JRLearnMenuCell *card = grid->cardAt(0, 1);
        QVERIFY(card);
        const QPoint centre = card->rect().center();
        const QPoint pressedAt = card->mapToGlobal(centre);
        QTest::mousePress(card, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(card->property("pressScale").toReal(), 1.1);
        QTest::mouseMove(card, centre - QPoint(60, 0));
        QVERIFY(!card->isDown());
        // The card went along with the pages: back to where the press was.
        QTest::mouseRelease(card, Qt::LeftButton, {}, card->mapFromGlobal(pressedAt));
        QTRY_COMPARE(pages->contentOffset(), QPointF(0, 0));
        QCOMPARE(tab->slideSwitchView()->selectIndex(), 0);
        QTRY_COMPARE(card->property("pressScale").toReal(), 1.0);
        QTRY_VERIFY(!grid->collectionView()->viewport()->findChild<QWidget *>(QStringLiteral("cardLift")));
        QVERIFY(m_opened.isEmpty());
    }

    // Without an answer from the server the grid says why, keeps what it shows and
    // loads by itself once the network is back.
    void offlineGridSaysWhyAndRecovers_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("packagesShown");
        QTest::newRow("no network, empty grid") << "network" << false;
        QTest::newRow("server unreachable, empty grid") << "server" << false;
        QTest::newRow("server unreachable, packages shown") << "server" << true;
    }
    void offlineGridSaysWhyAndRecovers()
    {
        QFETCH(QString, cause);
        QFETCH(bool, packagesShown);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        clearToasts();
        if (cause == QLatin1String("network"))
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        else
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        QVERIFY(reloadGrid(grid, packagesShown));

        if (packagesShown) {
            QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);
            QVERIFY(grid->cardAt(0, 0));
            QVERIFY(!grid->isMessageShown());
        } else {
            QTRY_VERIFY(grid->isMessageShown());
            QVERIFY(grid->failureView());
            QCOMPARE(grid->failureView()->text(), QString::fromUtf8("亲，貌似没网哦~~\n点击重新加载"));
        }
        if (cause == QLatin1String("server")) {
            // Why, in words: the connection failed.
            QTRY_COMPARE(toasts().size(), 1);
            QVERIFY2(toasts().first().contains(QString::fromUtf8("网络")), qPrintable(toasts().first()));
        }

        // The network is back: the grid loads by itself.
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        QVERIFY(m_server->clearFaults());
        QSignalSpy loads(grid->collectionView(), &jr::RefreshableListView::pullToRefreshStateChanged);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(grid->collectionView()->pullToRefreshState(), jr::RefreshableListView::Stopped, 15000);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);
        QTRY_VERIFY(grid->cardAt(0, 0));
        QVERIFY(!grid->isMessageShown());
    }

    // A server that fails is not a user without courses: the empty grid names the
    // failure, and a grid with packages keeps them and tells it once.
    void failedServerIsNamedAsSuch_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("packagesShown");
        QTest::addColumn<QString>("said");
        const QString failed = QString::fromUtf8("服务器出错了（500），请稍后重试");
        const QString damaged = QString::fromUtf8("服务器返回的数据有误，请稍后重试");
        QTest::newRow("500, empty grid") << "500" << false << failed;
        QTest::newRow("500, packages shown") << "500" << true << failed;
        QTest::newRow("damaged reply, empty grid") << "truncated" << false << damaged;
    }
    void failedServerIsNamedAsSuch()
    {
        QFETCH(QString, fault);
        QFETCH(bool, packagesShown);
        QFETCH(QString, said);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        clearToasts();
        QVERIFY(m_server->setFault(QStringLiteral("GetBuyProductList"), fault));
        QVERIFY(reloadGrid(grid, packagesShown));
        if (packagesShown) {
            QTRY_COMPARE(toasts(), QStringList{said});
            QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);
            QVERIFY(grid->cardAt(0, 0));
            QVERIFY(!grid->isMessageShown());
        } else {
            QTRY_VERIFY(grid->isMessageShown());
            QVERIFY(grid->failureView());
            QCOMPARE(grid->failureView()->text(), said + QString::fromUtf8("\n点击重新加载"));
            QCOMPARE(grid->failureView()->accessibleName(), grid->failureView()->text());
            QTest::qWait(200);
            QVERIFY2(toasts().isEmpty(), qPrintable(toasts().join(" | ")));
        }
        QVERIFY(m_server->clearFaults());
    }

    // Refused with the server's own words over the packages shown (here the account is
    // no longer known): the packages stay and the words are said, where nothing was.
    void aRefusalOverThePackagesIsSaid()
    {
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        clearToasts();
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("424242"));
        const auto back = qScopeGuard([this] { JRCenterInfo::sharedInstance().setUserId(m_demoUser); });
        QVERIFY(reloadGrid(grid, true));
        QTRY_COMPARE(toasts(), QStringList{QString::fromUtf8("用户不存在")});
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);
        QVERIFY(grid->cardAt(0, 0));
        QVERIFY(!grid->isMessageShown());
    }

    // With the stand-in stopped the grid says so, in words a screen reader finds; once it
    // is back, a tap on "我的课程" (its title, or turning back to it) loads the packages.
    void offlineMessageIsReadAndTheTitleReloads_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fromPage");
        QTest::newRow("320x480, its own title") << QSize(320, 480) << 0;
        QTest::newRow("375x667, its own title") << QSize(375, 667) << 0;
        QTest::newRow("1280x900, its own title") << QSize(1280, 900) << 0;
        QTest::newRow("375x667, back from 下载管理") << QSize(375, 667) << 1;
    }
    void offlineMessageIsReadAndTheTitleReloads()
    {
        QFETCH(QSize, size);
        QFETCH(int, fromPage);
        m_server->stop();
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(tab->gridController());
        JRLearnClassViewController *grid = tab->gridController();
        const QString message = QString::fromUtf8("亲，貌似没网哦~~");
        QTRY_VERIFY_WITH_TIMEOUT(grid->isMessageShown(), 15000);
        QVERIFY(grid->failureView());
        QCOMPARE(grid->failureView()->text(), message + QString::fromUtf8("\n点击重新加载"));
        QVERIFY(grid->failureView()->isVisible());
        QVERIFY2(spokenNames(&stage.window).contains(grid->failureView()->text()),
                 qPrintable(spokenNames(&stage.window).join(" | ")));

        QVERIFY(m_server->restartOnSamePort());
        JRScrollMenu *titles = tab->slideSwitchView()->scrollMenu();
        QTRY_COMPARE(titles->menuButtons().size(), 2);
        if (fromPage == 1) {
            QTest::mouseClick(titles->menuButtons().at(1), Qt::LeftButton);
            QTRY_COMPARE(tab->slideSwitchView()->selectIndex(), 1);
        }
        QCOMPARE(titles->menuButtons().at(0)->text(), QString::fromUtf8("我的课程"));
        QTest::mouseClick(titles->menuButtons().at(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount(), 7, 15000);
        QTRY_VERIFY(grid->cardAt(0, 0) && !grid->isMessageShown());
        QVERIFY(!spokenNames(&stage.window).join(QLatin1Char('|')).contains(message));
    }

    // Nothing could be loaded: under the reason the grid offers "点击重新加载", which a
    // click, Return, Space or a screen reader's press runs; no course bought offers none.
    void aFailedLoadOffersARetry_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("a click") << "click";
        QTest::newRow("Return") << "Return";
        QTest::newRow("Space") << "Space";
        QTest::newRow("a screen reader's press") << "reader";
    }
    void aFailedLoadOffersARetry()
    {
        QFETCH(QString, press);
        m_server->stop();
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(tab->gridController());
        JRLearnClassViewController *grid = tab->gridController();
        QTRY_VERIFY_WITH_TIMEOUT(grid->isMessageShown(), 15000);
        // The lists' own failure view: the reason, and how to try again under it.
        QPointer<QLabel> retry = grid->failureView();
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), QString::fromUtf8("亲，貌似没网哦~~\n点击重新加载"));
        QVERIFY(spokenNames(&stage.window).contains(QString::fromUtf8("亲，貌似没网哦~~\n点击重新加载")));
        QVERIFY(!grid->messageLable()->isVisible());

        QVERIFY(m_server->restartOnSamePort());
        if (press == QLatin1String("click")) {
            QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
        } else if (press == QLatin1String("reader")) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(retry);
            QVERIFY(face && face->actionInterface());
            QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            retry->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(retry->hasFocus());
            QTest::keyClick(retry, press == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Space);
        }
        QTRY_COMPARE_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount(), 7, 15000);
        QTRY_VERIFY(grid->cardAt(0, 0) && !grid->isMessageShown());
        QVERIFY(!retry || !retry->isVisible());
    }

    // 点击重新加载 pressed from the keys leaves them on something named and shown, never
    // on whatever follows the grid (a Space there opened the side drawer): the first
    // card once the grid loads, the retry while it fails again, the answer when nothing
    // was bought.
    void keysStayAfterARetry_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Return, the server back") << int(Qt::Key_Return) << "back" << "card";
        QTest::newRow("Space, the server back") << int(Qt::Key_Space) << "back" << "card";
        QTest::newRow("Space, the server still gone") << int(Qt::Key_Space) << "gone" << "retry";
        QTest::newRow("Return, no network at all") << int(Qt::Key_Return) << "offline" << "retry";
        QTest::newRow("Space, nothing bought") << int(Qt::Key_Space) << "none" << "message";
    }
    void keysStayAfterARetry()
    {
        QFETCH(int, key);
        QFETCH(QString, then);
        QFETCH(QString, focus);
        if (then == QLatin1String("none"))
            logIn(QStringLiteral("999"));
        m_server->stop();
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QApplication::setActiveWindow(&stage.window);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QTRY_VERIFY(tab->gridController());
        JRLearnClassViewController *grid = tab->gridController();
        QTRY_VERIFY_WITH_TIMEOUT(grid->isMessageShown(), 15000);
        QTRY_VERIFY(grid->collectionView()->pullToRefreshState() != jr::RefreshableListView::Loading);
        QLabel *retry = grid->failureView();
        QVERIFY(retry && retry->isVisible());
        if (then == QLatin1String("back") || then == QLatin1String("none"))
            QVERIFY(m_server->restartOnSamePort());
        else if (then == QLatin1String("offline"))
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);

        retry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(retry->hasFocus());
        QTest::keyClick(retry, Qt::Key(key));
        // The answer has come.
        QTRY_VERIFY_WITH_TIMEOUT(grid->collectionView()->pullToRefreshState() != jr::RefreshableListView::Loading,
                                 15000);
        QWidget *expected = nullptr;
        if (focus == QLatin1String("card")) {
            QTRY_COMPARE_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount(), 7, 15000);
            QTRY_VERIFY(!grid->isMessageShown());
            expected = grid->cardAt(0, 0);
        } else if (focus == QLatin1String("retry")) {
            expected = grid->failureView();
            QVERIFY(expected);
            QCOMPARE(grid->failureView()->text(), QString::fromUtf8("亲，貌似没网哦~~\n点击重新加载"));
        } else {
            QCOMPARE(grid->messageLable()->text(), QString::fromUtf8("亲，貌似没买课哦~~"));
            QVERIFY(!grid->failureView());
            expected = grid->messageLable();
        }
        QVERIFY(expected);
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QVERIFY(expected->isVisible());
        QVERIFY(!expected->accessibleName().isEmpty());
        if (focus == QLatin1String("retry"))
            QCOMPARE(expected->accessibleName(), QString::fromUtf8("亲，貌似没网哦~~\n点击重新加载"));
        QVERIFY(grid->isAncestorOf(expected));
    }

    // The side arrows walk every card, package after package, and the card they reach is
    // seen whole: one below the rows in view brings its line into view.
    void keysReachEveryCardInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    void keysReachEveryCardInView()
    {
        QFETCH(QSize, size);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size);
        JRLearnClassViewController *grid = activeGrid(stage, tab, size);
        QVERIFY(grid);
        const QList<QPair<int, int>> order = cardOrder();
        QVERIFY(order.size() > 10);
        grid->categoryCurrentRow(0);
        JRLearnMenuCell *first = grid->cardAt(0, 0);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        // The focused card wears a ring a keyboard user sees on a light picture too:
        // dark round its edge (a white dotted line alone vanished on light pictures).
        const QImage ringed = first->grab().toImage();
        const QColor edge = ringed.pixelColor(1, ringed.height() / 2);
        QVERIFY2(edge.lightness() < 160, qPrintable(edge.name()));
        QCOMPARE(edge, first->palette().color(QPalette::Highlight));
        const QRect rows = grid->collectionView()->viewport()->rect();
        auto reachedBy = [&](Qt::Key key, int i) -> QString {
            QTest::keyClick(QApplication::focusWidget(), key);
            JRLearnMenuCell *card = grid->cardAt(order.at(i).first, order.at(i).second);
            const QString where = QStringLiteral("%1 (%2, %3)").arg(i).arg(order.at(i).first).arg(order.at(i).second);
            if (!card || QApplication::focusWidget() != card)
                return where + QStringLiteral(": the keys are elsewhere");
            if (!rows.contains(inViewport(grid, card)))
                return where + QStringLiteral(": %1 at %2 in %3").arg(card->accessibleName())
                                   .arg(inViewport(grid, card).y()).arg(rows.height());
            return QString();
        };
        for (int i = 1; i < order.size(); ++i) {
            const QString miss = reachedBy(Qt::Key_Right, i);
            QVERIFY2(miss.isEmpty(), qPrintable(miss));
        }
        // The last card keeps the keys.
        QVERIFY(reachedBy(Qt::Key_Right, int(order.size()) - 1).isEmpty());
        // And back to the first, card by card.
        for (int i = int(order.size()) - 2; i >= 0; --i) {
            const QString miss = reachedBy(Qt::Key_Left, i);
            QVERIFY2(miss.isEmpty(), qPrintable(miss));
        }
        QVERIFY(reachedBy(Qt::Key_Left, 0).isEmpty());
    }

    // The grid is one stop of Tab, as a list is, wherever the window's other stops stand:
    // Tab goes round the window past one card, the grid's other cards being the arrows'
    // to reach. Tab comes back to the card last left, or, that one scrolled away, to the
    // first card in view; Return and Space press the card holding the keys.
    void gridIsOneTabStop_data() { phoneAndDesk(); }
    void gridIsOneTabStop()
    {
        QFETCH(QSize, size);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size);
        JRLearnClassViewController *grid = activeGrid(stage, tab, size);
        QVERIFY(grid);
        QAbstractButton *tabButton = nullptr;
        for (QAbstractButton *b : stage.window.findChildren<QAbstractButton *>())
            if (b->accessibleName() == QString::fromUtf8("在线学习") && b->isVisible() && (b->focusPolicy() & Qt::TabFocus))
                tabButton = b;
        QVERIFY(tabButton);
        tabButton->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabButton->hasFocus());

        // Once round the window from the tab's button.
        QList<QWidget *> round;
        for (int i = 0; i < 60 && (round.isEmpty() || QApplication::focusWidget() != tabButton); ++i) {
            round << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), tabButton);
        QStringList names;
        QList<int> cards;
        for (int i = 0; i < round.size(); ++i) {
            auto *button = qobject_cast<QAbstractButton *>(round.at(i));
            names << (round.at(i)->accessibleName().isEmpty() && button ? button->text() : round.at(i)->accessibleName());
            if (qobject_cast<JRLearnMenuCell *>(round.at(i)))
                cards << i;
        }
        QVERIFY2(cards.size() == 1, qPrintable(names.join(QStringLiteral(" | "))));
        QVERIFY2(names.contains(QString::fromUtf8("下载管理")), qPrintable(names.join(QStringLiteral(" | "))));
        QCOMPARE(names.at(cards.first()), QString::fromUtf8("银行业法律法规与综合能力"));
        QWidget *before = round.at(cards.first() - 1);
        QWidget *after = round.at((cards.first() + 1) % round.size());

        // In on the first card; the arrows go on inside, Tab leaves, Shift+Tab comes back.
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid->cardAt(0, 0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        JRLearnMenuCell *left = qobject_cast<JRLearnMenuCell *>(QApplication::focusWidget());
        QVERIFY(left);
        QCOMPARE(left->accessibleName(), QString::fromUtf8("证券市场基本法律法规"));
        QTest::keyClick(left, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), left);
        QTest::keyClick(left, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before);

        // The card left scrolled out of view: Tab comes in on the first card wholly in view.
        QScrollBar *bar = grid->collectionView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const QRect rows = grid->collectionView()->viewport()->rect();
        QVERIFY(bar->value() > 0);
        for (JRLearnMenuCell *card : grid->findChildren<JRLearnMenuCell *>())
            QVERIFY(!card->isVisible() || card->accessibleName() != QString::fromUtf8("证券市场基本法律法规")
                    || !rows.intersects(inViewport(grid, card)));
        QTest::keyClick(before, Qt::Key_Tab);
        auto *in = qobject_cast<JRLearnMenuCell *>(QApplication::focusWidget());
        QVERIFY(in);
        QVERIFY2(rows.contains(inViewport(grid, in)), qPrintable(in->accessibleName()));
        for (JRLearnMenuCell *card : grid->findChildren<JRLearnMenuCell *>())
            if (card->isVisible() && rows.contains(inViewport(grid, card)))
                QVERIFY2(inViewport(grid, card).top() >= inViewport(grid, in).top(), qPrintable(card->accessibleName()));
        QCOMPARE(bar->value(), bar->maximum());

        // Return and Space press it.
        QSignalSpy pressed(in, &QAbstractButton::clicked);
        QTest::keyClick(in, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 15000);
        QTRY_VERIFY(grid->isEnabled() && hudText().isEmpty());
        in->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(in->hasFocus());
        QTest::keyClick(in, Qt::Key_Space);
        QCOMPARE(pressed.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, 15000);
        QCOMPARE(m_opened.last().courseManager->ClassName(), in->accessibleName());
    }

    // Up and Down go to the card above or below (across a package's header, the card
    // sharing most of the width), PageUp and PageDown a view's height, Home and End to
    // the first and last card; the card reached holds the keys and is seen whole.
    // Lines at 375 wide: three packages of three, three more, one card, two then three,
    // the placeholder.
    void arrowsAndPagesMoveByLine_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("reached");
        QTest::addColumn<bool>("late");
        const QSize phone(375, 667);
        const QSize desk(1280, 900);
        auto row = [](const char *name, QSize size, int section, int row, QList<int> keys, const char *reached,
                      bool late = false) {
            QTest::newRow(name) << size << section << row << keys << QString::fromUtf8(reached) << late;
        };
        row("375: Down crosses a header", phone, 0, 1, {Qt::Key_Down}, "证券市场基本法律法规");
        row("375: Down onto a line of one", phone, 3, 2, {Qt::Key_Down}, "期货基础知识冲刺");
        row("375: Down from a line of one takes the first", phone, 4, 0, {Qt::Key_Down}, "经济基础知识");
        row("375: Down from two across to three", phone, 5, 1, {Qt::Key_Down}, "工商管理专业知识与实务");
        row("375: Down on the last line stays", phone, 6, 0, {Qt::Key_Down}, "该系列还不存在课件班");
        row("375: Up crosses a header", phone, 1, 2, {Qt::Key_Up}, "风险管理");
        row("375: Up from three across to two", phone, 5, 4, {Qt::Key_Up}, "金融专业知识与实务");
        row("375: Up on the first line stays", phone, 0, 0, {Qt::Key_Up}, "银行业法律法规与综合能力");
        row("375: Down twice", phone, 0, 2, {Qt::Key_Down, Qt::Key_Down}, "私募股权投资基金基础知识");
        row("375: PageDown", phone, 0, 1, {Qt::Key_PageDown}, "经济法基础");
        row("375: PageUp", phone, 5, 3, {Qt::Key_PageUp}, "经济法基础");
        row("375: PageDown past the end", phone, 5, 2, {Qt::Key_PageDown}, "该系列还不存在课件班");
        row("375: PageUp past the start", phone, 1, 0, {Qt::Key_PageUp}, "银行业法律法规与综合能力");
        row("375: End", phone, 0, 0, {Qt::Key_End}, "该系列还不存在课件班");
        row("375: End, then Up", phone, 0, 1, {Qt::Key_End, Qt::Key_Up}, "财政税收专业知识与实务");
        row("375: Home", phone, 5, 3, {Qt::Key_Home}, "银行业法律法规与综合能力");
        row("375: End, then Home", phone, 1, 1, {Qt::Key_End, Qt::Key_Home}, "银行业法律法规与综合能力");
        row("1280: Down crosses a header", desk, 0, 1, {Qt::Key_Down}, "证券市场基本法律法规");
        row("1280: Up crosses a header", desk, 2, 0, {Qt::Key_Up}, "金融市场基础知识");
        row("1280: Down from two across to three", desk, 5, 0, {Qt::Key_Down}, "财政税收专业知识与实务");
        row("1280: PageDown", desk, 0, 1, {Qt::Key_PageDown}, "期货基础知识冲刺");
        row("1280: PageUp", desk, 6, 0, {Qt::Key_PageUp}, "初级会计实务");
        row("1280: End", desk, 0, 2, {Qt::Key_End}, "该系列还不存在课件班");
        row("1280: Home", desk, 6, 0, {Qt::Key_Home}, "银行业法律法规与综合能力");
        // The packages landing with the pull's header out: it goes before a page is taken.
        row("375: PageDown, the packages late", phone, 0, 1, {Qt::Key_PageDown}, "经济法基础", true);
        row("1280: PageDown, the packages late", desk, 0, 1, {Qt::Key_PageDown}, "期货基础知识冲刺", true);
    }
    void arrowsAndPagesMoveByLine()
    {
        QFETCH(QSize, size);
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QList<int>, keys);
        QFETCH(QString, reached);
        QFETCH(bool, late);
        // Later than the pull's header takes to come out.
        if (late)
            QVERIFY(m_server->setFault(QStringLiteral("GetBuyProductList"), TestServer::FaultDelay, 400));
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size);
        JRLearnClassViewController *grid = activeGrid(stage, tab, size);
        QVERIFY(grid);
        grid->scrollToCard(section, row);
        JRLearnMenuCell *from = grid->cardAt(section, row);
        QVERIFY(from);
        from->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(from->hasFocus());
        const QRect rows = grid->collectionView()->viewport()->rect();
        for (int key : keys) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            auto *card = qobject_cast<JRLearnMenuCell *>(QApplication::focusWidget());
            QVERIFY2(card, "the keys left the cards");
            QVERIFY2(card->isVisible() && rows.contains(inViewport(grid, card)),
                     qPrintable(QStringLiteral("%1 at %2 in %3").arg(card->accessibleName())
                                    .arg(inViewport(grid, card).y()).arg(rows.height())));
        }
        QCOMPARE(QApplication::focusWidget()->accessibleName(), reached);
    }

    // A scroll moves what the grid has drawn: only cards reaching into the strip that comes
    // into view are painted again, as in a plain list.
    void scrollPaintsOnlyWhatComesIntoView()
    {
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        QWidget *rows = grid->collectionView()->viewport();
        const QList<JRLearnMenuCell *> cards = grid->findChildren<JRLearnMenuCell *>();
        // The pull's header gone and the pictures in: nothing else comes to paint.
        QTRY_VERIFY(rows->y() == 0 && std::none_of(cards.begin(), cards.end(), [](JRLearnMenuCell *card) {
                        return card->item()
                            && jr::ImageLoader::shared()->isDownloading(QUrl(card->item()->classImageUrl()));
                    }));
        QCoreApplication::sendPostedEvents();
        struct PaintCounter : QObject {
            QSet<QObject *> painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    painted.insert(watched);
                return false;
            }
        } counter;
        for (JRLearnMenuCell *card : cards)
            card->installEventFilter(&counter);
        QScrollBar *bar = grid->collectionView()->verticalScrollBar();
        // The first step may still carry what the load left to paint.
        bar->setValue(bar->value() + 12);
        QCoreApplication::sendPostedEvents();
        for (int step = 0; step < 5; ++step) {
            counter.painted.clear();
            bar->setValue(bar->value() + 12);
            QCoreApplication::sendPostedEvents();
            int inView = 0;
            for (JRLearnMenuCell *card : cards)
                inView += card->isVisible() && rows->rect().intersects(inViewport(grid, card)) ? 1 : 0;
            QVERIFY2(inView >= 6, qPrintable(QString::number(inView)));
            // The strip 12 points high at the bottom reaches one line of cards at most.
            QVERIFY2(counter.painted.size() <= 3, qPrintable(QStringLiteral("%1 of %2 cards painted")
                                                                 .arg(counter.painted.size()).arg(inView)));
        }
    }

    // A scroll under a pointer that stays over the grid paints each pixel of the strip
    // that comes into view once, as a plain list does: a header not over the ground its
    // line painted, nor its texts over the header; no card repainted for the pointer
    // that the rows brought over it.
    void scrollPaintsTheStripOnce_data() { phoneAndDesk(); }
    void scrollPaintsTheStripOnce()
    {
        QFETCH(QSize, size);
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab, size);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        QVERIFY(settledAt(grid, size));
        QWidget *rows = grid->collectionView()->viewport();
        QScrollBar *bar = grid->collectionView()->verticalScrollBar();
        QVERIFY(bar->maximum() > rows->height());
        // Every card's picture in: one arriving paints its card again, as it should.
        const auto picturesIn = [grid] {
            const QList<JRLearnMenuCell *> cards = grid->findChildren<JRLearnMenuCell *>();
            return std::none_of(cards.begin(), cards.end(), [](JRLearnMenuCell *card) {
                return card->item() && jr::ImageLoader::shared()->isDownloading(QUrl(card->item()->classImageUrl()));
            });
        };
        for (int value = 0; value <= bar->maximum() + 36; value += 36) {
            bar->setValue(value);
            QTRY_VERIFY(picturesIn());
        }
        bar->setValue(0);
        QTRY_VERIFY(picturesIn());
        QCursor::setPos(rows->mapToGlobal(rows->rect().center()));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();

        struct PixelCounter : QObject {
            QWidget *rows = nullptr;
            qint64 pixels = 0;
            QStringList who;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                auto *w = qobject_cast<QWidget *>(watched);
                if (event->type() != QEvent::Paint || !w || (w != rows && !rows->isAncestorOf(w)))
                    return false;
                qint64 area = 0;
                for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                    area += qint64(r.width()) * r.height();
                pixels += area;
                who << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className())).arg(area);
                return false;
            }
        } counter;
        counter.rows = rows;
        qApp->installEventFilter(&counter);
        int headersPassed = 0;
        for (int value = 36; value <= bar->maximum(); value += 36) {
            counter.pixels = 0;
            counter.who.clear();
            const int before = bar->value();
            bar->setValue(value);
            QCoreApplication::sendPostedEvents();
            const qint64 strip = qint64(rows->width()) * (bar->value() - before);
            QVERIFY2(counter.pixels == strip, qPrintable(QStringLiteral("at %1: %2 pixels painted for a strip of %3: %4")
                                                             .arg(value).arg(counter.pixels).arg(strip)
                                                             .arg(counter.who.join(QStringLiteral(", ")))));
            headersPassed += counter.who.filter(QStringLiteral("JRLearnOnlineHeaderView")).size();
        }
        qApp->removeEventFilter(&counter);
        QVERIFY(headersPassed > 0);
    }

    // Ten thousand classes more, six a package: the grid holds widgets for the lines in
    // view only, its last package reads, takes the keys and opens as the first does, and
    // a resize keeps the package in view.
    void tenThousandClasses()
    {
        TestServer big;
        QVERIFY(big.isRunning());
        QVERIFY(big.addClasses(10000, 6));
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(big.baseUrl()));
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(tab->gridController());
        JRLearnClassViewController *grid = tab->gridController();
        // 1666 packages of six, one of four.
        const int packages = 7 + 1667;
        QTRY_VERIFY_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount() == packages && grid->cardAt(0, 0),
                                 60000);
        QVERIFY2(widgetsHeld(grid) < 80, qPrintable(QString::number(widgetsHeld(grid))));

        const int last = packages - 1;
        grid->categoryCurrentRow(last);
        QTRY_VERIFY(grid->headerAt(last) && grid->cardAt(last, 3));
        QVERIFY(!grid->cardAt(last, 4));
        QVERIFY(!grid->cardAt(0, 0));
        QCOMPARE(grid->headerAt(last)->accessibleName(), QString::fromUtf8("金融从业资格进阶班（第1674期）"));
        QCOMPARE(grid->headerAt(last)->validLable()->text(), QString::fromUtf8("有效期:2027-12-31"));
        QCOMPARE(grid->cardAt(last, 3)->accessibleName(), QString::fromUtf8("进阶专题10000：真题演练"));
        QVERIFY(grid->cardAt(last, 3)->isVisible());
        QVERIFY(grid->collectionView()->viewport()->rect().contains(inViewport(grid, grid->cardAt(last, 3))));
        QVERIFY2(widgetsHeld(grid) < 80, qPrintable(QString::number(widgetsHeld(grid))));
        QVERIFY(jr::test::unnamedControls(grid).isEmpty());

        // A reader finds the card in the grid's tree: its line is one row.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid->collectionView());
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(grid->cardAt(last, 3));
        bool reached = false;
        for (int i = list->childCount() - 1; i >= 0 && !reached; --i)
            if (QAccessibleInterface *line = list->child(i))
                for (int k = 0; k < line->childCount(); ++k)
                    reached = reached || line->child(k) == card;
        QVERIFY(reached);

        // The side arrow walks from the package before into the last one, each card in view.
        QApplication::setActiveWindow(&stage.window);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        grid->categoryCurrentRow(last - 1);
        JRLearnMenuCell *from = grid->cardAt(last - 1, 0);
        QVERIFY(from);
        from->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(from->hasFocus());
        QList<QPair<int, int>> walk;
        for (int r = 1; r < 6; ++r)
            walk << qMakePair(last - 1, r);
        for (int r = 0; r < 4; ++r)
            walk << qMakePair(last, r);
        for (const auto &to : walk) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            JRLearnMenuCell *now = grid->cardAt(to.first, to.second);
            QVERIFY2(now && QApplication::focusWidget() == now, qPrintable(QStringLiteral("%1, %2").arg(to.first).arg(to.second)));
            QVERIFY(grid->collectionView()->viewport()->rect().contains(inViewport(grid, now)));
        }

        // A tap on the last card opens the last class.
        JRLearnMenuCell *tapped = grid->cardAt(last, 3);
        QTest::mouseClick(tapped, Qt::LeftButton, {}, tapped->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 15000);
        const JRVideoOpenRequest &r = m_opened.first();
        QVERIFY(r.courseManager);
        QCOMPARE(r.courseManager->ClassName(), QString::fromUtf8("进阶专题10000：真题演练"));
        QCOMPARE(r.courseManager->numbersOfInfoCount(), 2u);
        QTRY_COMPARE(hudText(), QString());

        // Home, End, the arrows and the pages go by the grid's lines however many there
        // are: the card reached is made for it, holds the keys and is seen whole.
        grid->scrollToCard(last, 3);
        QTRY_VERIFY(grid->cardAt(last, 3));
        grid->cardAt(last, 3)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(grid->cardAt(last, 3)->hasFocus());
        const QList<QPair<int, QString>> steps = {
            {Qt::Key_Home, QString::fromUtf8("银行业法律法规与综合能力")},
            {Qt::Key_End, QString::fromUtf8("进阶专题10000：真题演练")},
            {Qt::Key_Up, QString::fromUtf8("进阶专题9998：核心概念")},
            {Qt::Key_Up, QString::fromUtf8("进阶专题9996：考前串讲")},
            {Qt::Key_PageUp, QString::fromUtf8("进阶专题9988：真题演练")},
            {Qt::Key_PageDown, QString::fromUtf8("进阶专题9996：考前串讲")},
            {Qt::Key_Down, QString::fromUtf8("进阶专题9998：核心概念")},
        };
        for (const auto &[key, name] : steps) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            auto *now = qobject_cast<JRLearnMenuCell *>(QApplication::focusWidget());
            QVERIFY2(now, qPrintable(name));
            QCOMPARE(now->accessibleName(), name);
            QVERIFY(grid->collectionView()->viewport()->rect().contains(inViewport(grid, now)));
        }
        QVERIFY2(widgetsHeld(grid) < 80, qPrintable(QString::number(widgetsHeld(grid))));

        // A package in the middle stays at the top of the view through the window's
        // sizes, each of which makes every line another height.
        grid->categoryCurrentRow(800);
        QTRY_VERIFY(grid->headerAt(800));
        const int offset = inViewport(grid, grid->headerAt(800)).top();
        for (const QSize size : {QSize(1280, 900), QSize(320, 480), QSize(375, 667)}) {
            stage.window.resize(size);
            QTRY_COMPARE(grid->collectionView()->width(), size.width());
            QTRY_VERIFY2(grid->headerAt(800), qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
            QCOMPARE(inViewport(grid, grid->headerAt(800)).top(), offset);
            QCOMPARE(grid->cardAt(800, 0)->accessibleName(), QString::fromUtf8("进阶专题4759：考纲解读"));
        }
        JRLearningManger::sharedInstance().clearLearnningInfoData();
    }

    // A card tapped while the server cannot be reached says why it opened nothing.
    void offlineCardTapSaysWhy()
    {
        auto *tab = new JRLearnOnlineController;
        TabStage stage(tab);
        JRLearnClassViewController *grid = loadedGrid(stage, tab);
        QVERIFY(grid);
        clearToasts();
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        JRLearnMenuCell *card = grid->cardAt(0, 0);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(toasts().size(), 1, 15000);
        const QString text = toasts().first();
        QVERIFY2(text.startsWith(QString::fromUtf8("获取课件失败！\n")) && text.contains(QString::fromUtf8("网络")),
                 qPrintable(text));
        QVERIFY(m_opened.isEmpty());
        QTRY_COMPARE(hudText(), QString());
        QVERIFY(grid->isEnabled());
    }
};

JR_TEST_GUI_MAIN(TstClassGrid)
#include "tst_class_grid.moc"
