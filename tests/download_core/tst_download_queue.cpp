// Our downloader and the download queue against the stand-in's media address: whole
// files, resume after a kill and after a dropped connection, full and refusing disks,
// the limit of five, the successor of a finished lesson, and logout.
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "server/DownloadMedia.h"

#include "tests/support/LyingMediaServer.h"
#include "tests/support/PlantedDatabase.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using jr::test::LyingMediaServer;
using jr::test::TestServer;

namespace {

QByteArray expectedBytes(const QString &videoId, qint64 from, qint64 to, int version = 0)
{
    const QByteArray id = videoId.toUtf8();
    const unsigned seed = jr::server::mediaSeed(id.constData(), version);
    QByteArray out;
    out.resize(to - from);
    for (qint64 i = from; i < to; ++i)
        out[i - from] = char(jr::server::mediaByte(seed, i));
    return out;
}

// Bytes no two versions share: another version differs in every few bytes.
QByteArray versionBytes(int version, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator gen(quint32(0x5eed + version));
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(gen.bounded(256));
    return out;
}

// The strong ETag the stand-in gives a video of that size.
QByteArray standInTag(const QString &videoId, qint64 size, int version = 0)
{
    const unsigned seed = jr::server::mediaSeed(videoId.toUtf8().constData(), version);
    return QStringLiteral("\"%1-%2\"").arg(seed, 8, 16, QLatin1Char('0')).arg(size).toLatin1();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Outcome {
    int finished = 0;
    int failed = 0;
    JRDownloadError error;
    qint64 lastReceived = -1;
    qint64 lastTotal = -1;
    float lastFraction = -1;
    bool allOnMainThread = true;

    void attach(VideoCloudDownloader &d)
    {
        d.setProgressHandler([this](float f, qint64 r, qint64 t) {
            allOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            lastFraction = f;
            lastReceived = r;
            lastTotal = t;
        });
        d.setFinishHandler([this] { ++finished; });
        d.setFailHandler([this](const JRDownloadError &e) {
            ++failed;
            error = e;
        });
    }
    bool wait() { return QTest::qWaitFor([this] { return finished + failed > 0; }, 60000); }
};

JRDownloadCourseModelPtr lesson(const QString &id, const QString &box)
{
    auto item = std::make_shared<JRCourseItem>();
    item->setCourseId(id);
    item->setCourseName(QStringLiteral("第%1讲").arg(id));
    item->setCCVideoId(QStringLiteral("vid%1").arg(id));
    item->setClassId(box);
    auto model = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
    model->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), id));
    return model;
}

// A lesson started as the download screen starts it, done and failed counted: its
// end stored as the screen stores it.
struct UserStarts {
    explicit UserStarts(JRDownloadCourseModelPtr lesson) : model(std::move(lesson)) {}
    void start()
    {
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [](float, qint64, qint64) {},
            [this] {
                ++finished;
                model->setDownloadState(3);
                JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
            },
            [this](const JRDownloadError &e) {
                ++failures;
                ZSShareDownloadOperation::storeFailure(model, e, false);
            });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
    }
    JRDownloadCourseModelPtr model;
    int failures = 0;
    int finished = 0;
};

int storedState(const QString &id)
{
    auto m = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(id);
    return m ? m->downloadState() : -1;
}

} // namespace

class TestDownloadQueue : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    void setMedia(const QString &video, qint64 size, qint64 dropAfter = -1, qint64 stallAfter = -1)
    {
        const auto r = m_server->post(QStringLiteral("/__media/set?video=%1&size=%2&dropAfter=%3&stallAfter=%4")
                                          .arg(video)
                                          .arg(size)
                                          .arg(dropAfter)
                                          .arg(stallAfter),
                                      QByteArray());
        QCOMPARE(r.status, 200);
    }
    // The first byte each request for the video asked for (-1: no Range header).
    QList<qint64> rangeStarts(const QString &video)
    {
        QList<qint64> out;
        const auto r = m_server->get(QStringLiteral("/__media/log?video=%1").arg(video));
        for (const auto &v : QJsonDocument::fromJson(r.body).object().value(QStringLiteral("starts")).toArray())
            out << qint64(v.toDouble());
        return out;
    }
    // The starts the app asked for: a request the network layer sent again by itself
    // (its connection closed under it) shows once.
    QList<qint64> askedStarts(const QString &video)
    {
        QList<qint64> out = rangeStarts(video);
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    // Per request: "starts", "ifRange" (what it carried, "" for none) and "status".
    QJsonObject mediaLog(const QString &video)
    {
        return QJsonDocument::fromJson(m_server->get(QStringLiteral("/__media/log?video=%1").arg(video)).body).object();
    }
    QString starts(const QString &video)
    {
        QStringList out;
        for (qint64 s : rangeStarts(video))
            out << QString::number(s);
        return out.join(QLatin1Char(','));
    }
    // A resume asked only for what was missing, and the 8 KB before it that it compares
    // with what is on disk: the whole file once, then from 8 KB before `onDisk`. A
    // request the network layer repeated by itself may show twice; no other start may.
    static bool resumedFrom(const QList<qint64> &starts, qint64 onDisk)
    {
        const qint64 offset = onDisk - 8192;
        if (starts.size() < 2 || starts.first() != -1 || starts.last() != offset)
            return false;
        return std::all_of(starts.begin(), starts.end(), [offset](qint64 s) { return s == -1 || s == offset; });
    }
    QString dest(const QString &name) { return QDir(JRDownloadPaths::downloadsDirectory()).filePath(name); }
    // Any of the media controls, as "video=v&size=N&...".
    void media(const QString &query)
    {
        QCOMPARE(m_server->post(QStringLiteral("/__media/set?") + query, QByteArray()).status, 200);
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // The waits the queue asks for, and their calls, instead of a timer.
    struct Waits {
        QList<int> delays;
        QList<std::function<void()>> fires;
        void install()
        {
            ZSShareDownloadOperation::setRetryScheduler([this](const QString &, int ms, std::function<void()> fire) {
                delays << ms;
                fires << std::move(fire);
            });
        }
        ~Waits() { ZSShareDownloadOperation::setRetryScheduler(nullptr); }
        void fireLast() { fires.takeLast()(); }
    };

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl()));
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
    }

    void init()
    {
        ZSShareDownloadOperation::removeAllDownloadTask();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively();
        JRDownloadPaths::ensureDownloadsDirectory();
        m_server->post(QStringLiteral("/__media/clear"), QByteArray());
    }

    void wholeFileLandsUnderItsName_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("a few MB") << qint64(3 * 1024 * 1024 + 17);
        // Past several early disk flushes while the rest still arrives.
        QTest::newRow("30 MB") << qint64(30 * 1024 * 1024 + 5);
    }
    void wholeFileLandsUnderItsName()
    {
        QFETCH(qint64, size);
        setMedia(QStringLiteral("whole"), size);
        VideoCloudDownloader d(QString(), QStringLiteral("whole"), QString(), dest(QStringLiteral("a.pcm")));
        Outcome o;
        o.attach(d);
        d.start();
        QVERIFY(o.wait());
        QCOMPARE(o.failed, 0);
        QCOMPARE(o.lastReceived, size);
        QCOMPARE(o.lastTotal, size);
        QCOMPARE(o.lastFraction, 1.0f);
        QVERIFY(o.allOnMainThread);
        QVERIFY(!QFile::exists(d.partPath()));
        QVERIFY(readAll(dest(QStringLiteral("a.pcm"))) == expectedBytes(QStringLiteral("whole"), 0, size));
        QCOMPARE(rangeStarts(QStringLiteral("whole")), QList<qint64>{-1});
    }

    void resumesAfterTheProcessIsKilled()
    {
        const qint64 size = 4 * 1024 * 1024;
        const qint64 cut = 1024 * 1024 + 4321;
        setMedia(QStringLiteral("killed"), size, -1, cut);
        QProcess child;
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/download_child"));
        // It keeps the version its bytes came from where the app keeps it, for lesson 41.
        child.setArguments({m_server->baseUrl(), QStringLiteral("killed"), dest(QStringLiteral("k.pcm")),
                            QCoreApplication::applicationName(), QStringLiteral("41")});
        child.start();
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QVERIFY(QTest::qWaitFor([&] {
            out += child.readAllStandardOutput();
            return out.contains(QByteArray("bytes " + QByteArray::number(cut) + " "));
        }, 30000));
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(QFileInfo(dest(QStringLiteral("k.pcm.part"))).size(), cut);
        QVERIFY(!QFile::exists(dest(QStringLiteral("k.pcm"))));

        // The next start, in this process, through the queue and the database.
        setMedia(QStringLiteral("killed"), size);
        auto model = lesson(QStringLiteral("41"), QStringLiteral("B4"));
        model->courseItem()->setCCVideoId(QStringLiteral("killed"));
        model->setFilePath(QStringLiteral("k.pcm"));
        model->setDownloadState(1); // as the killed run left it
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        int finished = 0;
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [](float, qint64, qint64) {}, [&] { ++finished; }, [](const JRDownloadError &) {});
        QVERIFY(QTest::qWaitFor([&] { return finished == 1; }, 60000));
        QVERIFY2(resumedFrom(rangeStarts(QStringLiteral("killed")), cut), qPrintable(starts(QStringLiteral("killed"))));
        QVERIFY(readAll(dest(QStringLiteral("k.pcm"))) == expectedBytes(QStringLiteral("killed"), 0, size));
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
    }

    void droppedConnectionIsNotAFinishedFile()
    {
        // Several MB before the drop, so it comes amid arrivals whose count is not told yet.
        const qint64 size = 8 * 1024 * 1024 + 99;
        const qint64 drop = 5 * 1024 * 1024 + 777777;
        setMedia(QStringLiteral("dropped"), size, drop);
        VideoCloudDownloader d(QString(), QStringLiteral("dropped"), QString(), dest(QStringLiteral("d.pcm")));
        Outcome o;
        o.attach(d);
        d.start();
        QVERIFY(o.wait());
        QCOMPARE(o.finished, 0);
        QCOMPARE(o.error.kind, JRDownloadError::Network);
        QCOMPARE(o.error.message, QStringLiteral("网络出错，请检查时候开启网络"));
        QVERIFY(!QFile::exists(dest(QStringLiteral("d.pcm"))));
        // What arrived before the drop is on disk, in order. The network layer may still
        // hold its last reads of a reply (a MB each) when the connection goes; that much
        // is asked again.
        const qint64 kept = QFileInfo(d.partPath()).size();
        QVERIFY2(kept <= drop && kept >= drop - 2 * 1024 * 1024, qPrintable(QString::number(kept)));
        QVERIFY(readAll(d.partPath()) == expectedBytes(QStringLiteral("dropped"), 0, kept));
        QCOMPARE(o.lastReceived, kept); // the count told before the failure is what is on disk

        setMedia(QStringLiteral("dropped"), size);
        Outcome again;
        again.attach(d);
        d.start();
        QVERIFY(again.wait());
        QCOMPARE(again.finished, 1);
        QVERIFY2(resumedFrom(rangeStarts(QStringLiteral("dropped")), kept), qPrintable(starts(QStringLiteral("dropped"))));
        QVERIFY(readAll(dest(QStringLiteral("d.pcm"))) == expectedBytes(QStringLiteral("dropped"), 0, size));
    }

    void aFullPartFileIsFinished_data()
    {
        QTest::addColumn<QString>("pastEnd");
        QTest::newRow("bytes */N") << QString();
        QTest::newRow("bytes N-(N-1)/N") << QStringLiteral("echo");
    }
    void aFullPartFileIsFinished()
    {
        // Killed after the last byte, before the rename: the .part holds the whole lesson.
        QFETCH(QString, pastEnd);
        const qint64 size = 2 * 1024 * 1024 + 3;
        QCOMPARE(m_server->post(QStringLiteral("/__media/set?video=full&size=%1&pastEnd=%2").arg(size).arg(pastEnd),
                                QByteArray()).status, 200);
        QFile part(dest(QStringLiteral("f.pcm.part")));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(expectedBytes(QStringLiteral("full"), 0, size));
        part.close();
        VideoCloudDownloader d(QString(), QStringLiteral("full"), QString(), dest(QStringLiteral("f.pcm")));
        d.setKnownVersion(jr::download::keptVersion(standInTag(QStringLiteral("full"), size), {}, size));
        Outcome o;
        o.attach(d);
        d.start();
        QVERIFY(o.wait());
        QCOMPARE(o.failed, 0);
        QCOMPARE(o.lastReceived, size);
        QCOMPARE(rangeStarts(QStringLiteral("full")), QList<qint64>{size - 8192}); // only the last 8 KB, compared
        QVERIFY(!QFile::exists(d.partPath()));
        QVERIFY(readAll(dest(QStringLiteral("f.pcm"))) == expectedBytes(QStringLiteral("full"), 0, size));
    }

    // The lesson changed on the server between two runs: nothing of the old file is kept.
    // A server that names its versions answers the resume with the new file whole; one
    // that does not is known changed by its length alone.
    void aChangedFileStartsOverFromItsFirstByte_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("validator"); // what the server sends: "" ETag and Last-Modified
        QTest::addColumn<QString>("ifRange");   // what the resume must carry; "tag": the ETag of the first reply
        const qint64 ten = 10 * 1024 * 1024;
        QTest::newRow("grew, no validator") << ten << qint64(15 * 1024 * 1024 + 7) << QStringLiteral("none") << QString();
        QTest::newRow("shrank, no validator") << ten << qint64(8 * 1024 * 1024 + 3) << QStringLiteral("none") << QString();
        QTest::newRow("shorter than what is on disk, no validator")
            << ten << qint64(1024 * 1024 + 1) << QStringLiteral("none") << QString();
        QTest::newRow("grew, ETag") << ten << qint64(15 * 1024 * 1024 + 7) << QString() << QStringLiteral("tag");
        QTest::newRow("same length, ETag") << qint64(3145728) << qint64(3145728) << QString() << QStringLiteral("tag");
        QTest::newRow("same length, Last-Modified only")
            << qint64(3145728) << qint64(3145728) << QStringLiteral("date")
            << QStringLiteral("Tue, 14 Nov 2023 22:13:20 GMT");
    }
    void aChangedFileStartsOverFromItsFirstByte()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(QString, validator);
        QFETCH(QString, ifRange);
        Waits waits;
        waits.install();
        const qint64 cut = before > 4 * 1024 * 1024 ? 4 * 1024 * 1024 : 2359296;
        media(QStringLiteral("video=changed&size=%1&dropAfter=%2&validator=%3&modified=1700000000")
                  .arg(before)
                  .arg(cut)
                  .arg(validator));
        auto model = lesson(QStringLiteral("51"), QStringLiteral("CH"));
        model->courseItem()->setCCVideoId(QStringLiteral("changed"));
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        UserStarts run(model);
        run.start();
        QVERIFY(QTest::qWaitFor([&] { return run.failures == 1; }, 30000));
        // The network layer may lose its last read (up to 2 MB) with the connection.
        const qint64 kept = QFileInfo(model->filePath() + QStringLiteral(".part")).size();
        QVERIFY2(kept > cut - 2 * 1024 * 1024 && kept <= cut, qPrintable(QString::number(kept)));
        // The file's size was stored as soon as the server told it.
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("51"))->documentByte(), before);

        media(QStringLiteral("video=changed&size=%1&version=2&validator=%2&modified=1700000600").arg(after).arg(validator));
        run.start(); // the user's next start
        QVERIFY(QTest::qWaitFor([&] { return run.finished == 1; }, 60000));
        QVERIFY(readAll(model->filePath()) == expectedBytes(QStringLiteral("changed"), 0, after, 2));
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("51"))->documentByte(), after);
        const QJsonObject log = mediaLog(QStringLiteral("changed"));
        const QJsonArray asked = log.value(QStringLiteral("ifRange")).toArray();
        if (ifRange.isEmpty()) {
            // Nothing named the bytes on disk: the lesson starts over without asking for a range.
            QCOMPARE(askedStarts(QStringLiteral("changed")), QList<qint64>{-1});
            QCOMPARE(asked.at(1).toString(), QString());
            return;
        }
        // Asked once, for the old version's rest: given the new file whole.
        QCOMPARE(askedStarts(QStringLiteral("changed")), (QList<qint64>{-1, kept - 8192}));
        QCOMPARE(log.value(QStringLiteral("status")).toArray().last().toInt(), 200);
        const QString sent = asked.last().toString();
        if (ifRange == QLatin1String("tag"))
            QVERIFY2(sent.startsWith(QLatin1Char('"')) && sent.endsWith(QLatin1Char('"')), qPrintable(sent));
        else
            QCOMPARE(sent, ifRange);
    }

    // However a server names its file's versions, a resume never puts the bytes of two
    // versions in one file: the lesson is cut partway, the server's file stays, or
    // changes at the same length everywhere or only in its first 4 KB (where comparing
    // the bytes before the resume point sees nothing), and the next start ends with
    // exactly the server's file. Only a strong name (a strong ETag, a Last-Modified a
    // second older than its reply's Date), sent back in If-Range and named again by
    // the partial reply, lets the bytes on disk be continued.
    void aResumeNeverSplicesTwoVersions_data()
    {
        QTest::addColumn<int>("naming");
        QTest::addColumn<QString>("change"); // "none", "everywhere", "first 4 KB"
        QTest::addColumn<QByteArray>("ifRange"); // what the resume carries; empty: no resume, the whole file
        QTest::addColumn<QString>("answer"); // "continue", "whole" (200 at once), "over" (206 refused, then 200)
        using N = LyingMediaServer::Naming;
        const QByteArray date = "Tue, 14 Nov 2023 22:13:20 GMT";
        const struct {
            const char *name;
            N naming;
            QByteArray ifRange;
            const char *unchanged, *changed;
        } kinds[] = {
            {"strong ETag", N::StrongETag, "\"v0\"", "continue", "whole"},
            {"Last-Modified a second before Date", N::LastModifiedAndDate, date, "continue", "whole"},
            {"If-Range ignored, 206 naming the file", N::IgnoresIfRangeNamingIt, "\"v0\"", "continue", "over"},
            {"If-Range ignored, 206 naming nothing", N::IgnoresIfRange, "\"v0\"", "over", "over"},
            {"weak ETag", N::WeakETag, {}, "whole", "whole"},
            {"Last-Modified without Date", N::LastModifiedOnly, {}, "whole", "whole"},
            {"Last-Modified as new as Date", N::FreshLastModified, {}, "whole", "whole"},
            {"no validator", N::Nothing, {}, "whole", "whole"},
        };
        for (const auto &kind : kinds) {
            QTest::addRow("%s, unchanged", kind.name)
                << int(kind.naming) << QStringLiteral("none") << kind.ifRange << QString::fromLatin1(kind.unchanged);
            for (const char *change : {"everywhere", "first 4 KB"})
                QTest::addRow("%s, changed %s", kind.name, change)
                    << int(kind.naming) << QString::fromLatin1(change) << kind.ifRange << QString::fromLatin1(kind.changed);
        }
    }
    void aResumeNeverSplicesTwoVersions()
    {
        QFETCH(int, naming);
        QFETCH(QString, change);
        QFETCH(QByteArray, ifRange);
        QFETCH(QString, answer);
        const auto kind = LyingMediaServer::Naming(naming);
        LyingMediaServer lying;
        QVERIFY(lying.start());
        VideoCloudDownloader::setMediaBaseUrl(QUrl(lying.baseUrl()));
        const auto back = qScopeGuard([this] { VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl())); });
        Waits waits;
        waits.install();
        const qint64 size = 6 * 1024 * 1024 + 13;
        const qint64 cut = 4 * 1024 * 1024;
        const QByteArray first = versionBytes(0, size);
        lying.setFile("lying", first, 0, kind, cut);
        auto model = lesson(QStringLiteral("57"), QStringLiteral("LY"));
        model->courseItem()->setCCVideoId(QStringLiteral("lying"));
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        UserStarts run(model);
        run.start();
        QVERIFY(QTest::qWaitFor([&] { return run.failures == 1; }, 30000));
        const qint64 kept = QFileInfo(model->filePath() + QStringLiteral(".part")).size();
        QVERIFY2(kept > cut - 2 * 1024 * 1024 && kept <= cut, qPrintable(QString::number(kept)));

        QByteArray now = first;
        if (change == QLatin1String("everywhere"))
            now = versionBytes(1, size);
        else if (change != QLatin1String("none"))
            now.replace(0, 4096, versionBytes(1, 4096));
        lying.setFile("lying", now, change == QLatin1String("none") ? 0 : 1, kind);
        run.start(); // the user's next start
        QVERIFY(QTest::qWaitFor([&] { return run.finished == 1; }, 60000));
        QVERIFY(readAll(model->filePath()) == now);
        QVERIFY(!QFile::exists(model->filePath() + QStringLiteral(".part")));
        const auto stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("57"));
        QCOMPARE(stored->downloadState(), 3);
        QCOMPARE(stored->documentByte(), size);

        // The resume asks from 8 KB before the end of what is on disk (to compare them)
        // with If-Range; without a strong name the whole file is asked for at once.
        const QList<LyingMediaServer::Request> asked = lying.requests("lying");
        QList<qint64> starts;
        for (const auto &r : asked)
            starts << r.rangeStart;
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        if (ifRange.isEmpty()) {
            QCOMPARE(starts, QList<qint64>{-1}); // no request asked for a range
            QCOMPARE(asked.size(), 2);
            return;
        }
        QCOMPARE(starts, answer == QLatin1String("over") ? (QList<qint64>{-1, kept - 8192, -1})
                                                         : (QList<qint64>{-1, kept - 8192}));
        const auto resume = std::find_if(asked.begin(), asked.end(), [](const auto &r) { return r.rangeStart > 0; });
        QCOMPARE(resume->ifRange, ifRange);
        QCOMPARE(resume->status, answer == QLatin1String("whole") ? 200 : 206);
    }

    // Bytes on disk with nothing kept of where they came from (another build, another
    // file put there) are never continued, even when their last bytes are the server's.
    void aPartOfOtherBytesIsNotContinued_data()
    {
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("other bytes") << false;
        QTest::newRow("the server's bytes") << true;
    }
    void aPartOfOtherBytesIsNotContinued()
    {
        QFETCH(bool, sameBytes);
        LyingMediaServer lying;
        QVERIFY(lying.start());
        VideoCloudDownloader::setMediaBaseUrl(QUrl(lying.baseUrl()));
        const auto back = qScopeGuard([this] { VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl())); });
        const qint64 size = 3 * 1024 * 1024 + 1;
        const qint64 onDisk = 1024 * 1024 + 77;
        const QByteArray file = versionBytes(3, size);
        lying.setFile("planted", file, 3, LyingMediaServer::Naming::StrongETag);
        writeFile(dest(QStringLiteral("p.pcm.part")), sameBytes ? file.left(onDisk) : versionBytes(4, onDisk));
        VideoCloudDownloader d(QString(), QStringLiteral("planted"), QString(), dest(QStringLiteral("p.pcm")));
        Outcome o;
        o.attach(d);
        d.start();
        QVERIFY(o.wait());
        QCOMPARE(o.failed, 0);
        QVERIFY(readAll(dest(QStringLiteral("p.pcm"))) == file);
        QList<qint64> starts;
        for (const auto &r : lying.requests("planted"))
            starts << r.rangeStart;
        QCOMPARE(starts, QList<qint64>{-1});
    }

    // More on disk than the lesson has, however the server says so.
    void aPartLongerThanTheLessonStartsOver_data()
    {
        QTest::addColumn<QString>("pastEnd");
        QTest::addColumn<bool>("sizeKnown");
        QTest::newRow("416 bytes */N") << QString() << false;
        QTest::newRow("416 bytes N-(N-1)/N") << QStringLiteral("echo") << false;
        QTest::newRow("206 bytes <asked>-(N-1)/N") << QStringLiteral("lie") << false;
        QTest::newRow("longer than its stored size") << QString() << true;
    }
    void aPartLongerThanTheLessonStartsOver()
    {
        QFETCH(QString, pastEnd);
        QFETCH(bool, sizeKnown);
        const qint64 size = 2 * 1024 * 1024 + 5;
        const qint64 onDisk = 3 * 1024 * 1024;
        media(QStringLiteral("video=long&size=%1&pastEnd=%2").arg(size).arg(pastEnd));
        writeFile(dest(QStringLiteral("long.pcm.part")), expectedBytes(QStringLiteral("long"), 0, onDisk, 7));
        for (int run = 0; run < 2; ++run) { // every start, not only the first
            QFile::remove(dest(QStringLiteral("long.pcm")));
            writeFile(dest(QStringLiteral("long.pcm.part")), expectedBytes(QStringLiteral("long"), 0, onDisk, 7));
            m_server->post(QStringLiteral("/__media/set?video=long&size=%1&pastEnd=%2").arg(size).arg(pastEnd),
                           QByteArray());
            VideoCloudDownloader d(QString(), QStringLiteral("long"), QString(), dest(QStringLiteral("long.pcm")));
            // Named strongly, so the bytes on disk would be continued but for their length.
            d.setKnownVersion(jr::download::keptVersion(standInTag(QStringLiteral("long"), size), {},
                                                        sizeKnown ? size : -1));
            Outcome o;
            o.attach(d);
            const int asked = int(rangeStarts(QStringLiteral("long")).size());
            d.start();
            QVERIFY(o.wait());
            QCOMPARE(o.failed, 0);
            QVERIFY(readAll(dest(QStringLiteral("long.pcm"))) == expectedBytes(QStringLiteral("long"), 0, size));
            QCOMPARE(rangeStarts(QStringLiteral("long")).mid(asked),
                     sizeKnown ? QList<qint64>{-1} : (QList<qint64>{onDisk - 8192, -1}));
        }
    }

    // A partial reply that does not say where its bytes go, or puts them elsewhere.
    void aReplyThatDoesNotFitStartsOverOnce_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("finishes");
        QTest::newRow("206 without Content-Range") << QStringLiteral("none") << true;
        QTest::newRow("206 from before the asked byte") << QStringLiteral("early") << true;
        QTest::newRow("206 without Content-Range, whole file too") << QStringLiteral("always") << false;
    }
    void aReplyThatDoesNotFitStartsOverOnce()
    {
        QFETCH(QString, reply);
        QFETCH(bool, finishes);
        const qint64 size = 3 * 1024 * 1024 + 11;
        const qint64 onDisk = 1024 * 1024;
        media(QStringLiteral("video=vid55&size=%1&rangeReply=%2").arg(size).arg(reply));
        auto model = lesson(QStringLiteral("55"), QStringLiteral("RR"));
        model->setDocumentByte(size);
        model->setDownloadedByte(onDisk);
        model->setDownloadState(2);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        JRDownloadFileVersionCacheTool::setFileVersion(
            QStringLiteral("55"), jr::download::keptVersion(standInTag(QStringLiteral("vid55"), size), {}, size));
        writeFile(model->filePath() + QStringLiteral(".part"), expectedBytes(QStringLiteral("vid55"), 0, onDisk));
        QString notified;
        ZSShareDownloadOperation::setFailureNotifier([&](const QString &m) { notified = m; });
        int finished = 0;
        QList<JRDownloadError> failures;
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [](float, qint64, qint64) {},
            [&] {
                ++finished;
                model->setDownloadState(3);
                JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
            },
            [&](const JRDownloadError &e) {
                failures << e;
                ZSShareDownloadOperation::storeFailure(model, e);
            });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        QVERIFY(QTest::qWaitFor([&] { return finished + failures.size() > 0; }, 30000));
        ZSShareDownloadOperation::setFailureNotifier(nullptr);
        // Asked once from the bytes on disk (8 KB before their end), then once for the
        // whole file: no more.
        QCOMPARE(askedStarts(QStringLiteral("vid55")), (QList<qint64>{onDisk - 8192, -1}));
        if (finishes) {
            QCOMPARE(finished, 1);
            QVERIFY(readAll(model->filePath()) == expectedBytes(QStringLiteral("vid55"), 0, size));
            return;
        }
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().kind, JRDownloadError::BadReply);
        QCOMPARE(notified, QStringLiteral("服务器返回的视频数据有误，下载已暂停"));
        QCOMPARE(storedState(QStringLiteral("55")), 2);
        QCOMPARE(ZSShareDownloadOperation::stopReason(QStringLiteral("55")), QStringLiteral("服务器返回的数据有误"));
        QVERIFY(!ZSShareDownloadOperation::isWaitingToRetry(QStringLiteral("55")));
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
    }

    void aDroppedConnectionTriesAgainAndTheQueueMovesOn()
    {
        Waits waits;
        waits.install();
        const qint64 size = 6 * 1024 * 1024;
        media(QStringLiteral("video=vidr1&size=%1&dropAfter=%2").arg(size).arg(4 * 1024 * 1024));
        media(QStringLiteral("video=vidr2&size=%1").arg(256 * 1024));
        auto dropping = lesson(QStringLiteral("r1"), QStringLiteral("R"));
        auto next = lesson(QStringLiteral("r2"), QStringLiteral("R"));
        dropping->courseItem()->setCCVideoId(QStringLiteral("vidr1"));
        next->courseItem()->setCCVideoId(QStringLiteral("vidr2"));
        // As the chooser hands them over: the first runs, the second waits in line.
        JRDownloadCourseCacheTool::addDownloadDetailModel(dropping);
        JRDownloadCourseCacheTool::addDownloadDetailModel(next);
        QString notified;
        ZSShareDownloadOperation::setFailureNotifier([&](const QString &m) { notified = m; });
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            dropping, [](float, qint64, qint64) {},
            [dropping] {
                dropping->setDownloadState(3);
                JRDownloadCourseCacheTool::updateDownloadDetailModel(dropping);
            },
            [dropping](const JRDownloadError &e) { ZSShareDownloadOperation::storeFailure(dropping, e); });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(dropping);

        // Dropped: kept paused with its bytes, its slot goes to the next of the box.
        QVERIFY(QTest::qWaitFor([] { return storedState(QStringLiteral("r2")) == 3; }, 30000));
        ZSShareDownloadOperation::setFailureNotifier(nullptr);
        QCOMPARE(notified, QStringLiteral("网络出错，请检查时候开启网络"));
        const qint64 kept = QFileInfo(dropping->filePath() + QStringLiteral(".part")).size();
        const auto stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("r1"));
        QCOMPARE(stored->downloadState(), 2);
        QCOMPARE(stored->downloadedByte(), kept);
        QCOMPARE(stored->documentByte(), size);
        QCOMPARE(ZSShareDownloadOperation::stopReason(QStringLiteral("r1")), QStringLiteral("网络连接失败，稍后自动重试"));
        QVERIFY(ZSShareDownloadOperation::isWaitingToRetry(QStringLiteral("r1")));
        QCOMPARE(waits.delays, QList<int>{10000});

        // Its time comes and the server is back: it goes on from its bytes on disk.
        media(QStringLiteral("video=vidr1&size=%1").arg(size));
        waits.fireLast();
        QVERIFY(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("r1")));
        QVERIFY(QTest::qWaitFor([] { return storedState(QStringLiteral("r1")) == 3; }, 30000));
        QVERIFY2(resumedFrom(rangeStarts(QStringLiteral("vidr1")), kept), qPrintable(starts(QStringLiteral("vidr1"))));
        QVERIFY(readAll(dropping->filePath()) == expectedBytes(QStringLiteral("vidr1"), 0, size));
        QCOMPARE(ZSShareDownloadOperation::stopReason(QStringLiteral("r1")), QString());
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
    }

    // The waits between tries: 10 s, twice as long after each failure that got no
    // further, never above 5 min, and 10 s again once a try got further.
    void retriesWaitLongerUpToFiveMinutes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("dropped") << QStringLiteral("dropAfter");
        QTest::newRow("stalled") << QStringLiteral("stallAfter");
    }
    void retriesWaitLongerUpToFiveMinutes()
    {
        QFETCH(QString, fault);
        // Long enough that a busy machine's pause before the stall point is not taken
        // for the stall: a try cut short there gets further the next time, rightly
        // starting the waits over.
        VideoCloudDownloader::setStallTimeoutMs(1500);
        Waits waits;
        waits.install();
        const qint64 size = 1024 * 1024;
        media(QStringLiteral("video=vidq1&size=%1&%2=%3").arg(size).arg(fault).arg(64 * 1024));
        auto model = lesson(QStringLiteral("q1"), QStringLiteral("Q"));
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [](float, qint64, qint64) {}, [] {},
            [model](const JRDownloadError &e) { ZSShareDownloadOperation::storeFailure(model, e, false); });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        QVERIFY(QTest::qWaitFor([&] { return waits.delays.size() == 1; }, 20000));
        for (int tries = 1; tries < 7; ++tries) {
            waits.fireLast();
            QVERIFY(QTest::qWaitFor([&] { return waits.delays.size() == tries + 1; }, 20000));
        }
        QCOMPARE(waits.delays, (QList<int>{10000, 20000, 40000, 80000, 160000, 300000, 300000}));
        QCOMPARE(QFileInfo(model->filePath() + QStringLiteral(".part")).size(), 64 * 1024);

        // A try that gets further: the next wait is the first one again.
        media(QStringLiteral("video=vidq1&size=%1&%2=%3").arg(size).arg(fault).arg(256 * 1024));
        waits.fireLast();
        QVERIFY(QTest::qWaitFor([&] { return waits.delays.size() == 8; }, 20000));
        QCOMPARE(waits.delays.last(), 10000);
        QCOMPARE(QFileInfo(model->filePath() + QStringLiteral(".part")).size(), 256 * 1024);
        waits.fireLast();
        QVERIFY(QTest::qWaitFor([&] { return waits.delays.size() == 9; }, 20000));
        QCOMPARE(waits.delays.last(), 20000);

        media(QStringLiteral("video=vidq1&size=%1").arg(size));
        waits.fireLast();
        QVERIFY(QTest::qWaitFor([] { return storedState(QStringLiteral("q1")) == 3; }, 20000));
        QVERIFY(readAll(model->filePath()) == expectedBytes(QStringLiteral("vidq1"), 0, size));
        VideoCloudDownloader::setStallTimeoutMs(30000);
    }

    // What stands where the app writes may have been put there by someone else.
    void nothingIsWrittenThroughALinkOrIntoAPipe_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a file as the .part") << QStringLiteral("partLink");
        QTest::newRow("dangling link as the .part") << QStringLiteral("danglingLink");
        QTest::newRow("FIFO as the .part") << QStringLiteral("fifo");
        QTest::newRow("link to a file as the finished file") << QStringLiteral("doneLink");
    }
    void nothingIsWrittenThroughALinkOrIntoAPipe()
    {
        QFETCH(QString, planted);
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        writeFile(victim, "the user's own file");
        const QString part = dest(QStringLiteral("l.pcm.part"));
        if (planted == QLatin1String("partLink"))
            QVERIFY(QFile::link(victim, part));
        else if (planted == QLatin1String("danglingLink"))
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("nothing")), part));
        else if (planted == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(part).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(victim, dest(QStringLiteral("l.pcm"))));
        const qint64 size = 512 * 1024 + 1;
        setMedia(QStringLiteral("planted"), size);
        VideoCloudDownloader d(QString(), QStringLiteral("planted"), QString(), dest(QStringLiteral("l.pcm")));
        Outcome o;
        o.attach(d);
        d.start();
        QVERIFY(o.wait());
        QCOMPARE(o.failed, 0);
        QCOMPARE(readAll(victim), QByteArray("the user's own file"));
        const QFileInfo done(dest(QStringLiteral("l.pcm")));
        QVERIFY(!done.isSymLink());
        QVERIFY(readAll(done.filePath()) == expectedBytes(QStringLiteral("planted"), 0, size));
        // The user's alone.
        QCOMPARE(done.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // The Downloads folder taken away while a lesson downloads and a link to a folder
    // elsewhere put in its place: the lesson is finished in the folder its bytes went
    // to, and nothing where the link points is written, removed or renamed.
    void aFolderLinkedMidDownloadIsNotWrittenThrough()
    {
        const QString folder = JRDownloadPaths::downloadsDirectory();
        const QString moved = folder + QStringLiteral(".moved");
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("m.pcm"));
        writeFile(victim, "the user's own file");
        const auto putBack = qScopeGuard([&] {
            QFile::remove(folder);
            QFile::remove(folder + QStringLiteral(".unreadable"));
            QDir(folder).removeRecursively();
            QFile::rename(moved, folder);
        });
        const qint64 size = 48 * 1024 * 1024;
        setMedia(QStringLiteral("relinked"), size);
        VideoCloudDownloader d(QString(), QStringLiteral("relinked"), QString(), dest(QStringLiteral("m.pcm")));
        Outcome o;
        o.attach(d);
        bool planted = false;
        d.setProgressHandler([&](float, qint64 received, qint64 total) {
            if (planted || received <= 0 || received >= total)
                return;
            planted = QFile::rename(folder, moved) && QFile::link(elsewhere.path(), folder);
        });
        d.start();
        QVERIFY(o.wait());
        if (!planted)
            QSKIP("the whole file came before the first report of progress");
        QCOMPARE(o.failed, 0);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("m.pcm")});
        QCOMPARE(readAll(victim), QByteArray("the user's own file"));
        QVERIFY(readAll(QDir(moved).filePath(QStringLiteral("m.pcm"))) == expectedBytes(QStringLiteral("relinked"), 0, size));
    }

    void aStallFreesItsSlotAndTriesAgain()
    {
        VideoCloudDownloader::setStallTimeoutMs(400);
        ZSShareDownloadOperation::setRetryBackoff(300, 1200);
        auto stalling = lesson(QStringLiteral("91"), QStringLiteral("S"));
        auto next = lesson(QStringLiteral("92"), QStringLiteral("S"));
        const qint64 size = 512 * 1024;
        setMedia(QStringLiteral("vid91"), size, -1, 65536);
        setMedia(QStringLiteral("vid92"), 96 * 1024);
        JRDownloadCourseCacheTool::addDownloadDetailModel(stalling);
        JRDownloadCourseCacheTool::addDownloadDetailModel(next);
        QList<JRDownloadError::Kind> failures;
        // As a row that is no longer on screen handles it.
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            stalling, [](float, qint64, qint64) {}, [] {}, [&](const JRDownloadError &e) {
                failures << e.kind;
                ZSShareDownloadOperation::storeFailure(stalling, e, false);
            });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(stalling);
        QVERIFY(ZSShareDownloadOperation::keepsMachineAwake());

        // No byte for the stall time: stopped, stored with its bytes, and the slot goes on.
        QVERIFY(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 20000));
        QCOMPARE(failures.first(), JRDownloadError::Stalled);
        auto stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("91"));
        QCOMPARE(stored->downloadState(), 2);
        QCOMPARE(stored->downloadedByte(), 65536);
        QVERIFY(ZSShareDownloadOperation::isWaitingToRetry(QStringLiteral("91")));
        QVERIFY(QTest::qWaitFor([] { return storedState(QStringLiteral("92")) == 3; }, 20000));

        // The server recovers; the retry continues from the bytes on disk.
        setMedia(QStringLiteral("vid91"), size);
        QVERIFY(QTest::qWaitFor([] { return storedState(QStringLiteral("91")) == 3; }, 20000));
        QVERIFY(resumedFrom(rangeStarts(QStringLiteral("vid91")), 65536));
        QVERIFY(readAll(stalling->filePath()) == expectedBytes(QStringLiteral("vid91"), 0, size));
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        QVERIFY(!ZSShareDownloadOperation::keepsMachineAwake());
        VideoCloudDownloader::setStallTimeoutMs(30000);
        ZSShareDownloadOperation::setRetryBackoff(10000, 300000);
    }

    void storageTroubleStopsWithAMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("full disk") << QStringLiteral("full") << QStringLiteral("存储空间不足，下载已暂停");
        QTest::newRow("refused write") << QStringLiteral("refused") << QStringLiteral("无法写入下载文件夹，下载已暂停");
    }
    void storageTroubleStopsWithAMessage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        setMedia(QStringLiteral("disk"), 4 * 1024 * 1024);
        auto model = lesson(QStringLiteral("61"), QStringLiteral("B6"));
        model->courseItem()->setCCVideoId(QStringLiteral("disk"));
        const QString part = model->filePath() + QStringLiteral(".part");
        // No file of this process may grow past 1 MB, as on a volume without room.
        struct rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto restore = qScopeGuard([before] { ::setrlimit(RLIMIT_FSIZE, &before); });
        if (kind == QLatin1String("full")) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = before;
            limit.rlim_cur = 1024 * 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        } else {
            QVERIFY(QDir().mkpath(part)); // a folder where the file must go
        }
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        QString notified;
        ZSShareDownloadOperation::setFailureNotifier([&](const QString &m) { notified = m; });
        int failures = 0;
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [](float, qint64, qint64) {}, [] {}, [&](const JRDownloadError &e) {
                ++failures;
                QCOMPARE(e.message, message);
                ZSShareDownloadOperation::storeFailure(model, e);
            });
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 1);
        QVERIFY(QTest::qWaitFor([&] { return failures == 1; }, 30000));
        ZSShareDownloadOperation::setFailureNotifier(nullptr);
        QCOMPARE(notified, message);
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        QCOMPARE(storedState(QStringLiteral("61")), 2);
        QVERIFY(!QFile::exists(model->filePath()));
    }

    void aFullDiskKeepsWhatTheRowsShowAndStoresItLater()
    {
        // Two lessons of 3 MB on a 2 MB volume that also holds the database.
        setMedia(QStringLiteral("full1"), 3 * 1024 * 1024);
        setMedia(QStringLiteral("full2"), 3 * 1024 * 1024);
        QTemporaryDir mount;
        QProcess child;
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/download_fullfs_child"));
        child.setArguments({mount.path(), QStringLiteral("2048"), m_server->baseUrl(), QStringLiteral("full1"),
                            QStringLiteral("full2")});
        child.start();
        QVERIFY(child.waitForFinished(90000));
        QList<QJsonObject> lines;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        if (child.exitCode() == 3)
            QSKIP(qPrintable(QStringLiteral("no small volume of our own here: ") + lines.value(0).value("skip").toString()));
        QCOMPARE(child.exitCode(), 0);
        int failed = 0, observed = 0;
        double keptOnDisk = 0;
        for (const QJsonObject &o : lines) {
            if (o.contains("failed")) {
                ++failed;
                QCOMPARE(o.value("message").toString(), QStringLiteral("存储空间不足，下载已暂停"));
                continue;
            }
            QVERIFY2(!o.contains("timeout"), "the downloads did not stop on the full volume");
            ++observed;
            const double onDisk = o.value("onDisk").toDouble();
            keptOnDisk += onDisk;
            // The rows read paused with the bytes on disk, before and after there is room.
            QCOMPARE(o.value("memoryState").toInt(), 2);
            QCOMPARE(o.value("listedState").toInt(), 2);
            QCOMPARE(o.value("listedBytes").toDouble(), onDisk);
            const QJsonObject file = o.value("file").toObject();
            if (o.value("phase").toString() == QLatin1String("full")) {
                // The database is on the full volume: it still holds the start.
                QVERIFY2(file.value("state").toInt() == 1, "the database could be written while the volume was full");
                QVERIFY(o.value("unsaved").toBool());
            } else {
                QCOMPARE(file.value("state").toInt(), 2);
                QCOMPARE(file.value("bytes").toDouble(), onDisk);
                QVERIFY(!o.value("unsaved").toBool());
            }
        }
        QCOMPARE(failed, 2);
        QCOMPARE(observed, 4);
        QVERIFY(keptOnDisk > 2 * 1024 * 1024); // what filled the volume is kept, seen twice
    }

    void limitOfFiveAndTheNextOfTheSameBox()
    {
        // L1 is small and finishes; L2..L5 hold their connection; L6, L7 wait in box A, M1 in box B.
        QList<JRDownloadCourseModelPtr> box;
        for (int i = 1; i <= 7; ++i)
            box << lesson(QStringLiteral("0%1").arg(i), QStringLiteral("A"));
        auto other = lesson(QStringLiteral("90"), QStringLiteral("B"));
        setMedia(QStringLiteral("vid01"), 64 * 1024);
        for (int i = 2; i <= 7; ++i)
            setMedia(QStringLiteral("vid0%1").arg(i), 1024 * 1024, -1, 4096);
        setMedia(QStringLiteral("vid90"), 1024 * 1024, -1, 4096);
        JRDownloadCourseCacheTool::addDownloadDetailModel(other);
        for (const auto &m : box)
            JRDownloadCourseCacheTool::addDownloadDetailModel(m);

        int firstFinished = 0;
        for (int i = 0; i < 5; ++i) {
            ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
                box[i], [](float, qint64, qint64) {},
                [&, m = box[i]] {
                    ++firstFinished;
                    m->setDownloadState(3);
                    JRDownloadCourseCacheTool::updateDownloadDetailModel(m);
                },
                [](const JRDownloadError &) {});
            JRDownloadCourseCacheTool::updateDownloadDetailModel(box[i]);
        }
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 5);
        // A sixth waits.
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            box[5], [](float, qint64, qint64) {}, [] {}, [](const JRDownloadError &) {});
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 5);
        QCOMPARE(box[5]->downloadState(), 0);
        // Starting a running lesson again keeps its one downloader.
        VideoCloudDownloader *running = ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(QStringLiteral("02"));
        QVERIFY(running);
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            lesson(QStringLiteral("02"), QStringLiteral("A")), [](float, qint64, qint64) {}, [] {},
            [](const JRDownloadError &) {});
        QCOMPARE(ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(QStringLiteral("02")), running);
        QVERIFY(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("2")));

        QVERIFY(QTest::qWaitFor([&] { return firstFinished == 1; }, 30000));
        QCOMPARE(storedState(QStringLiteral("01")), 3);
        QVERIFY(QFile::exists(box[0]->filePath()));
        // Exactly the earliest waiting lesson of box A took the slot.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 5);
        QVERIFY(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("06")));
        QCOMPARE(storedState(QStringLiteral("06")), 1);
        QCOMPARE(storedState(QStringLiteral("07")), 0);
        QCOMPARE(storedState(QStringLiteral("90")), 0);
        QVERIFY(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("90")));
        QVERIFY(QTest::qWaitFor([&] { return rangeStarts(QStringLiteral("vid06")).size() == 1; }, 10000));
        QCOMPARE(rangeStarts(QStringLiteral("vid02")).size(), 1);

        // Logout: every download stops writing and is stored paused with its bytes.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(box[1]->filePath() + QStringLiteral(".part")).size() == 4096; },
                                10000));
        ZSShareDownloadOperation::removeAllDownloadTask();
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        const auto stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("02"));
        QCOMPARE(stored->downloadState(), 2);
        QCOMPARE(stored->downloadedByte(), 4096);
        QCOMPARE(stored->documentByte(), 1024 * 1024);
    }

    void aQueueStartedFailureFreesItsSlot()
    {
        auto first = lesson(QStringLiteral("71"), QStringLiteral("C"));
        auto second = lesson(QStringLiteral("72"), QStringLiteral("C"));
        setMedia(QStringLiteral("vid71"), 32 * 1024);
        setMedia(QStringLiteral("vid72"), 1024 * 1024, 10000);
        JRDownloadCourseCacheTool::addDownloadDetailModel(first);
        JRDownloadCourseCacheTool::addDownloadDetailModel(second);
        QString notified;
        ZSShareDownloadOperation::setFailureNotifier([&](const QString &m) { notified = m; });
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            first, [](float, qint64, qint64) {}, [] {}, [](const JRDownloadError &) {});
        JRDownloadCourseCacheTool::updateDownloadDetailModel(first);
        QVERIFY(QTest::qWaitFor([&] { return !notified.isEmpty(); }, 30000));
        ZSShareDownloadOperation::setFailureNotifier(nullptr);
        QCOMPARE(notified, QStringLiteral("网络出错，请检查时候开启网络"));
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        // Paused with its bytes, and it tries again by itself.
        QCOMPARE(storedState(QStringLiteral("72")), 2);
        QVERIFY(ZSShareDownloadOperation::isWaitingToRetry(QStringLiteral("72")));
    }

    void lessonsOnceSharingAFileGetTheirOwn()
    {
        // Both stored under the earlier naming: ("第1讲", "23") finished, ("第1讲2", "3") not yet.
        auto done = lesson(QStringLiteral("23"), QStringLiteral("E"));
        done->courseItem()->setCourseName(QStringLiteral("第1讲"));
        done->setFilePath(QStringLiteral("第1讲23.pcm"));
        done->setDownloadState(3);
        auto waiting = lesson(QStringLiteral("3"), QStringLiteral("E"));
        waiting->courseItem()->setCourseName(QStringLiteral("第1讲2"));
        waiting->setFilePath(QStringLiteral("第1讲23.pcm"));
        JRDownloadCourseCacheTool::addDownloadDetailModel(done);
        JRDownloadCourseCacheTool::addDownloadDetailModel(waiting);
        QFile f(done->filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the video of lesson 23");
        f.close();
        // The finished one is found where it was stored.
        QCOMPARE(jrDownloadedLessonFile(QStringLiteral("23")), dest(QStringLiteral("第1讲23.pcm")));

        setMedia(QStringLiteral("vid3"), 200 * 1024);
        int finished = 0;
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            waiting, [](float, qint64, qint64) {},
            [&] {
                ++finished;
                waiting->setDownloadState(3);
                JRDownloadCourseCacheTool::updateDownloadDetailModel(waiting);
            },
            [](const JRDownloadError &) {});
        JRDownloadCourseCacheTool::updateDownloadDetailModel(waiting);
        QVERIFY(QTest::qWaitFor([&] { return finished == 1; }, 30000));
        // Its own bytes, fetched, in a file of its own; the other lesson's file untouched.
        QCOMPARE(rangeStarts(QStringLiteral("vid3")), QList<qint64>{-1});
        QCOMPARE(jrDownloadedLessonFile(QStringLiteral("3")), dest(QStringLiteral("第1讲2_3.pcm")));
        QVERIFY(readAll(dest(QStringLiteral("第1讲2_3.pcm"))) == expectedBytes(QStringLiteral("vid3"), 0, 200 * 1024));
        QCOMPARE(readAll(dest(QStringLiteral("第1讲23.pcm"))), QByteArray("the video of lesson 23"));
    }

    void aLessonStartedTwiceKeepsOneFile()
    {
        // A reply that lists one lesson twice, under two titles: two records, one lesson.
        auto first = lesson(QStringLiteral("88"), QStringLiteral("F"));
        auto twin = lesson(QStringLiteral("88"), QStringLiteral("F"));
        twin->courseItem()->setCourseName(QStringLiteral("第88讲（重复）"));
        twin->setFilePath(JRDownloadPaths::fileNameForLesson(twin->courseName(), QStringLiteral("88")));
        setMedia(QStringLiteral("vid88"), 300 * 1024);
        int finishes = 0;
        for (const auto &record : {first, twin}) {
            ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
                record, [](float, qint64, qint64) {},
                [&, record] {
                    ++finishes;
                    record->setDownloadState(3);
                    JRDownloadCourseCacheTool::updateDownloadDetailModel(record);
                },
                [](const JRDownloadError &) {});
            JRDownloadCourseCacheTool::addDownloadDetailModel(record);
        }
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 1);
        QVERIFY(QTest::qWaitFor([&] { return finishes == 1; }, 30000));
        // The stored record names the file that was written.
        const QString file = jrDownloadedLessonFile(QStringLiteral("88"));
        QVERIFY(!file.isEmpty());
        QVERIFY(readAll(file) == expectedBytes(QStringLiteral("vid88"), 0, 300 * 1024));
        QCOMPARE(QDir(JRDownloadPaths::downloadsDirectory()).entryList({QStringLiteral("*.pcm*")}, QDir::Files),
                 QStringList{QFileInfo(file).fileName()});
    }

    // A lesson's download stops only once its removal is kept: a removal the file
    // refuses, or one undone with the change it was part of, leaves it running with its
    // record, as its row still says; a removal kept stops it and its bytes go.
    void aDownloadStopsOnlyOnceItsRemovalHolds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the row's delete refused") << QStringLiteral("refused") << false;
        QTest::newRow("the change it was part of undone") << QStringLiteral("undone") << false;
        QTest::newRow("kept") << QStringLiteral("kept") << true;
    }
    void aDownloadStopsOnlyOnceItsRemovalHolds()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        auto model = lesson(QStringLiteral("71"), QStringLiteral("R7"));
        // It holds its connection after the first 64 KB: still running when removed.
        setMedia(QStringLiteral("vid71"), 1024 * 1024, -1, 64 * 1024);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        qint64 received = 0;
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [&](float, qint64 r, qint64) { received = r; }, [] {}, [](const JRDownloadError &) {});
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        QVERIFY(QTest::qWaitFor([&] { return received > 0; }, 20000));

        if (how == QLatin1String("refused")) {
            jr::test::plantDatabase(jrDownloadDatabasePath(),
                                    {QStringLiteral("create trigger refuse before delete on t_course "
                                                    "begin select raise(abort, 'refused'); end")});
            QVERIFY(!JRDownloadCourseCacheTool::removeDownloadDetailModel(model));
            jr::test::plantDatabase(jrDownloadDatabasePath(), {QStringLiteral("drop trigger refuse")});
        } else if (how == QLatin1String("undone")) {
            JRDownloadTransaction change;
            QVERIFY(JRDownloadCourseCacheTool::removeDownloadDetailModel(model));
            // Not committed: a later write of the same change failed.
        } else {
            QVERIFY(JRDownloadCourseCacheTool::removeDownloadDetailModel(model));
        }

        const auto stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("71"),
                                                                                      QStringLiteral("R7"));
        QCOMPARE(bool(stored), !kept);
        QCOMPARE(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("71")), !kept);
        const QString part = model->filePath() + QStringLiteral(".part");
        if (kept) {
            QTRY_VERIFY(!QFile::exists(part));
            return;
        }
        QCOMPARE(stored->downloadState(), 1);
        VideoCloudDownloader *running = ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(QStringLiteral("71"));
        QVERIFY(running && running->isRunning());
    }

    void finishedLessonsAreNotStartedAgain()
    {
        auto done = lesson(QStringLiteral("81"), QStringLiteral("D"));
        done->setDownloadState(3);
        JRDownloadCourseCacheTool::addDownloadDetailModel(done);
        auto fresh = lesson(QStringLiteral("81"), QStringLiteral("D"));
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            fresh, [](float, qint64, qint64) {}, [] {}, [](const JRDownloadError &) {});
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        QCOMPARE(fresh->downloadState(), 0);
        // The lookup the players use answers only for a finished lesson whose file is there.
        QCOMPARE(jrDownloadedLessonFile(QStringLiteral("81")), QString());
        QFile f(done->filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(jrDownloadedLessonFile(QStringLiteral("81")), done->filePath());
        QCOMPARE(jrDownloadedLessonFile(QStringLiteral("081")), QString());
    }
};

JR_TEST_MAIN(TestDownloadQueue)
#include "tst_download_queue.moc"
