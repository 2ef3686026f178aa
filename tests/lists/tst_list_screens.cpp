// The paged lists of the tabs against the stand-in: 资讯 and 公开课 fill a tall window
// page by page and then rest, and a first page that cannot be read says why in the
// list's place, is tried again by a press, and loads by itself when the network is back.
#include "tests/news_screens/NewsScreenTestSupport.h"

#include "course/screens/JROpenClassController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "news/core/ConsultingManger.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"
#include "platform/widgets/RefreshableListView.h"

#include "tests/support/PlainProxy.h"
#include "tests/support/TestIsolation.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>

using namespace newstest;

namespace {

enum class Kind { News, OpenClass };

// One tab with a paged list, on a window of its own.
struct Tab {
    explicit Tab(Kind k) : kind(k)
    {
        if (kind == Kind::News)
            news = new JRConsultingController;
        else
            openClass = new JROpenClassController;
        stage = std::make_unique<Stage>(news ? static_cast<jr::ViewController *>(news) : openClass);
    }

    Kind kind;
    JRConsultingController *news = nullptr;
    JROpenClassController *openClass = nullptr;
    std::unique_ptr<Stage> stage;

    JROpenClassMenuController *classes() const { return openClass ? openClass->menuController() : nullptr; }
    jr::RefreshableListView *list() const
    {
        if (news)
            return news->tableView();
        return classes() ? classes()->openClassList() : nullptr;
    }
    // Rows of the list's own (the carousel's row aside); -1 while there is no list.
    int rows() const
    {
        if (news)
            return news->listModel()->articleCount();
        return classes() ? classes()->listModel()->rowCount() : -1;
    }
    // The list row of its first row of its own.
    int firstRow() const { return news ? news->listModel()->headerRows() : 0; }
    bool idle() const
    {
        const jr::RefreshableListView *l = list();
        return l && l->pullToRefreshState() == jr::RefreshableListView::Stopped
            && l->infiniteScrollingState() == jr::RefreshableListView::Stopped;
    }
    QString pageMethod() const { return kind == Kind::News ? QStringLiteral("GetInfomationList") : QStringLiteral("GetPublicCourseList"); }
    // What says why the list is not shown, with a press that tries again: the reason
    // over the list, or the tab's cover when not even the categories came.
    QWidget *failure() const
    {
        if (news)
            return news->failureView();
        if (QWidget *cover = openClass->networkView())
            return cover;
        return classes() ? classes()->failureView() : nullptr;
    }
    QString failureText() const
    {
        QWidget *w = failure();
        if (!w)
            return {};
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        QStringList texts;
        for (QLabel *label : w->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }
};

// Whether the rows' end lies inside the window, the list at its top.
bool endInView(jr::RefreshableListView *list)
{
    QScrollBar *bar = list->verticalScrollBar();
    return bar->maximum() == 0;
}

} // namespace

class TstListScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    int asked(const QString &method) { return m_server->lastRequest(method).count; }

private Q_SLOTS:
    void init()
    {
        // A server of its own per row: the lists are seeded to lengths of their own.
        m_server = startServer();
        QVERIFY(m_server->isRunning());
        JRConsultingFileManger::delPIDataFile();
        JRConsultingFocusFileManger::delPIDataFile();
        jr::ImageLoader::shared()->clearMemoryCache();
        clearToasts();
    }

    void cleanup()
    {
        qunsetenv("http_proxy");
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        m_server.reset();
    }

    // A window taller than the first page asks for the pages after it until the rows
    // reach past its bottom or the list ends, and then asks for nothing more; a window
    // made taller does the same.
    void aTallWindowIsFilled_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("firstSize");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("seeded");   // rows added to the stand-in's list
        QTest::addColumn<int>("atLeast");  // rows shown once it rests
        const QSize tall(375, 2600), wide(2560, 1440), phone(375, 667);
        QTest::newRow("资讯 375x2600") << int(Kind::News) << tall << tall << 40 << 21;
        QTest::newRow("资讯 2560x1440") << int(Kind::News) << wide << wide << 40 << 11;
        QTest::newRow("资讯, the phone's window made 375x2600") << int(Kind::News) << phone << tall << 40 << 21;
        QTest::newRow("公开课 2560x1440, its 14 classes") << int(Kind::OpenClass) << wide << wide << 0 << 14;
        QTest::newRow("公开课 375x2600, its 14 classes") << int(Kind::OpenClass) << tall << tall << 0 << 14;
        QTest::newRow("公开课 375x2600, 44 classes") << int(Kind::OpenClass) << tall << tall << 30 << 21;
        QTest::newRow("公开课, the phone's window made 375x2600") << int(Kind::OpenClass) << phone << tall << 30 << 21;
    }
    void aTallWindowIsFilled()
    {
        QFETCH(int, kind);
        QFETCH(QSize, firstSize);
        QFETCH(QSize, size);
        QFETCH(int, seeded);
        QFETCH(int, atLeast);
        int total = 14;
        if (Kind(kind) == Kind::News)
            total = m_server->addArticles(seeded);
        else if (seeded > 0)
            QVERIFY(m_server->addOpenClasses(seeded));
        total += Kind(kind) == Kind::OpenClass ? seeded : 0;
        QVERIFY(total > 0);

        Tab tab{Kind(kind)};
        tab.stage->window.resize(firstSize);
        QVERIFY(QTest::qWaitForWindowExposed(&tab.stage->window));
        QTRY_VERIFY_WITH_TIMEOUT(tab.rows() >= 10, 15000);
        if (firstSize != size) {
            // The phone's window is filled by the first page: nothing more is asked.
            QTRY_VERIFY(tab.idle());
            QTest::qWait(200);
            QCOMPARE(tab.rows(), 10);
            tab.stage->window.resize(size);
        }
        jr::RefreshableListView *list = tab.list();
        QTRY_VERIFY_WITH_TIMEOUT(tab.idle() && tab.rows() >= atLeast && (tab.rows() == total || !endInView(list)),
                                 20000);
        // At rest: no page is asked for any more.
        const int pages = asked(tab.pageMethod());
        const int rows = tab.rows();
        QTest::qWait(500);
        QCOMPARE(asked(tab.pageMethod()), pages);
        QCOMPARE(tab.rows(), rows);
        QVERIFY(tab.idle());
        if (rows < total) {
            // It stopped at the first page that reached past the window's bottom, and
            // shows a scroll bar for the rest.
            QVERIFY(list->verticalScrollBar()->isVisible());
            list->verticalScrollBar()->setValue(0);
            const QRect lastPage = list->visualRect(list->model()->index(tab.firstRow() + rows - 10, 0));
            QVERIFY2(lastPage.top() < list->viewport()->height(),
                     qPrintable(QStringLiteral("%1 rows, the last page from y %2 in %3")
                                    .arg(rows).arg(lastPage.top()).arg(list->viewport()->height())));
        }
        QVERIFY(toasts().isEmpty());
    }

    // A page asked for to fill the window that cannot be read ends the filling: it is
    // said once and not asked for again, until the network is back.
    void aFailedPageEndsTheFillingUntilTheNetworkIsBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("资讯") << int(Kind::News) << QString::fromUtf8("获取资讯列表失败！");
        QTest::newRow("公开课") << int(Kind::OpenClass) << QString::fromUtf8("服务器出错了（500），请稍后重试");
    }
    void aFailedPageEndsTheFillingUntilTheNetworkIsBack()
    {
        QFETCH(int, kind);
        QFETCH(QString, said);
        if (Kind(kind) == Kind::News)
            QVERIFY(m_server->addArticles(40) > 40);
        else
            QVERIFY(m_server->addOpenClasses(30));
        Tab tab{Kind(kind)};
        QVERIFY(QTest::qWaitForWindowExposed(&tab.stage->window));
        QTRY_VERIFY_WITH_TIMEOUT(tab.rows() == 10 && tab.idle(), 15000);
        QVERIFY(m_server->setFault(tab.pageMethod(), TestServer::FaultServerError));
        const int before = asked(tab.pageMethod());
        clearToasts();
        tab.stage->window.resize(375, 2600);
        QTRY_COMPARE_WITH_TIMEOUT(asked(tab.pageMethod()), before + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab.idle(), 15000);
        QTRY_COMPARE(toasts(), QStringList{said});
        QTest::qWait(500);
        QCOMPARE(asked(tab.pageMethod()), before + 1);
        QCOMPARE(tab.rows(), 10);

        QVERIFY(m_server->clearFaults());
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        QTRY_VERIFY_WITH_TIMEOUT(tab.idle() && tab.rows() > 20 && !endInView(tab.list()), 20000);
    }

    // The first page cannot be read: the reason stays where the rows would be, with
    // "点击重新加载" (or the cover's "点击屏幕重新加载"), named for a screen reader, and
    // the list loads by itself when the network is back.
    void aFailedFirstPageSaysWhyAndComesBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        const QString offline = QString::fromUtf8("网络不可用，请检查网络连接后再试");
        const QString proxy = QString::fromUtf8("代理服务器需要验证身份，请检查代理设置");
        const QString server = QString::fromUtf8("服务器出错了（500），请稍后重试");
        for (const Kind kind : {Kind::News, Kind::OpenClass}) {
            const char *name = kind == Kind::News ? "资讯" : "公开课";
            QTest::newRow(qPrintable(QStringLiteral("%1, started offline").arg(QString::fromUtf8(name))))
                << int(kind) << "offline" << offline;
            QTest::newRow(qPrintable(QStringLiteral("%1, behind a refusing proxy").arg(QString::fromUtf8(name))))
                << int(kind) << "proxy" << proxy;
            QTest::newRow(qPrintable(QStringLiteral("%1, the list's server failing").arg(QString::fromUtf8(name))))
                << int(kind) << "fault" << server;
        }
    }
    void aFailedFirstPageSaysWhyAndComesBack()
    {
        QFETCH(int, kind);
        QFETCH(QString, cause);
        QFETCH(QString, said);
        jr::test::PlainProxy proxy;
        if (cause == QLatin1String("offline")) {
            m_server->stop();
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        } else if (cause == QLatin1String("proxy")) {
            QVERIFY(proxy.start());
            proxy.requireCredentials("jr", "s3cret");
            proxy.route("services.invalid", m_server->port());
            qputenv("http_proxy", proxy.address().toLatin1());
            AFWebServiceClient::sharedClient()->setBaseUrl(
                QUrl(QStringLiteral("http://services.invalid:%1").arg(m_server->port())));
        } else {
            QVERIFY(m_server->setFault(Kind(kind) == Kind::News ? QStringLiteral("GetInfomationList")
                                                               : QStringLiteral("GetPublicCourseList"),
                                       TestServer::FaultServerError));
        }

        Tab tab{Kind(kind)};
        QVERIFY(QTest::qWaitForWindowExposed(&tab.stage->window));
        QTRY_VERIFY_WITH_TIMEOUT(tab.failure() && tab.failure()->isVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab.idle() || !tab.list(), 15000);
        QWidget *failure = tab.failure();
        const QString text = tab.failureText();
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(text.contains(QString::fromUtf8("点击重新加载")) || text.contains(QString::fromUtf8("点击屏幕重新加载")),
                 qPrintable(text));
        QVERIFY(tab.rows() <= 0);
        // A screen reader finds it by Chinese words, reads the reason and can press it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(failure);
        QVERIFY(face);
        const QString heard = face->text(QAccessible::Name) + face->text(QAccessible::Description);
        QVERIFY2(heard.contains(said), qPrintable(heard));
        QVERIFY(face->text(QAccessible::Name).contains(QString::fromUtf8("点击")));
        QVERIFY(face->actionInterface() && face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // It stays: no page is asked for meanwhile.
        const int pages = cause == QLatin1String("offline") ? 0 : asked(tab.pageMethod());
        QTest::qWait(300);
        QVERIFY(tab.failure() && tab.failure()->isVisible());
        if (cause != QLatin1String("offline"))
            QCOMPARE(asked(tab.pageMethod()), pages);

        // The network is back, and says so.
        if (cause == QLatin1String("offline"))
            QVERIFY(m_server->restartOnSamePort());
        qunsetenv("http_proxy");
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        QVERIFY(m_server->clearFaults());
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(tab.rows(), 10, 15000);
        QTRY_VERIFY(!tab.failure() || !tab.failure()->isVisible());
    }

    // The reason over an empty list tries again when pressed: by the mouse, Return or Space.
    void pressingTheReasonTriesAgain_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("press");
        for (const Kind kind : {Kind::News, Kind::OpenClass}) {
            const QString name = QString::fromUtf8(kind == Kind::News ? "资讯" : "公开课");
            QTest::newRow(qPrintable(name + QStringLiteral(", a click"))) << int(kind) << "click";
            QTest::newRow(qPrintable(name + QStringLiteral(", Return"))) << int(kind) << "Return";
            QTest::newRow(qPrintable(name + QStringLiteral(", Space"))) << int(kind) << "Space";
        }
    }
    void pressingTheReasonTriesAgain()
    {
        QFETCH(int, kind);
        QFETCH(QString, press);
        const QString method = Kind(kind) == Kind::News ? QStringLiteral("GetInfomationList") : QStringLiteral("GetPublicCourseList");
        QVERIFY(m_server->setFault(method, TestServer::FaultServerError));
        Tab tab{Kind(kind)};
        QVERIFY(QTest::qWaitForWindowExposed(&tab.stage->window));
        QTRY_VERIFY_WITH_TIMEOUT(tab.failure() && tab.failure()->isVisible() && tab.idle(), 15000);
        QVERIFY(m_server->clearFaults());
        QWidget *failure = tab.failure();
        if (press == QLatin1String("click")) {
            QTest::mouseClick(failure, Qt::LeftButton, {}, failure->rect().center());
        } else {
            failure->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(failure->hasFocus());
            QTest::keyClick(failure, press == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Space);
            // The keys stay with the list, not on whatever followed the reason.
            QTRY_VERIFY(tab.list()->hasFocus());
        }
        QTRY_COMPARE_WITH_TIMEOUT(tab.rows(), 10, 15000);
        QTRY_VERIFY(!tab.failure() || !tab.failure()->isVisible());
    }

    // 点击重新加载 pressed from the keys while the server still fails: the keys stay on
    // the reason, shown and named, and Return there asks again; once the rows come the
    // keys are on the list.
    void aKeyedRetryThatFailsKeepsTheKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("key");
        QTest::newRow("资讯, 320x480, Return") << int(Kind::News) << QSize(320, 480) << int(Qt::Key_Return);
        QTest::newRow("资讯, 375x667, Space") << int(Kind::News) << QSize(375, 667) << int(Qt::Key_Space);
        QTest::newRow("公开课, 320x480, Space") << int(Kind::OpenClass) << QSize(320, 480) << int(Qt::Key_Space);
        QTest::newRow("公开课, 375x667, Return") << int(Kind::OpenClass) << QSize(375, 667) << int(Qt::Key_Return);
    }
    void aKeyedRetryThatFailsKeepsTheKeys()
    {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        QFETCH(int, key);
        const QString method = Kind(kind) == Kind::News ? QStringLiteral("GetInfomationList") : QStringLiteral("GetPublicCourseList");
        QVERIFY(m_server->setFault(method, TestServer::FaultServerError));
        Tab tab{Kind(kind)};
        tab.stage->window.resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(&tab.stage->window));
        QApplication::setActiveWindow(&tab.stage->window);
        QVERIFY(QTest::qWaitForWindowActive(&tab.stage->window));
        QTRY_VERIFY_WITH_TIMEOUT(tab.failure() && tab.failure()->isVisible() && tab.idle(), 15000);
        const int before = asked(method);
        tab.failure()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tab.failure()->hasFocus());
        QTest::keyClick(tab.failure(), Qt::Key(key));
        QTRY_COMPARE_WITH_TIMEOUT(asked(method), before + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tab.idle(), 15000);

        QWidget *failure = tab.failure();
        QVERIFY(failure && failure->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), failure);
        QVERIFY(failure->accessibleName().endsWith(QString::fromUtf8("\n点击重新加载")));
        QVERIFY(tab.list()->isAncestorOf(failure));

        QVERIFY(m_server->clearFaults());
        QTest::keyClick(failure, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tab.rows(), 10, 15000);
        QTRY_VERIFY(!tab.failure() || !tab.failure()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tab.list()));
    }
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    TstListScreens tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_list_screens.moc"
