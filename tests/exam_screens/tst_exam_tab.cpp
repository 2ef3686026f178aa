// The exam tab against the stand-in: what it hands over when a paper is opened, the
// offline tab, a user change, and the exercise menu's screens.
#include "tests/exam_core/ExamFixtures.h"

#include "exam/core/JRAnswerSheet.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/JRQuestionArchive.h"
#include "exam/core/JRRunScore.h"
#include "exam/screens/JRExamController.h"
#include "exam/screens/JRExamMenuCell.h"
#include "exam/screens/JRExercisesController.h"
#include "exam/screens/JRPaperHandOver.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/ProgressHUD.h"

#include "tests/support/HoldingRelay.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "tests/support/Toasts.h"

#include <QGraphicsOpacityEffect>
#include <QDataStream>
#include <QRandomGenerator>
#include "platform/widgets/AlertView.h"
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QtTest/QtTest>

using namespace examtest;
using Cache = JRExaminationCacheTool;
using Road = JRPaperHandOver::Road;
using jr::test::TestServer;

namespace {
void setOnline(bool online)
{
    JRReachabilityManger::setForcedStatusForTesting(online ? JRReachabilityManger::ReachableViaWiFi
                                                           : JRReachabilityManger::NotReachable);
}

// The runs of a paper the stand-in holds for user 1, and how often its error book took
// a miss of that paper.
int runsOnServer(const TestServer &server, const QString &paper)
{
    return server.dbValue(QStringLiteral("select count(*) from submissions where user_id = 1 and paper_id = ?"),
                       {paper.toLongLong()})
        .toInt();
}

int missesBooked(const TestServer &server, const QString &paper)
{
    return server.dbValue(QStringLiteral("select ifnull(sum(times), 0) from error_questions where user_id = 1 and "
                                      "question_id in (select id from questions where paper_id = ?)"),
                       {paper.toLongLong()})
        .toInt();
}

// The client's deadline for a case: a run of unknown outcome is read back a third past
// it, seconds here rather than the app's minutes.
class ShortDeadline {
public:
    ShortDeadline() : m_was(AFWebServiceClient::sharedClient()->deadlineMs())
    {
        AFWebServiceClient::sharedClient()->setDeadlineMs(3500);
    }
    ~ShortDeadline() { AFWebServiceClient::sharedClient()->setDeadlineMs(m_was); }

private:
    int m_was;
};
} // namespace

class TestExamTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void openingHandsOverPaperAndRun();
    void paperAnsweredOnTheServerIsRebuilt();
    void pagingToTheEndShowsOneToast();
    void userChangeEmptiesRowsBadgesAndMenu();
    void userChangeUnderAPaperFetchTakesItsHUDDown();
    void offlineTabListsCachedPapers();
    void offlineWithoutCatalogueShowsNetworkView();
    void exerciseMenuHandsOver();
    void userChangeOfflineKeepsTheCatalogue();
    void productMenuSpreadsAndGathers();
    void tabBarShowsWhileTheTabDoes();
    void errorBookLoadsThenOpensWithPlaceHolders();
    void errorBookFailureShowsTheServerText();
    void craftedCacheRowDoesNotStopTheTab();
    void unreadableCacheFileIsToldOnce();
    void categoryPanelRowsAreCategoryCells();
    void offlineWithNothingCachedForTheProductSaysSo();
    void productLoadSaysWhatHappened_data();
    void productLoadSaysWhatHappened();
    void theCoverLoadsAgainWhenTheNetworkIsBack();
    void paperFetchFailureSaysWhyLongEnoughToRead_data();
    void paperFetchFailureSaysWhyLongEnoughToRead();
    void whatAnUploadFindsIsSaid_data();
    void whatAnUploadFindsIsSaid();
    void aFailedPullKeepsThePapersAndSaysWhy_data();
    void aFailedPullKeepsThePapersAndSaysWhy();
    void aRunRebuiltFromTheServerIsNotSentAgain();
    void aHandInTurnedAwayIsTold_data();
    void aHandInTurnedAwayIsTold();
    void aPullSetsEachRowAgainstTheListRead_data();
    void aPullSetsEachRowAgainstTheListRead();

private:
    void show(JRExamController *tab);
    void clickRow(jr::RefreshableListView *list, int row);
    int waitRows(int atLeast);
    // The tab made afresh, as a return to it after a paper shows it, down to `row`.
    bool showTabAgain(int row);
    // The tab shown and a run of the paper at `row` handed in here, its judgement question
    // answered "A" (`fresh`: nothing kept here of the paper before); the paper, or none.
    PaperItemPtr showWithRunHandedIn(int row, bool fresh = false);

    std::unique_ptr<TestServer> m_server;
    jr::Window *m_window = nullptr;
    jr::NavigationController *m_nav = nullptr;
    JRExamController *m_tab = nullptr;
    QList<JRPaperHandOver> m_handed;
};

void TestExamTab::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->isRunning());
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        return jr::WebServiceUser{JRCenterInfo::sharedInstance().UserId(), QStringLiteral("demo")};
    });
    JRPaperHandOverHooks::setHook([this](const JRPaperHandOver &h) { m_handed.append(h); });
}

void TestExamTab::init()
{
    setOnline(true);
    logIn(QStringLiteral("1"));
    JRPaperProduct::sharedInstance().clear();
    m_handed.clear();
}

void TestExamTab::cleanup()
{
    JRAppContext::setNavigationController(nullptr);
    delete m_window;
    m_window = nullptr;
    m_nav = nullptr;
    m_tab = nullptr;
}

void TestExamTab::show(JRExamController *tab)
{
    m_tab = tab;
    m_window = new jr::Window;
    m_nav = new jr::NavigationController(tab);
    JRAppContext::setNavigationController(m_nav);
    m_window->setRootViewController(m_nav);
    m_window->resize(400, 700);
    m_window->makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

int TestExamTab::waitRows(int atLeast)
{
    QTest::qWaitFor([&] { return m_tab->listModel() && m_tab->listModel()->rowCount() >= atLeast; }, 15000);
    return m_tab->listModel()->rowCount();
}

bool TestExamTab::showTabAgain(int row)
{
    cleanup();
    JRPaperProduct::sharedInstance().clear();
    show(new JRExamController);
    if (waitRows(10) < 10)
        return false;
    if (row >= 10)
        m_tab->infiniteScrolling();
    return waitRows(row + 1) > row;
}

PaperItemPtr TestExamTab::showWithRunHandedIn(int row, bool fresh)
{
    if (!showTabAgain(row))
        return nullptr;
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, row);
    const QString product = QStringLiteral("1");
    if (!paper || (fresh && !Cache::deleteWithProductId(product, product, paper->PaperId, QStringLiteral("1"))))
        return nullptr;
    QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
    choose(*topics.at(0), QStringLiteral("A"));
    Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, product, product,
                                           paper->PaperId, paperItem(paper->PaperId, "1"), 60,
                                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return paper;
}

void TestExamTab::clickRow(jr::RefreshableListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void TestExamTab::openingHandsOverPaperAndRun()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QCOMPARE(m_tab->btnArray().size(), 4);
    const PaperItemPtr first = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 0);

    // Never run: fetched, then handed over as a new run of that very record.
    clickRow(m_tab->examTableView(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !m_handed.isEmpty(); }, 15000));
    JRPaperHandOver h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::NewRun);
    QCOMPARE(h.paperItem.get(), first.get());
    QVERIFY(h.paperJson);
    QCOMPARE(h.paperJson->countedQuestions(), 25);
    QCOMPARE(h.productId, QStringLiteral("1"));
    QCOMPARE(h.productType, QStringLiteral("1"));
    QCOMPARE(h.navigation, m_nav);
    QCOMPARE(h.from, m_tab);
    QVERIFY(h.allTopics.isEmpty());
    QCOMPARE(m_tab->selectedIndex(), 0);

    // Left unsubmitted: the next tap resumes the stored run without a request.
    QList<QuestionsPtr> topics = h.paperJson->layOutTopics();
    choose(*topics.at(1), "B");
    Cache::addStatusWithAllTopics(topics, h.productId, h.productType, first->PaperId, first, 40);
    const QString queryBefore = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).query;
    clickRow(m_tab->examTableView(), 0);
    QCOMPARE(m_handed.size(), 1);
    h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::Resume);
    QCOMPARE(h.allTopics.size(), 25);
    QCOMPARE(h.allTopics.at(1)->currentOption().sortedCodes(), QStringLiteral("B"));
    QCOMPARE(h.exhausted, 40);
    QCOMPARE(h.paperItem.get(), first.get());

    // Submitted: the cached result, still no request; the row's badge follows once shown again.
    first->IsAnswer = QStringLiteral("1");
    Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, h.productId, h.productType,
                                           first->PaperId, first, 90, QStringLiteral("2026-01-02 03:04:05"));
    clickRow(m_tab->examTableView(), 0);
    QCOMPARE(m_handed.size(), 1);
    h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::CachedResult);
    QCOMPARE(h.exhausted, 90);
    QCOMPARE(h.finishTestDate, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).query, queryBefore);
    m_tab->refurbish();
    QCOMPARE(m_tab->listModel()->itemAtRow(0)->socre, QStringLiteral("已答"));
    // The record said "1" with no date: the run goes up once.
    QTRY_VERIFY_WITH_TIMEOUT(!first->AnswerDate.isEmpty(), 15000);
}

void TestExamTab::paperAnsweredOnTheServerIsRebuilt()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    // Answered elsewhere: the server holds a sheet, this device has no run.
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 4);
    QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
    bool sent = false;
    QString sheet = QStringLiteral("{\"SingleAnswers\":[],\"MultiAnswers\":[],\"JudgeAnswers\":[],\"IndefiniteAnswers\":[],"
                                   "\"CaseAnswers\":[],\"Exhausted\":\"0:12:05\",\"IsAnswer\":\"1\"}");
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(QStringLiteral("1"), paper->PaperId, QStringLiteral("1"),
                                                              QStringLiteral("1"), sheet,
                                                              [&](const jr::WebServiceResult &) { sent = true; });
    QTRY_VERIFY_WITH_TIMEOUT(sent, 15000);
    Q_UNUSED(topics);

    clickRow(m_tab->examTableView(), 4);
    QVERIFY(QTest::qWaitFor([&] { return !m_handed.isEmpty(); }, 15000));
    JRPaperHandOver h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::ServerResult);
    QCOMPARE(h.allTopics.size(), 25);
    QCOMPARE(h.exhausted, 725);
    QVERIFY(h.finishTestDate.isValid());
    QVERIFY(m_tab->userAnswerJson());
    // Stored as a finished run: the second tap shows it from the cache.
    clickRow(m_tab->examTableView(), 4);
    QCOMPARE(m_handed.size(), 1);
    QCOMPARE(m_handed.takeFirst().road, Road::CachedResult);
}

void TestExamTab::pagingToTheEndShowsOneToast()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    m_tab->infiniteScrolling();
    QCOMPARE(waitRows(12), 12);
    m_tab->infiniteScrolling();
    QVERIFY(!m_tab->examTableView()->showsInfiniteScrolling());
    QCOMPARE(m_tab->listModel()->rowCount(), 12);
    // Rows carry the paper name and the state for assistive technology.
    const QModelIndex row = m_tab->listModel()->index(0);
    QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), m_tab->listModel()->itemAtRow(0)->PaperName);
    QVERIFY(row.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("出卷日期：")));
    // A paper without an issue date shows "未知".
    JRExamCellItem undated;
    undated.PaperCrateDate = QString();
    QCOMPARE(JRExamListModel::dateText(undated), QStringLiteral("未知"));
}

void TestExamTab::userChangeEmptiesRowsBadgesAndMenu()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QCOMPARE(m_tab->btnArray().size(), 4);
    QVERIFY(!m_tab->examCellItems().isEmpty());

    jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
    QCOMPARE(m_tab->listModel()->rowCount(), 0);
    QVERIFY(m_tab->examCellItems().isEmpty());
    QVERIFY(m_tab->btnArray().isEmpty());
    QVERIFY(!m_tab->productMenu());
    QVERIFY(JRPaperProduct::sharedInstance().categoriesInMemory().isEmpty());

    // The next appearance loads again: one button per product, never doubled.
    auto *other = new jr::ViewController;
    m_nav->pushViewController(other, false);
    m_nav->popViewControllerAnimated(false);
    QVERIFY(QTest::qWaitFor([&] { return m_tab->listModel()->rowCount() == 10; }, 15000));
    QCOMPARE(m_tab->btnArray().size(), 4);
    m_tab->rightNavBtn();
    QVERIFY(m_tab->isMenuOpen());
    QTest::mouseClick(m_tab->btnArray().at(1), Qt::LeftButton);
    QVERIFY(!m_tab->isMenuOpen());
    QCOMPARE(m_tab->currentCategoryIndex(), 1);
    QVERIFY(QTest::qWaitFor([&] {
        const auto item = m_tab->listModel()->itemAtRow(0);
        return item && item->ProductId == QLatin1String("2");
    }, 15000));
}

// A user change while a paper is fetched makes its reply stale; the fetch's HUD,
// laid over the whole stack, must still go with that reply or nothing can be
// pressed again.
void TestExamTab::userChangeUnderAPaperFetchTakesItsHUDDown()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    const QString method = QStringLiteral("GetQuestionListByPaperId");
    // A paper no other case has run, so that the tap asks the server.
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 8);
    QVERIFY(paper && paper->IsAnswer != QLatin1String("1"));
    Cache::deleteWithProductId(QStringLiteral("1"), QStringLiteral("1"), paper->PaperId, QStringLiteral("1"));
    QVERIFY(m_server->setFault(method, QLatin1String(TestServer::FaultDelay), 1500));
    clickRow(m_tab->examTableView(), 8);
    QTRY_VERIFY(m_window->findChild<jr::ProgressHUD *>() && m_window->findChild<jr::ProgressHUD *>()->isVisible());
    jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(method).valid, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<jr::ProgressHUD *>()
                                 || !m_window->findChild<jr::ProgressHUD *>()->isVisible(), 15000);
    QVERIFY(m_handed.isEmpty());
    QVERIFY(m_server->clearFaults());
}

void TestExamTab::offlineTabListsCachedPapers()
{
    // Online once, to leave a catalogue and one cached run under way.
    QString cachedId;
    {
        show(new JRExamController);
        QCOMPARE(waitRows(10), 10);
        const PaperItemPtr p = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 2);
        Cache::addStatusWithAllTopics(PaperJson::initWithDict(paperRecord(5))->layOutTopics(), QStringLiteral("1"),
                                      QStringLiteral("1"), p->PaperId, p, 5);
        cachedId = p->PaperId;
        QVERIFY(JRPaperProduct::sharedInstance().writeCatalogue());
        cleanup();
    }
    JRPaperProduct::sharedInstance().clear();
    setOnline(false);
    show(new JRExamController);
    QVERIFY(m_tab->outLineMode());
    QVERIFY(!m_tab->networkView());
    // Only the papers with a run on this device (earlier cases left some too).
    int cachedPapers = 0;
    int row = -1;
    const QList<PaperItemPtr> all = JRPaperProduct::sharedInstance().categoryListData().first()->dataList;
    for (const PaperItemPtr &p : all) {
        if (!Cache::allTopicsWithProductId("1", "1", p->PaperId, "1").isEmpty()) {
            if (p->PaperId == cachedId)
                row = cachedPapers;
            ++cachedPapers;
        }
    }
    QVERIFY(row >= 0);
    QVERIFY(cachedPapers < all.size());
    QVERIFY(QTest::qWaitFor([&] { return m_tab->listModel()->rowCount() == cachedPapers; }, 15000));
    QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("正在答"));
    QCOMPARE(m_tab->btnArray().size(), 4);
    // Tapping the cached run resumes it offline.
    clickRow(m_tab->examTableView(), row);
    QCOMPARE(m_handed.size(), 1);
    QCOMPARE(m_handed.first().road, Road::Resume);
    setOnline(true);
}

void TestExamTab::offlineWithoutCatalogueShowsNetworkView()
{
    logIn(QStringLiteral("77")); // a user with no catalogue on this device
    setOnline(false);
    show(new JRExamController);
    QVERIFY(m_tab->outLineMode());
    QVERIFY(m_tab->networkView());
    QCOMPARE(m_tab->listModel()->rowCount(), 0);
    QCOMPARE(m_tab->emptyLabel()->text(), QStringLiteral("亲，碗里暂无试卷哦，请切换套餐....  "));
    QCOMPARE(m_tab->noBuyLabel()->text(), QStringLiteral("没有要学的课程哦！请购买....  "));
    setOnline(true);
}

void TestExamTab::exerciseMenuHandsOver()
{
    auto *menu = new JRExercisesController;
    m_window = new jr::Window;
    m_nav = new jr::NavigationController(menu);
    JRAppContext::setNavigationController(m_nav);
    m_window->setRootViewController(m_nav);
    m_window->resize(400, 700);
    m_window->makeKeyAndVisible();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(menu->meiriyilian()->x(), menu->width() - 140);

    QTest::mouseClick(menu->suitabflianxi(), Qt::LeftButton);
    QCOMPARE(m_handed.size(), 1);
    QCOMPARE(m_handed.takeFirst().road, Road::ExerciseWithoutPaper);
    QTest::mouseClick(menu->meiriyilian(), Qt::LeftButton);
    QCOMPARE(m_handed.takeFirst().road, Road::DailyExercise);

    QTest::mouseClick(menu->shijuan(), Qt::LeftButton);
    auto *list = qobject_cast<JRExamViewController *>(m_nav->topViewController());
    QVERIFY(list);
    QVERIFY(QTest::qWaitFor([&] { return list->isVisible() && list->examTableView(); }, 5000));
    QCOMPARE(list->examTableView()->model()->rowCount(), 10);
    QFile::remove(JRExamViewController::testSubmitPath());
    clickRow(list->examTableView(), 7);
    QCOMPARE(m_handed.size(), 1);
    JRPaperHandOver h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::ExerciseWithoutPaper);
    QVERIFY(!h.paperItem);

    QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
    choose(*topics.first(), "A");
    QVERIFY(jr::KeyedArchiver::archiveRootObject(JRQuestionArchive::archiveTopics(topics), JRExamViewController::testSubmitPath()));
    clickRow(list->examTableView(), 2);
    h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::ArchivedResult);
    QCOMPARE(h.allTopics.size(), 5);
    QCOMPARE(h.allTopics.first()->currentOption().sortedCodes(), QStringLiteral("A"));
    QVERIFY(h.productId.isEmpty());
}

// Leaving the tab while offline, after a user change emptied memory, keeps that
// user's catalogue: the next offline start still lists the products.
void TestExamTab::userChangeOfflineKeepsTheCatalogue()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QVERIFY(JRPaperProduct::sharedInstance().writeCatalogue());
    const QString file = JRPaperProduct::catalogueFilePath(QStringLiteral("1"));
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(file).toList().size(), 4);

    setOnline(false);
    jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
    logIn(QStringLiteral("1"));
    auto *other = new jr::ViewController;
    m_nav->pushViewController(other, false); // the tab goes
    m_nav->popViewControllerAnimated(false); // comes back: offline, nothing loads
    m_nav->pushViewController(new jr::ViewController, false); // and goes again
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(file).toList().size(), 4);
    setOnline(true);
}

QString menuState(const JRExamController *tab)
{
    QStringList out;
    for (const auto &b : tab->btnArray()) {
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(b->graphicsEffect());
        out << QStringLiteral("%1@%2").arg(fade ? fade->opacity() : -1).arg(b->y());
    }
    return out.join(u' ');
}

// The menu's buttons start together at the top, clear; opening spreads them into a
// column of 40-point rows, closing gathers them again.
void TestExamTab::productMenuSpreadsAndGathers()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QCOMPARE(m_tab->btnArray().size(), 4);
    QCOMPARE(menuState(m_tab), QStringLiteral("0@0 0@0 0@0 0@0"));
    QCOMPARE(m_tab->productMenu()->widget()->height(), 200); // 50 a product
    m_tab->rightNavBtn();
    QVERIFY(m_tab->isMenuOpen());
    QVERIFY(m_tab->productMenu()->isVisible());
    QTRY_COMPARE(menuState(m_tab), QStringLiteral("1@0 1@40 1@80 1@120"));
    m_tab->rightNavBtn();
    QVERIFY(!m_tab->isMenuOpen());
    QVERIFY(!m_tab->productMenu()->isVisible());
    QTRY_COMPARE(menuState(m_tab), QStringLiteral("0@0 0@0 0@0 0@0"));
    // Leaving with the menu open closes it.
    m_tab->rightNavBtn();
    m_nav->pushViewController(new jr::ViewController, false);
    QVERIFY(!m_tab->isMenuOpen());
    QTRY_COMPARE(menuState(m_tab), QStringLiteral("0@0 0@0 0@0 0@0"));
}

// The tab's own bar shows while the tab does and slides away when a screen covers it.
void TestExamTab::tabBarShowsWhileTheTabDoes()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QVERIFY(!m_nav->isNavigationBarHidden());
    m_nav->pushViewController(new jr::ViewController, false);
    QVERIFY(m_nav->isNavigationBarHidden());
    m_nav->popViewControllerAnimated(false);
    QVERIFY(!m_nav->isNavigationBarHidden());
    QTRY_VERIFY(m_nav->navigationBar()->isVisible());
}

namespace {
// Hands in a paper of the product "1" with every answer "A": the server books the misses.
void handInWithAnswersA(const PaperItemPtr &paper)
{
    JRPaperOpening::Fetched fetched;
    bool done = false;
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(paper->PaperId, QStringLiteral("1"),
                                                                 paper->PaperInstanceId, [&](const jr::WebServiceResult &r) {
                                                                     fetched = JRPaperOpening::readReply(r);
                                                                     done = true;
                                                                 });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QVERIFY(fetched.ok);
    QList<QuestionsPtr> topics = fetched.paperJson->layOutTopics();
    for (const auto &t : topics) {
        if (!t->isCase())
            choose(*t, "A");
    }
    bool sent = false;
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(
        QStringLiteral("1"), paper->PaperId, QStringLiteral("1"), QStringLiteral("1"),
        UserAnswerJson::initwithAllTopic(topics, 60, paper->PaperId)->uploadText(),
        [&](const jr::WebServiceResult &) { sent = true; });
    QTRY_VERIFY_WITH_TIMEOUT(sent, 15000);
}
} // namespace

// An error book not loaded yet: "正在加载..", the book's first page, then the review
// with the loaded entries and place-holders up to the book's count.
void TestExamTab::errorBookLoadsThenOpensWithPlaceHolders()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    handInWithAnswersA(JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 6));
    handInWithAnswersA(JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 7));
    const MyErrorQuestionCategoryPtr book = JRPaperProduct::sharedInstance().ErrorCategoryListData().first();
    QVERIFY(book->dataList.isEmpty());
    m_tab->JumpToErrorViewController();
    QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->labelText(), QStringLiteral("正在加载.."));
    QVERIFY(QTest::qWaitFor([&] { return !m_handed.isEmpty(); }, 15000));
    const JRPaperHandOver h = m_handed.takeFirst();
    QCOMPARE(h.road, Road::ErrorBook);
    QCOMPARE(h.categoryIndex, 0);
    QCOMPARE(book->dataList.size(), 20);
    QVERIFY(book->InfoCount > 20);
    QCOMPARE(h.allTopics.size(), int(book->InfoCount));
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(h.allTopics[i]->QuestionId, book->dataList[i]->QuestionId);
        QVERIFY(!h.allTopics[i]->Main.isEmpty());
    }
    for (int i = 20; i < h.allTopics.size(); ++i)
        QVERIFY(h.allTopics[i]->Main.isEmpty() && h.allTopics[i]->Answers().isEmpty());
    // Loaded now: the next call opens at once, without a request.
    const QString before = m_server->lastRequest(QStringLiteral("GetErrorQuestionList")).query;
    m_tab->JumpToErrorViewController();
    QCOMPARE(m_handed.size(), 1);
    QCOMPARE(m_handed.takeFirst().allTopics.size(), int(book->InfoCount));
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetErrorQuestionList")).query, before);
}

void TestExamTab::errorBookFailureShowsTheServerText()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    logIn(QStringLiteral("424242")); // the server knows no such user
    m_tab->JumpToErrorViewController();
    QTRY_COMPARE(JRHUDManager::sharedInstance()->progressHUD()->labelText(), QStringLiteral("用户不存在"));
    QVERIFY(m_handed.isEmpty());
    // A failure without a text of the server's.
    m_server->setFault(QStringLiteral("GetErrorQuestionList"), TestServer::FaultServerError);
    logIn(QStringLiteral("1"));
    m_tab->JumpToErrorViewController();
    QTRY_COMPARE(JRHUDManager::sharedInstance()->progressHUD()->labelText(), QStringLiteral("获取失败"));
    QVERIFY(m_handed.isEmpty());
    m_server->clearFaults();
}

// A run in the exam cache whose topics are 300,000 lists deep: "我的习题" lists its
// paper as never run and opens it from the server.
void TestExamTab::craftedCacheRowDoesNotStopTheTab()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 9);
    Cache::addStatusWithAllTopics(PaperJson::initWithDict(paperRecord(5))->layOutTopics(), QStringLiteral("1"),
                                  QStringLiteral("1"), paper->PaperId, paper, 5);
    QByteArray deep;
    {
        QDataStream out(&deep, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(0x4A524551) << quint32(1);
        for (int i = 0; i < 300000; ++i)
            out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
        out << quint32(QMetaType::UnknownType) << qint8(1);
    }
    Cache::close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("craft"));
        db.setDatabaseName(Cache::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update t_examinationCache set allTopics = ? where PaperId = ?"));
        q.addBindValue(deep);
        q.addBindValue(paper->PaperId);
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("craft"));

    // The tab again, as after a start: its rows are built from the cache.
    cleanup();
    JRPaperProduct::sharedInstance().clear();
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QCOMPARE(m_tab->listModel()->itemAtRow(9)->socre, QStringLiteral("未答题"));
    // The user is told which paper's answers could not be read.
    QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
    jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
    QCOMPARE(alert->message(), QStringLiteral("“%1”的答题记录已损坏，无法读取，已按未答处理。").arg(paper->PaperName));
    alert->clickButtonAtIndex(0);
    QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
    clickRow(m_tab->examTableView(), 9);
    QVERIFY(QTest::qWaitFor([&] { return !m_handed.isEmpty(); }, 15000));
    QCOMPARE(m_handed.takeFirst().road, Road::NewRun);
}

// Random bytes where the exam cache belongs: the tab lists its papers, says once that
// the answers kept could not be read, and a run stored then survives a restart.
void TestExamTab::unreadableCacheFileIsToldOnce()
{
    Cache::close();
    QDir().mkpath(QFileInfo(Cache::databasePath()).absolutePath());
    QFile::remove(Cache::databasePath() + QStringLiteral("-wal"));
    QFile::remove(Cache::databasePath() + QStringLiteral("-shm"));
    {
        QFile f(Cache::databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray junk(64 * 1024, '\0');
        for (char &c : junk)
            c = char(QRandomGenerator::global()->bounded(256));
        f.write(junk);
    }
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
    jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
    QCOMPARE(alert->title(), QStringLiteral("提 示"));
    QCOMPARE(alert->message(), QStringLiteral("本机保存的答题记录无法读取，已另存一份并重新开始记录。"));
    QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
    alert->clickButtonAtIndex(0);
    QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 3);
    Cache::addStatusWithAllTopics(PaperJson::initWithDict(paperRecord(5))->layOutTopics(), QStringLiteral("1"),
                                  QStringLiteral("1"), paper->PaperId, paper, 5);
    // The tab again, as after a start: the run is there and nothing more is said.
    cleanup();
    Cache::close();
    JRPaperProduct::sharedInstance().clear();
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QTRY_COMPARE(m_tab->listModel()->itemAtRow(3)->socre, QStringLiteral("正在答"));
    QTest::qWait(100);
    QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
}

// The panel's two rows are category cells: "JRCategoryCell", the class and "＊必填　",
// and the "accessory_a.png" arrow at the row's right end.
void TestExamTab::categoryPanelRowsAreCategoryCells()
{
    JRExercisesCategory panel;
    panel.resize(260, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage arrow = QPixmap(QStringLiteral(":/images/accessory_a.png")).toImage();
    QVERIFY(!arrow.isNull());
    const QStringList classes{QStringLiteral("选择专业"), QStringLiteral("选择学科")};
    for (int row = 0; row < 2; ++row) {
        JRExercisesCategoryCell *cell = panel.cellAt(row);
        QVERIFY(cell);
        QCOMPARE(cell->reuseIdentifier(), QStringLiteral("JRCategoryCell"));
        QCOMPARE(cell->classLable()->text(), classes[row]);
        QCOMPARE(cell->contentLable()->text(), QStringLiteral("＊必填　"));
        QCOMPARE(cell->classLable()->geometry(), QRect(15, 0, 80, cell->height()));
        QCOMPARE(cell->contentLable()->geometry(), QRect(105, 0, 150, cell->height()));
        QLabel *accessory = cell->accessoryView();
        QVERIFY(accessory && accessory->isVisible());
        QCOMPARE(accessory->pixmap().toImage(), arrow);
        QCOMPARE(accessory->height(), 14);
        QVERIFY(qAbs(accessory->width() - 7.5) <= 0.5);
        QCOMPARE(accessory->geometry().right(), cell->width() - 16);
    }
}

// Offline, with the only cached run under the second product and the network's
// requests going nowhere: the first product's list says at once that it holds no paper
// (and to switch product), and the second lists the cached run.
void TestExamTab::offlineWithNothingCachedForTheProductSaysSo()
{
    QString cachedId;
    {
        show(new JRExamController);
        QCOMPARE(waitRows(10), 10);
        m_tab->btnSelect(1);
        QVERIFY(QTest::qWaitFor([&] { return m_tab->listModel()->rowCount() > 0 && !JRPaperProduct::sharedInstance().categoryListData().at(1)->dataList.isEmpty(); }, 15000));
        const JRPaperCategoryPtr second = JRPaperProduct::sharedInstance().categoryListData().at(1);
        const PaperItemPtr p = second->dataList.first();
        Cache::addStatusWithAllTopics(PaperJson::initWithDict(paperRecord(5))->layOutTopics(), second->ProductId,
                                      second->ProductType, p->PaperId, p, 5);
        cachedId = p->PaperId;
        QVERIFY(JRPaperProduct::sharedInstance().writeCatalogue());
        cleanup();
    }
    const QString firstProduct = JRPaperProduct::sharedInstance().categoryListData().at(0)->ProductId;
    // Nothing of the first product is cached on this device.
    for (const PaperItemPtr &p : JRPaperProduct::sharedInstance().categoryListData().at(0)->dataList)
        Cache::deleteWithProductId(firstProduct, JRPaperProduct::sharedInstance().categoryListData().at(0)->ProductType,
                                   p->PaperId, QStringLiteral("1"));
    JRPaperProduct::sharedInstance().clear();
    setOnline(false);
    QVERIFY(m_server->setFault(QStringLiteral("GetPaperList"), QStringLiteral("delay"), 60000));
    show(new JRExamController);
    QVERIFY(m_tab->outLineMode());
    QVERIFY(!m_tab->networkView());
    QTRY_VERIFY(m_tab->emptyLabel()->isVisible());
    QCOMPARE(m_tab->emptyLabel()->text(), QStringLiteral("亲，碗里暂无试卷哦，请切换套餐....  "));
    QCOMPARE(m_tab->listModel()->rowCount(), 0);
    QCOMPARE(m_tab->btnArray().size(), 4);
    m_server->clearFaults();
    m_tab->btnSelect(1);
    QVERIFY(QTest::qWaitFor([&] { return m_tab->listModel()->rowCount() == 1; }, 15000));
    QCOMPARE(m_tab->listModel()->itemAtRow(0)->paperItem()->PaperId, cachedId);
    QVERIFY(!m_tab->emptyLabel()->isVisible());
    setOnline(true);
}

namespace {
// The stand-in, made to fail one way, or left out of reach.
void breakServer(TestServer &server, const QString &cause, const QString &method)
{
    if (cause == QLatin1String("500"))
        QVERIFY(server.setFault(method, QLatin1String(TestServer::FaultServerError)));
    else if (cause == QLatin1String("emptyData"))
        QVERIFY(server.setFault(method, QLatin1String(TestServer::FaultEmptyData)));
    else if (cause == QLatin1String("gone"))
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
}

void mendServer(TestServer &server)
{
    QVERIFY(server.clearFaults());
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server.baseUrl()));
}
} // namespace

void TestExamTab::productLoadSaysWhatHappened_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("said"); // on the cover; empty: no cover, the no-product label
    QTest::newRow("the server failed") << "500" << "1" << QStringLiteral("服务器出错了（500），请稍后重试");
    QTest::newRow("no server answers") << "gone" << "1" << QStringLiteral("网络连接失败，请检查网络后重试");
    QTest::newRow("refused with its text") << "" << "424242" << QStringLiteral("用户不存在");
    QTest::newRow("holds no product") << "emptyData" << "1" << QString();
}

// Products that could not be loaded are no user without products: the cover says
// what happened and a tap loads them once it is over. A user who holds none is told so.
void TestExamTab::productLoadSaysWhatHappened()
{
    QFETCH(QString, cause);
    QFETCH(QString, userId);
    QFETCH(QString, said);
    logIn(userId);
    breakServer(*m_server, cause, QStringLiteral("GetPaperProductList"));
    const auto mend = qScopeGuard([this] { mendServer(*m_server); });
    show(new JRExamController);
    if (said.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(m_tab->noBuyLabel()->isVisible(), 15000);
        QCOMPARE(m_tab->noBuyLabel()->text(), QStringLiteral("没有要学的课程哦！请购买....  "));
        QVERIFY(!m_tab->networkView());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->networkView(), 15000);
    QWidget *cover = m_tab->networkView();
    auto *reason = cover->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
    QVERIFY(reason);
    QTRY_COMPARE(reason->text(), said);
    QVERIFY(!m_tab->noBuyLabel()->isVisible());

    mendServer(*m_server);
    logIn(QStringLiteral("1"));
    QTest::mouseClick(cover, Qt::LeftButton, {}, cover->rect().center());
    QCOMPARE(waitRows(10), 10);
    QVERIFY(!m_tab->networkView());
    QVERIFY(!m_tab->noBuyLabel()->isVisible());
}

// A server that did not answer while the machine stayed online: once a check finds the
// network there (the tab shown again), the cover loads by itself, and only once per check.
void TestExamTab::theCoverLoadsAgainWhenTheNetworkIsBack()
{
    breakServer(*m_server, QStringLiteral("gone"), QStringLiteral("GetPaperProductList"));
    const auto mend = qScopeGuard([this] { mendServer(*m_server); });
    show(new JRExamController);
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->networkView(), 15000);
    const QPointer<QWidget> cover = m_tab->networkView();

    // Still gone: the check asks once more and the cover stays, saying why.
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->networkView() && m_tab->networkView() != cover.data(), 15000);
    auto *reason = m_tab->networkView()->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
    QVERIFY(reason);
    QCOMPARE(reason->text(), QStringLiteral("网络连接失败，请检查网络后重试"));

    mendServer(*m_server);
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    QCOMPARE(waitRows(10), 10);
    QVERIFY(!m_tab->networkView());
}

void TestExamTab::paperFetchFailureSaysWhyLongEnoughToRead_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("said"); // under "获取失败"
    QTest::newRow("the server failed") << "500" << QStringLiteral("服务器出错了（500），请稍后重试");
    QTest::newRow("no server answers") << "gone" << QStringLiteral("网络连接失败，请检查网络后重试");
    QTest::newRow("refused with its text") << "unknown paper" << QStringLiteral("试卷不存在");
}

// A paper that could not be fetched: "获取失败" with what happened under it, up long
// enough to be read.
void TestExamTab::paperFetchFailureSaysWhyLongEnoughToRead()
{
    QFETCH(QString, cause);
    QFETCH(QString, said);
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    // A paper no other case has run, so that the tap asks the server.
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, 6);
    Cache::deleteWithProductId(QStringLiteral("1"), QStringLiteral("1"), paper->PaperId, QStringLiteral("1"));
    const QString paperId = paper->PaperId;
    const auto restore = qScopeGuard([&] { paper->PaperId = paperId; });
    if (cause == QLatin1String("unknown paper"))
        paper->PaperId = QStringLiteral("987654");
    breakServer(*m_server, cause, QStringLiteral("GetQuestionListByPaperId"));
    const auto mend = qScopeGuard([this] { mendServer(*m_server); });
    clickRow(m_tab->examTableView(), 6);
    const auto failureUp = [] {
        jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
        return hud && hud->isVisible() && hud->labelText() == QStringLiteral("获取失败");
    };
    QTRY_VERIFY_WITH_TIMEOUT(failureUp(), 15000);
    QElapsedTimer shown;
    shown.start();
    QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(), said);
    QTRY_VERIFY_WITH_TIMEOUT(!failureUp(), 15000);
    QVERIFY2(shown.elapsed() >= 2800, qPrintable(QString::number(shown.elapsed())));
    QVERIFY(m_handed.isEmpty());
}


using jr::test::toasts;

void TestExamTab::aFailedPullKeepsThePapersAndSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("papersShown"); // the pull comes after two pages were shown
    QTest::addColumn<QString>("said");
    const QString failed = QStringLiteral("服务器出错了（500），请稍后重试");
    const QString gone = QStringLiteral("网络连接失败，请检查网络后重试");
    QTest::newRow("the server failed, papers shown") << "500" << true << failed;
    QTest::newRow("no server answers, papers shown") << "gone" << true << gone;
    QTest::newRow("the server failed, nothing shown yet") << "500" << false << failed;
}

// A pull that cannot be read is no answer: the papers shown stay, with the next page
// after them, and the reason is told; with none shown yet the cover says it instead of
// "no papers", and its tap loads them once the server is back.
void TestExamTab::aFailedPullKeepsThePapersAndSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(bool, papersShown);
    QFETCH(QString, said);
    const auto mend = qScopeGuard([this] { mendServer(*m_server); });
    if (!papersShown) {
        // The products come; their first page does not.
        breakServer(*m_server, cause, QStringLiteral("GetPaperList"));
        show(new JRExamController);
        QTRY_VERIFY_WITH_TIMEOUT(m_tab->networkView(), 15000);
        QCOMPARE(m_tab->btnArray().size(), 4);
        auto *reason = m_tab->networkView()->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
        QVERIFY(reason);
        QCOMPARE(reason->text(), said);
        QVERIFY(!m_tab->emptyLabel()->isVisible());
        mendServer(*m_server);
        QWidget *cover = m_tab->networkView();
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->rect().center());
        QCOMPARE(waitRows(10), 10);
        QVERIFY(!m_tab->networkView());
        return;
    }
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    m_tab->infiniteScrolling();
    QCOMPARE(waitRows(12), 12);
    const auto rowIds = [this] {
        QStringList ids;
        for (int row = 0; row < m_tab->listModel()->rowCount(); ++row)
            ids << m_tab->listModel()->itemAtRow(row)->paperItem()->PaperId;
        return ids;
    };
    const QStringList shown = rowIds();
    JRHUDManager::dismissTotast();
    breakServer(*m_server, cause, QStringLiteral("GetPaperList"));
    m_tab->examTableView()->triggerPullToRefresh();
    QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{said}, 15000);
    QCOMPARE(m_tab->examTableView()->pullToRefreshState(), jr::RefreshableListView::Stopped);
    QCOMPARE(rowIds(), shown);
    QVERIFY(!m_tab->emptyLabel()->isVisible());
    QVERIFY(!m_tab->networkView());

    // Back: the next page is the one after those shown, not page 1 again.
    mendServer(*m_server);
    JRHUDManager::dismissTotast();
    m_tab->infiniteScrolling();
    QTRY_COMPARE(toasts(), QStringList{QStringLiteral("没有更多数据！")});
    QCOMPARE(rowIds(), shown);
}

JR_TEST_GUI_MAIN(TestExamTab)

void TestExamTab::whatAnUploadFindsIsSaid_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("story");
    QTest::addColumn<QString>("said");
    // The row's upload: stored with its reply lost, redone and handed in again, and the
    // earlier run reaches the server after that.
    QTest::newRow("an earlier run reached the server late")
        << 1 << "late" << "较早的一次交卷晚到了服务器，已保留您最后一次的答卷并重新提交";
    // Not stored, its outcome not known either; a later run is handed in on another device.
    QTest::newRow("a later run from elsewhere over a run of unknown outcome")
        << 5 << "unknown" << "服务器上有您更晚交的答卷，本机的答卷已由它替换";
    // Accepted; a later run is handed in on another device.
    QTest::newRow("a later run from elsewhere over an accepted run")
        << 10 << "accepted" << "服务器上有您更晚交的答卷，本机的答卷已由它替换";
}

// The tab shown again after the server's run of a paper changed under a run handed in
// here: the tab says what became of that run, naming the paper, long enough to read.
void TestExamTab::whatAnUploadFindsIsSaid()
{
    const ShortDeadline deadline;
    QFETCH(int, row);
    QFETCH(QString, story);
    QFETCH(QString, said);
    const QString product = QStringLiteral("1");
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const auto runAnswering = [](const QString &code) {
        QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
        choose(*topics.at(0), code);
        return topics;
    };
    const auto handIn = [&](const QString &paperId, const QString &code, int secondsAgo) {
        const QList<QuestionsPtr> topics = runAnswering(code);
        Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, product, product, paperId,
                                               paperItem(paperId, "1"), 60,
                                               QDateTime::currentDateTime().addSecs(-secondsAgo).toString(format));
    };
    // The tab, as after a start, with the paper's row built.
    const auto showAgain = [&] { return showTabAgain(row); };
    QVERIFY(showAgain());
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, row);
    QVERIFY(paper && paper->IsAnswer != QLatin1String("1"));
    const QString paperId = paper->PaperId;
    handIn(paperId, QStringLiteral("A"), 120);
    if (story != QLatin1String("accepted")) {
        QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), story == QLatin1String("late")
                                                                      ? TestServer::FaultHangUp
                                                                      : TestServer::FaultServerError));
    }
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    QVERIFY(showAgain());
    QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("SubmitPaper")).count > sent, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(product, product, paperId, QStringLiteral("1")), 15000);
    QVERIFY(m_server->clearFaults());
    if (story == QLatin1String("late")) {
        Cache::reAnswerWithProductId(product, product, paperId);
        handIn(paperId, QStringLiteral("B"), 60);
    } else {
        // The other device hands in after the run here reached the server, a second on at least.
        const QString here = Cache::FinishTestDateWithProductId(product, product, paperId, QStringLiteral("1"))
                                 .value(QStringLiteral("FinishTestDate"))
                                 .toString();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(format) > here, 5000);
        bool stored = false;
        AFWebServiceClient::sharedClient()->submitPaperWithUserId(
            QStringLiteral("1"), paperId, product, product,
            UserAnswerJson::initwithAllTopic(runAnswering(QStringLiteral("C")), 30, paperId)->uploadText(),
            [&](const jr::WebServiceResult &r) { stored = r.ok() && r.reply().isSuccess(); });
        QTRY_VERIFY_WITH_TIMEOUT(stored, 15000);
    }

    QVERIFY(showAgain());
    QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("已答"));
    const QString text = QStringLiteral("“%1”").arg(paper->PaperName) + said;
    const auto toast = [&]() -> jr::ProgressHUD * {
        for (auto *hud : m_window->findChildren<jr::ProgressHUD *>()) {
            if (jr::viewTag(hud) == JRHUDManager::kToastTag && hud->isVisible() && hud->detailsLabelText() == text)
                return hud;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toast(), 15000);
    // A sentence to read: it stays 3 seconds at least, longer as it is long, 6 at most.
    int staysMs = 0;
    for (const QTimer *timer : toast()->findChildren<QTimer *>()) {
        if (timer->isActive() && timer->isSingleShot())
            staysMs = qMax(staysMs, timer->interval());
    }
    QVERIFY2(staysMs >= 3000 && staysMs <= 6000, qPrintable(QString::number(staysMs)));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(product, product, paperId, QStringLiteral("1")), 15000);
    QCOMPARE(Cache::allTopicsWithProductId(product, product, paperId, QStringLiteral("1")).isEmpty(),
             story != QLatin1String("late"));
}

// Another device hands a paper in while the list here is loaded, its row still saying
// 未答题. Opened here, the paper shows the server's run, rebuilt; going back builds the
// row again, and that run, the server's own, is not sent back to it: the server keeps
// one run and books its misses once.
void TestExamTab::aRunRebuiltFromTheServerIsNotSentAgain()
{
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    const int row = 2;
    const PaperItemPtr paper = JRPaperProduct::sharedInstance().paperItemOfCategoryIndex(0, row);
    QVERIFY(paper);
    const QString paperId = paper->PaperId;
    const QString product = QStringLiteral("1");
    QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("未答题"));

    // The other device: the paper as the server gives it, "A" chosen everywhere.
    bool fetched = false;
    JRPaperOpening::Fetched paperOnServer;
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(paperId, QStringLiteral("1"), QString(),
                                                                 [&](const jr::WebServiceResult &r) {
                                                                     paperOnServer = JRPaperOpening::readReply(r);
                                                                     fetched = true;
                                                                 });
    QTRY_VERIFY_WITH_TIMEOUT(fetched, 15000);
    QVERIFY(paperOnServer.ok);
    QList<QuestionsPtr> topics = paperOnServer.paperJson->layOutTopics();
    for (const QuestionsPtr &t : topics) {
        if (!t->isCase())
            choose(*t, QStringLiteral("A"));
    }
    const int runsBefore = runsOnServer(*m_server, paperId);
    bool stored = false;
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(
        QStringLiteral("1"), paperId, product, product, UserAnswerJson::initwithAllTopic(topics, 300, paperId)->uploadText(),
        [&](const jr::WebServiceResult &r) { stored = r.ok() && r.reply().isSuccess(); });
    QTRY_VERIFY_WITH_TIMEOUT(stored, 15000);
    QCOMPARE(runsOnServer(*m_server, paperId), runsBefore + 1);
    // That was six minutes before the paper is opened here: the server takes the same
    // answers sent again as another run.
    QVERIFY(m_server->dbExec(QStringLiteral("update submissions set submitted = strftime('%Y-%m-%d %H:%M:%S', submitted, "
                                      "'-360 seconds') where user_id = 1 and paper_id = ?"),
                       {paperId.toLongLong()}));
    const int booked = missesBooked(*m_server, paperId);
    QVERIFY(booked > 0);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;

    // Opened here: the results screen of the server's run; Escape goes back to the list.
    JRPaperHandOverHooks::setHook([this](const JRPaperHandOver &h) {
        m_handed.append(h);
        h.navigation->pushViewController(new jr::ViewController, false);
    });
    const auto unhook = qScopeGuard([this] { JRPaperHandOverHooks::setHook([this](const JRPaperHandOver &h) { m_handed.append(h); }); });
    clickRow(m_tab->examTableView(), row);
    QTRY_VERIFY_WITH_TIMEOUT(!m_handed.isEmpty(), 15000);
    QCOMPARE(m_handed.takeFirst().road, Road::ServerResult);
    QTRY_COMPARE(m_nav->viewControllers().size(), 2);
    QTRY_VERIFY(!m_nav->isAnimating());
    // Once "正在加载.." has gone from over the stack.
    const auto hudShown = [this] {
        const QList<jr::ProgressHUD *> huds = m_window->findChildren<jr::ProgressHUD *>();
        return std::any_of(huds.cbegin(), huds.cend(), [](const jr::ProgressHUD *hud) { return hud->isVisible(); });
    };
    QTRY_VERIFY(!hudShown());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    QTRY_COMPARE(m_nav->topViewController(), m_tab);

    // The row, built again, says answered and sends nothing.
    QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("已答"));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(product, product, paperId, QStringLiteral("1")), 15000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent);
    QCOMPARE(runsOnServer(*m_server, paperId), runsBefore + 1);
    QCOMPARE(missesBooked(*m_server, paperId), booked);
    QCOMPARE(int(m_tab->listModel()->itemAtRow(row)->lastAction), int(JRExamCellItem::Action::None));

    // The tab again, as after a start: the list now says answered at that run's time.
    cleanup();
    JRPaperProduct::sharedInstance().clear();
    show(new JRExamController);
    QCOMPARE(waitRows(10), 10);
    QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("已答"));
    QCOMPARE(int(m_tab->listModel()->itemAtRow(row)->lastAction), int(JRExamCellItem::Action::None));
    QVERIFY(!Cache::isUploading(product, product, paperId, QStringLiteral("1")));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent);
    QCOMPARE(missesBooked(*m_server, paperId), booked);
    clickRow(m_tab->examTableView(), row);
    QCOMPARE(m_handed.size(), 1);
    QCOMPARE(m_handed.takeFirst().road, Road::CachedResult);
}

void TestExamTab::aHandInTurnedAwayIsTold_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("said"); // after "“paper”"; empty: nothing is said
    QTest::newRow("the server refuses it without a word")
        << 7 << "refused" << "交卷未成功：服务器未接受。答卷已保存在本机，稍后会重新提交";
    QTest::newRow("a proxy asks for its credentials (407)")
        << 8 << "407" << "交卷未成功：代理服务器需要验证身份，请检查代理设置。答卷已保存在本机，稍后会重新提交";
    // Stored, but the answer says neither "1" nor "0": nothing is told, and the run is
    // read back, not sent again.
    QTest::newRow("an answer that says neither") << 11 << "odd" << QString();
}

// A run handed in here whose upload is turned away shows its results and 已答 as any
// does; the tab then says the hand-in did not go through and why, naming the paper.
void TestExamTab::aHandInTurnedAwayIsTold()
{
    QFETCH(int, row);
    QFETCH(QString, how);
    QFETCH(QString, said);
    const ShortDeadline deadline;
    const QString product = QStringLiteral("1");
    const auto showAgain = [&] { return showTabAgain(row); };
    const PaperItemPtr paper = showWithRunHandedIn(row);
    QVERIFY(paper);
    const QString paperId = paper->PaperId;
    const int runsBefore = runsOnServer(*m_server, paperId);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const int reads = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count;
    jr::test::HoldingRelay proxy(m_server->port(), "/StudyAndTestManagement.asmx/SubmitPaper",
                                 jr::test::HoldingRelay::Taken::ProxyAuthRequired);
    if (how == QLatin1String("407")) {
        QVERIFY(proxy.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(proxy.baseUrl()));
    } else {
        QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"),
                                   how == QLatin1String("refused") ? QStringLiteral("silentRefusal") : QStringLiteral("oddResult")));
    }
    const auto mend = qScopeGuard([this] { mendServer(*m_server); });
    JRHUDManager::dismissTotast();

    // Back on the tab after the hand-in: the row shows it answered and sends it.
    QVERIFY(showAgain());
    QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("已答"));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(product, product, paperId, QStringLiteral("1")), 15000);
    if (how == QLatin1String("407"))
        QCOMPARE(proxy.heldInAll(), 1);
    else
        QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    const QString text = QStringLiteral("“%1”").arg(paper->PaperName) + said;
    if (!said.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(text), 15000);
        // Still due: the row's next showing sends it again.
        QCOMPARE(Cache::unsureRunWithProductId(product, product, paperId, QStringLiteral("1")), Cache::Unsure::None);
        QVERIFY(!Cache::isUploadedWithProductId(product, product, paperId, QStringLiteral("1")));
        if (how == QLatin1String("407"))
            QCOMPARE(runsOnServer(*m_server, paperId), runsBefore);
        return;
    }
    // Nothing said: the reply's own work is done and no toast came of it.
    for (const QString &toast : toasts())
        QVERIFY2(!toast.contains(QStringLiteral("交卷未成功")), qPrintable(toast));
    QCOMPARE(Cache::unsureRunWithProductId(product, product, paperId, QStringLiteral("1")), Cache::Unsure::ThisRun);
    QCOMPARE(runsOnServer(*m_server, paperId), runsBefore + 1);
    // Shown again: read back once it can no longer land, found, and not sent again.
    mendServer(*m_server);
    QVERIFY(showAgain());
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(product, product, paperId, QStringLiteral("1")), 15000);
    const auto read = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId"));
    QVERIFY(read.count > reads);
    QVERIFY(read.query.contains(QStringLiteral("paperId=") + paperId));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(runsOnServer(*m_server, paperId), runsBefore + 1);
    QVERIFY(Cache::isUploadedWithProductId(product, product, paperId, QStringLiteral("1")));
}

void TestExamTab::aPullSetsEachRowAgainstTheListRead_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("elsewhere"); // else a hand-in turned away, then the refusal lifted
    QTest::newRow("a hand-in turned away, the refusal lifted") << 2 << false;
    QTest::newRow("a run under way, a later run from another device") << 3 << true;
}

// A pull reads the list again and every row is set against it, as at a tab switch: a
// hand-in turned away before goes once the refusal lifted, and a later run handed in on
// another device replaces the run under way here.
void TestExamTab::aPullSetsEachRowAgainstTheListRead()
{
    QFETCH(int, row);
    QFETCH(bool, elsewhere);
    const QString product = QStringLiteral("1");
    const QString user = QStringLiteral("1");
    const auto showAgain = [&] { return showTabAgain(row); };
    // Whatever an earlier case left of the paper here goes first.
    const PaperItemPtr paper = showWithRunHandedIn(row, true);
    QVERIFY(paper);
    const QString paperId = paper->PaperId;
    const QString name = paper->PaperName;
    QList<QuestionsPtr> topics = Cache::allTopicsWithProductId(product, product, paperId, user);
    const int runsBefore = runsOnServer(*m_server, paperId);
    const auto mend = qScopeGuard([this] { mendServer(*m_server); });
    if (!elsewhere) {
        QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), QStringLiteral("silentRefusal")));
        JRHUDManager::dismissTotast();
    }
    // Back on the tab after the hand-in: the row sends it.
    QVERIFY(showAgain());
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(product, product, paperId, user), 15000);
    QString saved;
    if (elsewhere) {
        QVERIFY(Cache::isUploadedWithProductId(product, product, paperId, user));
        // Redone here and left under way.
        Cache::reAnswerWithProductId(product, product, paperId);
        Cache::addStatusWithAllTopics(topics, product, product, paperId, paperItem(paperId, "0"), 30);
        saved = Cache::FinishTestDateWithProductId(product, product, paperId, user).value("FinishTestDate").toString();
        QVERIFY(showAgain());
        QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("正在答"));
        // Another device, later.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) > saved,
                                 5000);
        bool stored = false;
        QList<QuestionsPtr> other = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
        choose(*other.at(0), QStringLiteral("B"));
        AFWebServiceClient::sharedClient()->submitPaperWithUserId(
            user, paperId, product, product, UserAnswerJson::initwithAllTopic(other, 80, paperId)->uploadText(),
            [&](const jr::WebServiceResult &r) { stored = r.ok() && r.reply().isSuccess(); });
        QTRY_VERIFY_WITH_TIMEOUT(stored, 15000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(
            toasts().contains(QStringLiteral("“%1”交卷未成功：服务器未接受。答卷已保存在本机，稍后会重新提交").arg(name)),
            15000);
        QVERIFY(!Cache::isUploadedWithProductId(product, product, paperId, user));
        QVERIFY(m_server->clearFaults());
    }
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;

    // The user pulls the list.
    const int lists = m_server->lastRequest(QStringLiteral("GetPaperList")).count;
    m_tab->examTableView()->triggerPullToRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("GetPaperList")).count > lists, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_tab->examTableView()->pullToRefreshState(), jr::RefreshableListView::Stopped, 15000);
    QVERIFY(waitRows(row + 1) > row);
    if (elsewhere) {
        QCOMPARE(m_tab->listModel()->itemAtRow(row)->socre, QStringLiteral("已答"));
        QVERIFY(Cache::allTopicsWithProductId(product, product, paperId, user).isEmpty());
        QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paperId), runsBefore + 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(Cache::isUploadedWithProductId(product, product, paperId, user), 15000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
}

#include "tst_exam_tab.moc"
