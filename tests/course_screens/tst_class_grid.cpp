// The package grid of the online-study tab against the stand-in: sections and card
// sizes, the picture rewrite, the header, and what a tap hands to the video screen
// (the first lesson still valid, a downloaded file preferred, expiry messages).
#include "account/core/JRCenterInfo.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JRLearnOnlineController.h"
#include "platform/core/NotificationCenter.h"

#include "platform/widgets/RefreshableListView.h"
#include "tests/news_screens/NewsScreenTestSupport.h"

#include <QLabel>
#include <QScrollBar>
#include "tests/support/TestIsolation.h"

#include <QLabel>
#include <QScrollBar>

using namespace newstest;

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

    // The online-study tab shown, its grid loaded.
    JRLearnClassViewController *showGrid(Stage &stage, JRLearnOnlineController *tab)
    {
        if (!QTest::qWaitForWindowExposed(&stage.window))
            return nullptr;
        if (!QTest::qWaitFor([tab] { return tab->gridController() != nullptr; }, 5000))
            return nullptr;
        JRLearnClassViewController *grid = tab->gridController();
        QTest::qWaitFor([grid] { return grid->collectionView()->pullToRefreshState() == jr::RefreshableListView::Stopped
                                        && (JRLearningManger::sharedInstance().learnningInfoCount() > 0
                                            || grid->isMessageShown()); },
                        15000);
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

        // Five classes: two cards on one line, three on the next.
        const int five = 5;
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
        QTRY_VERIFY(rightEdgeInView(grid->cardAt(0, 2)));
        QVERIFY(rightEdgeInView(grid->headerAt(0)->validLable()));

        // The picture address of a half-width card is rewritten once, in the data.
        const auto cls = JRLearningManger::sharedInstance().packages().at(five)->learningClassCourses().first();
        QVERIFY2(cls->classImageUrl().endsWith(QStringLiteral("_ios@2x.jpg")), qPrintable(cls->classImageUrl()));
        QCOMPARE(cls->classImageUrl().count(QStringLiteral("_ios@")), 1);
        QCOMPARE(cls->imageUnit(), QStringLiteral("_2"));
        QCOMPARE(grid->cardAt(five, 0)->accessibleName(), cls->className());

        // A package without classes shows one placeholder card.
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
        JRLearnMenuCell *card = grid->cardAt(section, 0);
        QVERIFY(card);
        grid->collectionView()->scrollTo(grid->collectionView()->model()->index(0, 0));
        grid->categoryCurrentRow(section);
        QTest::qWait(50);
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
        jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
        QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 0);
        QVERIFY(!grid->cardAt(0, 0));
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
        QCOMPARE(grid->messageLable()->text(), QString::fromUtf8("亲，貌似没网哦~~"));
        QCOMPARE(grid->collectionView()->pullToRefreshState(), jr::RefreshableListView::Stopped);
    }
};

JR_TEST_GUI_MAIN(TstClassGrid)
#include "tst_class_grid.moc"
