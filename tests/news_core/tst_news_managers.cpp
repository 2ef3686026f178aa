// The article and comment managers against the local stand-in server.
#include "net/AFWebServiceClient.h"
#include "news/core/ConsultingManger.h"
#include "news/core/JRCommentManger.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/core/NewsText.h"
#include "news/core/PostedComment.h"
#include "ui/core/JRStringCipher.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>
#include <QtTest/QtTest>

#include <memory>

using namespace jr::news;
using jr::test::TestServer;

namespace {

// Records the one completion of a manager call.
struct Answer {
    // Counts how often the completion fired. Tests compare it with 1 straight after a call,
    // without waiting, to show that the manager answered before the call returned.
    int calls = 0;
    // Holds the last Result handed in. A second firing would overwrite it, and only calls would
    // show that it happened.
    Result result;

    // The completion captures this by pointer, so the Answer has to stay alive until the manager
    // has fired it. Each test keeps its Answer on the stack until wait() returns or the answer is
    // known to have come at once.
    Completion block()
    {
        return [this](const Result &r) {
            ++calls;
            result = r;
        };
    }
    // Runs the event loop through QTest::qWaitFor until the first completion arrives or ms elapses
    // (15 s by default). It returns true at once if the answer already came synchronously.
    bool wait(int ms = 15000) { return QTest::qWaitFor([this] { return calls > 0; }, ms); }
};

// Gives the fully decoded value of a key in the recorded query. A missing key and a key sent empty
// both give an empty string, which is why the tests pair this with queryHas.
QString queryValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(req.query).queryItemValue(key, QUrl::FullyDecoded);
}

// Tells a key sent with an empty value, as in "time=", apart from a key that was never sent.
bool queryHas(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(req.query).hasQueryItem(key);
}

// Reads the recorded body, as UTF-8, as a URL-encoded form, which is how a comment post is sent.
QString formValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(req.body)).queryItemValue(key, QUrl::FullyDecoded);
}

// Lists InfoId of each article in list order, so lists are compared by the ids they hold and not
// by their pointers.
QStringList idsOf(const QList<ConsultingItemPtr> &items)
{
    QStringList ids;
    for (const auto &item : items)
        ids << item->InfoId();
    return ids;
}

// Lists the comments by RemarkId, in list order.
QStringList idsOf(const QList<ConsultingCommentItemPtr> &items)
{
    QStringList ids;
    for (const auto &item : items)
        ids << item->RemarkId();
    return ids;
}

// Building a set drops repeats, so a set smaller than the list means a page was appended twice or
// two pages overlapped.
bool unique(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end()).size() == ids.size();
}

// For failure messages of the test itself.
QByteArray describe(const Result &r)
{
    // The result of a successful call gives just the word success.
    if (isSuccess(r))
        return "success";
    // The error entry is either a ClientError object made on the client or plain text from the
    // server.
    const QVariant e = r.value(kErrorKey);
    if (e.canConvert<ClientError>())
        return e.value<ClientError>().error.toString().toUtf8();
    // Text errors, or anything else convertible to text, are printed as they are; otherwise the
    // message is empty.
    return e.toString().toUtf8();
}

// Error entries the client produced are objects, not text.
bool isClientError(const Result &r)
{
    // A failure made on the client, such as a refused connection, has an object as its error, no
    // server text, and is not the ignored marker a superseded request gets.
    return r.value(kErrorKey).canConvert<ClientError>() && errorText(r).isEmpty() && !isIgnored(r);
}

// Action names the test server files requests under; lastRequest looks them up by these.
constexpr auto kList = "GetInfomationList";
constexpr auto kFocus = "GetInfoListAboutFocus";
constexpr auto kComments = "GetInfoCommentList";
constexpr auto kPost = "SubInfoComment";

} // namespace

// Drives ConsultingManger and JRCommentManger against one shared test server. init() deletes both
// archive files before each test, so a new manager never restores another test's rows.
class TstNewsManagers : public QObject {
    Q_OBJECT

private:
    // Created by the first ensureServer and destroyed in cleanupTestCase. A test that stops it
    // leaves the next init to restart it.
    std::unique_ptr<TestServer> m_server;

    // One server for the suite: its start (seeding) is the slow part. Tests that
    // post use articles of their own and read counts from the server.
    void ensureServer()
    {
        // Builds the server only once; after a test stopped it, it is restarted instead.
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        else if (!m_server->isRunning())
            QVERIFY(m_server->restart());
        QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
        // Clears any fault a previous test left set, so each test starts with a server that
        // answers normally.
        QVERIFY(m_server->clearFaults());
        // Set again before every test so that requests from the shared client reach this server's
        // current address.
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    // Carousel, then page 1, as a pull does.
    void pull(ConsultingManger &m)
    {
        Answer focus;
        // Asks for four carousel items, as a pull does.
        m.getInfoListAboutFocusShowCount(4, focus.block());
        QVERIFY(focus.wait());
        QVERIFY2(isSuccess(focus.result), describe(focus.result).constData());
        Answer page;
        // Page 1 with ten rows a page, which starts the list afresh.
        m.getInfomationListPage(1, 10, page.block());
        QVERIFY(page.wait());
        QVERIFY2(isSuccess(page.result), describe(page.result).constData());
    }

    void loadPage(ConsultingManger &m, quint32 page)
    {
        Answer a;
        m.getInfomationListPage(page, 10, a.block());
        QVERIFY(a.wait());
        QVERIFY2(isSuccess(a.result), describe(a.result).constData());
    }

    // Posts as the seeded user and waits for the answer.
    Result post(const QString &infoId, const QString &text)
    {
        // User "1" is the seeded user, so the server accepts the post.
        Answer a;
        ConsultingManger::SubInfoCommentFromUserID(QStringLiteral("1"), infoId, text, a.block());
        // The outcome of wait is not checked here; callers judge the returned Result instead.
        a.wait();
        return a.result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The list requests carry the app version, as the app sets it at start.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.0"));
    }

    void init()
    {
        // Deletes both archives before any manager is built, because a new ConsultingManger
        // restores its lists from these files.
        JRConsultingFileManger::delPIDataFile();
        JRConsultingFocusFileManger::delPIDataFile();
        ensureServer();
    }

    void cleanupTestCase()
    {
        // Stops the server before the test application exits.
        m_server.reset();
    }

    // ---- article list -------------------------------------------------------

    void pullSendsCarouselThenPagesWithStamp()
    {
        ConsultingManger m;
        // With the archives deleted by init, a new manager starts with both lists empty.
        QVERIFY(m.InfoList().isEmpty());
        QVERIFY(m.InfoListAboutFocus().isEmpty());
        // Keeps the last list query so the comparison below can show that the carousel call sent
        // no list request.
        const QString listBefore = m_server->lastRequest(kList).query;

        Answer focus;
        m.getInfoListAboutFocusShowCount(0, focus.block()); // 0 asks for the default four
        QVERIFY(focus.wait());
        QVERIFY2(isSuccess(focus.result), describe(focus.result).constData());
        const auto focusReq = m_server->lastRequest(kFocus);
        QVERIFY(focusReq.valid);
        QCOMPARE(focusReq.verb, QStringLiteral("GET"));
        // ShowCount 0 goes out as 4 on the wire.
        QCOMPARE(queryValue(focusReq, "ShowCount"), QStringLiteral("4"));
        QCOMPARE(queryValue(focusReq, "version"), QStringLiteral("2.3.0"));
        QCOMPARE(m_server->lastRequest(kList).query, listBefore); // the carousel alone
        QCOMPARE(m.InfoListAboutFocus().size(), 4);

        Answer first;
        m.getInfomationListPage(1, 10, first.block());
        QVERIFY(first.wait());
        QVERIFY(isSuccess(first.result));
        const auto req1 = m_server->lastRequest(kList);
        QCOMPARE(queryValue(req1, "pageIndex"), QStringLiteral("1"));
        QCOMPARE(queryValue(req1, "pageSize"), QStringLiteral("10"));
        // The first page sends a time key with an empty value, because no stamp has been received
        // yet.
        QVERIFY(queryHas(req1, "time"));
        QCOMPARE(queryValue(req1, "time"), QString());
        QVERIFY(queryHas(req1, "version"));
        // The stamp comes from the reply to page 1 and is sent back with the later pages.
        const QString stamp = m.time();
        QVERIFY(!stamp.isEmpty());
        // numbersOfInfoCount is the number of rows held, while InfoCount is the server's total.
        QCOMPARE(m.numbersOfInfoCount(), 10);
        QVERIFY(m.InfoCount() > 20);
        // PageCount rounds up: for example, 25 articles at ten a page give (25 + 9) / 10 = 3
        // pages.
        QCOMPARE(m.PageCount(), (m.InfoCount() + 9) / 10);
        // Keeps the first row's pointer so the page 2 check can show that rows were appended, not
        // rebuilt.
        const ConsultingItemPtr firstRow = m.getConsultingItemWithIndex(0);

        // A carousel reply in between must not move the list's page count.
        const quint32 pages = m.PageCount();
        Answer again;
        m.getInfoListAboutFocusShowCount(4, again.block());
        QVERIFY(again.wait());
        QCOMPARE(m.PageCount(), pages);

        Answer second;
        m.getInfomationListPage(2, 10, second.block());
        QVERIFY(second.wait());
        QVERIFY(isSuccess(second.result));
        const auto req2 = m_server->lastRequest(kList);
        QCOMPARE(queryValue(req2, "pageIndex"), QStringLiteral("2"));
        // Page 2 sends back page 1's stamp unchanged.
        QCOMPARE(queryValue(req2, "time"), stamp);
        QCOMPARE(m.numbersOfInfoCount(), 20);
        QVERIFY(m.getConsultingItemWithIndex(0) == firstRow); // extended, not replaced
        QVERIFY(unique(idsOf(m.InfoList())));

        // A new pull starts over with an empty stamp and replaces the list.
        pull(m);
        // A pull clears the stamp before it sends, so the empty time key goes out again.
        QCOMPARE(queryValue(m_server->lastRequest(kList), "time"), QString());
        QCOMPARE(m.numbersOfInfoCount(), 10);
        // After the reload, the first row is a new object but has the same id, because the
        // server's order has not changed.
        QVERIFY(m.getConsultingItemWithIndex(0) != firstRow);
        QCOMPARE(m.getConsultingItemWithIndex(0)->InfoId(), firstRow->InfoId());
    }

    void pagingEndsWithNoMoreDataWithoutRequest()
    {
        ConsultingManger m;
        pull(m);
        const quint32 last = m.PageCount();
        // At least two pages are needed for the loop below to request anything.
        QVERIFY(last >= 2);
        // Loads every remaining page in turn; afterwards the rows held equal the server's total.
        for (quint32 page = 2; page <= last; ++page)
            loadPage(m, page);
        QCOMPARE(quint32(m.numbersOfInfoCount()), m.InfoCount());
        QVERIFY(unique(idsOf(m.InfoList())));
        QCOMPARE(queryValue(m_server->lastRequest(kList), "pageIndex"), QString::number(last));

        // Answered inside the call, before it returns, and nothing goes out.
        const QByteArray lastQuery = m_server->lastRequest(kList).query.toUtf8();
        Answer past;
        m.getInfomationListPage(last + 1, 10, past.block());
        // A count of 1 without any wait shows the answer came synchronously.
        QCOMPARE(past.calls, 1);
        QCOMPARE(errorText(past.result), kNoMoreDataText);
        // Gives any request that went out anyway 100 ms to reach the server before the comparison.
        QTest::qWait(100);
        QCOMPARE(m_server->lastRequest(kList).query.toUtf8(), lastQuery);
        QCOMPARE(quint32(m.numbersOfInfoCount()), m.InfoCount());
    }

    void archiveServesNextStartWithoutNetwork()
    {
        QStringList listIds;
        QStringList focusIds;
        QString bodyOfThird;
        {
            // Scoped so this manager is gone before the server stops, leaving only its archive on
            // disk.
            ConsultingManger m;
            pull(m);
            loadPage(m, 2);
            QCOMPARE(m.numbersOfInfoCount(), 20);
            // Only the first ten ids are kept, because the archive is expected to hold page 1
            // alone, as its size of 10 is checked elsewhere.
            listIds = idsOf(m.InfoList().mid(0, 10));
            focusIds = idsOf(m.InfoListAboutFocus());
            // The body of an archived article is stored with it once fetched.
            const ConsultingItemPtr third = m.getConsultingItemWithIndex(2);
            // List replies carry no body, so getInfoByItem has to fetch it.
            QVERIFY(third->Content().isEmpty());
            Answer body;
            // The "1" goes out as hitNum, as the check below shows.
            m.getInfoByItem(third, "1", body.block());
            QVERIFY(body.wait());
            QVERIFY(isSuccess(body.result));
            QVERIFY(!third->Content().isEmpty());
            QCOMPARE(queryValue(m_server->lastRequest("GetInfo"), "InfoId"), third->InfoId());
            QCOMPARE(queryValue(m_server->lastRequest("GetInfo"), "hitNum"), QStringLiteral("1"));
            bodyOfThird = third->Content();
        }
        // With the server stopped, whatever the next manager shows must come from the files.
        m_server->stop();

        ConsultingManger restarted; // a new start, before and without the network
        QCOMPARE(idsOf(restarted.InfoList()), listIds);
        QCOMPARE(idsOf(restarted.InfoListAboutFocus()), focusIds);
        QCOMPARE(restarted.getConsultingItemWithIndex(2)->Content(), bodyOfThird);
        // The image field survives the round trip through the archive.
        QVERIFY(!restarted.getConsultingItemWithIndex(0)->Image().isEmpty());

        // A failed reload keeps the restored rows.
        Answer focus;
        restarted.getInfoListAboutFocusShowCount(4, focus.block());
        QVERIFY(focus.wait());
        // With nothing listening, the error is made on the client and carries no server text.
        QVERIFY(isClientError(focus.result));
        Answer page;
        restarted.getInfomationListPage(1, 10, page.block());
        QVERIFY(page.wait());
        QVERIFY(isClientError(page.result));
        // A client error has no text of its own, so displayText falls back to the text it is
        // given.
        QCOMPARE(displayText(page.result, kArticleListFailedText), kArticleListFailedText);
        QCOMPARE(idsOf(restarted.InfoList()), listIds);
        QCOMPARE(idsOf(restarted.InfoListAboutFocus()), focusIds);
    }

    void corruptArchiveStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length is passed so that the three zero bytes are kept; 22 characters of text plus
        // three bytes give 25.
        QTest::newRow("garbage") << QByteArray("not an archive at all \x00\x01\x02", 25);
        // An existing but empty file.
        QTest::newRow("empty") << QByteArray();
    }

    void corruptArchiveStartsEmpty()
    {
        QFETCH(QByteArray, bytes);
        // Writes the same bytes to both the list archive and the carousel archive. mkpath is
        // needed because the folder may not exist after init.
        for (const QString &path : {JRConsultingFileManger::getFilePath(), JRConsultingFocusFileManger::getFilePath()}) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        ConsultingManger m;
        QVERIFY(m.InfoList().isEmpty());
        QVERIFY(m.InfoListAboutFocus().isEmpty());
        // Index 0 on an empty list gives a null pointer.
        QVERIFY(!m.getConsultingItemWithIndex(0));

        // The next successful pull writes sound files again.
        pull(m);
        // A successful pull rewrites both files: ten rows for page 1 and four carousel items.
        QCOMPARE(JRConsultingFileManger::initDataFromFile().size(), 10);
        QCOMPARE(JRConsultingFocusFileManger::initDataFromFile().size(), 4);
    }

    void pullWhilePageInFlightAppliesOnlyThePull()
    {
        ConsultingManger m;
        pull(m);
        const QStringList firstPage = idsOf(m.InfoList());

        // Page 2 on its way (slow), then the user pulls: page 1 comes back first.
        QVERIFY(m_server->setFault(kList, TestServer::FaultDelay, 1500));
        Answer slowPage2;
        m.getInfomationListPage(2, 10, slowPage2.block());
        // Waits until the server has recorded the page 2 request, so it is known to have gone out
        // before the reload.
        QVERIFY(QTest::qWaitFor([&] { return m_server->lastRequest(kList).query.contains("pageIndex=2"); }, 20000));
        QTest::qWait(200); // let the server pick up the delay before it is lifted
        // Lifting the fault only affects later requests, so the reload below is answered quickly
        // while page 2 is still held.
        QVERIFY(m_server->clearFaults());

        // A second scroll while page 2 is on its way sends nothing.
        Answer doubled;
        m.getInfomationListPage(2, 10, doubled.block());
        QCOMPARE(doubled.calls, 1);
        // A repeat of a page that is already on its way is answered at once with the ignored
        // marker.
        QVERIFY(isIgnored(doubled.result));

        Answer reload;
        // Page 1 is let through while page 2 is pending, and it supersedes it.
        m.getInfomationListPage(1, 10, reload.block());
        QVERIFY(reload.wait());
        QVERIFY(isSuccess(reload.result));
        // The reload's answer arrives while the slow page is still unanswered.
        QCOMPARE(slowPage2.calls, 0);

        QVERIFY(slowPage2.wait());
        // The superseded page still gets its completion, marked ignored, and its rows are not
        // appended.
        QVERIFY(isIgnored(slowPage2.result));
        QCOMPARE(idsOf(m.InfoList()), firstPage);
        // The archive holds the reload's ten rows, not rows from the late page.
        QCOMPARE(JRConsultingFileManger::initDataFromFile().size(), 10);

        // Two pulls at once: only the later one lands.
        QVERIFY(m_server->setFault(kList, TestServer::FaultDelay, 1000));
        Answer slowPull;
        // The earlier of the two reloads; its reply is held by the delay.
        m.getInfomationListPage(1, 10, slowPull.block());
        QVERIFY(QTest::qWaitFor([&] { return m_server->lastRequest(kList).query.contains("pageIndex=1"); }, 20000));
        QTest::qWait(200); // let the server pick up the delay before it is lifted
        QVERIFY(m_server->clearFaults());
        Answer fastPull;
        m.getInfomationListPage(1, 10, fastPull.block());
        QVERIFY(fastPull.wait());
        QVERIFY(isSuccess(fastPull.result));
        QVERIFY(slowPull.wait());
        // The late reply of the earlier reload is dropped, so only the later one lands.
        QVERIFY(isIgnored(slowPull.result));
        QCOMPARE(idsOf(m.InfoList()), firstPage);
        // Page 2 then follows on the later reload's stamp without duplicates.
        loadPage(m, 2); // paging goes on normally afterwards
        QCOMPARE(m.numbersOfInfoCount(), 20);
        QVERIFY(unique(idsOf(m.InfoList())));
    }

    void listFaultsGiveFixedText_data()
    {
        // Each row names a kind of broken reply that the test server produces on request.
        QTest::addColumn<QString>("kind");
        QTest::newRow("html page") << QString(TestServer::FaultHtml);
        QTest::newRow("status 500") << QString(TestServer::FaultServerError);
        QTest::newRow("wrong content type") << QString(TestServer::FaultWrongContentType);
        QTest::newRow("truncated json") << QString(TestServer::FaultTruncatedJson);
        QTest::newRow("no Result") << QString(TestServer::FaultMissingResult);
        QTest::newRow("empty body") << QString(TestServer::FaultEmptyBody);
        QTest::newRow("wrong types") << QString(TestServer::FaultWrongTypes);
    }

    void listFaultsGiveFixedText()
    {
        QFETCH(QString, kind);
        ConsultingManger m;
        pull(m);
        loadPage(m, 2);
        const QStringList before = idsOf(m.InfoList());
        const quint32 pages = m.PageCount();

        // Faults both the list and the carousel endpoints.
        QVERIFY(m_server->setFault(kList, kind));
        QVERIFY(m_server->setFault(kFocus, kind));
        // Page 1 (a reload) and page 3 (the page after 2) both fail without touching the rows or
        // the page count.
        for (quint32 page : {1u, 3u}) {
            Answer a;
            m.getInfomationListPage(page, 10, a.block());
            QVERIFY(a.wait());
            QVERIFY2(!isSuccess(a.result), "a faulty reply was taken for success");
            QCOMPARE(displayText(a.result, kArticleListFailedText), kArticleListFailedText);
            QCOMPARE(idsOf(m.InfoList()), before);
            QCOMPARE(m.PageCount(), pages);
        }
        QCOMPARE(m.time(), QString()); // only the reset that page 1 makes before sending
        Answer focus;
        // Kept so the check below can show that a failed carousel reply leaves the carousel as it
        // was.
        const QStringList focusBefore = idsOf(m.InfoListAboutFocus());
        m.getInfoListAboutFocusShowCount(4, focus.block());
        QVERIFY(focus.wait());
        QVERIFY(!isSuccess(focus.result));
        QCOMPARE(idsOf(m.InfoListAboutFocus()), focusBefore);
    }

    void articleFetchFailures()
    {
        ConsultingManger m;
        // An article the server does not know: no body arrives and none is invented.
        auto unknown = std::make_shared<ConsultingItem>();
        // An id the seeded server has no article for.
        unknown->setInfoId(QStringLiteral("987654"));
        Answer a;
        m.getInfoByItem(unknown, "1", a.block());
        QVERIFY(a.wait());
        QCOMPARE(errorText(a.result), QStringLiteral("资讯不存在")); // the server's own text
        // Null, not merely empty: no content was ever set.
        QVERIFY(unknown->Content().isNull());

        Answer push;
        // A failed push fetch leaves the item's id as it was.
        m.getPushInfoItem(unknown, push.block());
        QVERIFY(push.wait());
        QVERIFY(!isSuccess(push.result));
        QCOMPARE(unknown->InfoId(), QStringLiteral("987654"));

        // An article with a body is answered at once, without a request.
        auto known = std::make_shared<ConsultingItem>();
        known->setInfoId(QStringLiteral("3"));
        // Any non-empty content counts as already fetched.
        known->setContent(QStringLiteral("PHA+eDwvcD4%"));
        Answer at;
        m.getInfoByItem(known, "1", at.block());
        QCOMPARE(at.calls, 1);
        QVERIFY(isSuccess(at.result));
        // The last GetInfo request is still the one for the unknown id, so no request was made for
        // this one.
        QCOMPARE(queryValue(m_server->lastRequest("GetInfo"), "InfoId"), QStringLiteral("987654"));

        // A push article is filled in place and joins no list.
        auto pushed = std::make_shared<ConsultingItem>();
        pushed->setInfoId(QStringLiteral("5"));
        Answer ok;
        m.getPushInfoItem(pushed, ok.block());
        QVERIFY(ok.wait());
        QVERIFY(isSuccess(ok.result));
        QCOMPARE(pushed->InfoId(), QStringLiteral("5"));
        // The title arrives encoded, and decodeServerText gives its readable text.
        QVERIFY(!decodeServerText(pushed->Title()).isEmpty());
        QVERIFY(!pushed->Content().isEmpty());
        // -1 means the item is not in the manager's list.
        QCOMPARE(m.getConsultingIndexWithItem(pushed), -1);
        const auto req = m_server->lastRequest("GetPushInfo");
        // relationId carries the article's id, and typeId is sent as 1.
        QCOMPARE(queryValue(req, "relationId"), QStringLiteral("5"));
        QCOMPARE(queryValue(req, "typeId"), QStringLiteral("1"));
    }

    void refusalWithoutMessageIsFailure_data()
    {
        // Each reply is raw JSON passed straight to failureOf, with no network involved.
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("expected"); // empty: success

        // Result "1" counts as success whether it is sent as a string or as a number.
        QTest::newRow("success") << QJsonObject{{"Result", "1"}} << QString();
        QTest::newRow("numeric success") << QJsonObject{{"Result", 1}} << QString();
        QTest::newRow("refusal with message") << QJsonObject{{"Result", "0"}, {"ErrorMsg", "文章不存在"}}
                                              << QStringLiteral("文章不存在");
        // Without a usable message, whether it is missing, blank or not a string, the fallback
        // text given to failureOf is used.
        QTest::newRow("refusal without message") << QJsonObject{{"Result", "0"}} << kArticleListFailedText;
        QTest::newRow("refusal with blank message") << QJsonObject{{"Result", "0"}, {"ErrorMsg", " "}}
                                                    << kArticleListFailedText;
        QTest::newRow("refusal with message of wrong type") << QJsonObject{{"Result", "0"}, {"ErrorMsg", 7}}
                                                            << kArticleListFailedText;
        // Any flag other than "1" or "0" also counts as a failure.
        QTest::newRow("unknown flag") << QJsonObject{{"Result", "2"}} << kArticleListFailedText;
    }

    void refusalWithoutMessageIsFailure()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, expected);
        // failureOf gives an empty optional on success; otherwise it gives a Result whose error
        // text is the server's message or the fallback.
        const auto fail = failureOf(jr::WebServiceResult(jr::WebServiceReply(reply)), kArticleListFailedText);
        QCOMPARE(fail.has_value(), !expected.isEmpty());
        if (fail)
            QCOMPARE(errorText(*fail), expected);
    }

    // ---- comments -----------------------------------------------------------

    void commentPostingAndPaging()
    {
        const QString infoId = QStringLiteral("7");
        // Reads the server's current count first, so the test adapts to however many comments are
        // already seeded.
        JRCommentManger before;
        Answer first;
        before.getInfoCommentListOfInfoId(infoId, 1, 10, first.block());
        QVERIFY(first.wait());
        QVERIFY(isSuccess(first.result));
        const quint32 seeded = before.InfoCount();
        // Fewer than ten, so after twelve posts the total fills exactly two pages: for example, 3
        // seeded plus 12 gives 15, which is two pages.
        QVERIFY(seeded < 10);

        // Leading and trailing blanks test whether the text is sent untrimmed.
        const QString text = QStringLiteral("  讲得 很清楚，谢谢！ ");
        for (int i = 0; i < 12; ++i) {
            // The padded text is the twelfth post (i == 11), so it is both the newest comment and
            // the last request.
            const Result r = post(infoId, i == 11 ? text : QStringLiteral("第%1条").arg(i));
            QVERIFY2(isSuccess(r), describe(r).constData());
        }
        const auto postReq = m_server->lastRequest(kPost);
        QCOMPARE(postReq.verb, QStringLiteral("POST"));
        QCOMPARE(formValue(postReq, "infoId"), infoId);
        QCOMPARE(formValue(postReq, "userId"), QStringLiteral("1"));
        QCOMPARE(formValue(postReq, "sourceId"), QStringLiteral("1"));
        // Sent as typed, blanks included, as Base64 of its UTF-8 bytes.
        QCOMPARE(QByteArray::fromBase64(formValue(postReq, "content").toLatin1()), text.toUtf8());

        JRCommentManger m;
        Answer p1;
        m.getInfoCommentListOfInfoId(infoId, 1, 10, p1.block());
        QVERIFY(p1.wait());
        QVERIFY(isSuccess(p1.result));
        const auto req1 = m_server->lastRequest(kComments);
        QCOMPARE(queryValue(req1, "InfoId"), infoId);
        QCOMPARE(queryValue(req1, "pageIndex"), QStringLiteral("1"));
        QCOMPARE(queryValue(req1, "pageSize"), QStringLiteral("10"));
        QVERIFY(queryHas(req1, "time"));
        QCOMPARE(queryValue(req1, "time"), QString());
        QCOMPARE(m.InfoCount(), seeded + 12);
        // With seeded below ten, seeded + 12 lies between 12 and 21, which is always two pages.
        QCOMPARE(m.PageCount(), 2u);
        QCOMPARE(m.numbersOfInfoCount(), 10u);
        const QString stamp = m.time();
        QVERIFY(!stamp.isEmpty());

        Answer p2;
        m.getInfoCommentListOfInfoId(infoId, 2, 10, p2.block());
        QVERIFY(p2.wait());
        QVERIFY(isSuccess(p2.result));
        QCOMPARE(queryValue(m_server->lastRequest(kComments), "time"), stamp);
        // After page 2, every comment on the article is held.
        QCOMPARE(m.numbersOfInfoCount(), seeded + 12);
        QVERIFY(unique(idsOf(m.InfoList())));
        // Newest first: the last post heads the list (the server trims the blanks it stores).
        QCOMPARE(decodeServerText(m.getConsultingItemWithIndex(0)->Remark()), text.trimmed());
        QVERIFY(!decodeServerText(m.getConsultingItemWithIndex(0)->UserName()).isEmpty());

        const QString lastQuery = m_server->lastRequest(kComments).query;
        Answer p3;
        // Page 3 lies past the page count, so it is answered at once with no request.
        m.getInfoCommentListOfInfoId(infoId, 3, 10, p3.block());
        QCOMPARE(p3.calls, 1);
        QCOMPARE(errorText(p3.result), kNoMoreDataText);
        QCOMPARE(m_server->lastRequest(kComments).query, lastQuery);

        // Reloading from page 1 replaces the list.
        Answer again;
        // Page 1 clears the held comments and keeps only its own ten.
        m.getInfoCommentListOfInfoId(infoId, 1, 10, again.block());
        QVERIFY(again.wait());
        QCOMPARE(m.numbersOfInfoCount(), 10u);
    }

    void blankCommentRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // Null, empty and blank-only texts are refused; text with blanks around a word is sent
        // unchanged, as the equality check below shows.
        QTest::newRow("null") << QString() << true;
        QTest::newRow("empty") << QStringLiteral("") << true;
        QTest::newRow("three blanks") << QStringLiteral("   ") << true;
        QTest::newRow("word between blanks") << QStringLiteral("  好 ") << false;
    }

    void blankCommentRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        const QByteArray postedBefore = m_server->lastRequest(kPost).body;
        Answer a;
        // Posting is a static call and needs no manager.
        ConsultingManger::SubInfoCommentFromUserID(QStringLiteral("1"), QStringLiteral("2"), text, a.block());
        if (refused) {
            QCOMPARE(a.calls, 1);
            QCOMPARE(errorText(a.result), kCommentEmptyText);
            QTest::qWait(100);
            // An unchanged body shows that nothing was posted.
            QCOMPARE(m_server->lastRequest(kPost).body, postedBefore);
        } else {
            QVERIFY(a.wait());
            QVERIFY(isSuccess(a.result));
            QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(formValue(m_server->lastRequest(kPost), "content").toLatin1())),
                     text);
        }
    }

    void secondPostWhileFirstInFlightRefused()
    {
        const QString infoId = QStringLiteral("11");
        // This manager only reads the server's count before and after the two posts.
        JRCommentManger count;
        Answer c0;
        count.getInfoCommentListOfInfoId(infoId, 1, 10, c0.block());
        QVERIFY(c0.wait());
        const quint32 before = count.InfoCount();

        // Holds the post for 800 ms so the second attempt comes while the first is pending.
        QVERIFY(m_server->setFault(kPost, TestServer::FaultDelay, 800));
        Answer first;
        ConsultingManger::SubInfoCommentFromUserID("1", infoId, QStringLiteral("一次"), first.block());
        // isPostingComment is a static flag, so it is shared by every post.
        QVERIFY(ConsultingManger::isPostingComment());
        Answer second;
        ConsultingManger::SubInfoCommentFromUserID("1", infoId, QStringLiteral("一次"), second.block());
        // The busy refusal is answered synchronously.
        QCOMPARE(second.calls, 1);
        QCOMPARE(errorText(second.result), kCommentBusyText);
        QVERIFY(first.wait());
        QVERIFY(isSuccess(first.result));
        // By the time the first completion has fired, the flag is cleared.
        QVERIFY(!ConsultingManger::isPostingComment());
        QVERIFY(m_server->clearFaults());

        Answer c1;
        count.getInfoCommentListOfInfoId(infoId, 1, 10, c1.block());
        QVERIFY(c1.wait());
        // Only one comment reached the server.
        QCOMPARE(count.InfoCount(), before + 1);

        // Once the first is answered, the next post goes out.
        QVERIFY(isSuccess(post(infoId, QStringLiteral("二次"))));
    }

    void commentPullWhilePageInFlight()
    {
        const QString infoId = QStringLiteral("4");
        // Fifteen posts make sure a second page exists, whatever was seeded.
        for (int i = 0; i < 15; ++i)
            QVERIFY(isSuccess(post(infoId, QStringLiteral("评论 %1").arg(i))));
        JRCommentManger m;
        Answer p1;
        m.getInfoCommentListOfInfoId(infoId, 1, 10, p1.block());
        QVERIFY(p1.wait());
        const QStringList firstPage = idsOf(m.InfoList());

        QVERIFY(m_server->setFault(kComments, TestServer::FaultDelay, 1200));
        Answer slow;
        m.getInfoCommentListOfInfoId(infoId, 2, 10, slow.block());
        QVERIFY(QTest::qWaitFor([&] { return m_server->lastRequest(kComments).query.contains("pageIndex=2"); }, 20000));
        QTest::qWait(200); // let the server pick up the delay before it is lifted
        QVERIFY(m_server->clearFaults());
        Answer doubled;
        m.getInfoCommentListOfInfoId(infoId, 2, 10, doubled.block());
        // A repeat of the pending page is again answered with the ignored marker.
        QVERIFY(isIgnored(doubled.result));
        Answer reload;
        m.getInfoCommentListOfInfoId(infoId, 1, 10, reload.block());
        QVERIFY(reload.wait());
        QVERIFY(isSuccess(reload.result));
        QVERIFY(slow.wait());
        QVERIFY(isIgnored(slow.result));
        // The late page 2 does not extend the reloaded list.
        QCOMPARE(idsOf(m.InfoList()), firstPage);
    }

    void commentFaultsKeepTheList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("postFails"); // false: numbers for texts may still read as a sound post reply
        // Each row gives a fault kind and whether a post under that fault must fail.
        QTest::newRow("status 500") << QString(TestServer::FaultServerError) << true;
        QTest::newRow("html page") << QString(TestServer::FaultHtml) << true;
        QTest::newRow("no Result") << QString(TestServer::FaultMissingResult) << true;
        QTest::newRow("wrong types") << QString(TestServer::FaultWrongTypes) << false;
    }

    void commentFaultsKeepTheList()
    {
        QFETCH(QString, kind);
        QFETCH(bool, postFails);
        const QString infoId = QStringLiteral("9");
        // Eleven posts make sure page 2 exists.
        for (int i = 0; i < 11; ++i)
            QVERIFY(isSuccess(post(infoId, QStringLiteral("c%1").arg(i))));
        JRCommentManger m;
        Answer p1;
        m.getInfoCommentListOfInfoId(infoId, 1, 10, p1.block());
        QVERIFY(p1.wait());
        const QStringList list = idsOf(m.InfoList());
        const QString stamp = m.time();

        QVERIFY(m_server->setFault(kComments, kind));
        Answer p2;
        m.getInfoCommentListOfInfoId(infoId, 2, 10, p2.block());
        QVERIFY(p2.wait());
        QVERIFY(!isSuccess(p2.result));
        QCOMPARE(displayText(p2.result, kCommentListFailedText), kCommentListFailedText);
        QCOMPARE(idsOf(m.InfoList()), list);
        // A failed page keeps the stamp, so the next page still refers to the same view.
        QCOMPARE(m.time(), stamp);

        // A refusal carries the server's text.
        const Result refused = [&] {
            Answer a;
            // The server does not know user "424242" and refuses the post with its own text.
            ConsultingManger::SubInfoCommentFromUserID("424242", infoId, QStringLiteral("你好"), a.block());
            a.wait();
            return a.result;
        }();
        QCOMPARE(errorText(refused), QStringLiteral("请先登录"));

        // Now the fault applies to the post endpoint as well.
        QVERIFY(m_server->setFault(kPost, kind));
        const Result r = post(infoId, QStringLiteral("不会重复"));
        if (postFails)
            QVERIFY2(!isSuccess(r), describe(r).constData());
        // Whenever the post fails, the fixed post text is shown.
        if (!isSuccess(r))
            QCOMPARE(displayText(r, kCommentPostFailedText), kCommentPostFailedText);
        // The flag is cleared after a failure too, so the next post is not refused as busy.
        QVERIFY(!ConsultingManger::isPostingComment());
    }

    // A comment whose answer was lost, looked for on the list's first page: read three
    // seconds after it went out, at 12:00:10 on the server's clock.
    void postedCommentOnTheFirstPage_data()
    {
        QTest::addColumn<QJsonObject>("page");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("held");
        // Builds one comment entry with its text and author encoded by JRStringCipher, as the
        // server sends them.
        const auto comment = [](const QString &text, const QString &author, const QString &at) {
            return QJsonObject{{"Remark", JRStringCipher::encodeText(text)},
                               {"UserName", JRStringCipher::encodeText(author)},
                               {"CreateDate", at}};
        };
        // Wraps the entries in a successful one-page reply; its default time is the reading time,
        // 12:00:10.
        const auto page = [](QJsonArray items, const QString &time = QStringLiteral("2026-03-01 12:00:10")) {
            const int count = int(items.size());
            return QJsonObject{{"Result", "1"}, {"ErrorMsg", ""}, {"time", time},
                               {"Data", QJsonArray{QJsonObject{{"InfoCount", QString::number(count)},
                                                               {"PageCount", "1"},
                                                               {"InfoList", items}}}}};
        };
        const QString me = QString::fromUtf8("小金");
        const QJsonObject older = comment(QString::fromUtf8("别人的话"), QString::fromUtf8("老王"), "2026-03-01 11:30:00");
        QJsonArray busy; // ten others since it went out
        for (int i = 0; i < 10; ++i)
            busy.append(comment(QString::fromUtf8("第%1条").arg(i), QString::fromUtf8("老王"),
                                QStringLiteral("2026-03-01 12:00:%1").arg(9 - i % 3, 2, 10, QLatin1Char('0'))));
        // Converted to int because the test data column is an int.
        const int made = int(jr::ChangeHeld::Made), notMade = int(jr::ChangeHeld::NotMade),
                  unknown = int(jr::ChangeHeld::Unknown);
        QTest::newRow("there, newest") << page({comment(QString::fromUtf8("好文章"), me, "2026-03-01 12:00:08"), older})
                                       << QString::fromUtf8("好文章") << made;
        QTest::newRow("there, kept without its blanks")
            << page({comment(QString::fromUtf8("好文章"), me, "2026-03-01 12:00:08")}) << QString::fromUtf8("  好文章 ")
            << made;
        // The second name in probe.authors is also accepted as the user's.
        QTest::newRow("there under the user name") << page({comment(QString::fromUtf8("好文章"), "demo", "2026-03-01 12:00:09")})
                                                   << QString::fromUtf8("好文章") << made;
        QTest::newRow("same words, from before it went out")
            << page({comment(QString::fromUtf8("好文章"), me, "2026-03-01 11:59:00"), older}) << QString::fromUtf8("好文章")
            << notMade;
        // With only an older comment on the page, every comment since sending is visible, so the
        // post is known to be absent.
        QTest::newRow("not there, every comment on the page") << page({older}) << QString::fromUtf8("好文章") << notMade;
        // A full page of newer comments may have pushed the post onto page 2, so absence proves
        // nothing.
        QTest::newRow("not there, a full page since it went out") << page(busy) << QString::fromUtf8("好文章") << unknown;
        // The same words under an author outside the probe are not taken as the user's post.
        QTest::newRow("same words under another name")
            << page({comment(QString::fromUtf8("好文章"), QString::fromUtf8("老王"), "2026-03-01 12:00:08")})
            << QString::fromUtf8("好文章") << unknown;
        // Without the server's time, the sending moment cannot be placed on the page.
        QTest::newRow("no server time") << page({older}, QString()) << QString::fromUtf8("好文章") << unknown;
        // A refused read says nothing about the post.
        QTest::newRow("read refused") << QJsonObject{{"Result", "0"}, {"ErrorMsg", QString::fromUtf8("资讯不存在")}}
                                      << QString::fromUtf8("好文章") << unknown;
    }
    void postedCommentOnTheFirstPage()
    {
        QFETCH(QJsonObject, page);
        QFETCH(QString, sent);
        QFETCH(int, held);
        CommentProbe probe;
        // Both names the user's comments may appear under.
        probe.authors = {QString::fromUtf8("小金"), QStringLiteral("demo")};
        probe.text = sent;
        // 3000 is the time in milliseconds since the comment went out, placing the post at
        // 12:00:07 against the page's 12:00:10.
        QCOMPARE(int(postedCommentIn(jr::WebServiceResult(jr::WebServiceReply(page)), probe, 3000)), held);
    }
};

JR_TEST_MAIN(TstNewsManagers)
#include "tst_news_managers.moc"
