// The question-bank store against the stand-in: products, paging, offline listing,
// error books and the per-user catalogue.
#include "ExamFixtures.h"

#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/JRQuestionText.h"
#include "exam/core/JRRunScore.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QThread>
#include <QUrlQuery>
#include <QtTest/QtTest>

using namespace examtest;
using namespace jr::exam;
using Cache = JRExaminationCacheTool;
using jr::test::TestServer;

namespace {
// Collects what one completion delivers: how many times it ran, the last Result, and whether it
// ran on the application's main thread. The block captures `this`, so the Answer must outlive the
// request it is handed to; each case waits on it before returning.
struct Answer {
    int calls = 0;
    Result result;
    bool onMainThread = false;
    Completion block()
    {
        return [this](const Result &r) {
            ++calls;
            result = r;
            onMainThread = QThread::currentThread() == qApp->thread();
        };
    }
    // Spins the event loop for up to 15 seconds until the first call. A completion that already
    // ran synchronously counts at once. A timeout returns false, so a QVERIFY on it fails the
    // case.
    bool wait() { return QTest::qWaitFor([this] { return calls > 0; }, 15000); }
};

// Reads one parameter of a recorded request, fully decoded. A missing key yields an empty string,
// so comparing with QString() also passes when the parameter was not sent.
QString query(const TestServer::Request &r, const QString &key)
{
    return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
}

// Forces the reachability status the store consults. Offline, the product list comes from the
// written catalogue file, not from memory. Cases that go offline set it back at their end, and
// init() sets it online before every case.
void setOnline(bool online)
{
    JRReachabilityManger::setForcedStatusForTesting(online ? JRReachabilityManger::ReachableViaWiFi
                                                           : JRReachabilityManger::NotReachable);
}
} // namespace

// Every slot works on the one shared JRPaperProduct, so init() empties it between cases; the
// TestServer started in initTestCase serves the whole run.
class TestExamStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void productsAndPagingToTheEnd();
    void refusedProductLoadKeepsProducts();
    void failedReloadKeepsTheList_data();
    void failedReloadKeepsTheList();
    void submittedRunShowsAnsweredAndFillsErrorBook();
    void offlineListsCachedPapersFromCatalogue();
    void catalogueIsPerUser();
    void restartWithServerDown();

private:
    void loadProducts();
    JRPaperProduct &store() { return JRPaperProduct::sharedInstance(); }
    std::unique_ptr<TestServer> m_server;
};

// The client asks the provider for the user on each request, so whichever id logIn set last is the
// one the server sees.
void TestExamStore::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->isRunning());
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        return jr::WebServiceUser{JRCenterInfo::sharedInstance().UserId(), QStringLiteral("demo")};
    });
}

// Order matters: online and logged in as "1" before clear(), so that nothing from the previous
// case's products or user survives.
void TestExamStore::init()
{
    setOnline(true);
    logIn(QStringLiteral("1"));
    store().clear();
}

// Loads user 1's products. A failed QVERIFY here only leaves this helper: the case is marked
// failed, but the caller goes on.
void TestExamStore::loadProducts()
{
    Answer a;
    store().GetPaperProductByUserId(QStringLiteral("1"), a.block());
    QVERIFY(a.wait());
    QVERIFY(isSuccess(a.result));
}

void TestExamStore::productsAndPagingToTheEnd()
{
    loadProducts();
    QCOMPARE(store().categoryListData().size(), 4);
    QCOMPARE(store().countOfMyErrorQuestionCategory(), 4);
    const JRPaperCategoryPtr first = store().categoryListData().first();
    QCOMPARE(first->ProductId, QStringLiteral("1"));
    QCOMPARE(first->ProductType, QStringLiteral("1"));
    QVERIFY(JRQuestionText::decodeEncodedText(first->ProductName).endsWith(QStringLiteral("题库")));
    QCOMPARE(store().ErrorCategoryListData().first()->ProductId, QStringLiteral("1"));

    Answer page1;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 0, page1.block());
    QVERIFY(page1.wait());
    QVERIFY(isSuccess(page1.result));
    // The server holds 12 papers for this product at 10 a page. After the first page, currentPage
    // is the next page to ask for (2), and PageCount is 12 divided by 10, rounded up, which is 2.
    QCOMPARE(first->dataList.size(), 10);
    QCOMPARE(first->currentPage, 2u);
    QCOMPARE(first->InfoCount, 12u);
    QCOMPARE(first->PageCount, 2u);
    QVERIFY(!first->time.isEmpty());
    const auto req1 = m_server->lastRequest(QStringLiteral("GetPaperList"));
    QCOMPARE(query(req1, "pageIndex"), QStringLiteral("1"));
    QCOMPARE(query(req1, "pageSize"), QStringLiteral("10"));
    // The first page is asked without a time stamp; the reply's stamp is kept in `time` for later
    // pages.
    QCOMPARE(query(req1, "time"), QString());
    QCOMPARE(query(req1, "ProductId"), QStringLiteral("1"));
    // The index accessors are bounds-checked: row 10 of 10 papers, category 4 of 4 and category -1
    // give zero or null rather than reading past the lists.
    QCOMPARE(store().countOfCategoryListDataByIndex(0), 10);
    QCOMPARE(store().paperItemOfCategoryIndex(0, 0)->IsAnswer.isEmpty(), false);
    QVERIFY(!store().paperItemOfCategoryIndex(0, 10));
    QCOMPARE(store().countOfCategoryListDataByIndex(4), 0);
    QVERIFY(!store().paperItemOfCategoryIndex(-1, 0));

    Answer page2;
    store().infiniteScrollingCourseBoxListByUserId(QStringLiteral("1"), 0, page2.block());
    QVERIFY(page2.wait());
    QVERIFY(isSuccess(page2.result));
    QCOMPARE(first->dataList.size(), 12);
    const auto req2 = m_server->lastRequest(QStringLiteral("GetPaperList"));
    QCOMPARE(query(req2, "pageIndex"), QStringLiteral("2"));
    // The second page sends the stamp from the first, so paging stays on the list as it was first
    // read; 10 and 2 make 12 papers.
    QCOMPARE(query(req2, "time"), first->time);

    // Past the last page: answered at once, nothing sent.
    Answer page3;
    store().infiniteScrollingCourseBoxListByUserId(QStringLiteral("1"), 0, page3.block());
    // currentPage 3 is past PageCount 2, so the completion runs before the call returns, without
    // waiting, and the last recorded request is still page 2.
    QCOMPARE(page3.calls, 1);
    QCOMPARE(errorText(page3.result), QStringLiteral("没有更多数据！"));
    QCOMPARE(query(m_server->lastRequest(QStringLiteral("GetPaperList")), "pageIndex"), QStringLiteral("2"));
    QCOMPARE(first->dataList.size(), 12);
}

void TestExamStore::refusedProductLoadKeepsProducts()
{
    loadProducts();
    Answer a;
    // User 424242 is unknown to the server: the refusal carries the server's text and the four
    // products loaded before stay in memory.
    store().GetPaperProductByUserId(QStringLiteral("424242"), a.block());
    QVERIFY(a.wait());
    QCOMPARE(errorText(a.result), QStringLiteral("用户不存在"));
    QCOMPARE(store().categoryListData().size(), 4);
}

void TestExamStore::failedReloadKeepsTheList_data()
{
    // Each row names a TestServer fault for GetPaperList; the empty row instead points the client
    // at port 9 on the local host, where this case expects nothing to answer.
    QTest::addColumn<QString>("fault"); // empty: no server answers
    QTest::newRow("the server failed") << QString::fromLatin1(TestServer::FaultServerError);
    QTest::newRow("a damaged reply") << QString::fromLatin1(TestServer::FaultHtml);
    QTest::newRow("no server answers") << QString();
}

// A reload of page 1 that fails is no answer: the papers held, the next page and the
// list's time stamp stay as they were, and the next page goes on after them.
void TestExamStore::failedReloadKeepsTheList()
{
    QFETCH(QString, fault);
    loadProducts();
    const JRPaperCategoryPtr product = store().categoryListData().at(0);
    Answer ok;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 0, ok.block());
    QVERIFY(ok.wait());
    QCOMPARE(product->dataList.size(), 10);
    const QString stamp = product->time;
    const PaperItemPtr first = product->dataList.first();
    if (fault.isEmpty())
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
    else
        QVERIFY(m_server->setFault(QStringLiteral("GetPaperList"), fault));
    Answer failed;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 0, failed.block());
    QVERIFY(failed.wait());
    // The base URL and the faults are put back before the checks, so a failing check below cannot
    // leave later cases pointed at a broken server.
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    QVERIFY(m_server->clearFaults());
    QVERIFY(!isSuccess(failed.result));
    QVERIFY(errorText(failed.result).isNull()); // the client's failure, not a text
    QCOMPARE(product->dataList.size(), 10);
    QCOMPARE(product->dataList.first(), first);
    // Page, stamp and the very same first item survive the failed reload, so the scroll below
    // still asks page 2 with the old stamp and reaches 12 papers.
    QCOMPARE(product->currentPage, 2u);
    QCOMPARE(product->time, stamp);

    Answer next;
    store().infiniteScrollingCourseBoxListByUserId(QStringLiteral("1"), 0, next.block());
    QVERIFY(next.wait());
    QVERIFY(isSuccess(next.result));
    const auto asked = m_server->lastRequest(QStringLiteral("GetPaperList"));
    QCOMPARE(query(asked, "pageIndex"), QStringLiteral("2"));
    QCOMPARE(query(asked, "time"), stamp);
    QCOMPARE(product->dataList.size(), 12);
}

void TestExamStore::submittedRunShowsAnsweredAndFillsErrorBook()
{
    loadProducts();
    const JRPaperCategoryPtr product = store().categoryListData().at(2);
    Answer page;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 2, page.block());
    QVERIFY(page.wait());
    const PaperItemPtr paper = product->dataList.first();
    QCOMPARE(paper->IsAnswer, QStringLiteral("0"));
    QCOMPARE(paper->AnswerDate, QString());

    // Fetch the paper, answer every question with "A", store it finished and upload it.
    bool done = false;
    JRPaperOpening::Fetched fetched;
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(paper->PaperId, QStringLiteral("1"), paper->PaperInstanceId,
                                                                 [&](const jr::WebServiceResult &r) {
                                                                     fetched = JRPaperOpening::readReply(r);
                                                                     done = true;
                                                                 });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QVERIFY(fetched.ok);
    // A paper never handed in comes back with no user answer sheet.
    QVERIFY(!fetched.userAnswerJson);
    QList<QuestionsPtr> topics = fetched.paperJson->layOutTopics();
    QCOMPARE(topics.size(), 25);
    for (const auto &t : topics) {
        if (t->isCase()) {
            for (const auto &c : t->ChildQuestions)
                choose(*c, "A");
        } else {
            choose(*t, "A");
        }
    }
    // Stores the run as finished, with the misses JRRunScore counts, 125 seconds spent and the
    // current time as its finish.
    Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, product->ProductId,
                                           product->ProductType, paper->PaperId, paper, 125,
                                           QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"));
    Cache::submitPaperWithProductId(product->ProductId, product->ProductType, paper->PaperId, "1", paper);
    // Submitting gives no completion here; the AnswerDate filled in on the PaperItem is what shows
    // the upload landed.
    QTRY_VERIFY_WITH_TIMEOUT(!paper->AnswerDate.isEmpty(), 15000);

    Answer reload;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 2, reload.block());
    QVERIFY(reload.wait());
    const PaperItemPtr listed = product->dataList.first();
    QCOMPARE(listed->PaperId, paper->PaperId);
    QCOMPARE(listed->IsAnswer, QStringLiteral("1"));
    QCOMPARE(listed->AnswerDate, paper->AnswerDate);

    // The server now answers with the user's sheet.
    done = false;
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(paper->PaperId, QStringLiteral("1"), paper->PaperInstanceId,
                                                                 [&](const jr::WebServiceResult &r) {
                                                                     fetched = JRPaperOpening::readReply(r);
                                                                     done = true;
                                                                 });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QVERIFY(fetched.userAnswerJson);
    // 125 seconds go up as "00:02:05", two minutes and five seconds, and rebuild() turns that back
    // into 125.
    QCOMPARE(fetched.userAnswerJson->Exhausted, QStringLiteral("00:02:05"));
    const auto rebuilt = JRPaperOpening::rebuild(*fetched.paperJson, *fetched.userAnswerJson);
    QCOMPARE(rebuilt.seconds, 125);
    QCOMPARE(rebuilt.topics.at(5)->currentOption().sortedCodes(), QStringLiteral("A"));

    // The questions not answered "A" rightly are in that user's error book, read on the main thread.
    Answer book;
    // First page of the error book for product index 2, up to 50 entries; its completion must run
    // on the main thread.
    store().refreshMyErrorQuestionListByNumberOfQuestions(50, QStringLiteral("1"), 2, book.block());
    QVERIFY(book.wait());
    QVERIFY(isSuccess(book.result));
    QVERIFY(book.onMainThread);
    const int wrong = JRRunScore::of(topics).errorQuestions.size();
    // At least this run's misses: the book may already hold entries from earlier hand-ins of the
    // same user.
    QVERIFY(store().countOfErrorCategoryListDataByIndex(2) >= wrong);
    const MyErrorQuestionItemPtr entry = store().errorQuestionOfCategoryIndex(2, 0);
    QVERIFY(entry);
    QCOMPARE(entry->Selection, QStringLiteral("A"));
    QVERIFY(!entry->AnswerJson.isEmpty());
    QVERIFY(!store().errorQuestionOfCategoryIndex(2, -1));
    QVERIFY(!store().errorQuestionOfCategoryIndex(9, 0));
    // One page read, so the book's next page is 2. The error accessors bound-check like the paper
    // ones: row -1 and category 9 give null.
    QCOMPARE(store().ErrorCategoryListData().at(2)->currentPage, 2u);

    // Another user's book stays empty.
    logIn(QStringLiteral("424242"));
    Answer other;
    store().refreshMyErrorQuestionListByUserId(QStringLiteral("424242"), 2, other.block());
    QVERIFY(other.wait());
    QCOMPARE(errorText(other.result), QStringLiteral("用户不存在"));
}

void TestExamStore::offlineListsCachedPapersFromCatalogue()
{
    loadProducts();
    Answer page;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 0, page.block());
    QVERIFY(page.wait());
    const JRPaperCategoryPtr product = store().categoryListData().first();
    const PaperItemPtr cached = product->dataList.at(3);
    // A run under way, 12 seconds spent, for the fourth paper, then the catalogue written with the
    // products and papers held now.
    Cache::addStatusWithAllTopics(PaperJson::initWithDict(paperRecord(5))->layOutTopics(), product->ProductId,
                                  product->ProductType, cached->PaperId, cached, 12);
    QVERIFY(store().writeCatalogue());

    // Other products in memory: offline, the file's products win.
    store().categoriesInMemory().clear();
    // Memory now holds a single product "99". Offline, the four products from the file are listed
    // instead, each paper kept but only those with a run on this device counted: one for the first
    // product, none for the second.
    store().categoriesInMemory().append(JRPaperCategory::initWithDict(QJsonObject{{"ProductId", "99"}}));
    setOnline(false);
    QCOMPARE(store().categoryListData().size(), 4);
    QCOMPARE(store().categoryListData().first()->dataList.size(), 10);
    QCOMPARE(store().countOfCategoryListDataByIndex(0), 1);
    QCOMPARE(store().paperItemOfCategoryIndex(0, 0)->PaperId, cached->PaperId);
    QCOMPARE(store().countOfCategoryListDataByIndex(1), 0);

    // Cached after its count was stored: hidden until the counts are emptied.
    const PaperItemPtr later = store().categoryListData().first()->dataList.at(5);
    Cache::addStatusWithAllTopics(PaperJson::initWithDict(paperRecord(5))->layOutTopics(), product->ProductId,
                                  product->ProductType, later->PaperId, later, 12);
    // The second paper was cached after the first product's shown papers were worked out, so the
    // count stays 1 until paperItemShowFlags is emptied; then it is 2, in list order, with that
    // paper second.
    QCOMPARE(store().countOfCategoryListDataByIndex(0), 1);
    store().paperItemShowFlags().clear();
    QCOMPARE(store().countOfCategoryListDataByIndex(0), 2);
    QCOMPARE(store().paperItemOfCategoryIndex(0, 1)->PaperId, later->PaperId);
    setOnline(true);
}

void TestExamStore::catalogueIsPerUser()
{
    loadProducts();
    QVERIFY(store().writeCatalogue());
    const QString mine = JRPaperProduct::catalogueFilePath(QStringLiteral("1"));
    QVERIFY(QFileInfo::exists(mine));
    QVERIFY(mine.endsWith(QStringLiteral("/categoryListData.txt")));
    // section(u'/', 0, -3) drops the file name and the user's directory from user 1's path; a user
    // id of "../../etc" must still give a path inside that common root.
    QVERIFY(JRPaperProduct::catalogueFilePath(QStringLiteral("../../etc")).startsWith(
        QDir(JRPaperProduct::catalogueFilePath(QStringLiteral("1"))).absolutePath().section(u'/', 0, -3)));

    // User 2 has no catalogue file, so offline the list is empty even though user 1's file exists.
    logIn(QStringLiteral("2"));
    store().clear();
    setOnline(false);
    QVERIFY(store().categoryListData().isEmpty());
    setOnline(true);
}

void TestExamStore::restartWithServerDown()
{
    loadProducts();
    Answer page;
    store().refreshCourseBoxListByUserId(QStringLiteral("1"), 0, page.block());
    QVERIFY(page.wait());
    const JRPaperCategoryPtr product = store().categoryListData().first();
    const PaperItemPtr paper = product->dataList.at(1);
    QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
    choose(*topics.first(), "A");
    // The listed record is marked answered first, as a submit does, so the stored run is a
    // finished one with 30 seconds spent.
    paper->IsAnswer = QStringLiteral("1"); // a submit marks the listed record before storing it
    Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, product->ProductId,
                                           product->ProductType, paper->PaperId, paper, 30, "2026-01-02 03:04:05");
    QVERIFY(store().writeCatalogue());

    // The app restarts (memory and database handle gone) while the server is down.
    m_server->stop();
    Cache::close();
    store().clear();
    Answer down;
    store().GetPaperProductByUserId(QStringLiteral("1"), down.block());
    QVERIFY(down.wait());
    QVERIFY(!isSuccess(down.result));
    // Online, the list comes only from the server, so a failed load leaves it empty although the
    // catalogue file exists.
    QVERIFY(store().categoryListData().isEmpty());

    setOnline(false);
    QCOMPARE(store().categoryListData().size(), 4);
    QVERIFY(store().countOfCategoryListDataByIndex(0) >= 1);
    // Offline, the finished run is read back from the reopened cache: its kept answer "A" and its
    // 30 seconds.
    const auto road = JRPaperOpening::cachedRoad(product->ProductId, product->ProductType, *paper, "1");
    QCOMPARE(road.kind, JRPaperOpening::CachedRoad::CachedResult);
    QCOMPARE(road.topics.first()->currentOption().sortedCodes(), QStringLiteral("A"));
    QCOMPARE(road.exhausted, 30);
    setOnline(true);
    // The client is pointed at the server's base URL again once the server is back.
    QVERIFY(m_server->restart());
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
}

JR_TEST_MAIN(TestExamStore)
#include "tst_exam_store.moc"
