// The course managers against the local stand-in server: paging by time stamp and
// its key per method, the end of a list, failed replies keeping the data.
#include "account/core/JRCenterInfo.h"
#include "course/core/JRCourseManger.h"
#include "course/core/JRLearningManger.h"
#include "course/core/JRLearnningOnlineCommentsManger.h"
#include "course/core/JROpenClassManger.h"
#include "net/AFWebServiceClient.h"
#include "news/core/NewsText.h"

#include "tests/support/HoldingRelay.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QScopeGuard>
#include <QSet>
#include <QUrlQuery>
#include <QtTest/QtTest>

#include <memory>

using namespace jr::course;
using jr::test::TestServer;

namespace {

// Collects one completion. The callback captures this by pointer, so the Answer must outlive the
// request it was handed to. A second call overwrites result and raises calls, which is why tests
// check calls == 1 where a double answer matters.
struct Answer {
    int calls = 0;
    Result result;
    Completion block()
    {
        return [this](const Result &r) {
            ++calls;
            result = r;
        };
    }
    // Spins the Qt event loop until the first call or the timeout, 15 s by default, and returns
    // false on timeout. Once calls is above zero, later waits return at once.
    bool wait(int ms = 15000) { return QTest::qWaitFor([this] { return calls > 0; }, ms); }
};

// Fully decoded value of one query key. It reads empty both for a missing key and for a key sent
// empty, so tests pair it with queryHas when the difference matters.
QString queryValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(req.query).queryItemValue(key, QUrl::FullyDecoded);
}

// True also for a key sent with an empty value. This tells a first page that sends "Time=" apart
// from one that leaves the key out.
bool queryHas(const TestServer::Request &req, const QString &key) { return QUrlQuery(req.query).hasQueryItem(key); }

// One paged list of the course managers, as a late page sees it.
struct PagedList {
    // Held as a full path because the relay holds replies whose request path starts with this
    // prefix. lastRequest, by contrast, takes the bare method name.
    QByteArray path;    // the web method's address, held at the relay
    // Page 1 must come back full at this size, so that a page 2 exists to be held. Lesson lists
    // set it to 5.
    quint32 pageSize = 10;
    // ask issues one page request for the list under test. ids returns the identifiers the list
    // holds, in order, and is used both to compare lists and to spot a row held twice.
    std::function<void(quint32 page, Completion done)> ask;
    std::function<QStringList()> ids;
    std::function<void()> emptied; // what a screen calls when it empties the list
    // The list after a switch: another class's comments.
    std::function<void(quint32 page, Completion done)> askOther;
};

// Each name becomes one data row of failedRepliesKeepTheData, which sets that fault on four
// methods at once.
const char *const kFailures[] = {TestServer::FaultTruncatedJson, TestServer::FaultHtml, TestServer::FaultServerError,
                                 TestServer::FaultMissingResult, TestServer::FaultEmptyBody};

} // namespace

// One server is created on first use and shared by all test functions. The shared client's base
// URL and the center's user id are global state: tests that route through a relay or change the
// user put them back.
class TstCourseManagers : public QObject {
    Q_OBJECT

private:
    // Created lazily by ensureServer and kept for the whole run, so faults and stored comments
    // persist between tests unless cleared.
    std::unique_ptr<TestServer> m_server;

    // Every test calls this first. It creates the server once and clears faults left by an earlier
    // row, since failedRepliesKeepTheData never removes its own. It also points the shared client
    // back at the server directly.
    void ensureServer()
    {
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
        QVERIFY(m_server->clearFaults());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    // Issues one call and blocks on the event loop until its completion arrives. A timeout turns
    // into a failure Result, so the caller's isSuccess check fails instead of hanging.
    template <typename Call> Result run(Call call)
    {
        Answer a;
        call(a.block());
        if (!a.wait())
            return failure(QStringLiteral("timed out"));
        return a.result;
    }

private Q_SLOTS:
    // Runs once before all tests. The user provider is what the client reads for each request, and
    // the tests compare the userId query value against "1". The center's user id and login flag
    // must also be set for managers that read them.
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.0"));
        // The demo account of the stand-in.
        AFWebServiceClient::setLoggedInUserProvider(
            [] { return std::optional<jr::WebServiceUser>(jr::WebServiceUser{QStringLiteral("1"), QStringLiteral("demo")}); });
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
        JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), true);
    }

    // Page 1 sends an empty Time key and gets back a stamp, which page 2 must send unchanged. 14
    // courses at 10 per page give PageCount 2, the ceiling of 14/10.
    void openClassPagesByTimeStamp()
    {
        ensureServer();
        JROpenClassManger m;
        QVERIFY(isSuccess(run([&](Completion c) { m.getPublicCategoryListWithcompleteBlock(c); })));
        // The category list holds 6 entries. The first one is used for all course pages below.
        QCOMPARE(m.CategoryArray().size(), 6);
        QCOMPARE(m.CategoryArray().first()->SubjectName(), QString::fromUtf8("银行从业"));
        const JROpenClassCourseItemPtr bank = m.CategoryArray().first();

        QVERIFY(isSuccess(run([&](Completion c) { m.getPublicCourseListWithCategoryItem(bank, 1, 10, c); })));
        TestServer::Request req = m_server->lastRequest(QStringLiteral("GetPublicCourseList"));
        // Both checks together prove the key is sent with an empty value rather than left out.
        QCOMPARE(queryValue(req, QStringLiteral("Time")), QString());
        QVERIFY(queryHas(req, QStringLiteral("Time")));
        QCOMPARE(queryValue(req, QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(queryValue(req, QStringLiteral("pageSize")), QStringLiteral("10"));
        // courseCount is what the category holds (10). InfoCount is the server's total (14), which
        // gives 2 pages.
        QCOMPARE(bank->courseCount(), 10);
        QCOMPARE(bank->InfoCount(), 14u);
        QCOMPARE(bank->PageCount(), 2u);
        const QString stamp = bank->time();
        QVERIFY(!stamp.isEmpty());

        QVERIFY(isSuccess(run([&](Completion c) { m.getPublicCourseListWithCategoryItem(bank, 2, 10, c); })));
        req = m_server->lastRequest(QStringLiteral("GetPublicCourseList"));
        QCOMPARE(queryValue(req, QStringLiteral("Time")), stamp);
        // Page 2 appends the remaining 4 rows: 10 + 4 = 14.
        QCOMPARE(bank->courseCount(), 14);

        // No end-of-list rule here: page 3 still goes out and adds nothing.
        QVERIFY(isSuccess(run([&](Completion c) { m.getPublicCourseListWithCategoryItem(bank, 3, 10, c); })));
        // Unlike the lesson lists, the request for page 3 reaches the server, as its page value
        // shows.
        QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetPublicCourseList")), QStringLiteral("page")),
                 QStringLiteral("3"));
        QCOMPARE(bank->courseCount(), 14);

        // A first page replaces what the category held.
        QVERIFY(isSuccess(run([&](Completion c) { m.getPublicCourseListWithCategoryItem(bank, 1, 10, c); })));
        // Page 1 again leaves 10 rows, not 24, because the first page replaces the held courses
        // instead of appending.
        QCOMPARE(bank->courseCount(), 10);
    }

    // Replies that cannot be read, or refusals, are failures: the data stay.
    void failedRepliesKeepTheData_data()
    {
        // One row per fault, named by the fault string itself.
        QTest::addColumn<QString>("fault");
        for (const char *f : kFailures)
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // Data are loaded through three managers while the server is healthy. Faults then go on four
    // methods, and every request must fail while the held counts stay unchanged.
    void failedRepliesKeepTheData()
    {
        QFETCH(QString, fault);
        ensureServer();

        JROpenClassManger open;
        QVERIFY(isSuccess(run([&](Completion c) { open.getPublicCategoryListWithcompleteBlock(c); })));
        // Kept as a pointer so that a later check can prove the very same category object survives
        // the failed reload.
        const auto bank = open.CategoryArray().first();
        QVERIFY(isSuccess(run([&](Completion c) { open.getPublicCourseListWithCategoryItem(bank, 1, 10, c); })));

        JRCourseManger lessons;
        lessons.setClassId(QStringLiteral("11"));
        lessons.setPackageId(QStringLiteral("1"));
        lessons.setOrgCode(QStringLiteral("JR0001"));
        QVERIFY(isSuccess(run([&](Completion c) { lessons.getCourseListsWithReturnBlock(c); })));
        // Class 11 has 8 lessons, loaded whole in one request.
        QCOMPARE(lessons.numbersOfInfoCount(), 8u);

        // A shared singleton, so its packages carry into later tests. Each row starts by loading
        // it afresh while no fault is set.
        JRLearningManger &learning = JRLearningManger::sharedInstance();
        QVERIFY(isSuccess(run([&](Completion c) { learning.getLearningInfoWithItem(0, c); })));
        QCOMPARE(learning.learnningInfoCount(), 7);

        // These faults remain on the server until the next ensureServer clears them.
        for (const char *method : {"GetPublicCategoryList", "GetPublicCourseList", "GetCourseByClassId", "GetBuyProductList"})
            QVERIFY(m_server->setFault(QString::fromLatin1(method), fault));

        QVERIFY(!isSuccess(run([&](Completion c) { open.getPublicCategoryListWithcompleteBlock(c); })));
        QCOMPARE(open.CategoryArray().size(), 6);
        // A pointer comparison: the failed reload must not rebuild the category objects.
        QCOMPARE(open.CategoryArray().first(), bank);
        QVERIFY(!isSuccess(run([&](Completion c) { open.getPublicCourseListWithCategoryItem(bank, 1, 10, c); })));
        QCOMPARE(bank->courseCount(), 10);
        QVERIFY(!isSuccess(run([&](Completion c) { lessons.getCourseListsWithReturnBlock(c); })));
        QCOMPARE(lessons.numbersOfInfoCount(), 8u);
        // The paged lesson request uses GetCourseByClassId too, so it meets the same fault.
        QVERIFY(!isSuccess(run([&](Completion c) { lessons.getCourseWithPage(1, 10, c); })));
        QCOMPARE(lessons.numbersOfInfoCount(), 8u);
        // The learning manager still answers (the grid counts what it holds).
        Answer a;
        // Only a single callback is required here, not success, because the answer comes from the
        // packages already held.
        learning.getLearningInfoWithItem(0, a.block());
        QVERIFY(a.wait());
        QCOMPARE(a.calls, 1);
        QCOMPARE(learning.learnningInfoCount(), 7);
        // Once the held packages are cleared, the same request under the fault must fail and leave
        // 0. This shows the earlier answer came from held data.
        learning.clearLearnningInfoData();
        QVERIFY(!isSuccess(run([&](Completion c) { learning.getLearningInfoWithItem(0, c); })));
        QCOMPARE(learning.learnningInfoCount(), 0);
    }

    // Two whole-list loads must leave 8 lessons, not 16. The whole-list request carries no
    // pageIndex, and its userId comes from the user provider.
    void wholeLessonListIsReplacedNotAppended()
    {
        ensureServer();
        JRCourseManger m;
        m.setClassId(QStringLiteral("51"));
        m.setPackageId(QStringLiteral("5"));
        m.setOrgCode(QStringLiteral("JR0005"));
        QVERIFY(isSuccess(run([&](Completion c) { m.getCourseListsWithReturnBlock(c); })));
        QVERIFY(isSuccess(run([&](Completion c) { m.getCourseListsWithReturnBlock(c); })));
        QCOMPARE(m.numbersOfInfoCount(), 8u);
        const TestServer::Request req = m_server->lastRequest(QStringLiteral("GetCourseByClassId"));
        QVERIFY(!queryHas(req, QStringLiteral("pageIndex")));
        QCOMPARE(queryValue(req, QStringLiteral("userId")), QStringLiteral("1"));
        // IsExpired is read per lesson in server order: the first row is "0" and the second "1".
        QCOMPARE(m.getConsultingItemWithIndex(0)->IsExpired(), QStringLiteral("0"));
        QCOMPARE(m.getConsultingItemWithIndex(1)->IsExpired(), QStringLiteral("1"));

        // A refusal by the server ("Result" "0") keeps the lessons too.
        JRCourseManger stranger;
        stranger.setClassId(QStringLiteral("51"));
        stranger.setPackageId(QStringLiteral("5"));
        stranger.setOrgCode(QStringLiteral("JR0005"));
        // The provider is swapped to unknown user "999" for one request only. It is restored right
        // after run returns, before any check could end the test early, so later tests still send
        // user "1".
        AFWebServiceClient::setLoggedInUserProvider(
            [] { return std::optional<jr::WebServiceUser>(jr::WebServiceUser{QStringLiteral("999"), QString()}); });
        // The record request for the unknown user comes back refused with the server's text. The 8
        // lessons already held must survive it.
        const Result r = run([&](Completion c) { m.getCourseRecordWithPage(1, 10, c); });
        AFWebServiceClient::setLoggedInUserProvider(
            [] { return std::optional<jr::WebServiceUser>(jr::WebServiceUser{QStringLiteral("1"), QStringLiteral("demo")}); });
        QCOMPARE(errorText(r), QString::fromUtf8("用户不存在"));
        QCOMPARE(m.numbersOfInfoCount(), 8u);
    }

    // Lessons and the learning record: stamps by their own keys, the end of the list.
    void lessonPagesAndTheirEnd_data()
    {
        // Runs the same paging checks once for the lessons of a class and once for the learning
        // record.
        QTest::addColumn<bool>("record");
        QTest::newRow("lessons of a class") << false;
        QTest::newRow("learning record") << true;
    }
    // At 5 per page, lessons (8 in total) give 2 pages and the record (14 in total) gives 3. Page
    // 2 then holds 8 lesson rows (5 + 3) or 10 record rows (5 + 5).
    void lessonPagesAndTheirEnd()
    {
        QFETCH(bool, record);
        ensureServer();
        const QString method = record ? QStringLiteral("GetCourseRecord") : QStringLiteral("GetCourseByClassId");
        JRCourseManger m;
        m.setClassId(QStringLiteral("11"));
        m.setPackageId(QStringLiteral("1"));
        m.setOrgCode(QStringLiteral("JR0001"));
        auto page = [&](quint32 p) {
            return run([&](Completion c) {
                if (record)
                    m.getCourseRecordWithPage(p, 5, c);
                else
                    m.getCourseWithPage(p, 5, c);
            });
        };
        QVERIFY(isSuccess(page(1)));
        const quint32 total = record ? 14u : 8u;
        QCOMPARE(m.InfoCount(), total);
        // Ceiling division: (8 + 4) / 5 = 2 and (14 + 4) / 5 = 3.
        QCOMPARE(m.PageCount(), (total + 4) / 5);
        QCOMPARE(m.numbersOfInfoCount(), 5u);
        // Lesson lists use the lower-case "time" key, sent empty on page 1.
        QVERIFY(queryHas(m_server->lastRequest(method), QStringLiteral("time")));
        QCOMPARE(queryValue(m_server->lastRequest(method), QStringLiteral("time")), QString());
        const QString stamp = m.Time();
        QVERIFY(!stamp.isEmpty()); // read from "Time" for the record, "time" for lessons

        QVERIFY(isSuccess(page(2)));
        QCOMPARE(queryValue(m_server->lastRequest(method), QStringLiteral("time")), stamp);
        QCOMPARE(queryValue(m_server->lastRequest(method), QStringLiteral("pageIndex")), QStringLiteral("2"));
        QCOMPARE(m.numbersOfInfoCount(), record ? 10u : 8u);

        // One past the last page: 3 for lessons, 4 for the record. It is answered locally with the
        // end-of-list text.
        const quint32 past = m.PageCount() + 1;
        const Result end = page(past);
        QCOMPARE(errorText(end), QString::fromUtf8("没有更多数据！"));
        // Nothing went out for it.
        QCOMPARE(queryValue(m_server->lastRequest(method), QStringLiteral("pageIndex")), QStringLiteral("2"));

        // Page 1 again sends an empty stamp and replaces the list.
        QVERIFY(isSuccess(page(1)));
        // Page 1 again resets both the sent stamp and the held rows, so the count drops back to 5.
        QCOMPARE(queryValue(m_server->lastRequest(method), QStringLiteral("time")), QString());
        QCOMPARE(m.numbersOfInfoCount(), 5u);
        // StudyDate is only checked on record rows.
        if (record)
            QVERIFY(!m.getConsultingItemWithIndex(0)->StudyDate().isEmpty());
    }

    // 14 comments give 2 pages of 10, and page 3 is refused locally. Remark and UserName are held
    // as the server sends them and are read through decodeServerText. A post does not touch the
    // held list; it shows up only after page 1 is reloaded.
    void classCommentsPageAndPost()
    {
        ensureServer();
        JRLearnningOnlineCommentsManger m;
        auto page = [&](quint32 p) {
            return run([&](Completion c) { m.getInfoCommentListOfCourseId(QStringLiteral("1101"), QStringLiteral("1"), p, 10, c); });
        };
        QVERIFY(isSuccess(page(1)));
        QCOMPARE(m.InfoCount(), 14u);
        QCOMPARE(m.PageCount(), 2u);
        QCOMPARE(m.numbersOfInfoCount(), 10u);
        const auto first = m.getConsultingItemWithIndex(0);
        // Non-empty after decoding means the stored text survives decodeServerText.
        QVERIFY(!jr::news::decodeServerText(first->Remark()).isEmpty());
        QVERIFY(!jr::news::decodeServerText(first->UserName()).isEmpty());
        const QString stamp = m.time();
        QVERIFY(isSuccess(page(2)));
        // Page 2 repeats the stamp that page 1's reply set.
        QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("time")), stamp);
        QCOMPARE(m.numbersOfInfoCount(), 14u);
        // The last request still shows pageIndex 2, so page 3 never left the manager.
        QCOMPARE(errorText(page(3)), QString::fromUtf8("没有更多数据！"));
        QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")),
                 QStringLiteral("2"));

        // A posted comment is stored; it shows after a reload of page 1.
        const QString text = QString::fromUtf8("这一讲的例题很实用");
        QVERIFY(isSuccess(run([&](Completion c) {
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), QStringLiteral("1"),
                                                                      QStringLiteral("1101"), text, c);
        })));
        // Posting is a static call on the class, so the 14 held rows are untouched.
        QCOMPARE(m.numbersOfInfoCount(), 14u);
        QVERIFY(isSuccess(page(1)));
        // 14 + 1 posted = 15 on the server. The new comment comes first in page 1.
        QCOMPARE(m.InfoCount(), 15u);
        QCOMPARE(jr::news::decodeServerText(m.getConsultingItemWithIndex(0)->Remark()), text);

        // A refused post carries the server's text.
        const Result refused = run([&](Completion c) {
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), QStringLiteral("1"),
                                                                      QStringLiteral("999999"), text, c);
        });
        QCOMPARE(errorText(refused), QString::fromUtf8("课程不存在"));

        // Past the service's 500 characters the limit is told before anything is sent.
        const QString before = QString::fromUtf8(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).body);
        const Result tooLong = run([&](Completion c) {
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), QStringLiteral("1"),
                                                                      QStringLiteral("1101"), QString(501, QChar(u'长')), c);
        });
        QCOMPARE(errorText(tooLong), QString::fromUtf8("评论内容不能超过500字"));
        QCOMPARE(QString::fromUtf8(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).body), before);
        // Exactly 500 characters are accepted, so the limit is inclusive.
        QVERIFY(isSuccess(run([&](Completion c) {
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), QStringLiteral("1"),
                                                                      QStringLiteral("1101"), QString(500, QChar(u'满')), c);
        })));

        // An open class named without its category (opened from a push): both requests
        // end where the category goes, and the stand-in refuses them by name.
        JRLearnningOnlineCommentsManger pushed;
        const Result unnamed = run([&](Completion c) {
            pushed.getInfoCommentListOfCourseId(QStringLiteral("101"), QString(), 1, 10, c);
        });
        // The server names the missing key in its refusal.
        QCOMPARE(errorText(unnamed), QString::fromUtf8("缺少参数：packageId"));
        // The list request's query comes out empty, and the list that asked stays empty.
        QCOMPARE(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).query, QString());
        QCOMPARE(pushed.numbersOfInfoCount(), 0u);
        const Result unnamedPost = run([&](Completion c) {
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), QString(), QStringLiteral("101"),
                                                                      text, c);
        });
        QCOMPARE(errorText(unnamedPost), QString::fromUtf8("缺少参数：packageId"));
        // Only userId stays in the post's query. Everything from the empty package id on is
        // absent.
        QCOMPARE(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).query, QStringLiteral("userId=1"));
    }

    // A page whose reply comes late lands only in the list it was asked for: not after
    // a pull started the list over (whichever reply comes first), not in another
    // lesson's comments, not in another user's learning record. Its completion is
    // told it was overtaken, so no screen counts it as a page read; the list then
    // pages on with every row once.
    void latePageLandsOnlyInItsList_data()
    {
        // Four lists times two orders for a pull makes 8 rows. Four switch or user-change rows
        // follow.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("lateFirst"); // the late page comes before the event's own page 1
        for (const char *list : {"open classes", "class comments", "lessons", "learning record"}) {
            QTest::addRow("%s, pull, late page after", list) << list << "pull" << false;
            QTest::addRow("%s, pull, late page first", list) << list << "pull" << true;
        }
        QTest::newRow("class comments, lesson switch") << "class comments" << "lesson switch" << false;
        QTest::newRow("learning record, user change") << "learning record" << "user change" << false;
        QTest::newRow("learning record, user change, list emptied")
            << "learning record" << "user change, list emptied" << false;
        QTest::newRow("lessons, user change") << "lessons" << "user change" << false;
    }
    // Page 1 is loaded directly, then page 2's reply is held at a relay. The row's event happens,
    // replies are released in the row's order, and the late page must come back ignored and leave
    // the list as expected. Afterwards the list pages on with no row held twice.
    void latePageLandsOnlyInItsList()
    {
        QFETCH(QString, list);
        QFETCH(QString, event);
        QFETCH(bool, lateFirst);
        ensureServer();
        // Forwards to the server's port. An empty prefix holds nothing, so requests pass straight
        // through until setHeldPrefix is called.
        jr::test::HoldingRelay relay(m_server->port(), QByteArray());
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        // Runs on every exit, including an early return from a failed QVERIFY, so later tests
        // again reach the server directly as user "1".
        const auto restore = qScopeGuard([this] {
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
            JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
            JRCenterInfo::sharedInstance().setIsLogin(true);
        });

        // All managers are built in every row, but only the one named by the list is used. The
        // lambdas capture them by reference, so none may outlive this function.
        JROpenClassManger open;
        JROpenClassCourseItemPtr bank;
        JRLearnningOnlineCommentsManger comments;
        JRCourseManger lessons;
        lessons.setClassId(QStringLiteral("11"));
        lessons.setPackageId(QStringLiteral("1"));
        lessons.setOrgCode(QStringLiteral("JR0001"));
        PagedList l;
        if (list == QLatin1String("open classes")) {
            QVERIFY(isSuccess(run([&](Completion c) { open.getPublicCategoryListWithcompleteBlock(c); })));
            bank = open.CategoryArray().first();
            l.path = "/NewsAndInfosManagement.asmx/GetPublicCourseList";
            l.ask = [&](quint32 p, Completion c) { open.getPublicCourseListWithCategoryItem(bank, p, 10, c); };
            l.ids = [&] {
                QStringList ids;
                for (const auto &c : bank->openClassCourses())
                    ids << c->CourseId();
                return ids;
            };
        } else if (list == QLatin1String("class comments")) {
            l.path = "/StudyAndTestManagement.asmx/GetInfoCourseCommentList";
            l.ask = [&](quint32 p, Completion c) {
                comments.getInfoCommentListOfCourseId(QStringLiteral("1101"), QStringLiteral("1"), p, 10, c);
            };
            // Another class of the same package, with two pages of comments of its own.
            l.askOther = [&](quint32 p, Completion c) {
                comments.getInfoCommentListOfCourseId(QStringLiteral("101"), QStringLiteral("1"), p, 10, c);
            };
            l.ids = [&] {
                QStringList ids;
                for (const auto &c : comments.InfoList())
                    ids << c->RemarkId();
                return ids;
            };
            l.emptied = [&] { comments.clearInfoList(); };
        } else {
            const bool record = list == QLatin1String("learning record");
            l.path = record ? "/StudyAndTestManagement.asmx/GetCourseRecord" : "/StudyAndTestManagement.asmx/GetCourseByClassId";
            // Lesson lists page at 5, so that page 1 of 8 or 14 rows is full and a page 2 exists.
            l.pageSize = 5;
            l.ask = [&, record](quint32 p, Completion c) {
                if (record)
                    lessons.getCourseRecordWithPage(p, 5, c);
                else
                    lessons.getCourseWithPage(p, 5, c);
            };
            l.ids = [&] {
                QStringList ids;
                for (const auto &c : lessons.InfoList())
                    ids << c->CourseId();
                return ids;
            };
            l.emptied = [&] { lessons.clearInfoData(); };
        }

        // The first page must be full, so that the held page 2 is a real page of the same list.
        QVERIFY(isSuccess(run([&](Completion c) { l.ask(1, c); })));
        const QStringList firstPage = l.ids();
        QCOMPARE(firstPage.size(), int(l.pageSize));

        // Page 2 is asked for; its reply waits at the relay.
        relay.setHeldPrefix(l.path);
        Answer late;
        l.ask(2, late.block());
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 15000);
        // Without lateFirst, holding stops here, so the event's own page 1 goes straight through.
        if (!lateFirst)
            relay.setHeldPrefix(QByteArray());

        QStringList expected = firstPage;
        Answer own;
        // A pull asks for page 1 again, so the list should end as the first page. A lesson switch
        // empties the list, as a screen does. A user change moves the center to user "2" and may
        // empty the list as well.
        if (event == QLatin1String("pull")) {
            l.ask(1, own.block());
        } else if (event == QLatin1String("lesson switch")) {
            l.emptied();
            expected.clear();
        } else {
            JRCenterInfo::sharedInstance().setUserId(QStringLiteral("2"));
            if (event.endsWith(QLatin1String("emptied"))) {
                l.emptied();
                expected.clear();
            }
        }
        // Both page 2 and the new page 1 are held. Releasing the oldest first delivers the late
        // page 2 before the pull's own page 1.
        if (lateFirst) {
            QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 2, 15000);
            relay.setHeldPrefix(QByteArray());
            QVERIFY(relay.releaseOldest());
            QVERIFY(late.wait());
            QVERIFY(relay.releaseOldest());
            QVERIFY(own.wait());
        } else {
            // The pull's own page 1 was not held and may already have answered. Otherwise it is
            // awaited before page 2 is let go, so the late reply arrives last.
            if (own.calls == 0 && event == QLatin1String("pull"))
                QVERIFY(own.wait());
            QVERIFY(relay.releaseOldest());
            QVERIFY(late.wait());
        }
        // Called once and marked ignored, so no screen counts it as a page read. The held rows
        // equal the first page, or nothing after emptying.
        QCOMPARE(late.calls, 1);
        QVERIFY2(isIgnored(late.result), qPrintable(errorText(late.result)));
        QCOMPARE(l.ids(), expected);

        // The list goes on from where it stands, every row once.
        if (event == QLatin1String("lesson switch")) {
            // The other class reads its own two pages, and the last request names course 101.
            QVERIFY(isSuccess(run([&](Completion c) { l.askOther(1, c); })));
            QVERIFY(isSuccess(run([&](Completion c) { l.askOther(2, c); })));
            QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("courseId")),
                     QStringLiteral("101"));
        } else {
            // User "1" is restored so the list belongs to the requester again. An emptied list
            // reloads page 1 before page 2 is appended behind the first page.
            JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
            if (expected.isEmpty())
                QVERIFY(isSuccess(run([&](Completion c) { l.ask(1, c); })));
            QCOMPARE(l.ids(), firstPage);
            QVERIFY(isSuccess(run([&](Completion c) { l.ask(2, c); })));
            QCOMPARE(l.ids().mid(0, firstPage.size()), firstPage);
        }
        const QStringList all = l.ids();
        // More than one page must be held, and a set of the ids as large as the list means no row
        // appears twice.
        QVERIFY(all.size() > int(l.pageSize));
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
    }

    // The comments of another class than the list holds (a lesson switched, also while
    // offline, with no emptying in between) start afresh: whatever page the screen asks
    // next, the new class's page 1 is sent with no stamp, the old comments go at once,
    // and a page of the old class still on its way lands nowhere.
    void anotherClassStartsItsCommentsAfresh_data()
    {
        QTest::addColumn<int>("oldPages");  // pages of class 1101 read before the switch
        QTest::addColumn<bool>("oldPageOut"); // its next page is on its way at the switch
        QTest::newRow("one page read, the next asked for the new class") << 1 << false;
        QTest::newRow("past the old class's last page") << 2 << false;
        QTest::newRow("the old class's next page still out") << 1 << true;
    }
    // One or two pages of class 1101 are read, and 1101's page 2 may be left on its way. The
    // screen then asks class 101 for the page it had reached, which is 2 or 3. The manager must
    // send page 1 with an empty stamp, drop the old rows before the reply comes, and ignore the
    // old page if it lands later.
    void anotherClassStartsItsCommentsAfresh()
    {
        QFETCH(int, oldPages);
        QFETCH(bool, oldPageOut);
        ensureServer();
        jr::test::HoldingRelay relay(m_server->port(), QByteArray());
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        const auto restore = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl())); });
        const QByteArray path = "/StudyAndTestManagement.asmx/GetInfoCourseCommentList";

        JRLearnningOnlineCommentsManger comments;
        auto ids = [&] {
            QStringList out;
            for (const auto &c : comments.InfoList())
                out << c->RemarkId();
            return out;
        };
        auto page = [&](const QString &courseId, quint32 p, Completion done) {
            comments.getInfoCommentListOfCourseId(courseId, QStringLiteral("1"), p, 10, std::move(done));
        };
        for (int p = 1; p <= oldPages; ++p)
            QVERIFY(isSuccess(run([&](Completion c) { page(QStringLiteral("1101"), quint32(p), c); })));
        // Class 1101 has 14 comments, so 2 pages of 10.
        QCOMPARE(comments.PageCount(), 2u);
        const QStringList oldIds = ids();
        Answer late;
        if (oldPageOut) {
            relay.setHeldPrefix(path);
            page(QStringLiteral("1101"), 2, late.block());
            QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 15000);
            relay.setHeldPrefix(QByteArray());
        }

        // The screen goes on with the page it had reached, now for class 101.
        relay.setHeldPrefix(path);
        Answer own;
        // nextPage here is 2 or 3. The request that actually goes out must still be page 1 of
        // class 101.
        page(QStringLiteral("101"), comments.paging().nextPage(), own.block());
        // Two replies are held when the old page 2 is still out: old page 2, then the new page 1.
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), oldPageOut ? 2 : 1, 15000);
        // No answer yet, but the old rows are already gone.
        QCOMPARE(own.calls, 0);
        QCOMPARE(comments.numbersOfInfoCount(), 0u);
        relay.setHeldPrefix(QByteArray());
        if (oldPageOut) {
            // The old page is released first. It must come back ignored and add nothing to the
            // emptied list.
            QVERIFY(relay.releaseOldest());
            QVERIFY(late.wait());
            QVERIFY2(isIgnored(late.result), qPrintable(errorText(late.result)));
            QCOMPARE(comments.numbersOfInfoCount(), 0u);
        }
        QVERIFY(relay.releaseOldest());
        QVERIFY(own.wait());
        QVERIFY2(isSuccess(own.result), qPrintable(errorText(own.result)));
        const auto asked = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList"));
        QCOMPARE(queryValue(asked, QStringLiteral("courseId")), QStringLiteral("101"));
        QCOMPARE(queryValue(asked, QStringLiteral("pageIndex")), QStringLiteral("1"));
        QCOMPARE(queryValue(asked, QStringLiteral("time")), QString());
        const QStringList newIds = ids();
        // A full first page of class 101, with no id left over from 1101.
        QCOMPARE(newIds.size(), 10);
        for (const QString &id : newIds)
            QVERIFY2(!oldIds.contains(id), qPrintable(id));
        // After the new page 1, paging carries on from page 2 for class 101.
        QCOMPARE(comments.paging().nextPage(), 2u);
        // And it pages on within the new class.
        QVERIFY(isSuccess(run([&](Completion c) { page(QStringLiteral("101"), comments.paging().nextPage(), c); })));
        QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")),
                 QStringLiteral("2"));
        // Page 2 appends behind the first 10 rows without disturbing them.
        QCOMPARE(ids().mid(0, 10), newIds);
    }

    // Item 0 loads 7 bought packages for user "1", requested with sourceId "1". Packages 5, 6 and
    // 7 hold 1, 5 and 0 class courses, and two controllers come with fixed titles.
    void boughtPackages()
    {
        ensureServer();
        JRLearningManger &m = JRLearningManger::sharedInstance();
        QVERIFY(isSuccess(run([&](Completion c) { m.getLearningInfoWithItem(0, c); })));
        QCOMPARE(m.learnningInfoCount(), 7);
        const TestServer::Request req = m_server->lastRequest(QStringLiteral("GetBuyProductList"));
        QCOMPARE(queryValue(req, QStringLiteral("userId")), QStringLiteral("1"));
        QCOMPARE(queryValue(req, QStringLiteral("sourceId")), QStringLiteral("1"));
        const auto &packages = m.packages();
        QCOMPARE(packages.first()->ProductName(), QString::fromUtf8("2026年银行从业资格全科通关班"));
        // Each package carries the org code that the lesson manager is set up with elsewhere.
        QCOMPARE(packages.first()->OrgCode(), QStringLiteral("JR0001"));
        QCOMPARE(packages.at(4)->learningClassCourses().size(), 1);
        QCOMPARE(packages.at(5)->learningClassCourses().size(), 5);
        QVERIFY(packages.at(6)->learningClassCourses().isEmpty());
        QCOMPARE(m.controlleres().size(), 2);
        QCOMPARE(m.controlleres().at(0)->title(), QString::fromUtf8("我的课程"));
        QCOMPARE(m.controlleres().at(1)->title(), QString::fromUtf8("下载管理"));

        // Other items: nothing is sent and no answer comes.
        Answer none;
        // Any other item sends nothing and never calls back.
        m.getLearningInfoWithItem(5, none.block());
        // Processes events for 50 ms, so a callback queued at once would be counted.
        QTest::qWait(50);
        QCOMPARE(none.calls, 0);
    }
};

JR_TEST_MAIN(TstCourseManagers)
#include "tst_course_managers.moc"
