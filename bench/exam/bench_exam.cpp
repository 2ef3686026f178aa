// The exam cache with a 500-question run: median time per save and per load, beside a
// plain SQLite insert of the same bytes in the same run (the anchor); the two halves
// of a whole save (the record on the main thread, the write on the writer); the main
// thread's time per answer on papers of 500 and 1,000 questions and the time until
// it is stored, beside the same answer recorded plainly and stored as a row by a
// thread; an answer's bookkeeping (what changed, and its archive) on papers of 10,
// 500 and 1,000 questions beside a plain record of the answer; and the opening of a
// 500-question paper from the stand-in (request, reply reading, laying out the
// topics). Fails when the stand-in cannot be started.
#include "account/core/JRCenterInfo.h"
#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRRunAutosave.h"
#include "bench/BenchmarkMain.h"
#include "bench/StandInProcess.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRQuestionArchive.h"
#include "exam/core/JRTopicSnapshot.h"
#include "net/AFWebServiceClient.h"

#include <QCoreApplication>
#include <QDataStream>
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
#include <QMutex>
#include <QRandomGenerator>
#include <QWaitCondition>
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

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

// ---- an answer on a long paper ----------------------------------------------

// A paper of `count` topics of every kind as a candidate meets them: judgement,
// single, multiple and indefinite questions, and a case question of three
// sub-questions in every twenty; long stems and options, as the service sends them.
QList<QuestionsPtr> mixedPaper(int count)
{
    qint64 id = 5000000;
    auto options = [&](int n, const QString &right) {
        QJsonArray list;
        for (int o = 0; o < n; ++o) {
            const QString code(QChar(u'A' + o));
            list.append(optionRecord(code, right.contains(code)));
        }
        return list;
    };
    auto question = [&](const char *kind, int n, const QString &right) {
        const qint64 qid = ++id;
        return QJsonObject{{"QuestionId", qid},
                           {"ConcreteType", kind},
                           {"Main", b64(QStringLiteral("第%1题：某投资者以每股10元买入股票，持有一年后获得现金股利，"
                                                       "下列关于其持有期收益率的说法中，正确的是（　）。").arg(qid))},
                           {"AnswerCount", n},
                           {"Answers", options(n, right)}};
    };
    QJsonArray judge, single, multi, indefinite, cases;
    for (int i = 0; i < count; ++i) {
        switch (i % 20) {
        case 0: case 1: case 2: case 3: judge.append(question("Judge", 2, "A")); break;
        case 4: case 5: case 6: case 7: case 8: case 9: case 10: single.append(question("Single", 4, "B")); break;
        case 11: case 12: case 13: case 14: multi.append(question("Multi", 4, "AC")); break;
        case 15: case 16: case 17: case 18: indefinite.append(question("Indefinite", 4, "D")); break;
        default: {
            QJsonArray children;
            for (int c = 0; c < 3; ++c) {
                const QJsonObject q = question("Single", 4, "B");
                children.append(QJsonObject{{"ChildQuestionId", q.value("QuestionId")}, {"ChildConcreteType", "Single"},
                                            {"ChildMain", q.value("Main")}, {"ChildAnswerCount", 4},
                                            {"ChildAnswers", q.value("Answers")}});
            }
            cases.append(QJsonObject{{"QuestionId", ++id}, {"ConcreteType", "Case"},
                                     {"Main", b64(QStringLiteral("案例材料：某公司2025年年报摘要，营业收入与净利润均有增长。"))},
                                     {"AnswerCount", 0}, {"ChildQuestions", children}});
        }
        }
    }
    PaperJsonPtr paper = PaperJson::initWithDict(QJsonObject{
        {"PaperName", "长卷"}, {"JudgeScore", 1}, {"SingleScore", 1}, {"MultiScore", 2}, {"IndefiniteScore", 2},
        {"CaseScore", 2}, {"JudgeQuestions", judge}, {"SingleQuestions", single}, {"MultiQuestions", multi},
        {"IndefiniteQuestions", indefinite}, {"CaseQuestions", cases}});
    return paper->layOutTopics();
}

double threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// An answer as a tap makes it: option `option` of topic `topic` (of a case question,
// of its first sub-question) chosen, or taken back when it was chosen. The question
// whose choices changed.
QuestionsPtr tapOption(const QList<QuestionsPtr> &topics, int topic, int option)
{
    QuestionsPtr q = topics.at(topic);
    if (q->isCase() && !q->ChildQuestions.isEmpty())
        q = q->ChildQuestions.first();
    const AnswersOfQuestionsPtr o = q->Answers().at(option % q->Answers().size());
    if (q->currentOption().contains(o))
        q->currentOption().remove(o);
    else
        q->currentOption().insert(o);
    return q;
}

// The anchor: an answer kept as a plain program would keep it. The main thread
// records the question and the places of its chosen options and hands that to a
// writer thread, which stores the answer as its own row of a plain SQLite table (in a
// transaction, with the exam cache's settings).
struct PlainWriter {
    struct Answer {
        qint64 question;
        QList<int> chosen;
    };
    QMutex lock;
    QWaitCondition more;
    QWaitCondition written;
    QList<Answer> queue;
    bool done = false;
    bool busy = false;
    qint64 stored = 0;
    std::thread thread{[this] { run(); }};

    ~PlainWriter()
    {
        {
            QMutexLocker locked(&lock);
            done = true;
            more.wakeAll();
        }
        thread.join();
    }
    void run()
    {
        const QString name = QStringLiteral("plain-answers");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                   .filePath(QStringLiteral("plain-answers.sqlite")));
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            q.exec(QStringLiteral("create table if not exists answers (question integer primary key, chosen blob)"));
            QMutexLocker locked(&lock);
            while (!done) {
                while (!queue.isEmpty()) {
                    const Answer a = queue.takeFirst();
                    busy = true;
                    locked.unlock();
                    QByteArray chosen;
                    QDataStream out(&chosen, QIODevice::WriteOnly);
                    out << a.chosen;
                    db.transaction();
                    q.prepare(QStringLiteral("insert or replace into answers (question, chosen) values (?, ?)"));
                    q.addBindValue(a.question);
                    q.addBindValue(chosen);
                    q.exec();
                    db.commit();
                    locked.relock();
                    busy = false;
                    ++stored;
                }
                written.wakeAll();
                more.wait(&lock);
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The answer recorded: the question and the places of its chosen options.
    void hand(const QuestionsPtr &q)
    {
        Answer a{q->QuestionId, {}};
        for (const AnswersOfQuestionsPtr &o : q->currentOption().items())
            a.chosen.append(int(q->Answers().indexOf(o)));
        QMutexLocker locked(&lock);
        queue.append(std::move(a));
        more.wakeAll();
    }
    void flush()
    {
        QMutexLocker locked(&lock);
        while (!queue.isEmpty() || busy)
            written.wait(&lock);
    }
};

// One answer on a paper of range(0) topics, the tap's change included: the main
// thread's processor time, and the time until the answer is stored, beside the
// anchor's (PlainWriter) on a copy of the paper. The writers are let finish between
// rounds, as between taps.
void BM_AnswerOnMainThread(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<QuestionsPtr> topics = mixedPaper(count);
    const QList<QuestionsPtr> plainTopics = mixedPaper(count);
    auto paper = std::make_shared<PaperItem>();
    paper->PaperId = QString::number(880000 + count);
    paper->IsAnswer = QStringLiteral("0");
    auto run = std::make_shared<JRQuestionTestManger>();
    jr::answering::RunAutosave autosave({QStringLiteral("1"), QStringLiteral("1"), paper}, topics, run);
    PlainWriter plain;
    // The visit's first save writes the whole paper and reads the stored time once;
    // it is not what an answer costs.
    autosave.answerMade(topics.first());
    jr::answering::RunAutosave::flush();
    const int savesBefore = jr::answering::RunAutosave::savesStarted();
    QRandomGenerator random(count);
    // Processor time of the main thread (what the other threads and programs of a
    // busy machine take is not the answer's), and the wall time until stored.
    jrbench::Rounds rounds(2);
    jrbench::Rounds stored(2);
    for (auto _ : state) {
        const int topic = int(random.bounded(count));
        const int option = int(random.bounded(4));
        double storedUs[2] = {0, 0};
        rounds.run([&](int which) {
            QElapsedTimer clock;
            clock.start();
            const double start = threadMicros();
            double used = 0;
            if (which == 0) {
                autosave.answerMade(tapOption(topics, topic, option));
                used = threadMicros() - start;
                jr::answering::RunAutosave::flush();
            } else {
                plain.hand(tapOption(plainTopics, topic, option));
                used = threadMicros() - start;
                plain.flush();
            }
            storedUs[which] = double(clock.nsecsElapsed()) / 1e3;
            return used;
        });
        stored.run([&](int which) { return storedUs[which]; });
    }
    if (jr::answering::RunAutosave::savesStarted() - savesBefore < int(state.iterations())) {
        g_failed = true;
        jrbench::fail(state, "answers were not saved");
        return;
    }
    // What the last answer left in the cache is the paper as answered.
    if (JRQuestionArchive::topicsBlob(JRExaminationCacheTool::allTopicsWithProductId("1", "1", paper->PaperId, "1"))
        != JRQuestionArchive::topicsBlob(topics)) {
        g_failed = true;
        jrbench::fail(state, "the stored run is not the paper");
        return;
    }
    if (plain.stored < state.iterations()) {
        g_failed = true;
        jrbench::fail(state, "the anchor's answers were not stored");
        return;
    }
    state.counters["questions"] = count;
    state.counters["goal_us"] = 2000;
    rounds.reportSpread(state, 0, "answer_us");
    rounds.reportSpread(state, 1, "plain_us");
    rounds.reportRatio(state, 0, 1);
    stored.reportSpread(state, 0, "answer_stored_us");
    stored.reportSpread(state, 1, "plain_stored_us");
    stored.reportRatio(state, 0, 1, "stored_ratio");
}

// An answer's bookkeeping on a paper of range(0) topics: telling what changed and
// archiving it (the snapshot on the main thread, the archive of the changed topics on
// the writer), on one thread here. The anchor's is a plain program's: the answer
// recorded and made into the bytes of its row. Goal: 0.1 ms at 500 and at 1,000
// questions. Beside it, what making the stored blob of the whole run takes (the
// writer's, with the row's write: the stored run is one blob, as it ever was).
void BM_AnswerBookkeeping(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<QuestionsPtr> topics = mixedPaper(count);
    const QList<QuestionsPtr> plainTopics = mixedPaper(count);
    JRTopicSnapshot snapshot(topics);
    JRQuestionArchive::TopicsBlobMaker maker;
    {
        const JRTopicChanges whole = snapshot.take();
        maker.update(whole.count, whole.topics);
    }
    QRandomGenerator random(count);
    jrbench::Rounds rounds(2);
    jrbench::Rounds parts(2);
    std::vector<double> blobUs;
    QByteArray blob, row;
    for (auto _ : state) {
        const int topic = int(random.bounded(count));
        const int option = int(random.bounded(4));
        double split[2] = {0, 0};
        rounds.run([&](int which) {
            const double start = threadMicros();
            if (which == 0) {
                snapshot.mark(tapOption(topics, topic, option).get());
                const JRTopicChanges changes = snapshot.take();
                split[0] = threadMicros() - start;
                maker.update(changes.count, changes.topics);
                split[1] = threadMicros() - start - split[0];
            } else {
                const QuestionsPtr q = tapOption(plainTopics, topic, option);
                QList<int> chosen;
                for (const AnswersOfQuestionsPtr &o : q->currentOption().items())
                    chosen.append(int(q->Answers().indexOf(o)));
                row.clear();
                QDataStream out(&row, QIODevice::WriteOnly);
                out << q->QuestionId << chosen;
            }
            return threadMicros() - start;
        });
        parts.run([&](int which) { return split[which]; });
        // The whole run's blob made of the parts, as the writer stores it.
        const double start = threadMicros();
        blob = maker.blob();
        blobUs.push_back(threadMicros() - start);
    }
    if (blob != JRQuestionArchive::topicsBlob(topics)) {
        g_failed = true;
        jrbench::fail(state, "the blob is not the paper's");
        return;
    }
    state.counters["questions"] = count;
    state.counters["goal_us"] = 100;
    rounds.reportSpread(state, 0, "bookkeeping_us");
    rounds.reportSpread(state, 1, "plain_us");
    rounds.reportRatio(state, 0, 1);
    parts.reportSpread(state, 0, "changed_us");
    parts.reportSpread(state, 1, "archive_us");
    state.counters["blob_KiB"] = double(blob.size()) / 1024.0;
    state.counters["whole_blob_us_med"] = jrbench::median(blobUs);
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
BENCHMARK(BM_AnswerOnMainThread)->Arg(500)->Arg(1000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerBookkeeping)->Arg(10)->Arg(500)->Arg(1000)->Iterations(400)->Unit(benchmark::kMicrosecond);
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
