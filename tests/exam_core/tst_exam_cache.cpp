// The exam cache and the paper row's reconciliation with the server's record.
#include "ExamServerRuns.h"

#include "exam/core/JRExamCellItem.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRQuestionArchive.h"
#include "exam/core/JRRunScore.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"

#include "tests/support/FullDisk.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QDataStream>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <latch>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QRect>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest/QtTest>

using namespace examtest;
using Cache = JRExaminationCacheTool;
using jr::test::TestServer;

namespace {
// The seeded paper 101 of product 1 (type "1") of the stand-in; user 1 is "demo".
const QString kProduct = QStringLiteral("1");
const QString kType = QStringLiteral("1");
const QString kPaper = QStringLiteral("101");
const QString kDate = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The client's whole-request deadline here: a run of unknown outcome may reach the
// server for a third longer (2 s), not the minutes of the app's own.
constexpr int kDeadlineMs = 1500;
// Where the server takes seconds over a hand-in that is to be answered.
constexpr int kSlowDeadlineMs = 4000;

// The client's deadline while a case lives.
class ClientDeadline {
public:
    explicit ClientDeadline(int ms) { AFWebServiceClient::sharedClient()->setDeadlineMs(ms); }
    ~ClientDeadline() { AFWebServiceClient::sharedClient()->setDeadlineMs(kDeadlineMs); }
};

QList<QuestionsPtr> topicsOfPaper(int n = 10)
{
    return PaperJson::initWithDict(paperRecord(n))->layOutTopics();
}

int rowsInFile(const QString &where = QString())
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(Cache::databasePath());
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select count(*) from t_examinationCache") + where);
            if (q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return n;
}

int serverSubmissions(const TestServer &server)
{
    const QVariant n = server.dbValue(QStringLiteral("select count(*) from submissions"));
    return n.isValid() ? n.toInt() : -1;
}

// The runs of a paper the stand-in holds for a user.
int runsOf(const TestServer &server, const QString &user, const QString &paper)
{
    return server.dbValue(QStringLiteral("select count(*) from submissions where user_id = ? and paper_id = ?"),
                       {user.toLongLong(), paper.toLongLong()})
        .toInt();
}

// A paper of the stand-in, fetched as the app does, with "A" chosen everywhere but in
// case questions.
QList<QuestionsPtr> standInRunAnsweringA(const QString &paper)
{
    bool done = false;
    JRPaperOpening::Fetched fetched;
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(paper, QStringLiteral("1"), QString(),
                                                                 [&](const jr::WebServiceResult &r) {
                                                                     fetched = JRPaperOpening::readReply(r);
                                                                     done = true;
                                                                 });
    if (!QTest::qWaitFor([&] { return done; }, 15000) || !fetched.ok)
        return {};
    QList<QuestionsPtr> topics = fetched.paperJson->layOutTopics();
    for (const auto &t : topics) {
        if (!t->isCase())
            choose(*t, "A");
    }
    return topics;
}

// An exam-cache blob whose value is a list in a list ... `depth` levels deep.
QByteArray deepBlob(int depth)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x4A524551) << quint32(1);
    for (int i = 0; i < depth; ++i)
        out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
    out << quint32(QMetaType::UnknownType) << qint8(1);
    return bytes;
}

// A blob holding a value of a kind the records never hold.
QByteArray foreignBlob()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x4A524551) << quint32(1) << QVariant(QVariantList{QVariant(QRect(1, 2, 3, 4))});
    return bytes;
}

int asideRows()
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("aside"));
        db.setDatabaseName(Cache::databasePath());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*) from t_examinationCacheAside")) && q.next())
                n = q.value(0).toInt();
            else
                n = 0;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("aside"));
    return n;
}

void setColumn(const QString &paper, const QString &column, const QVariant &value)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("craft"));
        db.setDatabaseName(Cache::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("update t_examinationCache set %1 = ? where PaperId = ?").arg(column)));
        q.addBindValue(value);
        q.addBindValue(paper);
        QVERIFY(q.exec());
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("craft"));
}

// Runs of the paper as the app's first cache kept them (its first columns only): the
// i-th of 4 + i topics, Exhausted 10 + i, finished at 2026-01-01 00:00:0i.
void writeOlderRuns(QSqlDatabase &db, int runs)
{
    QSqlQuery q(db);
    QVERIFY(q.exec("create table if not exists t_examinationCache (id integer primary key autoincrement,userId text,"
                   "PaperId text,ProductId text,ProductType text, paperItem blob,allTopics blob,errorQuestions blob,"
                   "Exhausted integer,FinishTestDate text);"));
    for (int i = 0; i < runs; ++i) {
        q.prepare("insert into t_examinationCache (userId , PaperId,ProductId,ProductType,paperItem,allTopics,"
                  "errorQuestions,Exhausted,FinishTestDate) values(?,?,?,?,?,?,?,?,?)");
        q.addBindValue(QStringLiteral("1"));
        q.addBindValue(kPaper);
        q.addBindValue(kProduct);
        q.addBindValue(kType);
        q.addBindValue(JRQuestionArchive::paperItemBlob(*paperItem(kPaper)));
        q.addBindValue(JRQuestionArchive::topicsBlob(topicsOfPaper(4 + i)));
        q.addBindValue(QVariant(QMetaType::fromType<QByteArray>()));
        q.addBindValue(10 + i);
        q.addBindValue(QString(QStringLiteral("2026-01-01 00:00:0") + QString::number(i)));
        QVERIFY(q.exec());
    }
}

void saveFinished(const QList<QuestionsPtr> &topics, const QString &date, const QString &paper = kPaper)
{
    PaperItemPtr stored = paperItem(paper, QStringLiteral("1"));
    Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, kProduct, kType, paper, stored,
                                           95, date);
}

// A second account on the stand-in, made through the app's own registration; its id.
QString registerAccount(TestServer &server, const QString &name, const QString &mobile)
{
    auto *client = AFWebServiceClient::sharedClient();
    bool done = false;
    client->smsSendWithPhoneNumber_RegisterUser(mobile, [&](const jr::WebServiceResult &) { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return {};
    done = false;
    client->createUserWithUserName(name, QStringLiteral("secret2026"), QString(QStringLiteral("")), mobile,
                                   QStringLiteral("测试"), server.latestCode(mobile),
                                   [&](const jr::WebServiceResult &) { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return {};
    return server.dbValue(QStringLiteral("select id from users where username = ?"), {name}).toString();
}

// A slow hop in front of the stand-in: while holding, it keeps each request whole and
// answers nothing, so the app gives up on it; released, the kept requests reach the
// stand-in after all (their answers go nowhere). Other requests pass both ways.
class LateHop : public QTcpServer {
public:
    explicit LateHop(quint16 standIn) : m_standIn(standIn)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                take(client);
        });
        listen(QHostAddress::LocalHost);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    int kept() const { return int(m_kept.size()); }
    // Released requests the stand-in has answered.
    int landed() const { return m_landed; }
    bool holding = false;

    void release()
    {
        for (const QByteArray &request : std::exchange(m_kept, {})) {
            auto *upstream = new QTcpSocket(this);
            connect(upstream, &QTcpSocket::readyRead, upstream, [upstream] { upstream->readAll(); });
            connect(upstream, &QTcpSocket::disconnected, this, [this, upstream] {
                ++m_landed;
                upstream->deleteLater();
            });
            upstream->connectToHost(QHostAddress::LocalHost, m_standIn);
            upstream->write(request);
        }
    }

private:
    void take(QTcpSocket *client)
    {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, client, [this, client, received] {
            *received += client->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            QByteArray head;
            for (QByteArray line : received->left(end).split('\n')) {
                line = line.trimmed();
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
                if (!line.toLower().startsWith("connection:"))
                    head += line + "\r\n";
            }
            if (received->size() < end + 4 + length)
                return;
            disconnect(client, &QTcpSocket::readyRead, client, nullptr);
            // The stand-in closes after its answer, which ends the answer here too.
            const QByteArray request = head + "Connection: close\r\n\r\n" + received->mid(end + 4, length);
            if (holding) {
                m_kept.append(request);
                return;
            }
            auto *upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
                client->write(upstream->readAll());
                client->disconnectFromHost();
            });
            upstream->connectToHost(QHostAddress::LocalHost, m_standIn);
            upstream->write(request);
        });
    }

    quint16 m_standIn;
    QList<QByteArray> m_kept;
    int m_landed = 0;
};
} // namespace

class TestExamCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    // Two programs from this source, each well inside its time on a busy machine: the
    // runs handed in and their uploads (JR_EXAM_CACHE_RUNS), and all else.
#ifdef JR_EXAM_CACHE_RUNS
private:
#endif
    void neverSaved();
    void runsOfOneUserOnly();
    void savedTwiceStaysOneRow();
    void olderFileWithDoubledRowsKeepsTheNewest();
    void redoEmptiesTheRun();
    void reconciliation_data();
    void reconciliation();
    void acceptedUploadStopsFurtherUploads();
    void aTimeNoRunTakesReadsAsNone_data();
    void aTimeNoRunTakesReadsAsNone();
    void refusedUploadChangesNothing();
    void oneUploadInFlight();
#ifdef JR_EXAM_CACHE_RUNS
private Q_SLOTS:
#else
private:
#endif
    void redoHandedInDuringAnUploadFollowsIt_data();
    void redoHandedInDuringAnUploadFollowsIt();
    void lostReplyStoresTheRunOnce_data();
    void lostReplyStoresTheRunOnce();
    void aRunGoesOutAsItsOwnUsers_data();
    void aRunGoesOutAsItsOwnUsers();
    void aLaterRunNeverOvertakesAnEarlierOne_data();
    void aLaterRunNeverOvertakesAnEarlierOne();
    void aRunHandedInOutlivesTheApp_data();
    void aRunHandedInOutlivesTheApp();
    void aLaterRunFromElsewhereReplacesARunOfUnknownOutcome();
    void aKillDuringAHandInWaitsForItsDeadline();
    void aLateRunOfThisDeviceNeverReplacesItsLastRun();
#ifdef JR_EXAM_CACHE_RUNS
private:
#else
private Q_SLOTS:
#endif
    void whatTheServerSaysIsStoredWholeOrNotAtAll_data();
    void whatTheServerSaysIsStoredWholeOrNotAtAll();
    void craftedRowIsSetAside_data();
    void craftedRowIsSetAside();
    void cacheOfAnotherShapeIsSetAside_data();
    void cacheOfAnotherShapeIsSetAside();
    void anOlderCacheTheDiskHasNoRoomToBringUpToDateIsKept();
    void aRunThatCannotBeStoredIsTold();
    void aRunNotStoredIsToldForEachOfItsRuns_data();
    void aRunNotStoredIsToldForEachOfItsRuns();
    void unreadableCacheIsSetAsideAndStartedAfresh_data();
    void unreadableCacheIsSetAsideAndStartedAfresh();
    void twoDamagedCachesInARowAreBothKept();
    void oversizedBlobIsSetAsideUnread();
    void writerFollowsACacheFoundDamaged();
    void connectionsOpeningAFreshCacheTogether();
    void anotherProcessesWritesAreSeen();
    void aRunOfUnknownOutcomeIsSettledAtItsDeadline_data();
    void aRunOfUnknownOutcomeIsSettledAtItsDeadline();
    void runsHandedInOfflineGoWhenTheNetworkReturns_data();
    void runsHandedInOfflineGoWhenTheNetworkReturns();
    void aRunOlderThanTheServersLatestIsNeverSentAgain_data();
    void aRunOlderThanTheServersLatestIsNeverSentAgain();
    void aRunFoundByAReadBackLetsALaterRunReplaceTheRunUnderWay_data();
    void aRunFoundByAReadBackLetsALaterRunReplaceTheRunUnderWay();
    void aHandInTurnedAwayIsSentAndToldOnce_data();
    void aHandInTurnedAwayIsSentAndToldOnce();

private:
    std::unique_ptr<TestServer> m_server;
};

void TestExamCache::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY(m_server->isRunning());
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    AFWebServiceClient::sharedClient()->setDeadlineMs(kDeadlineMs);
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        return jr::WebServiceUser{JRCenterInfo::sharedInstance().UserId(), QStringLiteral("demo")};
    });
}

void TestExamCache::init()
{
    Cache::close();
    QFile::remove(Cache::databasePath());
    QFile::remove(Cache::databasePath() + QStringLiteral("-wal"));
    QFile::remove(Cache::databasePath() + QStringLiteral("-shm"));
    logIn(QStringLiteral("1"));
}

void TestExamCache::neverSaved()
{
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").isEmpty());
    QVERIFY(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").isEmpty());
    const PaperItemPtr p = Cache::paperItemWithProductId(kProduct, kType, kPaper, "1");
    for (const QString &f : PaperItem::fieldNames())
        QVERIFY(p->field(f).isEmpty());
    QVERIFY(Cache::deleteWithProductId(kProduct, kType, kPaper, "1"));
    QVERIFY(Cache::errorQuestionsWithProductId(kProduct, kType, kPaper, "1").isEmpty());
    QCOMPARE(QFileInfo(Cache::databasePath()).fileName(), QStringLiteral("examinationCache165.sqlite"));
}

void TestExamCache::runsOfOneUserOnly()
{
    Cache::addStatusWithAllTopics(topicsOfPaper(3), kProduct, kType, kPaper, paperItem(kPaper), 10);
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 3);
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "2").isEmpty());
    QVERIFY(Cache::allTopicsWithProductId(kProduct, "2", kPaper, "1").isEmpty());
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "").isEmpty());

    logIn(QStringLiteral("2"));
    Cache::addStatusWithAllTopics(topicsOfPaper(5), kProduct, kType, kPaper, paperItem(kPaper), 20);
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 3);
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "2").size(), 5);
    // User 2's delete does not touch user 1's run.
    QVERIFY(Cache::deleteWithProductId(kProduct, kType, kPaper, "2"));
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 3);

    // Nobody logged in: nothing is written under an empty user.
    logIn(QString());
    Cache::addStatusWithAllTopics(topicsOfPaper(2), kProduct, kType, kPaper, paperItem(kPaper), 1);
    QCOMPARE(rowsInFile(), 1);
}

void TestExamCache::savedTwiceStaysOneRow()
{
    QList<QuestionsPtr> topics = topicsOfPaper(10);
    choose(*topics.at(2), "B");
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper), 30);
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper), 45);
    QCOMPARE(rowsInFile(), 1);
    const QList<QuestionsPtr> back = Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(back.size(), 10);
    QCOMPARE(back.at(2)->currentOption().sortedCodes(), QStringLiteral("B"));
    QVariantMap d = Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(d.value("Exhausted").toInt(), 45);
    QVERIFY(QDateTime::fromString(d.value("FinishTestDate").toString(), kDate).isValid());
    QVERIFY(Cache::errorQuestionsWithProductId(kProduct, kType, kPaper, "1").isEmpty());

    // An empty topic list (the case that used to add a second row) still updates the one row.
    Cache::addStatusWithAllTopics({}, kProduct, kType, kPaper, paperItem(kPaper), 50);
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper), 60);
    QCOMPARE(rowsInFile(), 1);
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 10);

    saveFinished(topics, QStringLiteral("2026-01-02 03:04:05"));
    QCOMPARE(rowsInFile(), 1);
    QCOMPARE(Cache::paperItemWithProductId(kProduct, kType, kPaper, "1")->IsAnswer, QStringLiteral("1"));
    d = Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(d.value("FinishTestDate").toString(), QStringLiteral("2026-01-02 03:04:05"));
    QCOMPARE(d.value("Exhausted").toInt(), 95);
    QCOMPARE(Cache::errorQuestionsWithProductId(kProduct, kType, kPaper, "1").size(),
             JRRunScore::of(topics).errorQuestions.size());
}

void TestExamCache::olderFileWithDoubledRowsKeepsTheNewest()
{
    Cache::close();
    {
        QDir().mkpath(QFileInfo(Cache::databasePath()).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("legacy"));
        db.setDatabaseName(Cache::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        writeOlderRuns(db, 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("legacy"));
    // Not joined twice: the newest run alone.
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 5);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("Exhausted").toInt(), 11);
    Cache::addStatusWithAllTopics(topicsOfPaper(6), kProduct, kType, kPaper, paperItem(kPaper), 12);
    QCOMPARE(rowsInFile(), 1);
}

void TestExamCache::redoEmptiesTheRun()
{
    QList<QuestionsPtr> topics = topicsOfPaper(10);
    for (const auto &t : topics) {
        if (t->isCase())
            choose(*t->ChildQuestions.at(0), "A");
        else
            choose(*t, "A");
    }
    saveFinished(topics, QStringLiteral("2026-01-02 03:04:05"));
    Cache::reAnswerWithProductId(kProduct, kType, kPaper);
    const QList<QuestionsPtr> back = Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(back.size(), 10);
    for (const auto &t : back) {
        QVERIFY(t->currentOption().isEmpty());
        for (const auto &c : t->ChildQuestions)
            QVERIFY(c->currentOption().isEmpty());
    }
    QCOMPARE(Cache::paperItemWithProductId(kProduct, kType, kPaper, "1")->IsAnswer, QStringLiteral("0"));
    const QVariantMap d = Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(d.value("FinishTestDate").toString(), QStringLiteral("2026-01-02 03:04:05"));
    QCOMPARE(d.value("Exhausted").toInt(), 0);
    QVERIFY(Cache::errorQuestionsWithProductId(kProduct, kType, kPaper, "1").isEmpty());
}

void TestExamCache::reconciliation_data()
{
    QTest::addColumn<QString>("cached");       // "none", "0" (under way), "1" (finished)
    QTest::addColumn<bool>("uploadedBefore");  // the server accepted the cached run earlier
    QTest::addColumn<QString>("serverIsAnswer");
    QTest::addColumn<QString>("serverDate");   // "+1", "-1", "same", "", "bad"
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("action");           // JRExamCellItem::Action
    QTest::addColumn<bool>("runKept");

    using A = JRExamCellItem::Action;
    QTest::newRow("under way, server 1s later") << "0" << false << "1" << "+1" << "已答" << int(A::Deleted) << false;
    QTest::newRow("under way, server 1s earlier") << "0" << false << "1" << "-1" << "正在答" << int(A::None) << true;
    QTest::newRow("under way, server unanswered") << "0" << false << "0" << "" << "正在答" << int(A::None) << true;
    QTest::newRow("under way, unreadable date") << "0" << false << "1" << "bad" << "正在答" << int(A::None) << true;
    QTest::newRow("finished, server unanswered") << "1" << false << "0" << "" << "已答" << int(A::Upload) << true;
    QTest::newRow("finished, server earlier") << "1" << false << "1" << "-1" << "已答" << int(A::Upload) << true;
    QTest::newRow("finished, server own time") << "1" << false << "1" << "same" << "已答" << int(A::None) << true;
    QTest::newRow("finished, server answered no date") << "1" << false << "1" << "" << "已答" << int(A::Upload) << true;
    // The server's later run came from another device: it replaces this one, sent or not.
    QTest::newRow("finished not uploaded, server later") << "1" << false << "1" << "+1" << "已答" << int(A::Deleted) << false;
    QTest::newRow("finished uploaded, server later") << "1" << true << "1" << "+1" << "已答" << int(A::Deleted) << false;
    QTest::newRow("finished, unreadable server date") << "1" << false << "1" << "bad" << "已答" << int(A::None) << true;
    QTest::newRow("no run, server answered") << "none" << false << "1" << "" << "已答" << int(A::None) << false;
    QTest::newRow("no run, server unanswered") << "none" << false << "0" << "" << "未答题" << int(A::None) << false;
}

void TestExamCache::reconciliation()
{
    QFETCH(QString, cached);
    QFETCH(bool, uploadedBefore);
    QFETCH(QString, serverIsAnswer);
    QFETCH(QString, serverDate);
    QFETCH(QString, state);
    QFETCH(int, action);
    QFETCH(bool, runKept);

    logIn(QStringLiteral("1"));
    const QList<QuestionsPtr> topics = topicsOfPaper(5);
    if (cached == QLatin1String("0"))
        Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper), 10);
    else if (cached == QLatin1String("1"))
        saveFinished(topics, QStringLiteral("2026-01-02 03:04:05"));
    if (uploadedBefore) {
        Cache::submitPaperWithProductId(kProduct, kType, kPaper, "1", paperItem(kPaper));
        QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, kPaper, "1"), 10000);
        QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, kPaper, "1"));
    }
    const QString cachedText = Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("FinishTestDate").toString();
    const QDateTime cachedAt = QDateTime::fromString(cachedText, kDate);
    QString date = serverDate;
    if (serverDate == QLatin1String("+1"))
        date = cachedAt.addSecs(1).toString(kDate);
    else if (serverDate == QLatin1String("-1"))
        date = cachedAt.addSecs(-1).toString(kDate);
    else if (serverDate == QLatin1String("same"))
        date = cachedText;
    else if (serverDate == QLatin1String("bad"))
        date = QStringLiteral("明天");

    JRExamCellItem item;
    item.ProductId = kProduct;
    item.ProductType = kType;
    PaperItemPtr listed = paperItem(kPaper, serverIsAnswer, date);
    listed->PaperCrateDate = QStringLiteral("2026-01-01");
    item.setPaperItem(listed);
    QCOMPARE(item.socre, state);
    QCOMPARE(int(item.lastAction), action);
    QCOMPARE(item.color, state == QStringLiteral("未答题") ? QColor(248, 73, 15) : QColor(29, 72, 161));
    QCOMPARE(!Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").isEmpty(), runKept);
    QCOMPARE(item.PaperCrateDate, QStringLiteral("2026-01-01"));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, kPaper, "1"), 10000);
}

void TestExamCache::acceptedUploadStopsFurtherUploads()
{
    QList<QuestionsPtr> topics = topicsOfPaper(5);
    choose(*topics.at(0), "A");
    saveFinished(topics, QStringLiteral("2026-01-02 03:04:05"));
    const int before = serverSubmissions(*m_server);

    JRExamCellItem item;
    item.ProductId = kProduct;
    item.ProductType = kType;
    PaperItemPtr listed = paperItem(kPaper, QStringLiteral("0"));
    item.setPaperItem(listed);
    QCOMPARE(int(item.lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!listed->AnswerDate.isEmpty(), 10000);
    QCOMPARE(serverSubmissions(*m_server), before + 1);
    const QString accepted = listed->AnswerDate;
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("FinishTestDate").toString(), accepted);
    // The sheet reached the server as the run's answers.
    const auto request = m_server->lastRequest(QStringLiteral("SubmitPaper"));
    QVERIFY(request.valid);
    QCOMPARE(request.verb, QStringLiteral("POST"));

    // The same record rebuilt (the list not reloaded yet) sends nothing again.
    item.setPaperItem(listed);
    QCOMPARE(int(item.lastAction), int(JRExamCellItem::Action::None));
    // The reloaded list says answered at the run's own time: nothing to do.
    item.setPaperItem(paperItem(kPaper, QStringLiteral("1"), accepted));
    QCOMPARE(int(item.lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(serverSubmissions(*m_server), before + 1);
}

void TestExamCache::aTimeNoRunTakesReadsAsNone_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("sent");
    QTest::newRow("100 hours") << qint64(360000) << 360000 << QStringLiteral("100:00:00");
    // What an older build stored for "596524:00:00" from the server.
    QTest::newRow("overflowed negative") << qint64(-2147480896) << 0 << QStringLiteral("00:00:00");
    QTest::newRow("a second past a year") << qint64(31622401) << 0 << QStringLiteral("00:00:00");
    QTest::newRow("past 32 bits") << qint64(5000000000) << 0 << QStringLiteral("00:00:00");
}

// A finished run whose stored time no run takes: the result screen's road, the
// resume and the upload all read it as none, never as a negative or wrapped time.
void TestExamCache::aTimeNoRunTakesReadsAsNone()
{
    QFETCH(qint64, stored);
    QFETCH(int, seconds);
    QFETCH(QString, sent);
    saveFinished(topicsOfPaper(5), QStringLiteral("2026-01-02 03:04:05"));
    setColumn(kPaper, QStringLiteral("Exhausted"), stored);
    Cache::close();

    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("Exhausted").toInt(), seconds);
    const PaperItemPtr listed = paperItem(kPaper, QStringLiteral("0"));
    QCOMPARE(JRPaperOpening::cachedRoad(kProduct, kType, *listed, "1").exhausted, seconds);

    Cache::submitPaperWithProductId(kProduct, kType, kPaper, "1", listed);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, kPaper, "1"), 10000);
    const auto request = m_server->lastRequest(QStringLiteral("SubmitPaper"));
    QVERIFY(request.valid);
    const QString sheet = QUrlQuery(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')))
                              .queryItemValue(QStringLiteral("yourAnswerString"), QUrl::FullyDecoded);
    QCOMPARE(QJsonDocument::fromJson(sheet.toUtf8()).object().value("Exhausted").toString(), sent);
}

void TestExamCache::refusedUploadChangesNothing()
{
    logIn(QStringLiteral("424242")); // no such user on the stand-in: "Result" "0"
    saveFinished(topicsOfPaper(5), QStringLiteral("2026-01-02 03:04:05"));
    PaperItemPtr listed = paperItem(kPaper, QStringLiteral("0"));
    Cache::submitPaperWithProductId(kProduct, kType, kPaper, "424242", listed);
    QVERIFY(Cache::isUploading(kProduct, kType, kPaper, "424242"));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, kPaper, "424242"), 10000);
    QCOMPARE(listed->AnswerDate, QString());
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "424242").value("FinishTestDate").toString(),
             QStringLiteral("2026-01-02 03:04:05"));
    QVERIFY(!Cache::isUploadedWithProductId(kProduct, kType, kPaper, "424242"));
}

void TestExamCache::oneUploadInFlight()
{
    saveFinished(topicsOfPaper(5), QStringLiteral("2026-01-02 03:04:05"), QStringLiteral("102"));
    const int before = serverSubmissions(*m_server);
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultDelay, 600));
    PaperItemPtr listed = paperItem(QStringLiteral("102"), QStringLiteral("0"));
    for (int i = 0; i < 3; ++i) {
        JRExamCellItem item;
        item.ProductId = kProduct;
        item.ProductType = kType;
        item.setPaperItem(listed);
        QCOMPARE(item.socre, QStringLiteral("已答"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!listed->AnswerDate.isEmpty(), 10000);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(serverSubmissions(*m_server), before + 1);
}

void TestExamCache::redoHandedInDuringAnUploadFollowsIt_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("story");
    QTest::newRow("handed in again while the first is out") << "105" << "handedIn";
    QTest::newRow("its own send fails, then the list is reloaded") << "106" << "ownSendFails";
    QTest::newRow("the redo still under way when the first is accepted") << "107" << "underWay";
}

// Run A handed in and on its way (held by the server); 重 做, and run B. Each reaches
// the server, B after A, and the row ends as B's, marked with B's time.
void TestExamCache::redoHandedInDuringAnUploadFollowsIt()
{
    QFETCH(QString, paper);
    QFETCH(QString, story);
    auto shown = [&](const PaperItemPtr &listed) {
        auto item = std::make_unique<JRExamCellItem>();
        item->ProductId = kProduct;
        item->ProductType = kType;
        item->setPaperItem(listed);
        return item;
    };
    const auto uploading = [&] { return Cache::isUploading(kProduct, kType, paper, "1"); };
    const auto cached = [&] { return !Cache::allTopicsWithProductId(kProduct, kType, paper, "1").isEmpty(); };

    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-60).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const ClientDeadline slow(kSlowDeadlineMs);
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultDelay, 2000));
    // The list's record of a paper handed in here: answered, no time from the server yet.
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    QCOMPARE(int(shown(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QVERIFY(uploading());

    Cache::reAnswerWithProductId(kProduct, kType, paper);
    if (story != QLatin1String("underWay")) {
        saveFinished(runAnswering("B"), QDateTime::currentDateTime().toString(kDate), paper);
        const auto again = shown(listed); // the tab shown again
        QCOMPARE(again->socre, QStringLiteral("已答"));
        QCOMPARE(int(again->lastAction), int(JRExamCellItem::Action::Upload));
    }
    if (story == QLatin1String("ownSendFails")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1, 15000);
        QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultServerError));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
    QVERIFY(m_server->clearFaults());

    PaperItemPtr marked = listed;
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");
    if (story != QLatin1String("handedIn")) {
        QCOMPARE(runsOnServer(*m_server, paper), before + 1);
        QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("A"));
    }
    if (story == QLatin1String("underWay")) {
        // The reloaded list names A: the redo under way is no later run from elsewhere.
        marked = paperItem(paper, QStringLiteral("1"), timeOfA);
        const auto reloaded = shown(marked);
        QCOMPARE(reloaded->socre, QStringLiteral("正在答"));
        QCOMPARE(int(reloaded->lastAction), int(JRExamCellItem::Action::None));
        QVERIFY(cached());
        saveFinished(runAnswering("B"), QDateTime::currentDateTime().toString(kDate), paper);
        QCOMPARE(int(shown(marked)->lastAction), int(JRExamCellItem::Action::Upload));
    } else if (story == QLatin1String("ownSendFails")) {
        // The reloaded list names A, which the server stored after B was handed in: B
        // stays, and goes.
        QVERIFY(!Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
        marked = paperItem(paper, QStringLiteral("1"), timeOfA);
        QVERIFY(QDateTime::fromString(timeOfA, kDate)
                > QDateTime::fromString(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1")
                                            .value("FinishTestDate")
                                            .toString(),
                                        kDate));
        const auto reloaded = shown(marked);
        QCOMPARE(reloaded->socre, QStringLiteral("已答"));
        QCOMPARE(int(reloaded->lastAction), int(JRExamCellItem::Action::Upload));
    }
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 15000);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
    QCOMPARE(judgementSent(m_server->dbValue(QStringLiteral("select sheet from submissions where user_id = 1 and paper_id = ? "
                                                      "order by id desc limit 1 offset 1"),
                                       {paper.toLongLong()})
                               .toString()),
             QStringLiteral("A"));
    const QString timeOfB = lastRunOnServer(*m_server, paper, "submitted");
    QCOMPARE(marked->AnswerDate, timeOfB);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), timeOfB);
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(judgementSent(UserAnswerJson::initwithAllTopic(Cache::allTopicsWithProductId(kProduct, kType, paper, "1"),
                                                            0, paper)
                               ->uploadText()),
             QStringLiteral("B"));

    // The list reloaded names B: nothing more goes.
    const auto settled = shown(paperItem(paper, QStringLiteral("1"), timeOfB));
    QCOMPARE(int(settled->lastAction), int(JRExamCellItem::Action::None));
    QVERIFY(cached());
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + (story == "ownSendFails" ? 3 : 2));
}

void TestExamCache::lostReplyStoresTheRunOnce_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("fault");      // the first send's reply
    QTest::addColumn<bool>("late");          // shown again past the stand-in's 5 minutes of merging
    QTest::addColumn<bool>("readFails");     // the read-back fails once first
    QTest::addColumn<int>("sends");          // SubmitPaper requests in all
    QTest::newRow("reply cut in half") << "108" << TestServer::FaultTruncatedJson << false << false << 1;
    QTest::newRow("connection closed before any byte") << "109" << TestServer::FaultHangUp << false << false << 1;
    QTest::newRow("reply cut in half, shown again 6 minutes later")
        << "205" << TestServer::FaultTruncatedJson << true << false << 1;
    QTest::newRow("connection closed before any byte, shown again 6 minutes later")
        << "206" << TestServer::FaultHangUp << true << false << 1;
    QTest::newRow("the server's run cannot be read at first")
        << "207" << TestServer::FaultTruncatedJson << true << true << 1;
    // Not stored at all: the read-back finds nothing, and the run goes again.
    QTest::newRow("server error before the run was stored")
        << "208" << TestServer::FaultServerError << false << false << 2;
    // Stored, and answered with a "Result" that is neither "1" nor "0": no answer either.
    QTest::newRow("an odd Result, shown again 6 minutes later") << "212" << "oddResult" << true << false << 1;
}

// The server may store a run whose reply never arrives. The next showing of the row
// reads back what the server holds for the paper and sends the run again only when the
// server's latest run is not that one, however late: the server keeps it once, books
// each wrong answer once, and the row is marked with the time it was stored at.
void TestExamCache::lostReplyStoresTheRunOnce()
{
    QFETCH(QString, paper);
    QFETCH(QString, fault);
    QFETCH(bool, late);
    QFETCH(bool, readFails);
    QFETCH(int, sends);
    const QList<QuestionsPtr> topics = standInRunAnsweringA(paper);
    QCOMPARE(topics.size(), 25);
    saveFinished(topics, QDateTime::currentDateTime().addSecs(-60).toString(kDate), paper);
    QVERIFY(!JRRunScore::of(topics).errorQuestions.isEmpty());
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const QString booked = QStringLiteral("from error_questions where user_id = 1 and question_id in (select id from "
                                          "questions where paper_id = ?)");

    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), fault));
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("0"));
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(listed->AnswerDate, QString());
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);
    if (late) {
        // As if the row were shown again 6 minutes after the server stored the run.
        QVERIFY(m_server->dbExec(QStringLiteral("update submissions set submitted = strftime('%Y-%m-%d %H:%M:%S', submitted, "
                                          "'-360 seconds') where user_id = 1 and paper_id = ?"),
                           {paper.toLongLong()}));
    }
    if (readFails) {
        // Nothing learnt: nothing goes, and the run stays of unknown outcome.
        QVERIFY(m_server->setFault(QStringLiteral("GetQuestionListByPaperId"), TestServer::FaultServerError));
        QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
        QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
        QVERIFY(m_server->clearFaults());
        QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
        QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);
        QVERIFY(!Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    }
    const int reads = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count;

    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    // Settled: the row shown again before the list is reloaded sends and reads nothing.
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + sends);
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count, reads + 1);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    const QString stored = lastRunOnServer(*m_server, paper, "submitted");
    QVERIFY(m_server->dbValue(QStringLiteral("select count(*) ") + booked, {paper.toLongLong()}).toInt() > 0);
    QCOMPARE(m_server->dbValue(QStringLiteral("select max(times) ") + booked, {paper.toLongLong()}).toInt(), 1);
    QCOMPARE(listed->AnswerDate, stored);
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::None);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), stored);

    // The list reloaded names the run at its own time: nothing more goes.
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("1"), stored))->lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + sends);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
}

void TestExamCache::aRunGoesOutAsItsOwnUsers_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("anotherLogsIn");
    QTest::newRow("another user logs in before the reply") << "110" << true;
    QTest::newRow("nobody logged in when the reply comes") << "111" << false;
}

// User 1 hands in run A while the server is slow, redoes the paper and hands in run B
// (which waits for A), then logs out before A's reply lands. B never goes out as
// anyone else's or without a user; it reaches user 1's record once user 1 is back.
void TestExamCache::aRunGoesOutAsItsOwnUsers()
{
    QFETCH(QString, paper);
    QFETCH(bool, anotherLogsIn);
    static int accounts = 0;
    const QString second = registerAccount(*m_server, QStringLiteral("second%1").arg(++accounts),
                                            QStringLiteral("1370000%1").arg(accounts, 4, 10, QLatin1Char('0')));
    QVERIFY(!second.isEmpty() && second != QLatin1String("1"));

    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-60).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const ClientDeadline slow(kSlowDeadlineMs);
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultDelay, 1500));
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    Cache::reAnswerWithProductId(kProduct, kType, paper);
    saveFinished(runAnswering("B"), QDateTime::currentDateTime().toString(kDate), paper);
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QVERIFY(Cache::isUploading(kProduct, kType, paper, "1"));

    logIn(QString());
    if (anotherLogsIn)
        logIn(second);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    // A was all that went: B waits for user 1, nothing was sent as user 2 or as nobody.
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(runsOf(*m_server, second, paper), 0);
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");

    // User 2's own rows of the paper find nothing of user 1's to send.
    if (anotherLogsIn)
        QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("0")))->lastAction), int(JRExamCellItem::Action::None));
    logIn(QStringLiteral("1"));
    const PaperItemPtr reloaded = paperItem(paper, QStringLiteral("1"), timeOfA);
    QCOMPARE(int(shownRow(reloaded)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    const auto request = m_server->lastRequest(QStringLiteral("SubmitPaper"));
    QCOMPARE(QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("userId")), QStringLiteral("1"));
    QCOMPARE(request.count, sent + 2);
    QCOMPARE(runsOf(*m_server, second, paper), 0);
}

void TestExamCache::aLaterRunNeverOvertakesAnEarlierOne_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("landsFirst");
    QTest::newRow("the earlier run lands after the later one went") << "112" << false;
    QTest::newRow("the earlier run lands before the list is read again") << "104" << true;
}

// Run A goes through a slow hop and the app gives up on it; run B, handed in after,
// waits until the server has said what became of A, and a restart changes nothing of
// that. Whenever A's first copy lands, the server and the app end with B; where the
// server's record names A, the app keeps B, sends it and says so.
void TestExamCache::aLaterRunNeverOvertakesAnEarlierOne()
{
    QFETCH(QString, paper);
    QFETCH(bool, landsFirst);
    LateHop hop(m_server->port());
    QVERIFY(hop.isListening());
    auto *client = AFWebServiceClient::sharedClient();
    client->setBaseUrl(QUrl(hop.baseUrl()));
    client->setTimeoutMs(1000);
    const auto restore = qScopeGuard([&] {
        client->setBaseUrl(QUrl(m_server->baseUrl()));
        client->setTimeoutMs(30000);
    });

    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-60).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    hop.holding = true;
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(hop.kept(), 1, 10000);
    hop.holding = false;
    Cache::reAnswerWithProductId(kProduct, kType, paper);
    const QString handedInB = QDateTime::currentDateTime().toString(kDate);
    saveFinished(runAnswering("B"), handedInB, paper);
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    // The app gives up on A: nothing says whether the server has it.
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(runsOnServer(*m_server, paper), before);
    Cache::close();
    client->setTimeoutMs(30000);

    QList<QPair<Cache::UploadNotice, QString>> told;
    Cache::setUploadNotice([&](Cache::UploadNotice what, const QString &id) { told.append({what, id}); });
    const auto quiet = qScopeGuard([] { Cache::setUploadNotice({}); });
    if (landsFirst) {
        // A lands after B was handed in, a second later at least.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > handedInB, 5000);
        hop.release();
        QTRY_COMPARE_WITH_TIMEOUT(hop.landed(), 1, 10000);
        QCOMPARE(runsOnServer(*m_server, paper), before + 1);
        QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("A"));
        // The reloaded list names A, stored after B was handed in: B stays, and once the
        // server's run is read back as A, B goes and the user hears why.
        const auto row = shownRow(paperItem(paper, QStringLiteral("1"), lastRunOnServer(*m_server, paper, "submitted")));
        QCOMPARE(row->socre, QStringLiteral("已答"));
        QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::Upload));
        QVERIFY(row->notice.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 15000);
        QCOMPARE(told.first(), qMakePair(Cache::UploadNotice::EarlierRunLanded, paper));
    } else {
        QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    }
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    if (!landsFirst) {
        hop.release();
        QTRY_COMPARE_WITH_TIMEOUT(hop.landed(), 1, 10000);
    }
    QCOMPARE(runsOnServer(*m_server, paper), before + 2);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
    QCOMPARE(told.size(), landsFirst ? 1 : 0);

    // The reloaded list names B: the app keeps B and sends nothing more.
    const QString timeOfB = lastRunOnServer(*m_server, paper, "submitted");
    const auto settled = shownRow(paperItem(paper, QStringLiteral("1"), timeOfB));
    QCOMPARE(int(settled->lastAction), int(JRExamCellItem::Action::None));
    QVERIFY(settled->notice.isEmpty());
    QCOMPARE(judgementSent(UserAnswerJson::initwithAllTopic(Cache::allTopicsWithProductId(kProduct, kType, paper, "1"),
                                                            0, paper)
                               ->uploadText()),
             QStringLiteral("B"));
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), timeOfB);
}

void TestExamCache::aRunHandedInOutlivesTheApp_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("redo");
    QTest::addColumn<bool>("killed");
    QTest::newRow("redone and handed in again, then closed") << "201" << true << false;
    QTest::newRow("redone and handed in again, then killed") << "202" << true << true;
    QTest::newRow("handed in once, then closed") << "203" << false << false;
    QTest::newRow("handed in once, then killed") << "204" << false << true;
}

// Another start of the app hands in run A, whose upload a slow hop holds (and, the
// paper redone, run B, which waits for A), and ends: closed (SIGTERM, exit code 0) or
// killed. A reaches the server after that, dated after both hand-ins. The next start
// keeps the user's last run and never takes A for a later run from elsewhere; A is not
// sent again (the server has it), B goes after it, and each is stored once.
void TestExamCache::aRunHandedInOutlivesTheApp()
{
    QFETCH(QString, paper);
    QFETCH(bool, redo);
    QFETCH(bool, killed);
    LateHop hop(m_server->port());
    QVERIFY(hop.isListening());
    hop.holding = true;
    const int before = runsOnServer(*m_server, paper);
    Cache::close();

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QCoreApplication::applicationDirPath() + QStringLiteral("/exam_upload_peer"),
              {QCoreApplication::applicationName(), hop.baseUrl(), paper,
               redo ? QStringLiteral("redo") : QStringLiteral("once"), QString::number(kDeadlineMs)});
    QVERIFY(app.waitForStarted(20000));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += app.readAllStandardOutput()).contains("handed in\n"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(hop.kept(), 1, 30000);
    if (killed) {
        app.kill();
        QVERIFY(app.waitForFinished(20000));
    } else {
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
    QCOMPARE(runsOnServer(*m_server, paper), before);

    hop.release();
    QTRY_COMPARE_WITH_TIMEOUT(hop.landed(), 1, 15000);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("A"));
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");
    const QString handedIn =
        Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString();
    QVERIFY(QDateTime::fromString(timeOfA, kDate) > QDateTime::fromString(handedIn, kDate));

    // The next start: the list names A, later than the run kept here.
    Cache::close();
    QList<QPair<Cache::UploadNotice, QString>> told;
    Cache::setUploadNotice([&](Cache::UploadNotice what, const QString &id) { told.append({what, id}); });
    const auto quiet = qScopeGuard([] { Cache::setUploadNotice({}); });
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"), timeOfA);
    const auto row = shownRow(listed);
    QCOMPARE(row->socre, QStringLiteral("已答"));
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::Upload));
    QCOMPARE(row->notice, QString());
    QVERIFY(!Cache::allTopicsWithProductId(kProduct, kType, paper, "1").isEmpty());
    if (redo) {
        QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
        QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
        QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first(), qMakePair(Cache::UploadNotice::EarlierRunLanded, paper));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
        QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent);
        QCOMPARE(runsOnServer(*m_server, paper), before + 1);
        QCOMPARE(listed->AnswerDate, timeOfA);
        QVERIFY(told.isEmpty());
    }
    const QString latest = lastRunOnServer(*m_server, paper, "submitted");
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), latest);
    QCOMPARE(judgementSent(UserAnswerJson::initwithAllTopic(Cache::allTopicsWithProductId(kProduct, kType, paper, "1"),
                                                            0, paper)
                               ->uploadText()),
             redo ? QStringLiteral("B") : QStringLiteral("A"));

    // The list reloaded: nothing more goes, nothing more is said.
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("1"), latest))->lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(runsOnServer(*m_server, paper), before + (redo ? 2 : 1));
    QCOMPARE(told.size(), redo ? 1 : 0);
}

// A run of unknown outcome does not make every later server run its own: where the
// run the server gives back is none of this device's and later than the run here, it
// was handed in elsewhere and replaces the run here, which is not sent over it.
void TestExamCache::aLaterRunFromElsewhereReplacesARunOfUnknownOutcome()
{
    const QString paper = QStringLiteral("209");
    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-120).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultServerError));
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("0")))->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QVERIFY(m_server->clearFaults());
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);

    // Handed in on another device, with other answers.
    bool stored = false;
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(
        QStringLiteral("1"), paper, kProduct, kType, UserAnswerJson::initwithAllTopic(runAnswering("B"), 80, paper)->uploadText(),
        [&](const jr::WebServiceResult &r) { stored = r.ok() && r.reply().isSuccess(); });
    QTRY_VERIFY_WITH_TIMEOUT(stored, 15000);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;

    QList<QPair<Cache::UploadNotice, QString>> told;
    Cache::setUploadNotice([&](Cache::UploadNotice what, const QString &id) { told.append({what, id}); });
    const auto quiet = qScopeGuard([] { Cache::setUploadNotice({}); });
    const auto row = shownRow(paperItem(paper, QStringLiteral("1"), lastRunOnServer(*m_server, paper, "submitted")));
    QCOMPARE(row->socre, QStringLiteral("已答"));
    // It may still be this device's own until the server's run is read back.
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::Upload));
    QCOMPARE(row->notice, QString());
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 15000);
    QCOMPARE(told.first(), qMakePair(Cache::UploadNotice::Replaced, paper));
    QVERIFY(!Cache::isUploading(kProduct, kType, paper, "1"));
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, paper, "1").isEmpty());
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
}

// The app is killed while the server still holds its hand-in, and started again at
// once. What became of the run is not known, and the server may store it yet: nothing
// reads it back and nothing sends it again before the time the killed app would have
// waited for its answer (its deadline and a third). The read-back then finds it: the
// server holds it once, and the row is marked with its time.
void TestExamCache::aKillDuringAHandInWaitsForItsDeadline()
{
    const QString paper = QStringLiteral("301");
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const int reads = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count;
    // The server takes 2.5 s over it, well inside the killed app's deadline.
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultDelay, 2500));
    const auto mend = qScopeGuard([this] { m_server->clearFaults(); });
    Cache::close();

    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QCoreApplication::applicationDirPath() + QStringLiteral("/exam_upload_peer"),
              {QCoreApplication::applicationName(), m_server->baseUrl(), paper, QStringLiteral("once"),
               QString::number(kSlowDeadlineMs)});
    QVERIFY(app.waitForStarted(20000));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1, 30000);
    // No later than this the killed app sent it.
    const qint64 seenAt = QDateTime::currentMSecsSinceEpoch();
    app.kill();
    QVERIFY(app.waitForFinished(20000));

    // The next start, at once.
    Cache::close();
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    const auto row = shownRow(listed);
    QCOMPARE(row->socre, QStringLiteral("已答"));
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::Upload));
    QVERIFY(Cache::isUploading(kProduct, kType, paper, "1"));
    QElapsedTimer asked;
    bool moved = false;
    const auto serverMoved = [&] {
        if (asked.isValid() && asked.elapsed() < 200)
            return false;
        asked.start();
        moved = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count != reads
            || m_server->lastRequest(QStringLiteral("SubmitPaper")).count != sent + 1;
        return moved;
    };
    // Quiet until the killed app's deadline, less a second for the time it took to see its request.
    const qint64 quietUntil = seenAt + kSlowDeadlineMs + kSlowDeadlineMs / 3 - 1000;
    QTest::qWaitFor(serverMoved, int(qMax<qint64>(0, quietUntil - QDateTime::currentMSecsSinceEpoch())));
    QVERIFY2(!moved, "the run was read back or sent again before it could no longer reach the server");

    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count, reads + 1);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    const QString stored = lastRunOnServer(*m_server, paper, "submitted");
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::None);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), stored);
    QCOMPARE(listed->AnswerDate, stored);
    // The list reloaded names it: nothing more goes.
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("1"), stored))->lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
}

// Run A goes out through a hop that keeps it, and the app gives up on it; read back once
// it could no longer land, it is not on the server and goes again. The paper is redone
// and run B handed in and accepted. Then the hop lets the first copy of A through, past
// the server's minutes of merging: the server's latest run is A, later than B. A was
// this device's: B is neither deleted nor said to be replaced by a later run of the
// user's; B goes again and the user hears that an earlier hand-in landed late.
void TestExamCache::aLateRunOfThisDeviceNeverReplacesItsLastRun()
{
    const QString paper = QStringLiteral("302");
    LateHop hop(m_server->port());
    QVERIFY(hop.isListening());
    auto *client = AFWebServiceClient::sharedClient();
    client->setBaseUrl(QUrl(hop.baseUrl()));
    client->setTimeoutMs(1000);
    const auto restore = qScopeGuard([&] {
        client->setBaseUrl(QUrl(m_server->baseUrl()));
        client->setTimeoutMs(30000);
    });
    const auto uploading = [&] { return Cache::isUploading(kProduct, kType, paper, "1"); };
    const auto judgementHere = [&] {
        return judgementSent(
            UserAnswerJson::initwithAllTopic(Cache::allTopicsWithProductId(kProduct, kType, paper, "1"), 0, paper)
                ->uploadText());
    };

    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-120).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    hop.holding = true;
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("1")))->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(hop.kept(), 1, 10000);
    hop.holding = false;
    QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 15000);
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("1")))->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 15000);
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");

    Cache::reAnswerWithProductId(kProduct, kType, paper);
    saveFinished(runAnswering("B"), QDateTime::currentDateTime().toString(kDate), paper);
    QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("1"), timeOfA))->lastAction),
             int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 15000);
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
    const QString timeOfB = Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString();

    // Six minutes on, and a second past B at least, the first copy of A lands.
    QVERIFY(m_server->dbExec(QStringLiteral("update submissions set submitted = strftime('%Y-%m-%d %H:%M:%S', submitted, "
                                      "'-360 seconds') where user_id = 1 and paper_id = ?"),
                       {paper.toLongLong()}));
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > timeOfB, 5000);
    hop.release();
    QTRY_COMPARE_WITH_TIMEOUT(hop.landed(), 1, 10000);
    QCOMPARE(runsOnServer(*m_server, paper), before + 3);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("A"));
    const QString lateA = lastRunOnServer(*m_server, paper, "submitted");
    QVERIFY(QDateTime::fromString(lateA, kDate) > QDateTime::fromString(timeOfB, kDate));

    QList<QPair<Cache::UploadNotice, QString>> told;
    Cache::setUploadNotice([&](Cache::UploadNotice what, const QString &id) { told.append({what, id}); });
    const auto quiet = qScopeGuard([] { Cache::setUploadNotice({}); });
    // The list reloaded names A, later than B.
    const auto row = shownRow(paperItem(paper, QStringLiteral("1"), lateA));
    QCOMPARE(row->socre, QStringLiteral("已答"));
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::ReadBack));
    QCOMPARE(row->notice, QString());
    QCOMPARE(judgementHere(), QStringLiteral("B"));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 15000);
    QCOMPARE(told.first(), qMakePair(Cache::UploadNotice::EarlierRunLanded, paper));
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 4, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 15000);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("B"));
    const QString latest = lastRunOnServer(*m_server, paper, "submitted");
    QCOMPARE(judgementHere(), QStringLiteral("B"));
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), latest);

    // Neither the list naming B nor an older one naming A sends or says anything more.
    for (const QString &named : {latest, lateA}) {
        const auto again = shownRow(paperItem(paper, QStringLiteral("1"), named));
        QCOMPARE(int(again->lastAction), int(JRExamCellItem::Action::None));
        QCOMPARE(again->notice, QString());
    }
    QVERIFY(!uploading());
    QCOMPARE(told.size(), 1);
    QCOMPARE(runsOnServer(*m_server, paper), before + 4);
}

JR_TEST_MAIN(TestExamCache)

void TestExamCache::craftedRowIsSetAside_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QByteArray>("blob");
    QTest::newRow("topics 300,000 lists deep") << "allTopics" << deepBlob(300000);
    QTest::newRow("wrong questions 300,000 lists deep") << "errorQuestions" << deepBlob(300000);
    QTest::newRow("paper record 300,000 lists deep") << "paperItem" << deepBlob(300000);
    QTest::newRow("topics 100 lists deep") << "allTopics" << deepBlob(100);
    QTest::newRow("a kind of value the records never hold") << "allTopics" << foreignBlob();
    QTest::newRow("cut short") << "allTopics" << QByteArray("JRE");
}

// Every read of a crafted row answers as if the run were never stored, never crashes,
// and the row goes to a table of its own; the other runs stay.
void TestExamCache::craftedRowIsSetAside()
{
    QFETCH(QString, column);
    QFETCH(QByteArray, blob);
    const QString bad = QStringLiteral("102");
    saveFinished(topicsOfPaper(5), QDateTime::currentDateTime().toString(kDate), bad);
    saveFinished(topicsOfPaper(5), QDateTime::currentDateTime().toString(kDate));
    Cache::close();
    setColumn(bad, column, blob);
    QList<QPair<Cache::RunNotice, QString>> told;
    Cache::setRunNotice([&](Cache::RunNotice what, const QString &paper) { told.append({what, paper}); });
    const auto quiet = qScopeGuard([] { Cache::setRunNotice({}); });

    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, bad, "1").isEmpty() || column != QLatin1String("allTopics"));
    QVERIFY(Cache::errorQuestionsWithProductId(kProduct, kType, bad, "1").isEmpty()
            || column != QLatin1String("errorQuestions"));
    Cache::paperItemWithProductId(kProduct, kType, bad, "1");
    QCOMPARE(rowsInFile(QStringLiteral(" where PaperId = '102'")), 0);
    QCOMPARE(asideRows(), 1);
    // Gone for every reader now: the paper opens as never run.
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, bad, "1").isEmpty());
    QVERIFY(Cache::paperItemWithProductId(kProduct, kType, bad, "1")->IsAnswer.isEmpty());
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 5);
    // The user hears which paper's answers could not be read, once.
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first().first, Cache::RunNotice::SetAside);
    QCOMPARE(told.first().second, bad);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(told.size(), 1);
}

void TestExamCache::cacheOfAnotherShapeIsSetAside_data()
{
    QTest::addColumn<QStringList>("tables");
    const QString runs = QStringLiteral(
        "create table t_examinationCache (id integer primary key autoincrement,userId text,PaperId text,ProductId text,"
        "ProductType text, paperItem blob,allTopics blob,errorQuestions blob,Exhausted integer,FinishTestDate text)");
    QTest::newRow("runs without their answers")
        << QStringList{QStringLiteral("create table t_examinationCache (id integer primary key autoincrement,userId "
                                      "text,PaperId text,ProductId text,ProductType text,paperItem blob,Exhausted "
                                      "integer,FinishTestDate text)")};
    QTest::newRow("a table of the name with other columns")
        << QStringList{QStringLiteral("create table t_examinationCache (id integer primary key, name text, value blob)")};
    QTest::newRow("set-aside rows without their answers")
        << QStringList{runs, QStringLiteral("create table t_examinationCacheAside (id integer, userId text, PaperId "
                                            "text)")};
    // Views show every column the app reads and take none of its writes.
    const QString everyColumn = QStringLiteral(
        "create table t_runs (id integer primary key autoincrement,userId text,PaperId text,ProductId text,"
        "ProductType text, paperItem blob,allTopics blob,errorQuestions blob,Exhausted integer,FinishTestDate text,"
        "Uploaded integer,Revision integer,Accepted text,Unsure text)");
    QTest::newRow("runs a view with every column")
        << QStringList{everyColumn, QStringLiteral("create view t_examinationCache as select * from t_runs")};
    QTest::newRow("set-aside rows a view with every column")
        << QStringList{everyColumn, QStringLiteral("create table t_examinationCache as select * from t_runs where 0"),
                       QStringLiteral("create view t_examinationCacheAside as select * from t_runs")};
}

// A cache file whose tables are not the app's takes no write: it is set aside as a
// damaged one is, with the same word to the user, and the runs go to a fresh one.
void TestExamCache::cacheOfAnotherShapeIsSetAside()
{
    QFETCH(QStringList, tables);
    Cache::close();
    const QString path = Cache::databasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shape"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString &sql : tables)
            QVERIFY(QSqlQuery(db).exec(sql));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shape"));
    int told = 0;
    Cache::setUnreadableNotice([&] { ++told; });
    const auto quiet = qScopeGuard([&] {
        Cache::setUnreadableNotice({});
        Cache::close();
        QFile::remove(path + QStringLiteral(".unreadable"));
    });

    QList<QuestionsPtr> topics = topicsOfPaper(4);
    choose(*topics[0], "B");
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper, QStringLiteral("0")), 30);
    Cache::close();
    const QList<QuestionsPtr> back = Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(back.size(), 4);
    QCOMPARE(back[0]->currentOption().sortedCodes(), QStringLiteral("B"));
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("Exhausted").toInt(), 30);
    QTRY_COMPARE(told, 1);
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".unreadable")));
}

// A cache of an older shape met by a full disk as the app opens it: it cannot be
// brought up to date now, but it is the user's all the same. Not set aside nor told as
// unreadable; its run reads back once the disk has room.
void TestExamCache::anOlderCacheTheDiskHasNoRoomToBringUpToDateIsKept()
{
    Cache::close();
    const QString path = Cache::databasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Kept open by an earlier start, with changes the file has not taken in yet past
    // the room the disk has left: every write to it from now on finds no room.
    const QString older = QStringLiteral("older");
    const auto drop = qScopeGuard([&] { QSqlDatabase::removeDatabase(older); });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), older);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        writeOlderRuns(db, 1);
        QVERIFY(q.exec(QStringLiteral("create table t_filler (b blob)")));
        QVERIFY(q.exec(QStringLiteral("insert into t_filler values (zeroblob(65536))")));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 65536);
    }
    int told = 0;
    Cache::setUnreadableNotice([&] { ++told; });
    const auto quiet = qScopeGuard([&] {
        Cache::setUnreadableNotice({});
        Cache::close();
        QSqlDatabase::database(older, false).close();
    });
    {
        jr::test::FullDisk full(65536);
        QVERIFY(full.isOn());
        Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1");
        Cache::close();
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(told, 0);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".unreadable")));

    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 4);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("Exhausted").toInt(), 10);
    QCOMPARE(told, 0);
}

// A save the file refuses (a full disk, say) is said, once for the paper until a save
// of it is stored again; what was stored before stays.
void TestExamCache::aRunThatCannotBeStoredIsTold()
{
    saveFinished(topicsOfPaper(5), QStringLiteral("2026-01-02 03:04:05"));
    QList<QPair<Cache::RunNotice, QString>> told;
    Cache::setRunNotice([&](Cache::RunNotice what, const QString &paper) { told.append({what, paper}); });
    const auto quiet = qScopeGuard([] { Cache::setRunNotice({}); });
    const auto refuse = [](bool on) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full"));
            db.setDatabaseName(Cache::databasePath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char *when : {"insert", "update"}) {
                if (on) {
                    QVERIFY(q.exec(QStringLiteral("create trigger refuse_%1 before %1 on t_examinationCache begin "
                                                  "select raise(abort, 'disk full'); end")
                                       .arg(QLatin1String(when))));
                } else {
                    QVERIFY(q.exec(QStringLiteral("drop trigger refuse_%1").arg(QLatin1String(when))));
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("full"));
    };
    const QString other = QStringLiteral("103");
    refuse(true);
    Cache::addStatusWithAllTopics(topicsOfPaper(5), kProduct, kType, kPaper, paperItem(kPaper), 20);
    saveFinished(topicsOfPaper(5), QStringLiteral("2026-01-03 03:04:05"), other);
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(told.at(0), qMakePair(Cache::RunNotice::NotStored, kPaper));
    QCOMPARE(told.at(1), qMakePair(Cache::RunNotice::NotStored, other));
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("FinishTestDate").toString(),
             QStringLiteral("2026-01-02 03:04:05"));
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, other, "1").isEmpty());

    // Failing again is not said again; the redo failing is the same paper's.
    saveFinished(topicsOfPaper(5), QStringLiteral("2026-01-04 03:04:05"));
    Cache::reAnswerWithProductId(kProduct, kType, kPaper);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(told.size(), 2);
    QCOMPARE(Cache::paperItemWithProductId(kProduct, kType, kPaper, "1")->IsAnswer, QStringLiteral("1"));

    // Stored again, then refused again: said again.
    refuse(false);
    Cache::addStatusWithAllTopics(topicsOfPaper(5), kProduct, kType, kPaper, paperItem(kPaper), 25);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("Exhausted").toInt(), 25);
    refuse(true);
    Cache::addStatusWithAllTopics(topicsOfPaper(5), kProduct, kType, kPaper, paperItem(kPaper), 30);
    QTRY_COMPARE(told.size(), 3);
    QCOMPARE(told.at(2), qMakePair(Cache::RunNotice::NotStored, kPaper));
    refuse(false);
}

void TestExamCache::aRunNotStoredIsToldForEachOfItsRuns_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("product");
    QTest::newRow("another account of the device") << QStringLiteral("2") << kProduct;
    QTest::newRow("the same paper in another product") << QStringLiteral("1") << QStringLiteral("2");
}

// A run that cannot be stored is said for each run it is: another account (or product)
// failing on the same paper is told too; a hand-in that says it itself is not told again.
void TestExamCache::aRunNotStoredIsToldForEachOfItsRuns()
{
    QFETCH(QString, user);
    QFETCH(QString, product);
    saveFinished(topicsOfPaper(3), QStringLiteral("2026-01-02 03:04:05"));
    QList<QPair<Cache::RunNotice, QString>> told;
    Cache::setRunNotice([&](Cache::RunNotice what, const QString &paper) { told.append({what, paper}); });
    const auto quiet = qScopeGuard([] {
        Cache::setRunNotice({});
        logIn(QStringLiteral("1"));
    });
    // What other cases left to tell comes first and is no part of this one.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    told.clear();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full"));
        db.setDatabaseName(Cache::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const char *when : {"insert", "update"})
            QVERIFY(q.exec(QStringLiteral("create trigger refuse_%1 before %1 on t_examinationCache begin "
                                          "select raise(abort, 'disk full'); end")
                               .arg(QLatin1String(when))));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("full"));

    Cache::addStatusWithAllTopics(topicsOfPaper(3), kProduct, kType, kPaper, paperItem(kPaper), 20);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.at(0), qMakePair(Cache::RunNotice::NotStored, kPaper));

    logIn(user);
    Cache::addStatusWithAllTopics(topicsOfPaper(3), product, kType, kPaper, paperItem(kPaper), 20);
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(told.at(1), qMakePair(Cache::RunNotice::NotStored, kPaper));

    // A hand-in refused: false, and told by whoever handed it in alone.
    QVERIFY(!Cache::addStatusWithQuestionTestManger(topicsOfPaper(3), {}, kProduct, QStringLiteral("9"), kPaper,
                                                    paperItem(kPaper), 30, QStringLiteral("2026-01-03 03:04:05"), true));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 2);
    logIn(QStringLiteral("1"));
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("FinishTestDate").toString(),
             QStringLiteral("2026-01-02 03:04:05"));
}

void TestExamCache::unreadableCacheIsSetAsideAndStartedAfresh_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("zero bytes") << "zeros";
    QTest::newRow("a link to another file") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("another user's file") << "foreign";
    QTest::newRow("a FIFO as its log") << "fifo log";
    QTest::newRow("another user's log") << "foreign log";
}

// Whatever lies where the cache belongs and is no database of the user's (or lies
// where SQLite keeps its log): the runs go to a fresh cache, answers survive a
// restart, the user is told once, and the thing found there is kept aside (a link's
// target untouched).
void TestExamCache::unreadableCacheIsSetAsideAndStartedAfresh()
{
    QFETCH(QString, kind);
    Cache::close();
    const QString path = Cache::databasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray found;
    const QString elsewhere = QFileInfo(path).absolutePath() + QStringLiteral("/elsewhere.bin");
    if (kind == QLatin1String("random") || kind == QLatin1String("zeros") || kind == QLatin1String("link")) {
        found = QByteArray(256 * 1024, '\\0');
        if (kind != QLatin1String("zeros")) {
            for (char &c : found)
                c = char(QRandomGenerator::global()->bounded(256));
        }
        QFile f(kind == QLatin1String("link") ? elsewhere : path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(found);
        f.close();
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind.startsWith(QLatin1String("foreign")) || kind == QLatin1String("fifo log")) {
        // An empty file is a database with nothing in it yet.
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        const QByteArray log = QFile::encodeName(path + QStringLiteral("-wal"));
        if (kind == QLatin1String("fifo log")) {
            QCOMPARE(::mkfifo(log.constData(), 0600), 0);
        } else {
            const QByteArray theirs = kind == QLatin1String("foreign") ? QFile::encodeName(path) : log;
            if (kind == QLatin1String("foreign log"))
                QVERIFY(QFile(path + QStringLiteral("-wal")).open(QIODevice::WriteOnly));
            if (::chown(theirs.constData(), 4321, 4321) != 0)
                QSKIP("files of another user can be made by root only");
        }
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    int told = 0;
    Cache::setUnreadableNotice([&] { ++told; });

    const QList<QuestionsPtr> topics = topicsOfPaper(4);
    topics[0]->currentOption().insert(topics[0]->Answers().at(1));
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper, QStringLiteral("0")), 30);
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 4);
    // A restart finds the answer where it was left.
    Cache::close();
    const QList<QuestionsPtr> again = Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1");
    QCOMPARE(again.size(), 4);
    QCOMPARE(again[0]->currentOption().items().size(), 1);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, kPaper, "1").value("Exhausted").toInt(), 30);
    QTRY_COMPARE(told, 1);
    QTest::qWait(50);
    QCOMPARE(told, 1); // once, not on every open
    QFileInfo cache(path);
    QVERIFY(cache.isFile() && !cache.isSymLink());
    QCOMPARE(int(cache.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)), 0);
    if (kind == QLatin1String("folder")) {
        QDir folder(QFileInfo(path).absolutePath());
        QVERIFY(!folder.entryList({QFileInfo(path).fileName() + QStringLiteral(".unreadable*")}, QDir::Dirs).isEmpty());
    } else {
        QFileInfo aside(path + QStringLiteral(".unreadable"));
        QVERIFY(aside.exists() || aside.isSymLink());
    }
    if (!found.isEmpty()) {
        QFile kept(kind == QLatin1String("link") ? elsewhere : path + QStringLiteral(".unreadable"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), found);
    }
    QCOMPARE(cache.ownerId(), uint(::geteuid()));
    if (kind.endsWith(QLatin1String(" log")))
        QVERIFY(QFileInfo(path + QStringLiteral("-wal.unreadable")).exists());
    Cache::setUnreadableNotice({});
    Cache::close();
    QFile::remove(elsewhere);
    QFile::remove(path + QStringLiteral(".unreadable"));
    QFile::remove(path + QStringLiteral("-wal.unreadable"));
}

// The cache found damaged at one start and again at a later one: the copy set aside
// the first time is still there beside the second.
void TestExamCache::twoDamagedCachesInARowAreBothKept()
{
    Cache::close();
    const QString path = Cache::databasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray damage[] = {QByteArray(64 * 1024, 'A'), QByteArray(64 * 1024, 'B')};
    for (const QByteArray &bytes : damage) {
        Cache::close();
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Cache::addStatusWithAllTopics(topicsOfPaper(4), kProduct, kType, kPaper, paperItem(kPaper, QStringLiteral("0")), 30);
        QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 4);
    }
    Cache::close();
    const auto contentOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QCOMPARE(contentOf(path + QStringLiteral(".unreadable")), damage[1]);
    QCOMPARE(contentOf(path + QStringLiteral(".unreadable.1")), damage[0]);
    QFile::remove(path + QStringLiteral(".unreadable"));
    QFile::remove(path + QStringLiteral(".unreadable.1"));
}

// A 200 MB blob in a row is never loaded: reading the run takes far less memory than
// the blob, and the row leaves the table.
void TestExamCache::oversizedBlobIsSetAsideUnread()
{
    saveFinished(topicsOfPaper(5), QDateTime::currentDateTime().toString(kDate), QStringLiteral("102"));
    saveFinished(topicsOfPaper(5), QDateTime::currentDateTime().toString(kDate));
    Cache::close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("huge"));
        db.setDatabaseName(Cache::databasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("update t_examinationCache set allTopics = zeroblob(200 * 1024 * 1024) "
                                      "where PaperId = '102'")));
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("huge"));
    auto peakKiB = [] {
        rusage use {};
        getrusage(RUSAGE_SELF, &use);
        return qint64(use.ru_maxrss);
    };
    const qint64 before = peakKiB();
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, QStringLiteral("102"), "1").isEmpty());
    Cache::FinishTestDateWithProductId(kProduct, kType, QStringLiteral("102"), "1");
    Cache::paperItemWithProductId(kProduct, kType, QStringLiteral("102"), "1");
    const qint64 grown = peakKiB() - before;
    QVERIFY2(grown < 50 * 1024, qPrintable(QStringLiteral("%1 MiB more at the peak").arg(grown / 1024)));
    QCOMPARE(rowsInFile(QStringLiteral(" where PaperId = '102'")), 0);
    QCOMPARE(asideRows(), 1);
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").size(), 5);
}

// The file is damaged under open connections: the main thread finds out and starts
// afresh, and the next write from the writer thread lands in the fresh file too.
void TestExamCache::writerFollowsACacheFoundDamaged()
{
    const QString other = QStringLiteral("103");
    // One writer thread for the whole case, as the app has.
    QThread writer;
    QObject onWriter;
    onWriter.moveToThread(&writer);
    writer.start();
    auto writeOnThread = [&](const JRProgressRecord &record) {
        bool ok = false;
        QMetaObject::invokeMethod(&onWriter, [&] { ok = Cache::writeProgress(record); }, Qt::BlockingQueuedConnection);
        return ok;
    };
    auto stopWriter = qScopeGuard([&] {
        writer.quit();
        writer.wait();
    });
    const QList<QuestionsPtr> topics = topicsOfPaper(3);
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper, QStringLiteral("0")), 10);
    const JRProgressRecord record =
        Cache::progressRecord(topics, kProduct, kType, other, paperItem(other, QStringLiteral("0")), 20);
    QVERIFY(writeOnThread(record));
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, other, "1").size(), 3);
    {
        // Damaged in place, under both open connections.
        QFile f(Cache::databasePath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray junk(f.size(), '\0');
        for (char &c : junk)
            c = char(QRandomGenerator::global()->bounded(256));
        f.write(junk);
    }
    QFile::remove(Cache::databasePath() + QStringLiteral("-wal"));
    Cache::close();
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, kPaper, "1").isEmpty());
    QVERIFY(writeOnThread(record));
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, other, "1").size(), 3);
}

// The main thread and the writer thread (or another process) opening a new cache at
// the same moment: the one that finds it locked waits its turn instead of giving up,
// which left its writes nowhere.
void TestExamCache::connectionsOpeningAFreshCacheTogether()
{
    Cache::close();
    QFile::remove(Cache::databasePath());
    QFile::remove(Cache::databasePath() + QStringLiteral("-wal"));
    QFile::remove(Cache::databasePath() + QStringLiteral("-shm"));
    constexpr int kThreads = 6;
    const QList<QuestionsPtr> topics = topicsOfPaper(3);
    std::latch together(kThreads);
    QList<QThread *> threads;
    QAtomicInt written;
    for (int i = 0; i < kThreads; ++i) {
        const QString paper = QString::number(300 + i);
        const JRProgressRecord record = Cache::progressRecord(topics, kProduct, kType, paper, paperItem(paper, QStringLiteral("0")), 5);
        threads << QThread::create([&together, &written, record] {
            together.arrive_and_wait();
            if (Cache::writeProgress(record))
                written.fetchAndAddRelaxed(1);
        });
    }
    for (QThread *t : std::as_const(threads))
        t->start();
    for (QThread *t : std::as_const(threads)) {
        QVERIFY(t->wait(20000));
        delete t;
    }
    QCOMPARE(written.loadRelaxed(), kThreads);
    for (int i = 0; i < kThreads; ++i)
        QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, QString::number(300 + i), "1").size(), 3);
}
// Another process writes the cache after this one's writer thread opened its own
// connection: what it wrote is read here. Opening the file for the thread must not
// close a descriptor of it, which ends every lock this process holds on it; the
// other process, finding no reader left, then took the journal away from under
// this process's connection, which went on reading the file as it was.
void TestExamCache::anotherProcessesWritesAreSeen()
{
    Cache::close();
    QThread writer;
    QObject onWriter;
    onWriter.moveToThread(&writer);
    writer.start();
    auto stopWriter = qScopeGuard([&] {
        writer.quit();
        writer.wait();
    });
    const QList<QuestionsPtr> topics = topicsOfPaper(3);
    Cache::addStatusWithAllTopics(topics, kProduct, kType, kPaper, paperItem(kPaper), 10);
    const JRProgressRecord record =
        Cache::progressRecord(topics, kProduct, kType, "320", paperItem("320"), 20);
    bool written = false;
    QMetaObject::invokeMethod(&onWriter, [&] { written = Cache::writeProgress(record); }, Qt::BlockingQueuedConnection);
    QVERIFY(written);
    for (const QString &paper : {QStringLiteral("321"), QStringLiteral("322")}) {
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedChannels);
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/exam_cache_peer"),
                   {Cache::databasePath(), paper});
        QVERIFY(peer.waitForFinished(20000));
        QCOMPARE(peer.exitCode(), 0);
        QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, paper, "1").size(), 3);
    }
    QCOMPARE(Cache::allTopicsWithProductId(kProduct, kType, "320", "1").size(), 3);
}
void TestExamCache::whatTheServerSaysIsStoredWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("readBack"); // settled from the server's run read back, not from the reply
    QTest::newRow("the hand-in's reply") << "210" << false;
    QTest::newRow("the server's run read back after a lost reply") << "211" << true;
}

// The run's settling takes several statements (no longer unsure; sent, at the server's
// time; the time the server accepted): one refused part way, as a full disk or the app
// ending there would, leaves none of them. The run then stays of unknown outcome and is
// read back at its next showing, where a run unmarked but never marked as sent went
// again as a new run once the server's 5 minutes of merging were past.
void TestExamCache::whatTheServerSaysIsStoredWholeOrNotAtAll()
{
    QFETCH(QString, paper);
    QFETCH(bool, readBack);
    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-60).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    if (readBack) {
        QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultHangUp));
        QCOMPARE(int(shownRow(paperItem(paper, QStringLiteral("0")))->lastAction), int(JRExamCellItem::Action::Upload));
        QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
        QVERIFY(m_server->clearFaults());
        QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);
    }
    const auto plant = [](bool on) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("planted"));
            db.setDatabaseName(Cache::databasePath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The first statement (Unsure) passes; the one marking the run sent is refused.
            QVERIFY(q.exec(on ? QStringLiteral("create trigger half before update of Uploaded on t_examinationCache "
                                               "begin select raise(abort, 'disk full'); end")
                              : QStringLiteral("drop trigger half")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("planted"));
    };
    plant(true);
    const int reads = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count;
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("0"));
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    plant(false);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count, reads + (readBack ? 1 : 0));
    // Nothing of the settling was kept.
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::ThisRun);
    QVERIFY(!Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(Cache::acceptedTimeWithProductId(kProduct, kType, paper, "1"), QString());
    QCOMPARE(listed->AnswerDate, QString());

    // Shown again 6 minutes after the server stored the run: read back, not sent again.
    QVERIFY(m_server->dbExec(QStringLiteral("update submissions set submitted = strftime('%Y-%m-%d %H:%M:%S', submitted, "
                                      "'-360 seconds') where user_id = 1 and paper_id = ?"),
                       {paper.toLongLong()}));
    const QString stored = lastRunOnServer(*m_server, paper, "submitted");
    const PaperItemPtr again = paperItem(paper, QStringLiteral("0"));
    QCOMPARE(int(shownRow(again)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(runsOnServer(*m_server, paper), before + 1);
    QVERIFY(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::None);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), stored);
    QCOMPARE(Cache::acceptedTimeWithProductId(kProduct, kType, paper, "1"), stored);
    QCOMPARE(again->AnswerDate, stored);
}
void TestExamCache::aRunOfUnknownOutcomeIsSettledAtItsDeadline_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("handInAfter"); // run B handed in while A's request is out
    QTest::newRow("a run handed in behind one answered after the time-out") << "401" << true;
    QTest::newRow("a run answered after the time-out, nothing after it") << "402" << false;
}

// Run A's answer comes after the client's time-out (the server stored it); with "handInAfter"
// the paper is redone and run B handed in while A is out. Nobody shows the row again: at
// A's deadline the server's run is read back and found, and B goes after it, by itself.
void TestExamCache::aRunOfUnknownOutcomeIsSettledAtItsDeadline()
{
    QFETCH(QString, paper);
    QFETCH(bool, handInAfter);
    auto *client = AFWebServiceClient::sharedClient();
    client->setTimeoutMs(1000);
    const auto restore = qScopeGuard([&] {
        client->setTimeoutMs(30000);
        m_server->clearFaults();
    });
    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-60).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    const int reads = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count;
    // Stored and answered after 1.5 s: past the time-out, within the deadline (2 s).
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultDelay, 1500));
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1, 10000);
    QVERIFY(m_server->clearFaults());
    if (handInAfter) {
        Cache::reAnswerWithProductId(kProduct, kType, paper);
        saveFinished(runAnswering("B"), QDateTime::currentDateTime().toString(kDate), paper);
        QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    }
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 1, 10000);
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), QStringLiteral("A"));

    // Nothing is touched from here on.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).count, reads + 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + (handInAfter ? 2 : 1), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"), 15000);
    QVERIFY(!Cache::isUploading(kProduct, kType, paper, "1"));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + (handInAfter ? 2 : 1));
    QCOMPARE(judgementSent(lastRunOnServer(*m_server, paper, "sheet")), handInAfter ? QStringLiteral("B") : QStringLiteral("A"));
    const QString latest = lastRunOnServer(*m_server, paper, "submitted");
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::None);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(), latest);
    QCOMPARE(listed->AnswerDate, latest);
    // The row shown again sends nothing more.
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::None));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + (handInAfter ? 2 : 1));
}

void TestExamCache::runsHandedInOfflineGoWhenTheNetworkReturns_data()
{
    QTest::addColumn<QStringList>("papers");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("one paper") << QStringList{"403"} << QStringList{"A"};
    QTest::newRow("two papers, handed in a minute apart") << QStringList{"404", "405"} << QStringList{"A", "B"};
}

// Papers handed in while the device has no network show answered and try to go, which
// cannot. When the network comes back each goes by itself, with its own answers and
// time, and its row is marked with the time the server gave it.
void TestExamCache::runsHandedInOfflineGoWhenTheNetworkReturns()
{
    QFETCH(QStringList, papers);
    QFETCH(QStringList, answers);
    auto *client = AFWebServiceClient::sharedClient();
    auto *network = JRReachabilityManger::sharedInstance();
    // Nothing listens there: no request goes out.
    quint16 closed = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    client->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed)));
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    network->checkNetworkStatus();
    const auto restore = qScopeGuard([&] {
        client->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(std::nullopt);
    });
    // As the app does once it is up.
    Cache::sendDueRunsFromNowOn();

    QList<int> before;
    QStringList handedIn;
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    for (int i = 0; i < papers.size(); ++i) {
        before << runsOnServer(*m_server, papers[i]);
        handedIn << QDateTime::currentDateTime().addSecs(-60 * (papers.size() - i)).toString(kDate);
        QList<QuestionsPtr> topics = runAnswering(answers[i]);
        PaperItemPtr stored = paperItem(papers[i], QStringLiteral("1"));
        Cache::addStatusWithQuestionTestManger(topics, JRRunScore::of(topics).errorQuestions, kProduct, kType, papers[i],
                                               stored, 60 + 10 * i, handedIn[i]);
        const auto row = shownRow(paperItem(papers[i], QStringLiteral("1")));
        QCOMPARE(row->socre, QStringLiteral("已答"));
    }
    for (const QString &paper : papers)
        QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent);

    // The network is back.
    client->setBaseUrl(QUrl(m_server->baseUrl()));
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    network->checkNetworkStatus();
    for (int i = 0; i < papers.size(); ++i) {
        const QString &paper = papers[i];
        QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before[i] + 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"), 15000);
        const QString sheet = lastRunOnServer(*m_server, paper, "sheet");
        QCOMPARE(judgementSent(sheet), answers[i]);
        QCOMPARE(QJsonDocument::fromJson(sheet.toUtf8()).object().value("Exhausted").toString(),
                 QStringLiteral("00:01:%1").arg(10 * i, 2, 10, QLatin1Char('0')));
        QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(),
                 lastRunOnServer(*m_server, paper, "submitted"));
        // Its result still shows when it was handed in, not when it went.
        const JRPaperOpening::CachedRoad road =
            JRPaperOpening::cachedRoad(kProduct, kType, *paperItem(paper, QStringLiteral("1")), QStringLiteral("1"));
        QCOMPARE(road.kind, JRPaperOpening::CachedRoad::CachedResult);
        QCOMPARE(road.finishTestDate, QDateTime::fromString(handedIn[i], kDate));
    }
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + int(papers.size()));
    // The state posted again, as each showing of the tab does, sends nothing more.
    network->checkNetworkStatus();
    for (const QString &paper : papers)
        QVERIFY(!Cache::isUploading(kProduct, kType, paper, "1"));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + int(papers.size()));
}

void TestExamCache::aRunOlderThanTheServersLatestIsNeverSentAgain_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("fault"); // run A's reply
    QTest::newRow("a 504 after the server stored it") << "406" << TestServer::FaultGatewayTimeout;
    QTest::newRow("a reply after the client's time-out") << "407" << TestServer::FaultDelay;
}

// Run A's answer is lost after the server stored it; another device then hands in C, and
// this device B. At A's deadline the server's run read back is C, handed in after A went:
// A is not sent again, B goes, and the server holds A, C, B, each once.
void TestExamCache::aRunOlderThanTheServersLatestIsNeverSentAgain()
{
    QFETCH(QString, paper);
    QFETCH(QString, fault);
    auto *client = AFWebServiceClient::sharedClient();
    client->setTimeoutMs(1000);
    const ClientDeadline slow(kSlowDeadlineMs);
    const auto restore = qScopeGuard([&] {
        client->setTimeoutMs(30000);
        m_server->clearFaults();
    });
    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-120).toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), fault, fault == TestServer::FaultDelay ? 1500 : 0));
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1, 10000);
    QVERIFY(m_server->clearFaults());
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 1, 10000);
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");

    // Another device, a second later at least: other answers, other time.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > timeOfA, 5000);
    bool stored = false;
    QList<QuestionsPtr> elsewhere = runAnswering("B");
    choose(*elsewhere.at(1), "A");
    client->submitPaperWithUserId(QStringLiteral("1"), paper, kProduct, kType,
                                  UserAnswerJson::initwithAllTopic(elsewhere, 80, paper)->uploadText(),
                                  [&](const jr::WebServiceResult &r) { stored = r.ok() && r.reply().isSuccess(); });
    QTRY_VERIFY_WITH_TIMEOUT(stored, 15000);
    const QString timeOfC = lastRunOnServer(*m_server, paper, "submitted");
    const QString sheetOfC = lastRunOnServer(*m_server, paper, "sheet");

    // This device: redone, B handed in, its row shown.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > timeOfC, 5000);
    Cache::reAnswerWithProductId(kProduct, kType, paper);
    saveFinished(runAnswering("B"), QDateTime::currentDateTime().toString(kDate), paper);
    const auto row = shownRow(paperItem(paper, QStringLiteral("1"), timeOfA));
    QCOMPARE(row->socre, QStringLiteral("已答"));

    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"), 15000);
    QVERIFY(!Cache::isUploading(kProduct, kType, paper, "1"));
    // A once, C, B: nothing more went.
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 3);
    const QVariantList sheets = [&] {
        QVariantList out;
        for (int i = 2; i >= 0; --i) {
            out << m_server->dbValue(QStringLiteral("select sheet from submissions where user_id = 1 and paper_id = ? order "
                                                    "by id desc limit 1 offset %1").arg(i),
                                     {paper.toLongLong()});
        }
        return out;
    }();
    QCOMPARE(judgementSent(sheets[0].toString()), QStringLiteral("A"));
    QCOMPARE(sheets[1].toString(), sheetOfC);
    QCOMPARE(judgementSent(sheets[2].toString()), QStringLiteral("B"));
    QVERIFY(sheets[2].toString() != sheetOfC);
    QCOMPARE(Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString(),
             lastRunOnServer(*m_server, paper, "submitted"));
}

void TestExamCache::aRunFoundByAReadBackLetsALaterRunReplaceTheRunUnderWay_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("fault");
    QTest::newRow("a 504 after the server stored it") << "408" << TestServer::FaultGatewayTimeout;
    QTest::newRow("a reply cut in half") << "409" << TestServer::FaultTruncatedJson;
}

// Run A's answer is lost; the read-back finds it on the server. The paper is redone here
// and left under way; another device hands in later. The server's later run is none of
// this device's: it replaces the run under way, and the user hears so.
void TestExamCache::aRunFoundByAReadBackLetsALaterRunReplaceTheRunUnderWay()
{
    QFETCH(QString, paper);
    QFETCH(QString, fault);
    const auto restore = qScopeGuard([&] { m_server->clearFaults(); });
    saveFinished(runAnswering("A"), QDateTime::currentDateTime().addSecs(-120).toString(kDate), paper);
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), fault));
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));
    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QVERIFY(m_server->clearFaults());
    // Read back and found.
    shownRow(listed);
    QTRY_VERIFY_WITH_TIMEOUT(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!Cache::isUploading(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(Cache::unsureRunWithProductId(kProduct, kType, paper, "1"), Cache::Unsure::None);
    const QString timeOfA = lastRunOnServer(*m_server, paper, "submitted");

    // Redone here and left under way.
    Cache::reAnswerWithProductId(kProduct, kType, paper);
    QList<QuestionsPtr> underWay = runAnswering("B");
    Cache::addStatusWithAllTopics(underWay, kProduct, kType, paper, paperItem(paper, QStringLiteral("0")), 30);
    const QString saved =
        Cache::FinishTestDateWithProductId(kProduct, kType, paper, "1").value("FinishTestDate").toString();
    QCOMPARE(shownRow(paperItem(paper, QStringLiteral("1"), timeOfA))->socre, QStringLiteral("正在答"));

    // Another device, later.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime().toString(kDate) > saved, 5000);
    bool stored = false;
    AFWebServiceClient::sharedClient()->submitPaperWithUserId(
        QStringLiteral("1"), paper, kProduct, kType, UserAnswerJson::initwithAllTopic(runAnswering("B"), 80, paper)->uploadText(),
        [&](const jr::WebServiceResult &r) { stored = r.ok() && r.reply().isSuccess(); });
    QTRY_VERIFY_WITH_TIMEOUT(stored, 15000);
    const QString timeOfC = lastRunOnServer(*m_server, paper, "submitted");
    QVERIFY(timeOfC > saved);

    const auto row = shownRow(paperItem(paper, QStringLiteral("1"), timeOfC));
    QCOMPARE(row->socre, QStringLiteral("已答"));
    QCOMPARE(int(row->lastAction), int(JRExamCellItem::Action::Deleted));
    QCOMPARE(row->notice, QStringLiteral("“试卷%1”服务器上有您更晚交的答卷，本机未交的答题已由它替换").arg(paper));
    QVERIFY(Cache::allTopicsWithProductId(kProduct, kType, paper, "1").isEmpty());
}

void TestExamCache::aHandInTurnedAwayIsSentAndToldOnce_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused with the server's words") << "410" << TestServer::FaultRefused << "服务器拒绝了该请求";
    QTest::newRow("refused without a word") << "411" << TestServer::FaultSilentRefusal << "服务器未接受";
}

// The server turns a hand-in away. The exercise screen closes onto the list, whose row
// sends it, and the results screen later closes onto it again: it went once and is told
// once. It goes again when the network comes back, and is then stored.
void TestExamCache::aHandInTurnedAwayIsSentAndToldOnce()
{
    QFETCH(QString, paper);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QList<QPair<QString, QString>> told;
    Cache::setRefusalNotice([&](const QString &id, const QString &why) { told.append({id, why}); });
    const auto quiet = qScopeGuard([this] {
        Cache::setRefusalNotice({});
        m_server->clearFaults();
        JRReachabilityManger::setForcedStatusForTesting(std::nullopt);
    });
    // As the app does once it is up.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    Cache::sendDueRunsFromNowOn();
    saveFinished(runAnswering("A"), QDateTime::currentDateTime().toString(kDate), paper);
    const int before = runsOnServer(*m_server, paper);
    const int sent = m_server->lastRequest(QStringLiteral("SubmitPaper")).count;
    QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), fault));
    const PaperItemPtr listed = paperItem(paper, QStringLiteral("1"));

    QCOMPARE(int(shownRow(listed)->lastAction), int(JRExamCellItem::Action::Upload));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 15000);
    QCOMPARE(told.first(), qMakePair(paper, reason));
    QVERIFY(!Cache::isUploading(kProduct, kType, paper, "1"));
    // Back from the results.
    const auto again = shownRow(listed);
    QCOMPARE(again->socre, QStringLiteral("已答"));
    QVERIFY(!Cache::isUploading(kProduct, kType, paper, "1"));
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    QCOMPARE(told.size(), 1);
    QVERIFY(!Cache::isUploadedWithProductId(kProduct, kType, paper, "1"));

    // The network comes back: it goes, and is stored.
    QVERIFY(m_server->clearFaults());
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 1);
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    QTRY_COMPARE_WITH_TIMEOUT(runsOnServer(*m_server, paper), before + 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(Cache::isUploadedWithProductId(kProduct, kType, paper, "1"), 15000);
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubmitPaper")).count, sent + 2);
    QCOMPARE(told.size(), 1);
}
#include "tst_exam_cache.moc"
