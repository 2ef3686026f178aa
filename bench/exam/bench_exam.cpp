// The exam cache with a 500-question run: median time per save and per load, beside a
// plain SQLite insert of the same bytes in the same run (the anchor); the part of an
// answer's save the main thread does (the record) and the part the writer thread
// does; and the opening of a 500-question paper from the stand-in (request, reply
// reading, laying out the topics). Fails when the stand-in cannot be started.
#include "account/core/JRCenterInfo.h"
#include "bench/StandInProcess.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRQuestionArchive.h"
#include "net/AFWebServiceClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 500;
constexpr qint64 kBigPaper = 990001;

QString b64(const QString &t) { return QString::fromLatin1(t.toUtf8().toBase64()); }

QJsonObject optionRecord(const QString &code, bool right)
{
    return {{"AnswerId", 1}, {"PointId", 0}, {"Code", code},
            {"Content", b64(QStringLiteral("选项内容：关于金融市场基本要素的说法，") + code)},
            {"Comment", b64(QStringLiteral("解析：本题考查金融市场的构成要素，选项") + code + QStringLiteral("表述正确。"))},
            {"CorrectAnswer", right ? "True" : "False"}};
}

// 500 choice questions, every third one answered.
QList<QuestionsPtr> run500()
{
    QJsonArray singles;
    for (int i = 0; i < kQuestions; ++i) {
        QJsonArray options;
        for (const char *c : {"A", "B", "C", "D"})
            options.append(optionRecord(QString::fromLatin1(c), *c == 'B'));
        singles.append(QJsonObject{{"QuestionId", 1000 + i},
                                   {"ConcreteType", "Single"},
                                   {"Main", b64(QStringLiteral("第%1题：下列关于证券投资基金的说法中，正确的是（　）。").arg(i + 1))},
                                   {"AnswerCount", 4},
                                   {"Answers", options}});
    }
    PaperJsonPtr paper = PaperJson::initWithDict(QJsonObject{{"PaperName", "大卷"}, {"SingleScore", 1}, {"SingleCount", kQuestions},
                                                             {"SingleQuestions", singles}});
    QList<QuestionsPtr> topics = paper->layOutTopics();
    for (int i = 0; i < topics.size(); i += 3)
        topics[i]->currentOption().insert(topics[i]->Answers().at(i % 4));
    return topics;
}

const QList<QuestionsPtr> &topics()
{
    static const QList<QuestionsPtr> t = run500();
    return t;
}

// A benchmark that could not do what it measures fails the run.
bool g_failed = false;

// Wall time of each iteration, by benchmark, for the closing comparison.
QHash<QString, QList<double>> g_ms;

struct Timed {
    explicit Timed(const char *name) : m_name(QString::fromLatin1(name)) { m_clock.start(); }
    ~Timed() { g_ms[m_name].append(double(m_clock.nsecsElapsed()) / 1e6); }
    QString m_name;
    QElapsedTimer m_clock;
};

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_CacheSaveRun(benchmark::State &state)
{
    const PaperItemPtr paper = std::make_shared<PaperItem>();
    paper->PaperId = QStringLiteral("1");
    for (auto _ : state) {
        Timed t("save");
        JRExaminationCacheTool::addStatusWithAllTopics(topics(), "1", "1", "1", paper, 60);
    }
    state.counters["blobKiB"] = double(JRQuestionArchive::topicsBlob(topics()).size()) / 1024.0;
}

void BM_CacheLoadRun(benchmark::State &state)
{
    for (auto _ : state) {
        const auto back = JRExaminationCacheTool::allTopicsWithProductId("1", "1", "1", "1");
        if (back.size() != kQuestions)
        {
            g_failed = true;
            state.SkipWithError("run not read back");
        }
    }
}

// The same bytes in a plain table of a second file with the same settings: what
// SQLite itself costs for the write.
void BM_PlainSqliteInsert(benchmark::State &state)
{
    const QByteArray blob = JRQuestionArchive::topicsBlob(topics());
    const QByteArray paper = JRQuestionArchive::paperItemBlob(PaperItem());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("plain.sqlite"));
        db.open();
        QSqlQuery q(db);
        q.exec("PRAGMA journal_mode=WAL");
        q.exec("PRAGMA synchronous=NORMAL");
        q.exec("create table if not exists t (id integer primary key autoincrement, paperItem blob, allTopics blob, "
               "Exhausted integer, FinishTestDate text)");
        for (auto _ : state) {
            Timed t("plain");
            db.transaction();
            q.prepare("insert into t (paperItem, allTopics, Exhausted, FinishTestDate) values (?,?,?,?)");
            q.addBindValue(paper);
            q.addBindValue(blob);
            q.addBindValue(60);
            q.addBindValue(QStringLiteral("2026-01-01 00:00:00"));
            q.exec();
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
}

// An answer's save in its two halves: the record the main thread builds, and the
// write the writer thread does.
void BM_ProgressRecordOnMainThread(benchmark::State &state)
{
    const PaperItemPtr paper = std::make_shared<PaperItem>();
    paper->PaperId = QStringLiteral("2");
    for (auto _ : state) {
        Timed t("record");
        benchmark::DoNotOptimize(JRExaminationCacheTool::progressRecord(topics(), "1", "1", "2", paper, 60));
    }
}

void BM_ProgressWriteOnWriter(benchmark::State &state)
{
    const PaperItemPtr paper = std::make_shared<PaperItem>();
    paper->PaperId = QStringLiteral("2");
    const JRProgressRecord record = JRExaminationCacheTool::progressRecord(topics(), "1", "1", "2", paper, 60);
    for (auto _ : state) {
        Timed t("write");
        if (!JRExaminationCacheTool::writeProgress(record)) {
            g_failed = true;
            state.SkipWithError("progress not written");
            break;
        }
    }
}

void BM_ArchiveOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JRQuestionArchive::topicsBlob(topics()));
}

// ---- the stand-in with a 500-question paper ---------------------------------

struct Server : StandInProcess {
    bool start() { return StandInProcess::start(JR_SERVER_BIN_DEFAULT); }
};

// Adds a paper of 500 questions (all kinds, cases with three children) to the stand-in's data.
bool addBigPaper(const QString &dataDir)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("srv"));
        db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("jrserver.sqlite")));
        if (db.open()) {
            db.transaction();
            QSqlQuery q(db);
            q.exec(QStringLiteral("insert into papers values (%1, 1, '大卷', '模拟题', 120, '2020-01-01 00:00:00', "
                                  "'研究中心', 1, 1, 2, 0.5, 2, 2)").arg(kBigPaper));
            const char *kinds[] = {"Judge", "Single", "Multi", "Indefinite", "Case"};
            qint64 qid = 9000000, oid = 9000000;
            QSqlQuery qi(db), oi(db);
            qi.prepare("insert into questions (id, paper_id, parent_id, kind, ord, main) values (?,?,?,?,?,?)");
            oi.prepare("insert into options (id, question_id, ord, code, content, comment, correct) values (?,?,?,?,?,?,?)");
            auto options = [&](qint64 question) {
                for (int o = 0; o < 4; ++o) {
                    for (const QVariant &v : {QVariant(oid++), QVariant(question), QVariant(o),
                                              QVariant(QString(QChar(u'A' + o))), QVariant(QStringLiteral("选项内容")),
                                              QVariant(QStringLiteral("选项解析")), QVariant(o == 1 ? 1 : 0)})
                        oi.addBindValue(v);
                    oi.exec();
                }
            };
            for (int i = 0; i < kQuestions; ++i) {
                const QString kind = QString::fromLatin1(kinds[i % 5]);
                const qint64 id = qid++;
                for (const QVariant &v : {QVariant(id), QVariant(kBigPaper), QVariant(), QVariant(kind), QVariant(i),
                                          QVariant(QStringLiteral("第%1题的题干，关于金融市场的基本概念。").arg(i + 1))})
                    qi.addBindValue(v);
                qi.exec();
                if (kind == QLatin1String("Case")) {
                    for (int c = 0; c < 3; ++c) {
                        const qint64 child = qid++;
                        for (const QVariant &v : {QVariant(child), QVariant(kBigPaper), QVariant(id), QVariant("Single"),
                                                  QVariant(c), QVariant(QStringLiteral("案例小题"))})
                            qi.addBindValue(v);
                        qi.exec();
                        options(child);
                    }
                } else {
                    options(id);
                }
            }
            ok = db.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("srv"));
    return ok;
}

Server *g_server = nullptr;

void BM_OpenPaper500FromStandIn(benchmark::State &state)
{
    if (!g_server) {
        g_failed = true;
        state.SkipWithError("stand-in not running");
        return;
    }
    for (auto _ : state) {
        QEventLoop loop;
        JRPaperOpening::Fetched fetched;
        AFWebServiceClient::sharedClient()->getQuestionListByPaperId(QString::number(kBigPaper), "1", "1",
                                                                     [&](const jr::WebServiceResult &r) {
                                                                         fetched = JRPaperOpening::readReply(r);
                                                                         loop.quit();
                                                                     });
        loop.exec();
        if (!fetched.ok || fetched.paperJson->layOutTopics().size() != kQuestions) {
            g_failed = true;
            state.SkipWithError("paper not opened");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_CacheSaveRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProgressRecordOnMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProgressWriteOnWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ArchiveOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CacheLoadRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenPaper500FromStandIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QCoreApplication app(argc, argv);
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    JRCenterInfo::sharedInstance().setIsLogin(true);

    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    // First start seeds; then the big paper goes in while it is stopped.
    server.stop();
    if (!addBigPaper(server.dir.path()) || !server.start()) {
        std::fprintf(stderr, "the stand-in did not take the 500-question paper\n");
        return 1;
    }
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port)));
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        return jr::WebServiceUser{QStringLiteral("1"), QStringLiteral("demo")};
    });
    g_server = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double plain = median(g_ms.value(QStringLiteral("plain")));
    if (g_failed || plain <= 0) {
        std::fprintf(stderr, "a benchmark could not run what it measures\n");
        return 1;
    }
    for (const char *name : {"save", "record", "write"}) {
        const double ms = median(g_ms.value(QString::fromLatin1(name)));
        if (ms > 0)
            std::printf("%-7s median of all iterations %.2f ms, plain SQLite insert (anchor) %.2f ms, ratio %.2f\n", name, ms, plain,
                        ms / plain);
    }
    return 0;
}
