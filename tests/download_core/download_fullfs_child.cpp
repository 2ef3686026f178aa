// Downloads two lessons onto a small volume of their own until it is full, then makes
// room. The volume is a size-limited tmpfs in a user and mount namespace of this
// process, so no privilege is needed. Prints one JSON line per observation for the
// test to judge; exits 3 when the system allows no such namespace.
//
//   download_fullfs_child <mount folder> <size in KB> <media base URL> <video 1> <video 2>
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Writes the whole text in one write call to a file that must already exist, since there is no
// O_CREAT. It returns false if the open fails or fewer bytes than the text's size were written.
// The /proc/self id-map files it is used on take their content in a single write.
bool writeFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Prints a one-line JSON object holding the reason under "skip" and returns 3, which main passes
// on as its exit code when the system cannot host the volume.
int skip(const char *why)
{
    std::printf("%s\n", QJsonDocument(QJsonObject{{"skip", QString::fromLatin1(why)}}).toJson(QJsonDocument::Compact).constData());
    return 3;
}

// Flushes after each line so observations already printed are not held in the stdio buffer.
void print(const QJsonObject &o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

// What the file itself says, through a connection of its own.
QJsonObject rowInFile(const QString &courseId)
{
    QJsonObject out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(jrDownloadDatabasePath());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select downloadState, downloadedByte from t_course where courseId = ?"));
            q.addBindValue(courseId);
            if (q.exec() && q.next())
                out = {{"state", q.value(0).toInt()}, {"bytes", q.value(1).toDouble()}};
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return out;
}

// Polls done and runs queued events for up to 20 ms between checks, so downloads and timers on
// this thread keep moving. It returns false once more than ms milliseconds pass with done still
// false.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // A wrong argument count exits 2, kept apart from 3, which means the system allows no
    // namespace.
    if (argc != 6)
        return 2;
    // Still one thread: the namespace can be entered.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The ids were read before this call because, until the maps below are written, getuid inside
    // the new user namespace reports the overflow id instead of the caller's.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return skip("no user namespace");
    // "deny" must be written to setgroups before an unprivileged process may write gid_map.
    writeFile("/proc/self/setgroups", "deny");
    // Maps root inside the namespace to the caller's own uid and gid, one id wide. That root holds
    // the capabilities that let this process mount in its new mount namespace.
    if (!writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
        return skip("no id map");
    // Makes every mount in the new namespace private, recursively, so the tmpfs mounted next does
    // not propagate back to the outer namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return skip("mounts not private");
    // For example, argv[2] "512" gives "size=512k". That cap is what makes writes fail once the
    // volume is full.
    const QByteArray options = "size=" + QByteArray(argv[2]) + "k";
    if (::mount("tmpfs", argv[1], "tmpfs", 0, options.constData()) != 0)
        return skip("no tmpfs");
    const QString root = QString::fromLocal8Bit(argv[1]);
    // These are set before QCoreApplication exists, so anything located through these XDG
    // variables is created on the size-limited volume.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));

    QCoreApplication app(argc, argv);
    VideoCloudDownloader::setMediaBaseUrl(QUrl(QString::fromLocal8Bit(argv[3])));
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
    JRDownloadCourseCacheTool::setUnsavedRetryMs(100);

    // Builds two lessons with course ids "1" and "2", class "B" and the video ids from argv[4] and
    // argv[5], and adds each to the cache tool before any download starts.
    QList<JRDownloadCourseModelPtr> lessons;
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_shared<JRCourseItem>();
        item->setCourseId(QString::number(i + 1));
        item->setCourseName(QStringLiteral("第%1讲").arg(i + 1));
        item->setCCVideoId(QString::fromLocal8Bit(argv[4 + i]));
        item->setClassId(QStringLiteral("B"));
        auto model = JRDownloadCourseModel::downloadDetailModelWithCourseItem(item);
        model->setFilePath(JRDownloadPaths::fileNameForLesson(item->CourseName(), item->CourseId()));
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        lessons << model;
    }
    // Something else of the user's on the volume, deleted later to make room.
    QFile filler(root + QStringLiteral("/filler"));
    // Takes 256 KiB of the volume before the downloads begin, so removing this file later frees
    // that much room.
    filler.open(QIODevice::WriteOnly);
    filler.write(QByteArray(256 * 1024, 'x'));
    filler.close();

    // Counts both completions and failures, so the wait below ends once each lesson has called one
    // of the two handlers.
    int failures = 0;
    for (const auto &model : lessons) {
        // As the app's rows store a failure.
        ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(
            model, [model](float, qint64 received, qint64 total) {
                model->setDownloadedByte(received);
                model->setDocumentByte(total);
            },
            [model, &failures] {
                ++failures;
                print({{"finished", model->courseId()}});
            },
            [model, &failures](const JRDownloadError &e) {
                ++failures;
                print({{"failed", model->courseId()}, {"message", e.message}});
                ZSShareDownloadOperation::storeFailure(model, e, false);
            });
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
    }
    // Waits up to 60 seconds; a timeout is reported but the observations still follow.
    if (!waitFor([&] { return failures == 2; }, 60000))
        print({{"timeout", "downloads did not stop"}});

    // Prints one line per lesson. Each line holds the in-memory state, the state and bytes the
    // cache tool lists for class "B", the size of the ".part" file and the row read straight from
    // the database file. It also says whether the cache tool still has unsaved changes.
    const auto observe = [&](const QString &phase) {
        const auto listed = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("B"));
        for (int i = 0; i < lessons.size(); ++i) {
            const auto &model = lessons.at(i);
            // Listed models are paired with lessons by position, so this relies on the listing
            // order matching the order the lessons were added. The value is null, shown as -1,
            // when the list is shorter.
            const JRDownloadCourseModelPtr read = i < listed.size() ? listed.at(i) : nullptr;
            print({{"phase", phase},
                   {"id", model->courseId()},
                   {"memoryState", model->downloadState()},
                   {"listedState", read ? read->downloadState() : -1},
                   {"listedBytes", read ? double(read->downloadedByte()) : -1.0},
                   {"onDisk", double(QFileInfo(model->filePath() + QStringLiteral(".part")).size())},
                   {"file", rowInFile(model->courseId())},
                   {"unsaved", JRDownloadCourseCacheTool::hasUnsavedChanges()}});
        }
    };
    observe(QStringLiteral("full"));
    // Frees the filler's space, then gives any unsaved changes up to 10 seconds to be written
    // before the "room" observation. A timeout here is not reported.
    QFile::remove(root + QStringLiteral("/filler"));
    waitFor([] { return !JRDownloadCourseCacheTool::hasUnsavedChanges(); }, 10000);
    observe(QStringLiteral("room"));
    return 0;
}
