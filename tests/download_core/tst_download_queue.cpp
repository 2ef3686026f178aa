// Our downloader and the download queue against the stand-in's media address: whole
// files, resume after a kill and after a dropped connection, full and refusing disks,
// the limit of five, the successor of a finished lesson, and logout.
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "server/DownloadMedia.h"

#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using jr::test::TestServer;

namespace {

QByteArray expectedBytes(const QString &videoId, qint64 from, qint64 to)
{
    const QByteArray id = videoId.toUtf8();
    const unsigned seed = jr::server::mediaSeed(id.constData());
    QByteArray out;
    out.resize(to - from);
    for (qint64 i = from; i < to; ++i)
        out[i - from] = char(jr::server::mediaByte(seed, i));
    return out;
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
    QString starts(const QString &video)
    {
        QStringList out;
        for (qint64 s : rangeStarts(video))
            out << QString::number(s);
        return out.join(QLatin1Char(','));
    }
    // A resume asked only for what was missing: the whole file once, then from `offset`.
    // A request the network layer repeated by itself may show twice; no other start may.
    static bool resumedFrom(const QList<qint64> &starts, qint64 offset)
    {
        if (starts.size() < 2 || starts.first() != -1 || starts.last() != offset)
            return false;
        return std::all_of(starts.begin(), starts.end(), [offset](qint64 s) { return s == -1 || s == offset; });
    }
    QString dest(const QString &name) { return QDir(JRDownloadPaths::downloadsDirectory()).filePath(name); }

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
        child.setArguments({m_server->baseUrl(), QStringLiteral("killed"), dest(QStringLiteral("k.pcm"))});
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
        Outcome o;
        o.attach(d);
        d.start();
        QVERIFY(o.wait());
        QCOMPARE(o.failed, 0);
        QCOMPARE(o.lastReceived, size);
        QCOMPARE(rangeStarts(QStringLiteral("full")), QList<qint64>{size}); // nothing fetched again
        QVERIFY(!QFile::exists(d.partPath()));
        QVERIFY(readAll(dest(QStringLiteral("f.pcm"))) == expectedBytes(QStringLiteral("full"), 0, size));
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
        QCOMPARE(stored->downloadState(), 0);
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
        setMedia(QStringLiteral("disk"), 1024 * 1024);
        auto model = lesson(QStringLiteral("61"), QStringLiteral("B6"));
        model->courseItem()->setCCVideoId(QStringLiteral("disk"));
        const QString part = model->filePath() + QStringLiteral(".part");
        if (kind == QLatin1String("full"))
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), part)); // every write: no space left
        else
            QVERIFY(QDir().mkpath(part)); // a folder where the file must go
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
        QCOMPARE(storedState(QStringLiteral("72")), 0);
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
