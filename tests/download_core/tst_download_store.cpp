// The download database: its tables, text course ids, users sharing lessons, boxes,
// stored paths and sizes, and the names of downloaded files.
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"

#include "tests/support/PlantedDatabase.h"
#include "tests/support/TestIsolation.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

JRDownloadCourseModelPtr lesson(const QString &id, const QString &box, int state = 0)
{
    auto item = std::make_shared<JRCourseItem>();
    item->setCourseId(id);
    item->setCourseName(QStringLiteral("第%1讲").arg(id));
    item->setCCVideoId(QStringLiteral("V%1").arg(id));
    item->setClassId(box);
    auto model = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
    model->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), id));
    model->setDownloadState(state);
    return model;
}

// The lessons' table as the app makes it, for a file planted in the records' place.
QString courseTable()
{
    return QStringLiteral("create table t_course (courseId text primary key, courseName text, videoId text, "
                          "timesOfDownload integer, filePath text, downloadState integer, documentByte bigint, "
                          "downloadedByte bigint)");
}

// Another program holding the records' file for writing: a write of the records' thread
// waits there, and what is posted after it is still to come until the file is let go.
class HeldRecords
{
public:
    bool hold()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(jrDownloadDatabasePath());
        return db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // Held with the records' thread waiting at a write of lesson 8 (told to `done`).
    bool holdAWrite(const std::function<void(bool)> &done)
    {
        if (!hold())
            return false;
        JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(lesson(QStringLiteral("8"), QStringLiteral("B1"), 1), done);
        return true;
    }
    // Lets go, nothing written; false when there was no hold to end.
    bool release()
    {
        if (!QSqlDatabase::contains(kName))
            return false;
        bool ended = false;
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            ended = QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
        return ended;
    }
    ~HeldRecords() { release(); }

private:
    const QString kName = QStringLiteral("holder");
};

// Lessons 7 and 8 on record, 7 written behind once; then another program holds the
// file: the records' thread waits there with 7's next write, and 8's is still to come
// until `held` lets go. Each write's outcome counts in `done`.
bool twoLessonsWithWritesWaiting(HeldRecords &held, int &done)
{
    const auto count = [&done](bool) { ++done; };
    if (!JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("7"), QStringLiteral("B1")))
        || !JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("8"), QStringLiteral("B1"))))
        return false;
    JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(lesson(QStringLiteral("7"), QStringLiteral("B1"), 1), count);
    if (!QTest::qWaitFor([&done] { return done == 1; }) || !held.hold())
        return false;
    JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(lesson(QStringLiteral("7"), QStringLiteral("B1"), 2), count);
    JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(lesson(QStringLiteral("8"), QStringLiteral("B1"), 3), count);
    return true;
}

void loginAs(const QString &userId)
{
    JRCenterInfo::sharedInstance().setUserId(userId);
}

QStringList tablesInFile()
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(jrDownloadDatabasePath());
        if (db.open()) {
            QSqlQuery q(QStringLiteral("select name from sqlite_master where type = 'table' order by name"), db);
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    names.removeAll(QStringLiteral("sqlite_sequence"));
    return names;
}

int courseRows(const QString &courseId)
{
    int n = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(jrDownloadDatabasePath());
        db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select count(*) from t_course where courseId = ?"));
        q.addBindValue(courseId);
        q.exec();
        n = q.next() ? q.value(0).toInt() : -1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return n;
}

// The links of a lesson in the file, whoever's.
int linkRows(const QString &courseId)
{
    int n = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(jrDownloadDatabasePath());
        db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select count(*) from t_courseIDAndCourseBoxID where courseId = ?"));
        q.addBindValue(courseId);
        q.exec();
        n = q.next() ? q.value(0).toInt() : -1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return n;
}

// A statement run on the file through a connection of its own, as another program would.
void onTheFile(const QString &sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(jrDownloadDatabasePath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

void touchFile(const QString &path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(int(size), 'x'));
}

} // namespace

class TestDownloadStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Every case starts from an empty Downloads folder.
        QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively();
        loginAs(QStringLiteral("1001"));
    }

    void tablesAreMadeOnFirstUse()
    {
        QVERIFY(!QFile::exists(jrDownloadDatabasePath()));
        QVERIFY(!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("1")));
        QVERIFY(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("9")).isEmpty());
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        QVERIFY(QFile::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                  .filePath(QStringLiteral("Downloads/downloadDB.sqlite"))));
        // The video-download table appears only once its own store is used.
        QCOMPARE(tablesInFile(), (QStringList{QStringLiteral("t_course"), QStringLiteral("t_courseBox"),
                                              QStringLiteral("t_courseIDAndCourseBoxID")}));
        QVERIFY(JRVideoDownloadManagerTool::getAllVedioDownloadModels().isEmpty());
        QVERIFY(tablesInFile().contains(QStringLiteral("t_videoDownloads")));
    }

    // The folder and the database (with its journal) are the user's alone, whatever
    // the umask, as the app's other files are.
    void storedOwnerOnly()
    {
        const mode_t old = ::umask(022);
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        ::umask(old);
        const QString dir = JRDownloadPaths::downloadsDirectory();
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList seen{dir};
        while (it.hasNext())
            seen << it.next();
        QVERIFY(seen.size() >= 2);
        for (const QString &path : std::as_const(seen))
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
    }

    void courseIdsStayText_data()
    {
        QTest::addColumn<QString>("courseId");
        QTest::newRow("leading zero") << QStringLiteral("012");
        QTest::newRow("plain number") << QStringLiteral("12");
        QTest::newRow("not a number") << QStringLiteral("c-7");
        QTest::newRow("beyond 32 bits") << QStringLiteral("98765432101");
    }
    void courseIdsStayText()
    {
        QFETCH(QString, courseId);
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(courseId, QStringLiteral("B1")));
        const auto read = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(courseId);
        QVERIFY(read);
        QCOMPARE(read->courseId(), courseId);
        QCOMPARE(read->classId(), QString());
        const auto inBox = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1"));
        QCOMPARE(inBox.size(), 1);
        QCOMPARE(inBox.first()->courseId(), courseId);
        QCOMPARE(inBox.first()->classId(), QStringLiteral("B1"));
    }

    void twelveAndZeroTwelveAreTwoLessons()
    {
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("012"), QStringLiteral("B1"), 3));
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("12"), QStringLiteral("B1"), 0));
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("012"))->downloadState(), 3);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("12"))->downloadState(), 0);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1")).size(), 2);
    }

    void twoUsersShareOneLesson()
    {
        auto first = lesson(QStringLiteral("501"), QStringLiteral("B1"), 3);
        JRDownloadCourseCacheTool::addDownloadDetailModel(first);
        touchFile(first->filePath(), 4096);

        loginAs(QStringLiteral("2002"));
        // The second user's record says 0, but the device keeps the finished row and file.
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("501"), QStringLiteral("B1"), 0));
        QCOMPARE(courseRows(QStringLiteral("501")), 1);
        QCOMPARE(JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseId(QStringLiteral("501")).size(), 2);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("501"))->downloadState(), 3);

        loginAs(QStringLiteral("1001"));
        JRDownloadCourseCacheTool::removeDownloadDetailModel(
            JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("501"), QStringLiteral("B1")));
        QVERIFY(QFile::exists(first->filePath()));
        QVERIFY(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1")).isEmpty());

        loginAs(QStringLiteral("2002"));
        const auto kept = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first()->downloadState(), 3);
        JRDownloadCourseCacheTool::removeDownloadDetailModel(kept.first());
        QVERIFY(!QFile::exists(first->filePath()));
        QCOMPARE(courseRows(QStringLiteral("501")), 0);
    }

    void addingTwiceOrToASecondBox()
    {
        auto model = lesson(QStringLiteral("7"), QStringLiteral("B1"), 1);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        model->setDownloadState(3);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model); // already linked: nothing written
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("7"))->downloadState(), 1);
        QCOMPARE(JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseId(QStringLiteral("7")).size(), 1);

        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("7"), QStringLiteral("B2"), 0));
        QCOMPARE(JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelsWithCourseId(QStringLiteral("7")).size(), 2);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("7"))->downloadState(), 1);
        QVERIFY(!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("7"), QStringLiteral("B3")));
    }

    void deletingALessonKeepsAFileAnotherStillNames()
    {
        // Stored under the earlier naming, title and id run together: both rows name one file.
        auto first = lesson(QStringLiteral("23"), QStringLiteral("B1"), 3);
        first->courseItem()->setCourseName(QStringLiteral("第1讲"));
        first->setFilePath(QStringLiteral("第1讲23.pcm"));
        auto second = lesson(QStringLiteral("3"), QStringLiteral("B1"), 0);
        second->courseItem()->setCourseName(QStringLiteral("第1讲2"));
        second->setFilePath(QStringLiteral("第1讲23.pcm"));
        JRDownloadCourseCacheTool::addDownloadDetailModel(first);
        JRDownloadCourseCacheTool::addDownloadDetailModel(second);
        touchFile(first->filePath(), 4096);
        QCOMPARE(JRDownloadCourseCacheTool::courseIdsWithFileName(QStringLiteral("第1讲23.pcm")),
                 (QStringList{QStringLiteral("23"), QStringLiteral("3")}));

        JRDownloadCourseCacheTool::removeDownloadDetailModel(second);
        QVERIFY(QFile::exists(first->filePath()));
        QCOMPARE(courseRows(QStringLiteral("3")), 0);
        // The file is still found through the row that names it.
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("23"))->filePath(),
                 QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("第1讲23.pcm")));
        JRDownloadCourseCacheTool::removeDownloadDetailModel(first);
        QVERIFY(!QFile::exists(first->filePath()));
    }

    void listsKeepInsertionOrder()
    {
        const QStringList ids{QStringLiteral("30"), QStringLiteral("4"), QStringLiteral("17"), QStringLiteral("009")};
        for (const QString &id : ids)
            JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(id, QStringLiteral("B1")));
        QStringList read;
        for (const auto &m : JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1")))
            read << m->courseId();
        QCOMPARE(read, ids);
    }

    void storedPathsFollowTheDataFolder()
    {
        auto model = lesson(QStringLiteral("8"), QStringLiteral("B1"));
        const QString expected = QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("x8.pcm"));
        model->setFilePath(QStringLiteral("/var/mobile/Containers/Data/Application/OLD-UUID/Library/Downloads/x8.pcm"));
        QCOMPARE(model->filePath(), expected);
        QCOMPARE(model->filePath(), model->filePath());
        model->setFilePath(QStringLiteral("x8.pcm"));
        QCOMPARE(model->filePath(), expected);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("8"))->filePath(), expected);
        // A stored path can never point outside the folder.
        model->setFilePath(QStringLiteral("/tmp/.."));
        QCOMPARE(QFileInfo(model->filePath()).absolutePath(), JRDownloadPaths::downloadsDirectory());
    }

    void byteCountsAboveFourGigabytes()
    {
        auto model = lesson(QStringLiteral("9"), QStringLiteral("B1"), 2);
        model->setDocumentByte(Q_INT64_C(6442450944));    // 6 GiB
        model->setDownloadedByte(Q_INT64_C(4294967297));  // 4 GiB + 1
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        auto read = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("9"));
        QCOMPARE(read->documentByte(), Q_INT64_C(6442450944));
        QCOMPARE(read->downloadedByte(), Q_INT64_C(4294967297));
        read->setDownloadedByte(Q_INT64_C(5000000000));
        JRDownloadCourseCacheTool::updateDownloadDetailModel(read);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("9"))->downloadedByte(),
                 Q_INT64_C(5000000000));
    }

    void boxesBelongToTheirUser()
    {
        JRDownloadCourseBoxModel box;
        box.classId = QStringLiteral("B1");
        box.className = QStringLiteral("基金从业 精讲班");
        box.iconURL = QStringLiteral("http://x/a_ios@2x.jpg");
        box.courseCount = 1;
        JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box);
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("1"), QStringLiteral("B1")));
        box.courseCount = 3;
        JRDownloadCourseBoxCacheTool::updateDownloadManagerModel(box);

        loginAs(QStringLiteral("2002"));
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        box.courseCount = 1;
        JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box);
        JRDownloadCourseBoxCacheTool::removeAll();
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());

        loginAs(QStringLiteral("1001"));
        const auto boxes = JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->className, QStringLiteral("基金从业 精讲班"));
        QCOMPARE(boxes.first()->courseCount, 3);
        QCOMPARE(boxes.first()->courseSize, 0.0);
        QCOMPARE(boxes.first()->publishDate, QString());
        // removeAll leaves the links alone.
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1")).size(), 1);
    }

    void removingABoxDropsOnlyItsLinks()
    {
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("1"), QStringLiteral("B1")));
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("2"), QStringLiteral("B1")));
        JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("2"), QStringLiteral("B2")));
        auto partial = lesson(QStringLiteral("1"), QStringLiteral("B1"));
        touchFile(partial->filePath() + QStringLiteral(".part"), 100);
        JRDownloadCourseCacheTool::removeDownloadWithCourseBoxId(QStringLiteral("B1"));
        QVERIFY(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1")).isEmpty());
        QCOMPARE(courseRows(QStringLiteral("1")), 0);
        QVERIFY(!QFile::exists(partial->filePath() + QStringLiteral(".part")));
        QCOMPARE(courseRows(QStringLiteral("2")), 1); // still listed in B2
    }

    void unsafeLessonNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("courseId");
        QTest::newRow("parent folders") << QStringLiteral("../../../.bashrc") << QStringLiteral("3");
        QTest::newRow("absolute path") << QStringLiteral("/etc/passwd") << QStringLiteral("4");
        QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("..");
        QTest::newRow("control characters") << QStringLiteral("第一讲\n\t\x01结尾") << QStringLiteral("5");
        QTest::newRow("backslashes") << QStringLiteral("a\\..\\b") << QStringLiteral("6");
        QTest::newRow("very long") << QString(300, QChar(0x8bfe)) << QStringLiteral("7");
        QTest::newRow("empty") << QString() << QString();
    }
    void unsafeLessonNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, courseId);
        const QString name = JRDownloadPaths::fileNameForLesson(title, courseId);
        QVERIFY(name.endsWith(QStringLiteral(".pcm")));
        QVERIFY(!name.contains(QLatin1Char('/')));
        QVERIFY(!name.contains(QLatin1Char('\\')));
        QVERIFY(!name.contains(QStringLiteral("..")));
        QVERIFY(!name.startsWith(QLatin1Char('.')));
        for (const QChar c : name)
            QVERIFY(c.unicode() >= 0x20);
        QVERIFY(name.toUtf8().size() <= 255);
        auto model = lesson(courseId.isEmpty() ? QStringLiteral("x") : courseId, QStringLiteral("B1"));
        model->setFilePath(name);
        QCOMPARE(QFileInfo(model->filePath()).absolutePath(), JRDownloadPaths::downloadsDirectory());
        // The file really lands inside the folder.
        JRDownloadPaths::ensureDownloadsDirectory();
        touchFile(model->filePath(), 1);
        QVERIFY(QDir(JRDownloadPaths::downloadsDirectory()).entryList(QDir::Files).contains(name));
    }

    void namesKeepTheTitleAndTheId_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<QString>("name");
        QTest::newRow("leading zero") << QStringLiteral("第一讲 概述") << QStringLiteral("012")
                                      << QStringLiteral("第一讲 概述_012.pcm");
        // Run together, these two once made the same name, "第1讲23.pcm".
        QTest::newRow("title 第1讲, id 23") << QStringLiteral("第1讲") << QStringLiteral("23") << QStringLiteral("第1讲_23.pcm");
        QTest::newRow("title 第1讲2, id 3") << QStringLiteral("第1讲2") << QStringLiteral("3") << QStringLiteral("第1讲2_3.pcm");
        QTest::newRow("underscore in the title") << QStringLiteral("第1讲_2") << QStringLiteral("3")
                                                 << QStringLiteral("第1讲_2_3.pcm");
        QTest::newRow("underscore in the id") << QStringLiteral("第1讲") << QStringLiteral("2_3")
                                              << QStringLiteral("第1讲_2%5F3.pcm");
    }
    void namesKeepTheTitleAndTheId()
    {
        QFETCH(QString, title);
        QFETCH(QString, courseId);
        QFETCH(QString, name);
        QCOMPARE(JRDownloadPaths::fileNameForLesson(title, courseId), name);
    }

    void noTwoLessonsShareAName()
    {
        // Titles and ids that end or begin in each other's characters.
        const QStringList titles{QStringLiteral("第1讲"), QStringLiteral("第1讲2"), QStringLiteral("第1讲_2"),
                                 QStringLiteral("第1讲_"), QString(), QString(300, QChar(0x8bfe))};
        const QStringList ids{QStringLiteral("3"), QStringLiteral("23"), QStringLiteral("2_3"), QStringLiteral("_3"),
                              QStringLiteral("3~2"), QStringLiteral("x.y"), QString(120, QLatin1Char('9')),
                              QString(121, QLatin1Char('9'))};
        QHash<QString, QString> seen;
        for (const QString &title : titles) {
            for (const QString &id : ids) {
                for (int variant = 1; variant <= 2; ++variant) {
                    const QString name = JRDownloadPaths::fileNameForLesson(title, id, variant);
                    const QString lesson = QStringLiteral("%1|%2|%3").arg(title.left(8), id.left(8)).arg(variant);
                    QVERIFY2(!seen.contains(name), qPrintable(lesson + QStringLiteral(" and ") + seen.value(name)));
                    seen.insert(name, lesson);
                    QVERIFY(name.endsWith(QStringLiteral(".pcm")));
                    QVERIFY(name.toUtf8().size() <= 255);
                }
            }
        }
    }

    // What a resume sends back in If-Range comes from the file: a row someone damaged
    // or wrote by hand sends nothing that is not a well-formed validator.
    void keptVersionsAreSentOnlyWellFormed_data()
    {
        QTest::addColumn<QString>("eTag");
        QTest::addColumn<QString>("lastModified");
        QTest::addColumn<QByteArray>("ifRange");
        QTest::newRow("a tag") << QStringLiteral("\"5f1e-300000\"") << QString() << QByteArray("\"5f1e-300000\"");
        QTest::newRow("a date") << QString() << QStringLiteral("Tue, 14 Nov 2023 22:13:20 GMT")
                                << QByteArray("Tue, 14 Nov 2023 22:13:20 GMT");
        QTest::newRow("both: the tag") << QStringLiteral("\"a\"") << QStringLiteral("Tue, 14 Nov 2023 22:13:20 GMT")
                                       << QByteArray("\"a\"");
        QTest::newRow("a header slipped into the tag")
            << QStringLiteral("\"a\"\r\nX-Other: 1") << QString() << QByteArray();
        QTest::newRow("an unquoted tag") << QStringLiteral("5f1e") << QString() << QByteArray();
        QTest::newRow("a weak tag") << QStringLiteral("W/\"a\"") << QString() << QByteArray();
        QTest::newRow("not a date") << QString() << QStringLiteral("yesterday\r\nX-Other: 1") << QByteArray();
    }
    void keptVersionsAreSentOnlyWellFormed()
    {
        QFETCH(QString, eTag);
        QFETCH(QString, lastModified);
        QFETCH(QByteArray, ifRange);
        JRDownloadFileVersionCacheTool::setFileVersion(QStringLiteral("7"), {});
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(jrDownloadDatabasePath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("update t_courseFileVersion set eTag = ?, lastModified = ?, "
                                             "fileLength = 3145728 where courseId = '7'")));
            q.addBindValue(eTag);
            q.addBindValue(lastModified);
            QVERIFY(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        const jr::download::FileVersion kept = JRDownloadFileVersionCacheTool::fileVersionWithCourseId(QStringLiteral("7"));
        QCOMPARE(kept.ifRange(), ifRange);
        QCOMPARE(kept.length, 3145728);
    }

    // What stands where the database belongs and is none (random bytes, a FIFO, a
    // folder, a link), or a database whose tables of the app's names are not the app's
    // (every write would fail), goes aside as "downloadDB.sqlite.unreadable", the user
    // is told once, and lessons handed over from then on are kept in a fresh database.
    void aDamagedDatabaseIsSetAside_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QStringList>("schema");
        QTest::newRow("random bytes") << QStringLiteral("junk") << QStringList();
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringList();
        QTest::newRow("folder") << QStringLiteral("folder") << QStringList();
        QTest::newRow("link to a file elsewhere") << QStringLiteral("link") << QStringList();
        QTest::newRow("another user's database") << QStringLiteral("foreign") << QStringList();
        const QString links = QStringLiteral("create table t_courseIDAndCourseBoxID (id integer primary key autoincrement, "
                                             "courseId text, courseBoxId text, userId text)");
        QTest::newRow("the three tables, with other columns")
            << QStringLiteral("schema")
            << QStringList{QStringLiteral("create table t_course (id integer primary key, title text, size integer)"),
                           QStringLiteral("create table t_courseIDAndCourseBoxID (a text, b text)"),
                           QStringLiteral("create table t_courseBox (box text, name text)")};
        QTest::newRow("link table without userId")
            << QStringLiteral("schema")
            << QStringList{QStringLiteral("create table t_courseIDAndCourseBoxID (id integer primary key autoincrement, "
                                          "courseId text, courseBoxId text)")};
        QTest::newRow("box table without courseCount")
            << QStringLiteral("schema")
            << QStringList{links, QStringLiteral("create table t_courseBox (id integer primary key autoincrement, "
                                                 "courseBoxId text, iconURL text, className text, userId text)")};
        QTest::newRow("t_course a view") << QStringLiteral("schema")
                                         << QStringList{QStringLiteral("create view t_course as select 1 as courseId")};
        QTest::newRow("video store's table with other columns")
            << QStringLiteral("schema")
            << QStringList{links, QStringLiteral("create table t_videoDownloads (courseId text, path text)")};
        QTest::newRow("file versions' table with other columns")
            << QStringLiteral("schema")
            << QStringList{QStringLiteral("create table t_courseFileVersion (courseId text primary key, tag text)")};
    }
    void aDamagedDatabaseIsSetAside()
    {
        QFETCH(QString, planted);
        QFETCH(QStringList, schema);
        int told = 0;
        jrSetDownloadDatabaseSetAsideNotice([&] { ++told; });
        const auto forget = qScopeGuard([] { jrSetDownloadDatabaseSetAsideNotice(nullptr); });
        jrCloseDownloadDatabase(); // as at a start of the app
        JRDownloadPaths::ensureDownloadsDirectory();
        const QString path = jrDownloadDatabasePath();
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        touchFile(victim, 100);
        QByteArray junk(64 * 1024, Qt::Uninitialized);
        for (char &c : junk)
            c = char(QRandomGenerator::global()->bounded(256));
        if (planted == QLatin1String("junk")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        } else if (planted == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (planted == QLatin1String("schema")) {
            jr::test::plantDatabase(path, schema);
        } else if (planted == QLatin1String("foreign")) {
            // An empty file is a database with nothing in it yet.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (::chown(QFile::encodeName(path).constData(), 4321, 4321) != 0)
                QSKIP("files of another user can be made by root only");
        } else {
            QVERIFY(QFile::link(victim, path));
        }

        // As the chooser files a lesson handed over.
        JRDownloadCourseBoxModel box;
        box.classId = QStringLiteral("B1");
        box.className = QStringLiteral("基金从业 精讲班");
        box.courseCount = 1;
        QVERIFY(JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box));
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("7"), QStringLiteral("B1"), 3)));
        QCOMPARE(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().size(), 1);
        const auto lessons = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1"));
        QCOMPARE(lessons.size(), 1);
        QCOMPARE(lessons.first()->downloadState(), 3);
        QTRY_COMPARE(told, 1);

        // Kept as it was, beside.
        const QFileInfo aside(path + QStringLiteral(".unreadable"));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(aside.filePath()).constData(), &st), 0);
        if (planted == QLatin1String("junk")) {
            QFile f(aside.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == junk);
        } else if (planted == QLatin1String("fifo")) {
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(S_ISDIR(st.st_mode));
        } else if (planted == QLatin1String("schema")) {
            QFile f(aside.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.read(16).startsWith("SQLite format 3"));
        } else if (planted == QLatin1String("foreign")) {
            QCOMPARE(st.st_uid, uid_t(4321));
        } else {
            QVERIFY(S_ISLNK(st.st_mode));
        }
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray(100, 'x'));

        // A database of its own, holding the lesson for the next start, which reads it
        // without a word.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(courseRows(QStringLiteral("7")), 1);
        jrCloseDownloadDatabase();
        QCOMPARE(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().size(), 1);
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B1")).size(), 1);
        QCoreApplication::processEvents(); // what any of those reads might have posted
        QCOMPARE(told, 1);
    }

    // A database whose damage shows only past its first page (what opening it reads):
    // the first statement that meets it sets the file aside and the user is told, as
    // for one found damaged on opening. The lessons' files it named are then named by
    // nothing: listed with their bytes, and removed by clearing all. Only regular files
    // of the folder itself: a link named like a lesson file, and what it points at, stay.
    void damageMetLaterSetsTheFileAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("pages past the first overwritten") << QStringLiteral("overwritten");
        QTest::newRow("cut after its first page") << QStringLiteral("cut");
    }
    void damageMetLaterSetsTheFileAside()
    {
        QFETCH(QString, damage);
        int told = 0;
        jrSetDownloadDatabaseSetAsideNotice([&] { ++told; });
        const auto forget = qScopeGuard([] { jrSetDownloadDatabaseSetAsideNotice(nullptr); });
        JRDownloadCourseBoxModel box;
        box.classId = QStringLiteral("B1");
        box.className = QStringLiteral("基金从业 精讲班");
        box.courseCount = 2;
        QVERIFY(JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box));
        QStringList files;
        for (const char *id : {"71", "72"}) {
            const auto model = lesson(QString::fromLatin1(id), QStringLiteral("B1"), 3);
            QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(model));
            touchFile(model->filePath(), 1024 * 1024);
            files << model->filePath();
        }
        // A running download's part of another lesson, whose row never made it.
        const QString part = QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("第73讲_73.pcm.part"));
        touchFile(part, 300 * 1024);
        files << part;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("video.pcm"));
        touchFile(victim, 100);
        const QString link = QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("第74讲_74.pcm"));
        QVERIFY(QFile::link(victim, link));
        QVERIFY(QDir().mkpath(QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("第75讲_75.pcm"))));
        QVERIFY(JRDownloadCourseCacheTool::orphanedFiles().size() == 1);

        jrCloseDownloadDatabase(); // its log is folded into the file
        const QString path = jrDownloadDatabasePath();
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) || QFileInfo(path + QStringLiteral("-wal")).size() == 0);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 3 * 4096);
            if (damage == QLatin1String("cut")) {
                QVERIFY(f.resize(4096));
            } else {
                QVERIFY(f.seek(4096));
                f.write(QByteArray(int(f.size()) - 4096, char(0x5a)));
            }
        }

        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        QTRY_COMPARE(told, 1);
        QVERIFY(QFileInfo(path + QStringLiteral(".unreadable")).isFile());
        QStringList orphans = JRDownloadCourseCacheTool::orphanedFiles();
        orphans.sort();
        files.sort();
        QCOMPARE(orphans, files);
        QCOMPARE(JRDownloadCourseCacheTool::orphanedBytes(), qint64(2 * 1024 * 1024 + 300 * 1024));
        JRDownloadCourseCacheTool::removeOrphanedFiles();
        for (const QString &file : files)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(victim).size(), qint64(100));
        QVERIFY(QFileInfo(QDir(JRDownloadPaths::downloadsDirectory()).filePath(QStringLiteral("第75讲_75.pcm"))).isDir());
        // The fresh file takes the next lesson, without a word.
        box.classId = QStringLiteral("B2");
        QVERIFY(JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box));
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("81"), QStringLiteral("B2"))));
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B2")).size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(told, 1);
    }

    // A file's version removed behind while a transaction holds the file is part of the
    // transaction: gone only with its commit, and never waited for on the records'
    // thread, which would wait for the transaction's hold on the file (5 s) in turn.
    void aVersionRemovedBehindInATransactionGoesWithIt_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::newRow("rolled back") << false;
        QTest::newRow("set again and committed") << true;
    }
    void aVersionRemovedBehindInATransactionGoesWithIt()
    {
        QFETCH(bool, committed);
        const jr::download::FileVersion first{"\"a1\"", {}, 3145728};
        const jr::download::FileVersion second{"\"b2\"", {}, 4194304};
        JRDownloadFileVersionCacheTool::setFileVersion(QStringLiteral("7"), first);
        QElapsedTimer took;
        took.start();
        {
            JRDownloadTransaction together;
            JRDownloadFileVersionCacheTool::removeFileVersionBehind(QStringLiteral("7"));
            if (committed) {
                JRDownloadFileVersionCacheTool::setFileVersion(QStringLiteral("7"), second);
                QVERIFY(together.commit());
            }
        }
        QVERIFY2(took.elapsed() < 2500, qPrintable(QString::number(took.elapsed())));
        jrCloseDownloadDatabase(); // what is on its way lands first
        QCOMPARE(JRDownloadFileVersionCacheTool::fileVersionWithCourseId(QStringLiteral("7")),
                 committed ? second : first);
    }

    // A link planted as the database file, or as its folder, while the records' thread
    // is writing: no write of the app's goes where it points.
    void aLinkPlantedWhileWritingIsNotFollowed_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("as the database file") << QStringLiteral("file");
        QTest::newRow("as its folder") << QStringLiteral("folder");
    }
    void aLinkPlantedWhileWritingIsNotFollowed()
    {
        QFETCH(QString, planted);
        jrSetDownloadDatabaseSetAsideNotice([] {});
        // The writes refused are this test's to see, not a notice left for the next.
        JRDownloadWriteWatch watch;
        const QString dir = JRDownloadPaths::downloadsDirectory();
        const QString path = jrDownloadDatabasePath();
        const auto cleanUp = qScopeGuard([&] {
            jrSetDownloadDatabaseSetAsideNotice(nullptr);
            jrCloseDownloadDatabase();
            QFile::remove(dir);
            QFile::remove(dir + QStringLiteral(".unreadable"));
            QDir(dir + QStringLiteral(".moved")).removeRecursively();
        });
        JRDownloadCourseBoxModel box;
        box.classId = QStringLiteral("B1");
        box.courseCount = 2;
        QVERIFY(JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box));
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("downloadDB.sqlite"));
        jr::test::plantDatabase(victim, {courseTable(),
                                         QStringLiteral("insert into t_course (courseId, downloadState) values ('8', 0)")});
        // Lesson 8's write is still to come when the link is planted.
        int done = 0;
        HeldRecords held;
        QVERIFY(twoLessonsWithWritesWaiting(held, done));
        if (planted == QLatin1String("file")) {
            QVERIFY(QFile::rename(path, path + QStringLiteral(".moved")));
            QVERIFY(QFile::link(victim, path));
        } else {
            QVERIFY(QFile::rename(dir, dir + QStringLiteral(".moved")));
            QVERIFY(QFile::link(elsewhere.path(), dir));
        }
        QVERIFY(held.release());
        QTRY_COMPARE(done, 3);

        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("downloadDB.sqlite")});
        int state = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(victim);
            db.open();
            QSqlQuery q(QStringLiteral("select downloadState from t_course where courseId = '8'"), db);
            if (q.next())
                state = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
        QCOMPARE(state, 0);
    }

    // A write on its way to the records when their file is replaced at its path (set
    // aside, removed) belongs to the file it was made for: the new file's row of the
    // same lesson keeps what it says.
    void aWriteBehindStaysOutOfTheFileThatReplacedItsOwn()
    {
        const QString path = jrDownloadDatabasePath();
        const auto cleanUp = qScopeGuard([] { jrCloseDownloadDatabase(); });
        // Lesson 8's finish is still to come when the old file goes.
        int done = 0;
        HeldRecords held;
        QVERIFY(twoLessonsWithWritesWaiting(held, done));
        // A new file takes its place at once (as a set-aside's fresh start does), where
        // lesson 8 is added anew.
        const QString next = path + QStringLiteral(".next");
        jr::test::plantDatabase(next, {courseTable(),
                                       QStringLiteral("insert into t_course (courseId, downloadState) values ('8', 0)")});
        QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
        QVERIFY(held.release());
        QTRY_COMPARE(done, 3);
        const JRDownloadCourseModelPtr now = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("8"));
        QVERIFY(now);
        QCOMPARE(now->downloadState(), 0);
    }

    // The records removed (as a clearing of the Downloads folder does) while a lesson's
    // finish is on its way, then started again with the lesson added anew: the finish
    // that found no file is settled with the records it was meant for, and nothing it
    // brings (the lesson marked paused, the row kept and tried again) reaches the new ones.
    void aWriteForRecordsRemovedLeavesTheRecordsStartedAgainAlone_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("a lesson's finish") << true;
        QTest::newRow("a row kept to be tried again") << false;
    }
    void aWriteForRecordsRemovedLeavesTheRecordsStartedAgainAlone()
    {
        QFETCH(bool, finish);
        JRDownloadWriteWatch watch;
        const auto cleanUp = qScopeGuard([] { jrCloseDownloadDatabase(); });
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("7"), QStringLiteral("B1"))));
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("8"), QStringLiteral("B1"))));
        int done = 0;
        const auto count = [&done](bool) { ++done; };
        HeldRecords held;
        QVERIFY(held.holdAWrite(count));
        const JRDownloadCourseModelPtr finished = lesson(QStringLiteral("7"), QStringLiteral("B1"), 1);
        if (finish)
            ZSShareDownloadOperation::storeFinished(finished);
        else
            JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(finished);
        QVERIFY(QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively());
        QVERIFY(held.release());
        jrCloseDownloadDatabase(); // both are through on the records' thread, their outcomes still to be told
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("7"), QStringLiteral("B1"))));
        // Outcomes are told in order: this one comes after theirs.
        JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(lesson(QStringLiteral("9"), QStringLiteral("B1")), count);
        QTRY_COMPARE(done, 2);
        QVERIFY(!JRDownloadCourseCacheTool::hasUnsavedChanges());
        const JRDownloadCourseModelPtr now = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("7"));
        QVERIFY(now);
        QCOMPARE(now->downloadState(), 0);
        jrCloseDownloadDatabase(); // what the file itself says, not what is kept
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("7"))->downloadState(), 0);
    }

    // A version's removal behind that found no file at the path (moved a moment) is done
    // again on the main thread on the file it was meant for, once that is back; never on
    // another file that stands there instead.
    void aVersionRemovalNotWrittenIsDoneAgainOnItsOwnFileOnly_data()
    {
        QTest::addColumn<bool>("putBack");
        QTest::newRow("its own file back") << true;
        QTest::newRow("another file in its place") << false;
    }
    void aVersionRemovalNotWrittenIsDoneAgainOnItsOwnFileOnly()
    {
        QFETCH(bool, putBack);
        // The lesson's write may find the file moved too: this test's to see.
        JRDownloadWriteWatch watch;
        const QString path = jrDownloadDatabasePath();
        const QString away = path + QStringLiteral(".away");
        const auto cleanUp = qScopeGuard([away] {
            jrCloseDownloadDatabase();
            QFile::remove(away);
        });
        const jr::download::FileVersion version{"\"a1\"", {}, 3145728};
        JRDownloadFileVersionCacheTool::setFileVersion(QStringLiteral("7"), version);
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("8"), QStringLiteral("B1"))));
        int done = 0;
        const auto count = [&done](bool) { ++done; };
        HeldRecords held;
        QVERIFY(held.holdAWrite(count));
        JRDownloadFileVersionCacheTool::removeFileVersionBehind(QStringLiteral("7"));
        QVERIFY(QFile::rename(path, away));
        QVERIFY(held.release());
        jrCloseDownloadDatabase(); // both are through on the records' thread, their outcomes still to be told
        if (putBack) {
            QVERIFY(QFile::rename(away, path));
        } else {
            jr::test::plantDatabase(path, {QStringLiteral("create table t_courseFileVersion (courseId text primary key, "
                                                          "eTag text, lastModified text, fileLength bigint)"),
                                           QStringLiteral("insert into t_courseFileVersion values ('7', '\"a1\"', '', "
                                                          "3145728)")});
        }
        // Outcomes are told in order: this one comes after theirs.
        JRDownloadCourseCacheTool::writeDownloadDetailModelBehind(lesson(QStringLiteral("8"), QStringLiteral("B1"), 2), count);
        QTRY_COMPARE(done, 2);
        jrCloseDownloadDatabase(); // what the file itself says
        QCOMPARE(JRDownloadFileVersionCacheTool::fileVersionWithCourseId(QStringLiteral("7")),
                 putBack ? jr::download::FileVersion{} : version);
    }

    // A write of the user's records that fails (here a trigger of the file refuses it)
    // answers false and is told once for the burst; one a screen watches is counted for
    // it and told by the screen alone.
    void aFailedWriteIsToldNotHidden()
    {
        int told = 0;
        jrSetDownloadRecordWriteFailedNotice([&] { ++told; });
        const auto forget = qScopeGuard([] { jrSetDownloadRecordWriteFailedNotice(nullptr); });
        jrCloseDownloadDatabase();
        JRDownloadPaths::ensureDownloadsDirectory();
        jr::test::plantDatabase(jrDownloadDatabasePath(),
                      {QStringLiteral("create table t_courseIDAndCourseBoxID (id integer primary key autoincrement, "
                                      "courseId text, courseBoxId text, userId text)"),
                       QStringLiteral("create trigger refuse before insert on t_courseIDAndCourseBoxID "
                                      "begin select raise(abort, 'refused'); end")});
        JRDownloadCourseBoxModel box;
        box.classId = QStringLiteral("W1");
        box.courseCount = 1;
        QVERIFY(JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box));
        QVERIFY(!JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("8"), QStringLiteral("W1"))));
        QVERIFY(!JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("9"), QStringLiteral("W1"))));
        QVERIFY(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("W1")).isEmpty());
        QTRY_COMPARE(told, 1);
        QCoreApplication::processEvents();
        QCOMPARE(told, 1);
        {
            JRDownloadWriteWatch watch;
            QVERIFY(!JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(QStringLiteral("10"), QStringLiteral("W1"))));
            QCOMPARE(watch.failures(), 1);
        }
        QCoreApplication::processEvents();
        QCOMPARE(told, 1);
    }

    // A change that spans the tables (a lesson's link and its row, a box's lessons)
    // that the file refuses in part (a full disk, here a trigger) is kept in none of
    // them: nothing is counted that has nothing behind it, and no file goes whose
    // record stays. Once the file takes it, the same change goes through.
    void aChangeAcrossTheTablesIsWholeOrNone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("adding a lesson, its row refused")
            << "add" << "create trigger refuse before insert on t_course begin select raise(abort, 'full'); end";
        QTest::newRow("removing a lesson, its row kept")
            << "remove" << "create trigger refuse before delete on t_course begin select raise(abort, 'full'); end";
        QTest::newRow("clearing a box, its last lesson's row kept")
            << "clear"
            << "create trigger refuse before delete on t_course when old.courseId = '33' begin "
               "select raise(abort, 'full'); end";
    }
    void aChangeAcrossTheTablesIsWholeOrNone()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        const QStringList ids{QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("33")};
        if (change != QLatin1String("add")) {
            for (const QString &id : ids) {
                QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(id, QStringLiteral("W3"), 3)));
                touchFile(lesson(id, QStringLiteral("W3"))->filePath(), 1000);
            }
        }
        JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(ids.first()); // the table is made
        onTheFile(refusal);
        const auto act = [&] {
            if (change == QLatin1String("add"))
                return JRDownloadCourseCacheTool::addDownloadDetailModel(lesson(ids.first(), QStringLiteral("W3")));
            if (change == QLatin1String("remove"))
                return JRDownloadCourseCacheTool::removeDownloadDetailModel(lesson(ids.first(), QStringLiteral("W3")));
            return JRDownloadCourseCacheTool::removeDownloadWithCourseBoxId(QStringLiteral("W3"));
        };
        {
            JRDownloadWriteWatch watch;
            QVERIFY(!act());
            QCOMPARE(watch.failures(), 1);
        }
        const auto listed = [] {
            QStringList out;
            for (const auto &m : JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("W3")))
                out << m->courseId();
            return out;
        };
        if (change == QLatin1String("add")) {
            QCOMPARE(linkRows(ids.first()), 0);
            QCOMPARE(courseRows(ids.first()), 0);
            QVERIFY(listed().isEmpty());
        } else {
            QCOMPARE(listed(), ids);
            for (const QString &id : ids) {
                QCOMPARE(linkRows(id), 1);
                QCOMPARE(courseRows(id), 1);
                QVERIFY(QFile::exists(lesson(id, QStringLiteral("W3"))->filePath()));
            }
        }

        onTheFile(QStringLiteral("drop trigger refuse"));
        QVERIFY(act());
        if (change == QLatin1String("add")) {
            QCOMPARE(listed(), QStringList{ids.first()});
            QCOMPARE(courseRows(ids.first()), 1);
        } else {
            QCOMPARE(listed(), change == QLatin1String("remove") ? ids.mid(1) : QStringList());
            QCOMPARE(courseRows(ids.first()), 0);
            QVERIFY(!QFile::exists(lesson(ids.first(), QStringLiteral("W3"))->filePath()));
        }
    }

    void videoDownloadStore()
    {
        QVERIFY(!JRVideoDownloadManagerTool::videoDownloadModelWithCourseId(QStringLiteral("1")));
        JRVideoDownloadModel a{QStringLiteral("1"), QStringLiteral("一"), QStringLiteral("V1"), QString(), 2};
        JRVideoDownloadModel b{QStringLiteral("2"), QStringLiteral("二"), QStringLiteral("V2"), QStringLiteral("/p/2"), 0};
        JRVideoDownloadManagerTool::addVideoDownloadModels({a, b});
        a.courseName = QStringLiteral("一（新）");
        JRVideoDownloadManagerTool::addVideoDownloadModel(a);
        const auto all = JRVideoDownloadManagerTool::getAllVedioDownloadModels();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).courseName, QStringLiteral("一（新）"));
        QCOMPARE(all.at(0).videoLocalPath, QString());
        QCOMPARE(all.at(0).videoType, 2);
        QCOMPARE(all.at(1).videoLocalPath, QStringLiteral("/p/2"));
        JRVideoDownloadManagerTool::removeVedioDownloadModelWithCourseId(QStringLiteral("1"));
        QCOMPARE(JRVideoDownloadManagerTool::getAllVedioDownloadModels().size(), 1);
    }
};

JR_TEST_MAIN(TestDownloadStore)
#include "tst_download_store.moc"
