// How runs handed in here are judged against the server's: on the server's clock, with
// this device in another zone than the server and its clock off, and every request of a
// run settled whatever settled it.
#include "ExamServerRuns.h"

#include "exam/core/JRAnswerSheet.h"
#include "exam/core/JRExamCellItem.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/JRRunScore.h"
#include "net/AFWebServiceClient.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest/QtTest>

#include <ctime>

using namespace examtest;
using Cache = JRExaminationCacheTool;
using jr::test::TestServer;

namespace {
const QString kProduct = kRunsProduct;
const QString kType = kRunsType;
const QString kDate = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Long enough that no run of unknown outcome is read back by itself while a case sets up
// what the server holds; the case then lets the time pass (runsPastTheirDeadline).
constexpr int kDeadlineMs = 60000;
// The server runs in UTC, this device nine hours east of it.
constexpr qint64 kZoneGapSecs = 9 * 3600;

QStringList judgementsOnServer(const TestServer &server, const QString &paper)
{
    QStringList out;
    const int n = runsOnServer(server, paper);
    for (int i = n - 1; i >= 0; --i) {
        out << judgementSent(server.dbValue(QStringLiteral("select sheet from submissions where user_id = 1 and "
                                                         "paper_id = ? order by id desc limit 1 offset %1")
                                              .arg(i),
                                          {paper.toLongLong()})
                               .toString());
    }
    return out;
}

// The runs' moments on the server's clock, for a server `shift` seconds off UTC.
QString serverNow(qint64 shift) { return QDateTime::currentDateTimeUtc().addSecs(shift).toString(kDate); }

// Time passes on this device beyond every deadline of the runs sent, then the app sends
// what is due, as a start of the app does.
void runsPastTheirDeadline()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("clock"));
        db.setDatabaseName(Cache::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("update t_examinationCache set LandsBy = SentAt where SentAt is not null")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("clock"));
    Cache::sendDueRuns();
}

void saveFinished(const QList<QuestionsPtr> &topics, const QString &paper)
{
    Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, kProduct, kType, paper,
                                           paperItem(paper, QStringLiteral("1")), 95,
                                           QDateTime::currentDateTime().toString(kDate));
}

// Another device of the same user hands in a run of other answers.
bool handInElsewhere(const QString &paper, const QString &code)
{
    bool stored = false;
    bool done = false;
    QList<QuestionsPtr> topics = runAnswering(code);
    choose(*topics.at(1), QStringLiteral("A"));
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(
        QStringLiteral("1"), paper, kProduct, kType, UserAnswerJson::initwithAllTopic(topics, 80, paper)->uploadText(),
        [&](const jr::WebServiceResult &r) {
            stored = r.ok() && r.reply().isSuccess();
            done = true;
        });
    return QTest::qWaitFor([&] { return done; }, 15000) && stored;
}
} // namespace

class TestExamRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void aHandInIsJudgedOnTheServersClock_data();
    void aHandInIsJudgedOnTheServersClock();
    void aRunSettledIsNoLongerTakenForThisDevices_data();
    void aRunSettledIsNoLongerTakenForThisDevices();

private:
    // Page 1 of the product, as the tab reads it: the listed record of `paper`.
    PaperItemPtr listed(const QString &paper);

    std::unique_ptr<TestServer> m_server;
    JRPaperCategoryPtr m_product;
};

void TestExamRuns::initTestCase()
{
    // The stand-in keeps UTC; this device keeps Tokyo's time.
    qputenv("TZ", "UTC");
    m_server = std::make_unique<TestServer>();
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    QVERIFY(m_server->isRunning());
    QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), int(kZoneGapSecs));
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    AFWebServiceClient::sharedClient()->setDeadlineMs(kDeadlineMs);
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        return jr::WebServiceUser{JRCenterInfo::sharedInstance().UserId(), QStringLiteral("demo")};
    });
    m_product = JRPaperCategory::initWithDict(QJsonObject{{"ProductId", kProduct}, {"ProductType", kType}});
    QVERIFY(m_product);
}

void TestExamRuns::init()
{
    Cache::close();
    QFile::remove(Cache::databasePath());
    QFile::remove(Cache::databasePath() + QStringLiteral("-wal"));
    QFile::remove(Cache::databasePath() + QStringLiteral("-shm"));
    logIn(QStringLiteral("1"));
    QVERIFY(m_server->clearFaults());
    QVERIFY(m_server->setClockShift(0));
}

PaperItemPtr TestExamRuns::listed(const QString &paper)
{
    bool done = false;
    bool ok = false;
    m_product->refreshCourseBoxListByUserId(QStringLiteral("1"), [&](const jr::exam::Result &r) {
        ok = jr::exam::isSuccess(r);
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 15000) || !ok)
        return nullptr;
    for (const PaperItemPtr &p : m_product->dataList) {
        if (p->PaperId == paper)
            return p;
    }
    return nullptr;
}

void TestExamRuns::aHandInIsJudgedOnTheServersClock_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<qint64>("shift");     // the server's clock against UTC
    QTest::addColumn<qint64>("lateBy");    // time gone by on the server before the run may go again
    QTest::newRow("this device nine hours east of the server")
        << "101" << qint64(0) << qint64(0);
    QTest::newRow("this device's clock ten minutes fast")
        << "102" << qint64(kZoneGapSecs - 600) << qint64(0);
    QTest::newRow("east of the server, a start more than five minutes later")
        << "103" << qint64(0) << qint64(360);
    QTest::newRow("a clock ten minutes fast, a start more than five minutes later")
        << "104" << qint64(kZoneGapSecs - 600) << qint64(360);
}

// Run A is answered 504 after the server stored it; another device then hands in C. When A
// can no longer land, the server's latest run is C, handed in after A went: A never goes
// again, and C replaces it here. The server holds A and C, C the latest.
void TestExamRuns::aHandInIsJudgedOnTheServersClock()
{
    QFETCH(QString, paper);
    QFETCH(qint64, shift);
    QFETCH(qint64, lateBy);
    QList<QPair<Cache::UploadNotice, QString>> told;
    Cache::setUploadNotice([&](Cache::UploadNotice what, const QString &id) { told.append({what, id}); });
    const auto quiet = qScopeGuard([] { Cache::setUploadNotice({}); });
    QVERIFY(m_server->setClockShift(shift));
    const PaperItemPtr before = listed(paper);
    QVERIFY(before);

    saveFinished(runAnswering("A"), paper);
    const int runs = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultGatewayTimeout));
    QCOMPARE(int(shownRow(before)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(runsOnServer(*m_server, paper), runs + 1);
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");

    QTRY_VERIFY_WITH_TIMEOUT(serverNow(shift) > timeOfA, 5000);
    QVERIFY(handInElsewhere(paper, "B"));
    const QString sheetOfC = lastRunOnServer(*m_server, paper, "sheet");
    QVERIFY(m_server->setClockShift(shift + lateBy));

    const int reads = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count;
    runsPastTheirDeadline();
    QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count > reads, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 15000);
    QCOMPARE(told.first(), qMakePair(Cache::UploadNotice::Replaced, paper));
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, paper, "1").isEmpty());
    // A once, then C: nothing more went, nothing more was booked.
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 2);
    QCOMPARE(runsOnServer(*m_server, paper), runs + 2);
    QCOMPARE(lastRunOnServer(*m_server, paper, "sheet"), sheetOfC);

    // The list read again finds nothing to send or replace.
    const auto row = shownRow(listed(paper));
    QCOMPARE(row->socre, QStringLiteral("已答"));
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 2);
}

void TestExamRuns::aRunSettledIsNoLongerTakenForThisDevices_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("fault"); // run A's first answer
    QTest::newRow("sent again after a 500") << "105" << TestServer::FaultServerError;
    QTest::newRow("given up behind a later run from elsewhere") << "106" << TestServer::FaultGatewayTimeout;
}

// Run A is left of unknown outcome and settled: sent again once it could no longer land,
// or given up for a run another device handed in after it went. The paper is redone here
// and left under way; another device hands in later. The list read again shows 已答 and
// the run under way is replaced by the server's: nothing of A passes for a run of this
// device's that may still land.
void TestExamRuns::aRunSettledIsNoLongerTakenForThisDevices()
{
    QFETCH(QString, paper);
    QFETCH(QString, fault);
    // The server's clock reads as this device's here: only the records decide.
    QVERIFY(m_server->setClockShift(kZoneGapSecs));
    const bool givenUp = fault == QLatin1String(TestServer::FaultGatewayTimeout);
    const PaperItemPtr before = listed(paper);
    QVERIFY(before);

    saveFinished(runAnswering("A"), paper);
    const int runs = runsOnServer(*m_server, paper);
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), fault));
    QCOMPARE(int(shownRow(before)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);

    const auto redoUnderWay = [&] {
        Cache::reAnswerWithProductId(kProduct, kType, paper);
        Cache::addStatusWithAllTopics(runAnswering("C"), kProduct, kType, paper, paperItem(paper, QStringLiteral("0")), 30);
        return Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString();
    };
    QString saved;
    if (givenUp) {
        saved = redoUnderWay();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > saved, 5000);
        QVERIFY(handInElsewhere(paper, "B"));
    }
    runsPastTheirDeadline();
    QTRY_COMPARE_WITH_TIMEOUT(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::None, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    if (givenUp) {
        // The server's run, later than the run under way, replaces it.
        QCOMPARE(judgementsOnServer(*m_server, paper), (QStringList{"A", "B"}));
    } else {
        QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
        QCOMPARE(judgementsOnServer(*m_server, paper), QStringList{"A"});
        saved = redoUnderWay();
        QCOMPARE(shownRow(listed(paper))->socre, QStringLiteral("正在答"));
        // Another device, later.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > saved, 5000);
        QVERIFY(handInElsewhere(paper, "D"));
    }
    const PaperItemPtr now = listed(paper);
    QVERIFY(now);
    QCOMPARE(now->AnswerDate, lastRunOnServer(*m_server, paper, "submitted"));
    const auto row = shownRow(now);
    QCOMPARE(row->socre, QStringLiteral("已答"));
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::Deleted));
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, paper, "1").isEmpty());
    QCOMPARE(runsOnServer(*m_server, paper), runs + 2);
}

JR_TEST_MAIN(TestExamRuns)

#include "tst_exam_runs.moc"
