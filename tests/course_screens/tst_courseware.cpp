// The courseware and learning-history lists against the stand-in (paging, the end of
// the list, a row opening the lesson alone), and the grid menu view's columns.
#include "account/core/JRCenterInfo.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JRCoursewareController.h"
#include "course/screens/JRLearnMenuClassView.h"
#include "platform/core/NotificationCenter.h"

#include "platform/widgets/RefreshableListView.h"
#include "tests/news_screens/NewsScreenTestSupport.h"

#include <QLabel>
#include "tests/course_screens/CourseScreenTestSupport.h"
#include "tests/support/TestIsolation.h"

#include <QPainter>
#include <QWheelEvent>

using namespace newstest;
using coursetest::wheelDown;

namespace {
// Columns answers the view with count columns and records every (row, column) index path it is
// asked for in asked. Each widget it hands out starts at geometry (1, 2, 3, 4), so a column the
// view leaves unplaced keeps exactly that frame.
class Columns : public JRLearnMenuClassViewDataSource {
public:
    int count = 0;
    QList<QPair<int, int>> asked;
    int numberOfColumsInLearnMenuClassView(JRLearnMenuClassView *) override { return count; }
    // The widget is created without a parent; menuViewColumns later expects to find exactly count
    // of them as the view's direct children.
    QWidget *MenuView(JRLearnMenuClassView *, const ColumsIndexPath &p) override
    {
        asked << qMakePair(p.row, p.column);
        auto *w = new QWidget;
        w->setGeometry(1, 2, 3, 4);
        return w;
    }
};

// The lessons screen (or, with history, the learning-history one) of a class of
// package 1 of organisation JR0001.
JRCoursewareController *lessonsScreen(const QString &classId, bool history)
{
    // The manager is shared, and the screen holds it through setCourseManger. The class id picks
    // the lessons: "11" loads normally, while "12" is the class the failure tests break.
    auto manager = std::make_shared<JRCourseManger>();
    manager->setClassId(classId);
    manager->setPackageId(QStringLiteral("1"));
    manager->setOrgCode(QStringLiteral("JR0001"));
    // JRHistoryLearnController is handed back through a JRCoursewareController pointer, so one
    // helper serves both lists and every test drives them alike.
    JRCoursewareController *screen = history ? new JRHistoryLearnController : new JRCoursewareController;
    screen->setCourseManger(manager);
    return screen;
}

} // namespace

// One server serves every test. m_opened gathers each video request caught by the hook set in
// initTestCase, and the tests that inspect it clear it first.
class TstCourseware : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> m_server;
    QList<JRVideoOpenRequest> m_opened;

private Q_SLOTS:
    // Order matters here: reachability is forced before any screen asks, and the base URL, the
    // logged-in user provider and JRCenterInfo are all set so that requests and screens agree on
    // user "1". The open-video hook records each request instead of navigating.
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        AFWebServiceClient::setLoggedInUserProvider(
            [] { return std::optional<jr::WebServiceUser>(jr::WebServiceUser{QStringLiteral("1"), QStringLiteral("demo")}); });
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
        JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), true);
        jr::course::setOpenVideoHook([this](jr::NavigationController *, const JRVideoOpenRequest &r) { m_opened << r; });
    }

    // rows is where the first load settles: 8 lessons for the class's courseware, 10 for the
    // learning record. In both cases the page counter then reads 2, the next page to ask for.
    void lessonsPageToTheirEnd_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("rows");
        QTest::newRow("courseware of a class") << false << 8;
        QTest::newRow("learning record") << true << 10;
    }
    void lessonsPageToTheirEnd()
    {
        QFETCH(bool, history);
        QFETCH(int, rows);
        clearToasts();
        m_opened.clear();
        JRCoursewareController *screen = lessonsScreen(QStringLiteral("11"), history);
        auto *root = new jr::ViewController;
        Stage stage(root);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.nav->pushViewController(screen, false);
        // The first page may take time to arrive, hence the 15 s wait. Once it has, currentPage 2
        // shows the counter names the page still to come.
        QTRY_COMPARE_WITH_TIMEOUT(screen->listModel()->rowCount(), rows, 15000);
        QCOMPARE(screen->currentPage(), 2u);
        if (!history)
            QCOMPARE(screen->title(), QString::fromUtf8("我的课件"));

        const QModelIndex first = screen->listModel()->index(0, 0);
        QVERIFY(!first.data(Qt::AccessibleTextRole).toString().isEmpty());
        if (history) {
            const auto item = screen->listModel()->itemAtRow(0);
            // A history row's study line is "上次：" followed directly by the item's StudyDate, with
            // nothing between.
            QCOMPARE(JRCoursewareListModel::studyLine(item), QString::fromUtf8("上次：") + item->StudyDate());
        }

        // Past the last page: "没有更多数据！", no request, and the end stops loading.
        const QString method = history ? QStringLiteral("GetCourseRecord") : QStringLiteral("GetCourseByClassId");
        // Only the learning record has a second page. Forty notches carry the list to its end, the
        // row count grows from 10 to 14, and the counter moves from 2 to 3.
        if (history) {
            wheelDown(screen->tableView()->viewport(), 40);
            QTRY_COMPARE_WITH_TIMEOUT(screen->listModel()->rowCount(), 14, 15000);
            QCOMPARE(screen->currentPage(), 3u);
        }
        // The last query is remembered here; meeting the same query afterwards proves the end of
        // the list sent no further request.
        const QString lastQuery = m_server->lastRequest(method).query;
        clearToasts();
        // The list goes back to the top first, so the next 40 notches travel down to the end again
        // and meet the end of the list anew.
        screen->tableView()->scrollToTop();
        QTest::qWait(30);
        wheelDown(screen->tableView()->viewport(), 40);
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("没有更多数据！")}, 5000);
        QVERIFY(!screen->tableView()->showsInfiniteScrolling());
        QCOMPARE(m_server->lastRequest(method).query, lastQuery);

        // A row opens the video screen with that lesson alone.
        screen->tableView()->scrollToTop();
        QTest::qWait(30);
        // first was taken from row 0 earlier; with the list back at the top, its visual rect lies
        // on screen, so the click lands on that row.
        const QRect rect = screen->tableView()->visualRect(first);
        QTest::mouseClick(screen->tableView()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().type, 1);
        // The request points at the row's own item and carries no course manager and no local
        // path, so the video screen plays that lesson by itself and not as part of its package.
        QCOMPARE(m_opened.first().learnningOnlineCourseItem, screen->listModel()->itemAtRow(0));
        QVERIFY(!m_opened.first().courseManager);
        QVERIFY(m_opened.first().videoLocalPath.isEmpty());

        if (history) {
            // A logout empties the record.
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            QCOMPARE(screen->listModel()->rowCount(), 0);

            // A page on its way at the next user change was the leaving user's: it stays out.
            QVERIFY(m_server->setFault(method, TestServer::FaultDelay, 500));
            screen->tableView()->triggerPullToRefresh();
            QTest::qWait(100);
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
            QTRY_COMPARE_WITH_TIMEOUT(screen->tableView()->pullToRefreshState(), jr::RefreshableListView::Stopped, 5000);
            QCOMPARE(screen->listModel()->rowCount(), 0);
            QVERIFY(m_server->clearFaults());
        }
    }

    // A row stands on its card, with a dashed rule from x 140 half-way down the row
    // (42 above the line 6 over its bottom), not a solid line along its bottom.
    void rowStandsOnItsCard_data()
    {
        // Widths 320 and 375 for the courseware, 320 and 680 for the record, so the dashes are
        // checked on the narrowest card and on wider ones.
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("width");
        QTest::newRow("courseware, 320") << false << 320;
        QTest::newRow("courseware, 375") << false << 375;
        QTest::newRow("learning record, 320") << true << 320;
        QTest::newRow("learning record, 680") << true << 680;
    }
    void rowStandsOnItsCard()
    {
        QFETCH(bool, history);
        QFETCH(int, width);
        JRCoursewareController *screen = lessonsScreen(QStringLiteral("11"), history);
        Stage stage(new jr::ViewController);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.nav->pushViewController(screen, false);
        QTRY_VERIFY_WITH_TIMEOUT(screen->listModel()->rowCount() > 0, 15000);

        // The row is 105 high and filled with the list's grey before the delegate paints, so
        // anything the card leaves unpainted shows as that grey.
        QImage row(width, 105, QImage::Format_ARGB32);
        row.fill(QColor(0xf0, 0xf0, 0xf0));
        {
            QPainter p(&row);
            QStyleOptionViewItem option;
            option.rect = row.rect();
            option.state = QStyle::State_Enabled;
            screen->tableView()->itemDelegate()->paint(&p, option, screen->listModel()->index(0, 0));
        }
        // A dash pixel is mid-grey: darker than the white card and the grey ground, lighter than
        // the text.
        const auto isDash = [](QRgb c) { return qGray(c) < 235 && qGray(c) > 150; };
        // The card: white inside, the list's grey at its inset edges.
        QCOMPARE(QColor(row.pixel(2, 50)), QColor(0xf0, 0xf0, 0xf0));
        QCOMPARE(QColor(row.pixel(width - 3, 50)), QColor(0xf0, 0xf0, 0xf0));
        QCOMPARE(QColor(row.pixel(width - 12, 30)), QColor(Qt::white));
        // Dashes on y 57 from x 140 to 20 short of the right edge: some drawn, some left out.
        int drawn = 0, gaps = 0;
        // The scan runs from x 141 to width − 23. At width 320 that is 157 pixels, and (320 − 163)
        // / 4 = 39, so more than 39 must be dash and more than 39 must be gap.
        for (int x = 141; x < width - 22; ++x)
            isDash(row.pixel(x, 57)) ? ++drawn : ++gaps;
        QVERIFY2(drawn > (width - 163) / 4 && gaps > (width - 163) / 4,
                 qPrintable(QStringLiteral("%1 drawn, %2 gaps").arg(drawn).arg(gaps)));
        // No line along the bottom: the grey between the cards.
        for (int x = 140; x < width - 20; x += 7)
            QCOMPARE(QColor(row.pixel(x, 104)), QColor(0xf0, 0xf0, 0xf0));
    }

    // A first page the server refuses leaves the counter at 1, so the next load asks page 1 again;
    // class "12" is used here.
    void failedPageToastAndKeepsThePage()
    {
        clearToasts();
        QVERIFY(m_server->setFault(QStringLiteral("GetCourseByClassId"), TestServer::FaultServerError));
        JRCoursewareController *screen = lessonsScreen(QStringLiteral("12"), false);
        Stage stage(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("获取课件列表失败！\n服务器出错了（500），请稍后重试")},
                                  15000);
        QCOMPARE(screen->currentPage(), 1u);
        QCOMPARE(screen->listModel()->rowCount(), 0);
        // The fault is cleared so the tests that follow reach a working server.
        QVERIFY(m_server->clearFaults());
    }

    // No lesson could be read: the reason stays in the list's place with "点击重新加载",
    // a press on it loads again, and so does the network coming back.
    void aFailedFirstPageSaysWhyAndComesBack_data()
    {
        // cause is either "fault" (a server error) or "gone" (no server answering). back picks how
        // the reload comes: the network check, a click, or Return on the focused reason.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("back");
        const QString failed = QString::fromUtf8("获取课件列表失败！\n服务器出错了（500），请稍后重试");
        const QString gone = QString::fromUtf8("获取课件列表失败！\n网络连接失败，请检查网络后重试");
        QTest::newRow("the server failing, the network back") << "fault" << failed << "network";
        QTest::newRow("no server answering, the network back") << "gone" << gone << "network";
        QTest::newRow("the server failing, a click on the reason") << "fault" << failed << "click";
        QTest::newRow("no server answering, Return on the reason") << "gone" << gone << "Return";
    }
    void aFailedFirstPageSaysWhyAndComesBack()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        QFETCH(QString, back);
        clearToasts();
        // Whichever way the outage came, it is ended further down, through restartOnSamePort or
        // clearFaults, before the reload is triggered.
        const auto outage = m_server->outage(QStringLiteral("GetCourseByClassId"), cause == QLatin1String("gone"));
        QVERIFY(outage.taken());
        JRCoursewareController *screen = lessonsScreen(QStringLiteral("11"), false);
        Stage stage(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(screen->failureView() && screen->failureView()->isVisible(), 15000);
        // The reason reads as the toast would, followed by "\n点击重新加载". Its accessible name carries
        // the same text, so a screen reader hears what the eye sees.
        QCOMPARE(screen->failureView()->text(), said + QString::fromUtf8("\n点击重新加载"));
        QCOMPARE(screen->failureView()->accessibleName(), screen->failureView()->text());
        QCOMPARE(screen->listModel()->rowCount(), 0);

        if (cause == QLatin1String("gone"))
            QVERIFY(m_server->restartOnSamePort());
        else
            QVERIFY(m_server->clearFaults());
        // The label is taken before the reload starts, because once the lessons load failureView()
        // returns null, as the end of this test checks.
        QLabel *failure = screen->failureView();
        if (back == QLatin1String("network")) {
            JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        } else if (back == QLatin1String("click")) {
            QTest::mouseClick(failure, Qt::LeftButton, {}, failure->rect().center());
        } else {
            // Return only acts on the label while it holds focus, so the keypress waits until the
            // focus has arrived.
            failure->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(failure->hasFocus());
            QTest::keyClick(failure, Qt::Key_Return);
        }
        // Eight lessons, the same first page lessonsPageToTheirEnd sees for class "11".
        QTRY_COMPARE_WITH_TIMEOUT(screen->listModel()->rowCount(), 8, 15000);
        QTRY_VERIFY(!screen->failureView());
    }

    // The reason follows the list when the window changes: across its width less the
    // margins, in its upper part, every wrapped line inside it.
    void aFailureFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("a phone") << QSize(320, 480);
        QTest::newRow("a wide screen") << QSize(2560, 1440);
    }
    void aFailureFollowsTheWindow()
    {
        QFETCH(QSize, size);
        QVERIFY(m_server->setFault(QStringLiteral("GetCourseByClassId"), TestServer::FaultServerError));
        JRCoursewareController *screen = lessonsScreen(QStringLiteral("12"), false);
        Stage stage(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(screen->failureView() && screen->failureView()->isVisible(), 15000);
        // The fault is cleared once the reason shows. The text checked at the end is still the
        // failure's, so resizing the window does not by itself load again.
        QVERIFY(m_server->clearFaults());

        stage.window.resize(size);
        QTRY_COMPARE(stage.window.size(), size);
        const jr::RefreshableListView *list = screen->tableView();
        QTRY_COMPARE(list->width(), size.width());
        QLabel *failure = screen->failureView();
        // The label sits 20 in from each side of the list: a 320-wide list gives x 20 and width
        // 280. It starts at the top and is at least half the list's height.
        QTRY_COMPARE(failure->geometry().left(), 20);
        QTRY_COMPARE(failure->width(), list->width() - 40);
        QCOMPARE(failure->y(), 0);
        QVERIFY(failure->wordWrap());
        QVERIFY(failure->height() >= failure->heightForWidth(failure->width()));
        QVERIFY(failure->height() >= list->height() / 2);
        QVERIFY(failure->geometry().bottom() < list->height());
        QCOMPARE(failure->text(), QString::fromUtf8("获取课件列表失败！\n服务器出错了（500），请稍后重试\n点击重新加载"));
    }

    // A pull that cannot be read is no answer: the rows shown stay, the reason is told,
    // and the end of the list goes on after the pages shown, where it asked page 1
    // again (the learning record then fell back to its first ten rows).
    void aFailedPullKeepsTheRowsAndTheirPaging_data()
    {
        // rows is how far the list pages before the pull: one page of 8 for the courseware, two
        // pages totalling 14 for the record. fault stays empty when no server answers;
        // "silentRefusal" makes the toast just "获取课件列表失败！" with no reason after it.
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("serverGone");
        QTest::addColumn<QString>("fault"); // while the server is there
        QTest::addColumn<QString>("said");
        const QString failed = QString::fromUtf8("获取课件列表失败！\n服务器出错了（500），请稍后重试");
        const QString gone = QString::fromUtf8("获取课件列表失败！\n网络连接失败，请检查网络后重试");
        const QString error = TestServer::FaultServerError;
        QTest::newRow("courseware, the server failed") << false << 8 << false << error << failed;
        QTest::newRow("learning record, the server failed") << true << 14 << false << error << failed;
        QTest::newRow("learning record, no server answers") << true << 14 << true << QString() << gone;
        QTest::newRow("courseware, refused without words")
            << false << 8 << false << QStringLiteral("silentRefusal") << QString::fromUtf8("获取课件列表失败！");
    }
    void aFailedPullKeepsTheRowsAndTheirPaging()
    {
        QFETCH(bool, history);
        QFETCH(int, rows);
        QFETCH(bool, serverGone);
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QVERIFY(m_server->clearFaults());
        const QString method = history ? QStringLiteral("GetCourseRecord") : QStringLiteral("GetCourseByClassId");
        JRCoursewareController *screen = lessonsScreen(QStringLiteral("11"), history);
        Stage stage(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(screen->listModel()->rowCount() > 0, 15000);
        jr::RefreshableListView *list = screen->tableView();
        // Each pass waits for the rows to grow, so a page that never comes ends in a timeout
        // instead of a loop that spins forever.
        while (screen->listModel()->rowCount() < rows) {
            const int before = screen->listModel()->rowCount();
            wheelDown(list->viewport(), 40);
            QTRY_VERIFY_WITH_TIMEOUT(screen->listModel()->rowCount() > before, 15000);
        }
        // Paging has to stop before the pull; otherwise the pull would overlap a page still
        // loading.
        QTRY_COMPARE(list->infiniteScrollingState(), jr::RefreshableListView::Stopped);
        // The ids are read in row order, so a comparison catches rows moved as well as rows lost.
        const auto shownIds = [screen] {
            QStringList ids;
            for (int row = 0; row < screen->listModel()->rowCount(); ++row)
                ids << screen->listModel()->itemAtRow(row)->CourseId();
            return ids;
        };
        const QStringList shown = shownIds();
        QCOMPARE(shown.size(), rows);

        const auto outage = m_server->outage(method, serverGone, fault);
        QVERIFY(outage.taken());
        clearToasts();
        list->triggerPullToRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{said}, 15000);
        QCOMPARE(list->pullToRefreshState(), jr::RefreshableListView::Stopped);
        QCOMPARE(shownIds(), shown);

        if (serverGone)
            QVERIFY(m_server->restartOnSamePort());
        else
            QVERIFY(m_server->clearFaults());
        // The server's request count for the method is remembered here; if it is unchanged after
        // the end is reached, no page was asked for.
        const int asked = m_server->lastRequest(method).count;
        clearToasts();
        // The end is forced three ways: scroll to the bottom, a few notches, then an explicit
        // trigger. The expected "没有更多数据！" shows the paging still sits after the pages shown.
        list->scrollToBottom();
        wheelDown(list->viewport(), 3);
        list->triggerInfiniteScrolling();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("没有更多数据！")}, 15000);
        QCOMPARE(m_server->lastRequest(method).count, asked);
        QCOMPARE(shownIds(), shown);
    }

    // The view is 320 × 100. One column fills 300 × 90 with 10 at the sides and 5 above. Two
    // columns are 145 wide each, the second at 10 + 145 + 10 = 165. Three share 280 evenly. From
    // four on, columns are added but keep the frame Columns gave them.
    void menuViewColumns_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRect>>("frames");
        QTest::newRow("none") << 0 << QList<QRect>{};
        QTest::newRow("one") << 1 << QList<QRect>{QRect(10, 5, 300, 90)};
        QTest::newRow("two") << 2 << QList<QRect>{QRect(10, 5, 145, 90), QRect(165, 5, 145, 90)};
        // 93.33 points each, 10 apart.
        QTest::newRow("three") << 3
                               << QList<QRect>{QRectF(10, 5, 280.0 / 3, 90).toRect(),
                                               QRectF(10 + 310.0 / 3, 5, 280.0 / 3, 90).toRect(),
                                               QRectF(10 + 620.0 / 3, 5, 280.0 / 3, 90).toRect()};
        QTest::newRow("four: added, not placed") << 4
                                                 << QList<QRect>{QRect(1, 2, 3, 4), QRect(1, 2, 3, 4), QRect(1, 2, 3, 4),
                                                                 QRect(1, 2, 3, 4)};
    }
    // The columns are loaded with two, the log cleared, then reloaded with count. Finding exactly
    // count direct children shows a reload replaces the earlier columns. Each column's index path
    // is (i, count): its place, then how many there are.
    void menuViewColumns()
    {
        QFETCH(int, count);
        QFETCH(QList<QRect>, frames);
        JRLearnMenuClassView view;
        view.resize(320, 100);
        view.reloadData(); // no data source: empty
        QVERIFY(view.columns().isEmpty());
        Columns columns;
        columns.count = 2;
        view.setDataSource(&columns);
        view.reloadData();
        columns.asked.clear();
        columns.count = count;
        view.reloadData();
        QCOMPARE(view.columns().size(), count);
        QCOMPARE(view.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(columns.asked.at(i), qMakePair(i, count));
            QCOMPARE(view.columns().at(i)->geometry(), frames.at(i));
        }
    }
};

JR_TEST_GUI_MAIN(TstCourseware)
#include "tst_courseware.moc"
