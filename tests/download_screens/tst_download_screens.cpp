// The chooser, the manager, the detail screen and its rows, offscreen, driven by
// mouse and keys, downloading from the stand-in. Two programs share this source, each
// half of the cases: the rows and their notices, and the queue's later life, the
// manager and the chooser (JR_DOWNLOAD_MANAGER).
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailCell.h"
#include "download/screens/JRDownloadDetailController.h"
#include "download/screens/JRDownloadListView.h"
#include "download/screens/JRDownloadManagerController.h"
#include "download/screens/JRLearnDownloadView.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/NavigationController.h"
#include "ui/views/JRImageButtons.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"

#include "server/DownloadMedia.h"
#include "tests/download_screens/DownloadRecords.h"
#include "tests/support/PlantedDatabase.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JRLearnOnlineController.h"
#include "platform/widgets/NavigationItem.h"
#include "ui/views/JRScrollMenu.h"

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>
#include <cmath>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <sys/stat.h>

using jr::test::TestServer;
using Status = JRReachabilityManger::NetworkStatus;

namespace {

// Reads the main label of the shared progress HUD, which is where the screens show notices such as
// "正在下载...". It gives an empty string when no HUD exists, so cases can tell that a notice has gone
// or never came.
QString hudText()
{
    auto *hud = JRHUDManager::sharedInstance()->progressHUD();
    return hud ? hud->labelText() : QString();
}

// Reads a lesson's state from the download records, not from any screen. It gives -1 when there is
// no record, so a missing lesson never equals 0 (not downloaded), 1 (downloading), 2 (paused) or 3
// (finished), the states the cases expect.
int storedState(const QString &id)
{
    auto m = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(id);
    return m ? m->downloadState() : -1;
}

// The names a screen reader finds in the window, hidden parts left out.
void spokenNames(QAccessibleInterface *iface, QStringList &out)
{
    // A node that reports itself invisible ends the walk for its whole subtree. The children of a
    // hidden panel are therefore left out even if they still report themselves visible.
    if (!iface || iface->state().invisible)
        return;
    // The parent's name is added before its children, depth first, so the list keeps the order of
    // the tree.
    out << iface->text(QAccessible::Name);
    for (int i = 0; i < iface->childCount(); ++i)
        spokenNames(iface->child(i), out);
}

// Some helpers serve only one of the two programs built from this source.
[[maybe_unused]] QStringList spokenNames(QWidget *window)
{
    // The same walk, started from the accessible interface of the given window.
    QStringList out;
    spokenNames(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The waits the queue asks for before trying a lesson again, instead of a timer.
struct Waits {
    // Every delay the queue asked for, in the order it asked. Cases compare the list's size to
    // count failed attempts, for example eight waits after eight lessons lost the server, or they
    // compare the whole list, such as five entries of 10000 ms.
    QList<int> delays;
    // The callbacks that would try each lesson again. Nothing runs them until the case calls
    // fireAll, so a retry happens exactly when the case wants it and never on a real timer.
    QList<std::function<void()>> fires;
    Waits()
    {
        // Installs the capturing hook for as long as this object lives. The lambda captures this,
        // so a Waits must be a local of the case that uses it. The lesson id passed to the hook is
        // ignored.
        ZSShareDownloadOperation::setRetryScheduler([this](const QString &, int ms, std::function<void()> fire) {
            delays << ms;
            fires << std::move(fire);
        });
    }
    // Clearing the hook on destruction gives retries back to the queue's own scheduling, so no
    // later case sends callbacks into an object that no longer exists.
    ~Waits() { ZSShareDownloadOperation::setRetryScheduler(nullptr); }
    void fireAll()
    {
        // std::exchange takes the pending callbacks and leaves the list empty before any of them
        // runs. A callback whose try fails again schedules a new wait, and that wait lands in the
        // fresh list for a later call instead of the one being walked. delays is never cleared, so
        // its size keeps growing across rounds.
        const auto due = std::exchange(fires, {});
        for (const auto &fire : due)
            fire();
    }
};

// Whether the file holds exactly the stand-in's bytes of that video.
[[maybe_unused]] bool isMediaFile(const QString &path, const QString &videoId, qint64 size)
{
    QFile f(path);
    // A wrong size fails at once, before any byte is read. A file one byte short or one byte long
    // therefore never reaches the byte comparison.
    if (!f.open(QIODevice::ReadOnly) || f.size() != size)
        return false;
    const QByteArray bytes = f.readAll();
    // The expected bytes come from the server's own generator, seeded from the video id. The same
    // id always yields the same content, so the file can be checked byte for byte without a copy
    // of the media.
    const unsigned seed = jr::server::mediaSeed(videoId.toUtf8().constData());
    // Compares every byte of the file, which is read whole into memory, against the generated byte
    // at the same offset. The first mismatch returns false.
    for (qint64 i = 0; i < size; ++i)
        if (uchar(bytes.at(i)) != jr::server::mediaByte(seed, i))
            return false;
    return true;
}

// The download database as the app will find it at its next opening, made by the test
// with the given statements.
void plantDatabase(const QStringList &statements)
{
    // init removes the Downloads folder before each case, so the folder is made again before the
    // database file is written into it.
    JRDownloadPaths::ensureDownloadsDirectory();
    // Writes the given SQL statements into the database file at the path the download code uses.
    jr::test::plantDatabase(jrDownloadDatabasePath(), statements);
    // Closes the download code's connection after planting. Its next access then opens the file
    // anew, as at the next start of the app, and meets the planted tables and triggers.
    jrCloseDownloadDatabase();
}

// Unlike hudText, this reads the detail line and searches the progress HUDs of every top-level
// window, not only the shared one. A short message shown on any screen therefore counts.
[[maybe_unused]] bool aToastSays(const QString &text)
{
    // Walks every top-level widget and each ProgressHUD inside it, and returns on the first detail
    // text that matches exactly.
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *hud : top->findChildren<jr::ProgressHUD *>())
            if (hud->detailsLabelText() == text)
                return true;
    return false;
}

// A screen that lays out its own bottom bar and raises it on every resize, as the
// video screen does with its tool bar.
class ScreenWithBar : public jr::ViewController {
public:
    // The screen's own tool bar, a focusable button. The chooser cases put the keys on it and
    // expect them back on it once the chooser closes.
    QPushButton *bar = new QPushButton(QStringLiteral("工具栏"), this);

protected:
    // Runs on every resize, including the ones a case makes while a chooser is open over the
    // screen.
    void resizeEvent(QResizeEvent *event) override
    {
        jr::ViewController::resizeEvent(event);
        // The bar takes the bottom 50 pixels at the full width. For example, a 320x480 window with
        // no other bars puts it at y 430.
        bar->setGeometry(0, height() - 50, width(), 50);
        // Raising the bar after each layout puts it above anything else the screen holds there. A
        // chooser laid over the bottom has to keep itself on top in spite of this, and
        // chooserFitsItsScreen clicks where "全选" shows to prove that it does.
        bar->raise();
    }
};

} // namespace

// Each case runs against one test server shared by the whole run, and a navigation controller made
// fresh by init. init and cleanup reset the user, the download queue, the Downloads folder, the
// media settings and the network status between cases, so no case depends on another's leftovers.
class TestDownloadScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Made by init and destroyed by cleanup. Every screen a case pushes belongs to it, so
    // destroying it tears down all screens the case opened.
    std::unique_ptr<jr::NavigationController> m_nav;

    // Tells the test server how to serve one video: size bytes, with the connection dropped after
    // dropAfter bytes or held open without data after stallAfter bytes. -1 turns either behaviour
    // off, which is why cases call it again with only a size to let a held lesson run to its end.
    // For example, ("vid11", 2 MiB, -1, 300000) lets a download reach 300000 bytes and wait there.
    void setMedia(const QString &video, qint64 size, qint64 dropAfter = -1, qint64 stallAfter = -1)
    {
        // Any status other than 200 fails the comparison. Because this is a void helper, only the
        // helper returns; the case does not.
        QCOMPARE(m_server
                     ->post(QStringLiteral("/__media/set?video=%1&size=%2&dropAfter=%3&stallAfter=%4")
                                .arg(video)
                                .arg(size)
                                .arg(dropAfter)
                                .arg(stallAfter),
                            QByteArray())
                     .status,
                 200);
    }

    // Starts every lesson of the box in a process of its own, as the app hands them to
    // the queue, and kills it (SIGKILL: nothing of it runs after) once the first
    // lessons hold the given bytes on disk.
    void killRunHalfway(const QString &classId, const QList<qint64> &held)
    {
        // The lessons of the box, in the order the records return them. The first held.size() of
        // them are the ones expected to hold bytes.
        const auto records = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(classId);
        // held may cover only the first lessons, for example five of eight, with the rest left
        // waiting in line. The box must have at least that many records.
        QVERIFY(records.size() >= held.size());
        QProcess child;
        // The child is a separate executable in the same folder as this program.
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/download_queue_child"));
        // The child is given this program's application name, the server's URL, the current user
        // and the box. The wait below reads the files it writes, so both processes must work on
        // the same Downloads folder.
        child.setArguments({QCoreApplication::applicationName(), m_server->baseUrl(),
                            JRCenterInfo::sharedInstance().UserId(), classId});
        child.start();
        // A child that never starts fails the helper here, before any wait.
        QVERIFY(child.waitForStarted());
        // Waits up to 30 s until each of the first lessons has exactly its held count on disk.
        // setMedia holds every video at that count, so the figure stays put and the kill lands at
        // a known point. For example, held {3879731, 5452595, 8808038} waits for three .part files
        // of exactly those sizes.
        QVERIFY(QTest::qWaitFor([&] {
            for (int i = 0; i < held.size(); ++i)
                if (ZSShareDownloadOperation::bytesOnDisk(records[i]) != held[i])
                    return false;
            return true;
        }, 30000));
        // On Unix QProcess::kill sends SIGKILL, so the child writes nothing more. Records it
        // marked downloading stay at state 1, which the callers read back afterwards.
        child.kill();
        // Reaping the child before returning keeps it from outliving the case.
        QVERIFY(child.waitForFinished());
    }

    // A start or pause from a row's button ("row") or from the bar ("all"), then back
    // while its notice still shows: the screen and its rows go.
    void actAndLeave(JRDownloadDetailController *detail, const QString &action, int row, const QString &notice)
    {
        // "row" clicks the given row's own button. Any other action clicks the bar's pause-all
        // button, which starts all or pauses all, depending on what the bar offers at that moment.
        if (action == QLatin1String("row"))
            QTest::mouseClick(detail->cellAt(row)->downloadBtn(), Qt::LeftButton);
        else
            QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        // The notice has to be showing before the screen is left, so that its step is still
        // pending when the pop happens.
        QTRY_COMPARE(hudText(), notice);
        // Pops without animation, so the screen is taken off the stack at once.
        m_nav->popViewControllerAnimated(false);
        // Waits until no detail controller is left under the navigation controller, so the screen
        // and its rows are really gone before the pending step runs. That is the situation the
        // callers test.
        QTRY_VERIFY(!m_nav->findChild<JRDownloadDetailController *>());
    }

    // 在线学习 pushed and turned to its second page, the downloads; nullptr when it cannot.
    JRLearnOnlineController *openDownloadsPageOfTab()
    {
        // The online-study tab is pushed as a whole, the same way the app shows it.
        auto *tab = new JRLearnOnlineController;
        m_nav->pushViewController(tab, false);
        // Waits up to 5 s for the slide switch view to exist with exactly two menu buttons. Fewer
        // means the tab is not built yet, and the case gets nullptr to check.
        if (!QTest::qWaitFor([tab] {
                return tab->slideSwitchView() && tab->slideSwitchView()->scrollMenu()->menuButtons().size() == 2;
            }, 5000))
            return nullptr;
        // Index 1 is the second page, where the downloads page factory puts its page.
        QTest::mouseClick(tab->slideSwitchView()->scrollMenu()->menuButtons().at(1), Qt::LeftButton);
        return tab;
    }

    // A screen pushed with the keys on its bar, where a chooser opening over it takes
    // them from; nullptr when they never get there.
    ScreenWithBar *pushScreenWithKeysOnBar()
    {
        auto *screen = new ScreenWithBar;
        // The plain screen stands in for the video screen. Its bar is what gets the keys.
        m_nav->pushViewController(screen, false);
        // qWait(0) lets the push finish laying the screen out before focus is set on its bar.
        QTest::qWait(0);
        // Focus only lands in the active window, so the window is made active first.
        QApplication::setActiveWindow(m_nav.get());
        // TabFocusReason gives focus the way a keyboard user would, which is how the chooser later
        // finds where to return the keys.
        screen->bar->setFocus(Qt::TabFocusReason);
        // Returns nullptr when the bar has no focus within 5 s, so a case can fail cleanly instead
        // of checking focus that never arrived.
        return QTest::qWaitFor([screen] { return screen->bar->hasFocus(); }, 5000) ? screen : nullptr;
    }

    JRDownloadDetailController *openDetail(const QString &classId)
    {
        // The box record is read at the moment of opening. The screen builds its rows from the
        // records as they are now, which is why cases that change records reopen the screen to see
        // the change.
        auto box = JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(classId);
        auto *detail = new JRDownloadDetailController;
        detail->setDownloadManagerModel(box);
        m_nav->pushViewController(detail, false);
        // Runs the queued work of the push, so the rows exist when this returns and cellAt can be
        // used at once.
        QTest::qWait(0);
        return detail;
    }

    // A class of `count` lessons, "第1讲" on, ids `prefix`1 on, whose videos the
    // stand-in serves (1 MB, stalling after its first 1000 bytes).
    std::shared_ptr<JRCourseManger> classWithLessons(const QString &classId, const QString &className,
                                                      const QString &prefix, int count)
    {
        // A course object built in memory, the input the chooser takes. Nothing is recorded until
        // lessons are confirmed in the chooser.
        auto manager = std::make_shared<JRCourseManger>();
        manager->setClassId(classId);
        manager->setClassName(className);
        QList<JRCourseItemPtr> lessons;
        for (int i = 1; i <= count; ++i) {
            auto lesson = std::make_shared<JRCourseItem>();
            // Ids are prefix plus number: prefix "r8" with count 3 gives r81, r82 and r83. Prefix
            // "0" gives 01 to 06.
            lesson->setCourseId(prefix + QString::number(i));
            lesson->setCourseName(QStringLiteral("第%1讲").arg(i));
            // Video ids add "cv" in front of the lesson id, for example cvr81. These are the names
            // setMedia is given on the next line.
            lesson->setCCVideoId(QStringLiteral("cv") + prefix + QString::number(i));
            lesson->setClassId(classId);
            // Every video is 1 MiB and held after 1000 bytes. Anything a chooser starts keeps
            // running instead of finishing. Cases that need a finish call setMedia again with only
            // a size.
            setMedia(lesson->CCVideoId(), 1024 * 1024, -1, 1000);
            lessons << lesson;
        }
        // All lessons are appended at once, in order, so the chooser lists them from 第1讲 on.
        manager->appendInfoListWithArray(lessons);
        return manager;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One server serves the whole run. cleanup starts it again if a case left it stopped.
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        // Video downloads go to the test server's address instead of the usual media host.
        VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl()));
        // Wi-Fi is forced so that confirming in the chooser does not ask about mobile data.
        // chooserHandsLessonsOver shows that question appears on a cellular link.
        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWiFi);
    }

    void init()
    {
        // Every case starts as user 1001. Cases that switch users switch back or rely on this
        // line.
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
        // Stops whatever the previous case left downloading, before its files are removed below.
        ZSShareDownloadOperation::removeAllDownloadTask();
        // Deletes the objects queued with deleteLater, such as screens and rows from the previous
        // case, before the folder and the navigation controller are replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removing the Downloads folder also removes the download database, which lives inside it.
        // Each case therefore starts with no records and no lesson files.
        QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively();
        // Forgets every size, drop and hold the previous case set for its videos.
        m_server->post(QStringLiteral("/__media/clear"), QByteArray());
        // Cases force a mobile link or no network, so Wi-Fi is set again for each new case.
        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWiFi);
        // A fresh navigation controller with a plain root screen, at a phone's 375x667 unless a
        // case resizes it.
        m_nav = std::make_unique<jr::NavigationController>(new jr::ViewController);
        m_nav->resize(375, 667);
        m_nav->show();
        // Registered as the app's navigation controller, so screens that push through the app
        // context reach this one.
        JRAppContext::setNavigationController(m_nav.get());
        // Waiting until the window is exposed makes geometry, focus and painting real before the
        // case starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_nav.get()));
    }

    void cleanup()
    {
        // A test that stopped the server and failed before starting it again.
        if (!m_server->isRunning()) {
            // restart may leave the server at a new address, so the media base URL is set again on
            // the next line.
            QVERIFY(m_server->restart());
            VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl()));
        }
        // Closes every alert still open by pressing its first button, which is the cancel or OK
        // button in these cases. Nothing from a failed case stays on screen for the next one.
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0);
        // The app context drops the controller before it is destroyed, so nothing reaches it while
        // it goes.
        JRAppContext::setNavigationController(nullptr);
        m_nav.reset();
        // Downloads of this test stop here; stand-ins for running ones are only forgotten.
        ZSShareDownloadOperation::removeAllDownloadTask();
        // Entries a case inserted by hand point at that case's own QObjects, which are gone once
        // the case returns. They are dropped from the map rather than stopped.
        ZSShareDownloadOperation::downloadTasks().clear();
    }

#ifndef JR_DOWNLOAD_MANAGER
    // Each row gives the total, the bytes read and the expected "read/total" text. 1023 bytes
    // stays in bytes and a single byte reads "1 byte". 102400 bytes still reads 100.00KB while a
    // total of 104858 reads 0.10MB, so the switch from KB to MB falls between those two values.
    void progressTexts_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("read");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(1023) << qint64(0) << QStringLiteral("0 bytes/1023 bytes");
        // 1024 bytes is the first value shown in KB, and a read of 1 uses the singular "byte".
        QTest::newRow("one byte") << qint64(1024) << qint64(1) << QStringLiteral("1 byte/1.00KB");
        QTest::newRow("KB to MB edge") << qint64(104858) << qint64(102400) << QStringLiteral("100.00KB/0.10MB");
        // 52428800 / 1048576 = 50 and 104857600 / 1048576 = 100, giving "50.00MB/100.00MB".
        QTest::newRow("half of 100 MB") << qint64(104857600) << qint64(52428800) << QStringLiteral("50.00MB/100.00MB");
        // 2147483648 is one past the largest 32-bit signed value, and it reads 2048.00MB. The
        // read, 1536 bytes, is 1.50KB.
        QTest::newRow("2 GB") << qint64(2147483648) << qint64(1536) << QStringLiteral("1.50KB/2048.00MB");
        // Sizes past 4 GiB: 5368709120 / 1048576 = 5120 and 4294967296 / 1048576 = 4096.
        QTest::newRow("beyond 4 GB") << Q_INT64_C(5368709120) << Q_INT64_C(4294967296)
                                     << QStringLiteral("4096.00MB/5120.00MB");
        // 1997 / 1024 = 1.950 yet reads 2.00KB, and 1065 / 1024 = 1.040 reads 1.00KB. KB figures
        // are rounded to one decimal before they are printed with two, while MB figures keep two
        // decimals, as 1640.75MB shows below.
        QTest::newRow("1.95 KB rounds up") << qint64(1997) << qint64(1065) << QStringLiteral("1.00KB/2.00KB");
        QTest::newRow("1.2 KB") << qint64(1229) << qint64(1229) << QStringLiteral("1.20KB/1.20KB");
    }
    void progressTexts()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, read);
        QFETCH(QString, text);
        // A static call on the cell class, so no widget or record is needed.
        QCOMPARE(JRDownloadDetailCell::progressStringWithTotalBytes(total, read), text);
    }

    // Each row stores a lesson with a given state and stored byte counts, and may place bytes in
    // its .part file. It then expects the button image, whether the bar shows, the size text, the
    // button's accessible name and the row's accessible description.
    void rowShowsItsRecord_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<qint64>("onDisk"); // bytes in the lesson's .part file
        // The description a screen reader gives the row: the state, then the sizes when there are
        // any.
        QTest::addColumn<QString>("said");
        // Every state except finished offers a start to a screen reader, so most rows expect this
        // name.
        const QString start = QStringLiteral("开始下载");
        QTest::newRow("not downloaded") << 0 << qint64(0) << qint64(0) << QStringLiteral("forbidLoad") << false << QString()
                                        << start << qint64(0) << QStringLiteral("未下载");
        // Paused with no size known shows no bar and no text, only the paused image.
        QTest::newRow("paused, no size") << 2 << qint64(0) << qint64(0) << QStringLiteral("stopLoad") << false << QString()
                                         << start << qint64(0) << QStringLiteral("已暂停");
        QTest::newRow("paused halfway") << 2 << qint64(104857600) << qint64(52428800) << QStringLiteral("stopLoad") << true
                                        << QStringLiteral("50.00MB/100.00MB") << start << qint64(0)
                                        << QStringLiteral("已暂停 50.00MB/100.00MB");
        // State 1 with nothing running and nothing on disk reads as not downloaded, as after a
        // relaunch. The stored state alone does not make the row say downloading.
        QTest::newRow("downloading, nothing runs (relaunch)")
            << 1 << qint64(1000) << qint64(500) << QStringLiteral("forbidLoad") << false << QString() << start << qint64(0)
            << QStringLiteral("未下载");
        // After a kill the bytes on disk are what counts: they are not lost.
        QTest::newRow("downloading, nothing runs, 3.7 MB on disk (killed)")
            << 1 << qint64(8808038) << qint64(0) << QStringLiteral("stopLoad") << true << QStringLiteral("3.70MB/8.40MB")
            << start << qint64(3879731) << QStringLiteral("已暂停 3.70MB/8.40MB");
        // With no total known, the row shows only the bytes on disk, 3879731 / 1048576 = 3.70MB,
        // and no bar.
        QTest::newRow("downloading, nothing runs, size unknown, bytes on disk")
            << 1 << qint64(0) << qint64(0) << QStringLiteral("stopLoad") << false << QStringLiteral("3.70MB") << start
            << qint64(3879731) << QStringLiteral("已暂停 3.70MB");
        // A lesson stored as not downloaded but with 5242880 bytes on disk reads paused at 5.00MB
        // of 8808038 / 1048576 = 8.40MB.
        QTest::newRow("not downloaded, bytes on disk") << 0 << qint64(8808038) << qint64(0) << QStringLiteral("stopLoad")
                                                       << true << QStringLiteral("5.00MB/8.40MB") << start
                                                       << qint64(5242880) << QStringLiteral("已暂停 5.00MB/8.40MB");
        // Stored as 1048576 bytes done, but 5242880 are on disk: the row shows 5.00MB, the figure
        // from disk, not the stored 1.00MB.
        QTest::newRow("paused, more on disk than stored") << 2 << qint64(8808038) << qint64(1048576)
                                                          << QStringLiteral("stopLoad") << true
                                                          << QStringLiteral("5.00MB/8.40MB") << start << qint64(5242880)
                                                          << QStringLiteral("已暂停 5.00MB/8.40MB");
        // 1720451072 / 1048576 = 1640.75 and 2999975936 / 1048576 = 2861, the widest text of these
        // cases.
        QTest::newRow("paused past 1000 MB") << 2 << Q_INT64_C(2999975936) << Q_INT64_C(1720451072)
                                             << QStringLiteral("stopLoad") << true
                                             << QStringLiteral("1640.75MB/2861.00MB") << start << qint64(0)
                                             << QStringLiteral("已暂停 1640.75MB/2861.00MB");
        // A finished lesson's (disabled) button is not announced as a start.
        QTest::newRow("finished") << 3 << qint64(1000) << qint64(1000) << QStringLiteral("下载完成48px") << false << QString()
                                  << QStringLiteral("已下载") << qint64(0) << QStringLiteral("已下载");
    }
    void rowShowsItsRecord()
    {
        QFETCH(int, state);
        QFETCH(qint64, total);
        QFETCH(qint64, done);
        QFETCH(QString, image);
        QFETCH(bool, barShown);
        QFETCH(QString, text);
        QFETCH(QString, buttonName);
        QFETCH(qint64, onDisk);
        QFETCH(QString, said);
        // Lesson "5" of box "B". The record is built so the row is named "第5讲 基金概述".
        auto model = record(QStringLiteral("5"), QStringLiteral("B"), state, total, done);
        // The record is stored before the cell reads it, because bytes on disk are looked up
        // beside the stored file path.
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        if (onDisk > 0) {
            // The .part file sits beside the lesson's file path, under the same name plus ".part".
            QFile part(model->filePath() + QStringLiteral(".part"));
            QVERIFY(part.open(QIODevice::WriteOnly));
            // resize fills the file with zeros up to onDisk bytes. Only its size matters to the
            // row.
            QVERIFY(part.resize(onDisk));
        }
        JRDownloadDetailCell cell;
        cell.resize(375, 60);
        // The cell is shown before setModel. isVisible on a child is false while its parent is
        // hidden, so the bar check needs a shown cell.
        cell.show();
        cell.setModel(model);
        // The image name records which picture the button shows, without looking at pixels.
        QCOMPARE(cell.downloadBtnImageName(), image);
        QCOMPARE(cell.progressView()->isVisible(), barShown);
        QCOMPARE(cell.progressLabel()->text(), text);
        // Whole, never cut.
        QVERIFY(cell.progressLabel()->fontMetrics().horizontalAdvance(text) <= cell.progressLabel()->width());
        // Only a finished lesson (state 3) disables the button. Every other state can be started.
        QCOMPARE(cell.downloadBtn()->isEnabled(), state != 3);
        QCOMPARE(cell.accessibleName(), QStringLiteral("第5讲 基金概述"));
        // The name a screen reader gives the button: a start for every unfinished state, and "已下载"
        // for a finished one.
        QCOMPARE(cell.downloadBtn()->accessibleName(), buttonName);
        QCOMPARE(cell.accessibleDescription(), said);
        // The database keeps what it had until the record is stored again.
        QCOMPARE(storedState(QStringLiteral("5")), state);
    }

    // The size text reads at a glance on the white row: glyphs at least 12 pixels high in
    // a grey of 4.5 : 1 or more against the white, whole, clear of the title and the button.
    void sizeTextReadsOnItsRow_data()
    {
        // The narrowest, the phone and a desktop width. The text is the same in all three, so the
        // narrowest has the least room for it.
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("1280") << 1280;
    }
    void sizeTextReadsOnItsRow()
    {
        QFETCH(int, width);
        // Uses the longest size text of the cases, "1640.75MB/2861.00MB", so that any cut or
        // overlap would show.
        auto model = record(QStringLiteral("5"), QStringLiteral("B"), 2, Q_INT64_C(2999975936), Q_INT64_C(1720451072));
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        JRDownloadDetailCell cell;
        cell.resize(width, 60);
        cell.setModel(model);
        cell.show();
        // Waiting for exposure makes the geometry final and the grab below paint real pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QLabel *size = cell.progressLabel();
        QCOMPARE(size->text(), QStringLiteral("1640.75MB/2861.00MB"));
        // QFont::pixelSize() is -1 for a font sized in points, so this check also requires the
        // label's font to be given in pixels.
        QVERIFY2(size->font().pixelSize() >= 12, qPrintable(QString::number(size->font().pixelSize())));
        // The text's advance must fit within the label's width, so no character is cut.
        QVERIFY(size->fontMetrics().horizontalAdvance(size->text()) <= size->width());
        // The label must not overlap the state button.
        QVERIFY(!size->geometry().intersects(cell.downloadBtn()->geometry()));
        // The label must start at or after the title's right edge.
        QVERIFY(size->x() >= cell.titleLabel()->geometry().right());
        // The darkest pixel of the drawn text, against the row's white.
        const QImage shot = cell.grab(size->geometry()).toImage();
        // The sRGB relative luminance: each channel is linearised, then weighted 0.2126, 0.7152
        // and 0.0722.
        auto luminance = [](QColor c) {
            auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // Starts at white's luminance, 1. The grab of the label's area holds the white row and the
        // text's ink, so the darkest pixel is the ink.
        qreal darkest = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                darkest = qMin(darkest, luminance(shot.pixelColor(x, y)));
        // The contrast ratio against white. Passing needs darkest ≤ 1.05 / 4.5 − 0.05 ≈ 0.183. A
        // mid grey of luminance 0.5 would give 1.05 / 0.55 ≈ 1.9 and fail.
        const qreal contrast = (1.0 + 0.05) / (darkest + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    void startAndPauseFromARow()
    {
        addBox(QStringLiteral("B1"), 1);
        // 2 MiB held after 300000 bytes. The started lesson keeps running, and a pause always
        // finds exactly 300000 bytes.
        setMedia(QStringLiteral("vid11"), 2 * 1024 * 1024, -1, 300000);
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("11"), QStringLiteral("B1"), 0));
        auto *detail = openDetail(QStringLiteral("B1"));
        // With nothing running, the bar shows the continue image.
        QCOMPARE(detail->headerView()->pauseAllImageName(), QStringLiteral("btn_downloadsound_continue_n"));
        JRDownloadDetailCell *cell = detail->cellAt(0);
        QVERIFY(cell);
        // A tap does not start at once: the notice shows first, and the start runs as its step.
        QTest::mouseClick(cell->downloadBtn(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在下载..."));
        // The row marks its action as pending for as long as the notice shows.
        QVERIFY(cell->isActionPending());
        // Still not running here, which proves the start waits for the notice's step.
        QVERIFY(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("11")));
        // A second tap during the notice does not undo the first.
        QTest::mouseClick(cell->downloadBtn(), Qt::LeftButton);
        // Up to 6 s for the step to run and the queue to take the lesson.
        QTRY_VERIFY_WITH_TIMEOUT(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("11")), 6000);
        QCOMPARE(storedState(QStringLiteral("11")), 1);
        // 0 means the bar offers to pause all. The continue-all case shows it moving from 1 to 0
        // once lessons start.
        QCOMPARE(detail->downloadBtnState(), 0);
        // The box's download-all flag is false while something runs. The leaving cases show false
        // offers pausing all.
        QCOMPARE(jr::UserDefaults::standard().boolForKey(QStringLiteral("B1")), false);
        // Looked up again after the start, so the following checks read the widget that now shows
        // the row.
        cell = detail->cellAt(0);
        QCOMPARE(cell->downloadBtnImageName(), QStringLiteral("startLoad"));
        // 300000 / 1048576 = 0.286, which reads 0.29MB, and 2097152 bytes reads 2.00MB. Allows up
        // to 10 s for the bytes to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(cell->progressLabel()->text(), QStringLiteral("0.29MB/2.00MB"), 10000);

        QTest::mouseClick(cell->downloadBtn(), Qt::LeftButton);
        // The pause also goes through a notice before it acts.
        QTRY_COMPARE(hudText(), QStringLiteral("正在暂停..."));
        QTRY_VERIFY_WITH_TIMEOUT(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("11")), 6000);
        auto stored = JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("11"));
        // Paused (state 2), with exactly the 300000 bytes the server held at, and the full 2 MiB
        // size learnt from the server.
        QCOMPARE(stored->downloadState(), 2);
        QCOMPARE(stored->downloadedByte(), 300000);
        QCOMPARE(stored->documentByte(), 2 * 1024 * 1024);
        // Nothing runs any more, so the bar offers to continue all again (1).
        QCOMPARE(detail->downloadBtnState(), 1);
        QCOMPARE(detail->cellAt(0)->downloadBtnImageName(), QStringLiteral("stopLoad"));
    }

    void fiveRunningRefuseAStart()
    {
        addBox(QStringLiteral("B2"), 2);
        // One lesson, not downloaded, in box B2.
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("21"), QStringLiteral("B2"), 0));
        QObject holders[5];
        // Five plain QObjects under made-up ids fill the queue's five slots. Only their number
        // matters, nothing about them runs.
        for (int i = 0; i < 5; ++i)
            ZSShareDownloadOperation::downloadTasks().insert(QStringLiteral("x%1").arg(i), &holders[i]);
        auto *detail = openDetail(QStringLiteral("B2"));
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        // With five already counted as running, a start is refused with "超出最大下载数" instead of the
        // usual notice.
        QTRY_COMPARE(hudText(), QStringLiteral("超出最大下载数"));
        // A refused start leaves nothing pending on the row.
        QVERIFY(!detail->cellAt(0)->isActionPending());
        // The record is not touched: the lesson stays not downloaded (0).
        QCOMPARE(storedState(QStringLiteral("21")), 0);
    }

    void completionRuleOnTap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("notice");
        // Both rows store a lesson as downloading with every byte done while it runs. A tap on the
        // 20 MiB lesson stores it finished (3) and shows "正在下载...". On the 5 MiB lesson it stays
        // at 1, and the tap is taken as a pause.
        QTest::newRow("20 MB of 20 MB") << qint64(20 * 1048576) << 3 << QStringLiteral("正在下载...");
        QTest::newRow("5 MB of 5 MB") << qint64(5 * 1048576) << 1 << QStringLiteral("正在暂停...");
    }
    void completionRuleOnTap()
    {
        QFETCH(qint64, size);
        QFETCH(int, stored);
        QFETCH(QString, notice);
        addBox(QStringLiteral("B3"), 1);
        auto model = record(QStringLiteral("31"), QStringLiteral("B3"), 1, size, size);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        QObject holder;
        ZSShareDownloadOperation::downloadTasks().insert(QStringLiteral("31"), &holder); // it runs
        auto *detail = openDetail(QStringLiteral("B3"));
        // A lesson counted as running shows the running image before the tap.
        QCOMPARE(detail->cellAt(0)->downloadBtnImageName(), QStringLiteral("startLoad"));
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        // Checked right after the click, before the notice, so the stored state changes at the tap
        // itself and not in the notice's step.
        QCOMPARE(storedState(QStringLiteral("31")), stored);
        QTRY_COMPARE(hudText(), notice);
    }

    void rowTapsOpenOrExplain()
    {
        addBox(QStringLiteral("B4"), 3);
        // Stored as finished, but no file is ever written for it.
        auto gone = record(QStringLiteral("41"), QStringLiteral("B4"), 3);
        // Stored as finished, and its file is made on the next lines.
        auto there = record(QStringLiteral("42"), QStringLiteral("B4"), 3);
        // Paused at 50 of 100 bytes.
        auto waiting = record(QStringLiteral("43"), QStringLiteral("B4"), 2, 100, 50);
        for (const auto &m : {gone, there, waiting})
            JRDownloadCourseCacheTool::addDownloadDetailModel(m);
        JRDownloadPaths::ensureDownloadsDirectory();
        // An empty file is enough: whether the file exists is what the row looks at.
        QFile f(there->filePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QStringList played;
        // Replaces the offline player. The hook records which file would be played and returns a
        // plain screen in place of the player.
        JRDownloadDetailController::setOfflinePlayerHook(
            [&](const JRDownloadCourseModelPtr &m, std::function<void()> dismiss) -> jr::ViewController * {
                played << m->filePath();
                auto *player = new jr::ViewController;
                // Changing the player's object name calls the dismiss callback the detail screen
                // passed in. That is how the case presses the player's back button.
                QObject::connect(player, &QObject::objectNameChanged, player, [dismiss] { dismiss(); });
                return player;
            });
        auto *detail = openDetail(QStringLiteral("B4"));
        // Clicks at (40, 30), on the row's title and away from the state button at its right edge.
        // A finished lesson whose file is gone is explained, not played.
        QTest::mouseClick(detail->cellAt(0), Qt::LeftButton, {}, QPoint(40, 30));
        QTRY_COMPARE(hudText(), QStringLiteral("您的空间不足，该视频已被系统删除！"));
        // A paused lesson cannot be played, and the row says so.
        QTest::mouseClick(detail->cellAt(2), Qt::LeftButton, {}, QPoint(40, 30));
        QTRY_COMPARE(hudText(), QStringLiteral("视频还未下载完，不能播放！"));
        // Neither of the first two taps reached the player.
        QVERIFY(played.isEmpty());
        detail->cellAt(1)->setFocus();
        // Space on a focused row opens it the same way a click does.
        QTest::keyClick(detail->cellAt(1), Qt::Key_Space);
        // Exactly one play, of the lesson whose file exists.
        QCOMPARE(played, QStringList{there->filePath()});
        jr::ViewController *player = detail->offLineVideoPlayerController();
        // The player screen becomes the top screen.
        QTRY_COMPARE(m_nav->topViewController(), player);
        player->setObjectName(QStringLiteral("back")); // the player's back button
        // After the player is dismissed, the detail screen is back on top.
        QTRY_COMPARE(m_nav->topViewController(), static_cast<jr::ViewController *>(detail));
        // The detail screen no longer holds a player.
        QVERIFY(!detail->offLineVideoPlayerController());
        // The hook is removed so later cases open the real player.
        JRDownloadDetailController::setOfflinePlayerHook(nullptr);
    }

    void deletingLessonsAndClearingTheBox()
    {
        addBox(QStringLiteral("B5"), 3);
        for (const char *id : {"51", "52", "53"})
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QString::fromLatin1(id), QStringLiteral("B5"), 0));
        // The box's download-all flag is set, so the case can check later that clearing the box
        // removes it.
        jr::UserDefaults::standard().setBool(QStringLiteral("B5"), true);
        auto *detail = openDetail(QStringLiteral("B5"));
        QCOMPARE(detail->tableView()->rowCount(), 3);
        // The Delete key asks first, with the keys on "取消": Return right after it, or
        // Escape, keeps the lesson; Tab to "删除" and Return deletes it.
        QApplication::setActiveWindow(detail->window());
        // Return with the keys on "取消" presses "取消", and Escape closes the alert. Both must keep
        // the lesson.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            detail->cellAt(0)->setFocus();
            QTest::keyClick(detail->cellAt(0), Qt::Key_Delete);
            QCOMPARE(jr::AlertView::visibleAlerts().size(), 1);
            // The question names the lesson by its title, "第51讲 基金概述".
            QCOMPARE(jr::AlertView::visibleAlerts().last()->message(), QStringLiteral("您是否确定删除“第51讲 基金概述”？"));
            // The second button is the one that deletes.
            QCOMPARE(jr::AlertView::visibleAlerts().last()->buttonTitleAtIndex(1), QStringLiteral("删除"));
            auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QVERIFY(focused);
            // The alert opens with the keys on "取消", so a stray Return deletes nothing.
            QCOMPARE(focused->text(), QStringLiteral("取消"));
            // The focus ring is drawn on that button, so the keys' place can be seen.
            QVERIFY(jr::FocusRing::current() && jr::FocusRing::current()->target() == focused);
            QTest::keyClick(focused, Qt::Key(key));
            QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
            // The lesson is still listed and still recorded.
            QCOMPARE(detail->tableView()->rowCount(), 3);
            QVERIFY(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("51")));
        }
        detail->cellAt(0)->setFocus();
        QTest::keyClick(detail->cellAt(0), Qt::Key_Delete);
        // Tab moves from "取消" to "删除".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QStringLiteral("删除"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // One row fewer once "删除" is pressed with Return.
        QTRY_COMPARE(detail->tableView()->rowCount(), 2);
        QVERIFY(!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("51")));
        // The box's lesson count goes from 3 to 2 along with the deletion.
        QCOMPARE(JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("B5"))->courseCount, 2);

        QTest::mouseClick(detail->headerView()->clearAllBtn(), Qt::LeftButton);
        QCOMPARE(jr::AlertView::visibleAlerts().size(), 1);
        QCOMPARE(jr::AlertView::visibleAlerts().last()->message(), QStringLiteral("您是否确定全部删除？"));
        // The first button cancels clearing all, and the rows stay.
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(0); // "取消"
        QCOMPARE(detail->tableView()->rowCount(), 2);
        QTest::mouseClick(detail->headerView()->clearAllBtn(), Qt::LeftButton);
        QCOMPARE(jr::AlertView::visibleAlerts().last()->buttonTitleAtIndex(1), QStringLiteral("全删"));
        // "全删" removes every lesson of the box.
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QCOMPARE(detail->tableView()->rowCount(), 0);
        // The box record itself is gone.
        QVERIFY(!JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("B5")));
        // The flag's key is removed entirely, not just set to false.
        QVERIFY(!jr::UserDefaults::standard().objectForKey(QStringLiteral("B5")).isValid());
        // Clearing all does not leave the screen: the detail screen stays on top.
        QCOMPARE(m_nav->topViewController(), static_cast<jr::ViewController *>(detail));
    }

    // A box left with no lesson (all deleted at once, the last one deleted, or opened
    // so) says that it is empty, and its bar offers nothing: neither button acts, nor
    // do the keys reach them.
    void anEmptyBoxSaysSoAndOffersNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("全删") << QStringLiteral("clear all");
        QTest::newRow("the last lesson deleted") << QStringLiteral("delete");
        QTest::newRow("opened empty") << QStringLiteral("opened");
    }
    void anEmptyBoxSaysSoAndOffersNothing()
    {
        QFETCH(QString, how);
        const bool opened = how == QLatin1String("opened");
        // Opened empty, the box has no lessons; the other two ways start with two.
        addBox(QStringLiteral("BE"), opened ? 0 : 2);
        if (!opened) {
            for (const char *id : {"e1", "e2"})
                JRDownloadCourseCacheTool::addDownloadDetailModel(record(QString::fromLatin1(id), QStringLiteral("BE"), 0));
        }
        auto *detail = openDetail(QStringLiteral("BE"));
        QPushButton *pauseAll = detail->headerView()->pauseAllBtn();
        QPushButton *clearAll = detail->headerView()->clearAllBtn();
        if (!opened) {
            QCOMPARE(detail->tableView()->rowCount(), 2);
            // With lessons, both bar buttons work and the empty notice is absent or hidden.
            QVERIFY(pauseAll->isEnabled() && clearAll->isEnabled());
            QVERIFY(!detail->emptyView() || !detail->emptyView()->isVisible());
        }
        // Keys only reach widgets in the active window, so the window is made active first.
        QApplication::setActiveWindow(m_nav.get());
        if (how == QLatin1String("clear all")) {
            // By the keys: the button, then 全删 in the alert.
            clearAll->setFocus(Qt::TabFocusReason);
            // Waits until the clear-all button has the keys before Space is pressed.
            QTRY_VERIFY(clearAll->hasFocus());
            QTest::keyClick(clearAll, Qt::Key_Space);
            QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
            QCOMPARE(jr::AlertView::visibleAlerts().last()->message(), QStringLiteral("您是否确定全部删除？"));
            // Tab moves from "取消" to "全删", the second button of the alert.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *all = qobject_cast<QPushButton *>(QApplication::focusWidget());
            QVERIFY(all);
            QCOMPARE(all->text(), QStringLiteral("全删"));
            QTest::keyClick(all, Qt::Key_Return);
        } else if (how == QLatin1String("delete")) {
            // Deletes the second lesson directly, without an alert. The bar stays enabled while
            // one lesson is left.
            detail->deleteRow(1);
            QVERIFY(pauseAll->isEnabled() && clearAll->isEnabled());
            // The last lesson goes, which leaves the box empty.
            detail->deleteRow(0);
        }
        // Whichever way the box was emptied, no alert remains.
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(detail->tableView()->rowCount(), 0);
        QLabel *empty = detail->emptyView();
        QVERIFY(empty);
        // The notice may appear a turn after the rows go, so the check waits for it.
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("暂无下载的视频"));
        // A screen reader reads the same words the notice shows.
        QCOMPARE(QAccessible::queryAccessibleInterface(empty)->text(QAccessible::Name), QStringLiteral("暂无下载的视频"));
        // The notice sits where the rows would be: its centre lies inside the table's area.
        QVERIFY(detail->tableView()->geometry().contains(empty->geometry().center()));
        // Where the keys were on the bar, they land on what it says.
        if (how == QLatin1String("clear all")) {
            // Clearing by the keys must leave focus on some widget, not on nothing.
            QTRY_VERIFY(QApplication::focusWidget());
            QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
                     QStringLiteral("暂无下载的视频"));
        }
        for (QPushButton *b : {pauseAll, clearAll}) {
            // The failure message names the button that is still enabled.
            QVERIFY2(!b->isEnabled(), qPrintable(b->accessibleName()));
            QVERIFY(QAccessible::queryAccessibleInterface(b)->state().disabled);
            // Disabled and not focusable for screen readers too, so they do not offer a control
            // that does nothing.
            QVERIFY(!QAccessible::queryAccessibleInterface(b)->state().focusable);
        }
        // The keys walk past them.
        detail->setFocus();
        // Eight presses of Tab, starting from the screen when nothing has focus. None of them may
        // land on either bar button.
        for (int i = 0; i < 8; ++i) {
            QWidget *on = QApplication::focusWidget();
            QTest::keyClick(on ? on : detail, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != pauseAll && QApplication::focusWidget() != clearAll);
        }
        // Pressed, they do nothing.
        QTest::mouseClick(clearAll, Qt::LeftButton);
        // Clicks on the disabled buttons.
        QTest::mouseClick(pauseAll, Qt::LeftButton);
        // The 50 ms wait lets anything a click queued show up before the checks.
        QTest::qWait(50);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // No alert, no notice, and the screen stays as it was.
        QCOMPARE(hudText(), QString());
        QCOMPARE(m_nav->topViewController(), static_cast<jr::ViewController *>(detail));
    }

    // A deletion the records do not take (the box's new count is refused, as on a full
    // disk) keeps the lesson's row, and its download runs on, as the row and the store
    // say, also when the screen is opened again.
    void aDeletionNotKeptLeavesTheDownloadRunning()
    {
        addBox(QStringLiteral("B9"), 2);
        // 2 MiB held after 300000 bytes, so lesson 91 is still running when its deletion is tried.
        setMedia(QStringLiteral("vid91"), 2 * 1024 * 1024, -1, 300000);
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("91"), QStringLiteral("B9"), 0));
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("92"), QStringLiteral("B9"), 0));
        auto *detail = openDetail(QStringLiteral("B9"));
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("91")), 6000);
        // The row shows running before the deletion is tried.
        QTRY_COMPARE(detail->cellAt(0)->downloadBtnImageName(), QStringLiteral("startLoad"));
        // A trigger aborts every update of t_courseBox with SQLite's full-disk message. The step
        // that writes the box's new lesson count then fails.
        plantDatabase({QStringLiteral("create trigger refuse before update on t_courseBox "
                                      "begin select raise(abort, 'database or disk is full'); end")});
        // Opens the same confirmation the Delete key opens.
        detail->confirmDeleteRow(0);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1); // "删除"
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // The refused deletion keeps both rows.
        QCOMPARE(detail->tableView()->rowCount(), 2);
        // The lesson's download is not stopped by the deletion that was not kept.
        QVERIFY(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("91")));
        // The record still says downloading (1).
        QCOMPARE(storedState(QStringLiteral("91")), 1);
        // The row still shows the running image.
        QCOMPARE(detail->cellAt(0)->downloadBtnImageName(), QStringLiteral("startLoad"));
        m_nav->popViewControllerAnimated(false);
        // Reopened from the records, the screen shows the same two rows and the same running
        // lesson.
        detail = openDetail(QStringLiteral("B9"));
        QCOMPARE(detail->tableView()->rowCount(), 2);
        QCOMPARE(detail->cellAt(0)->downloadBtnImageName(), QStringLiteral("startLoad"));
        // Removes the trigger once the checks are done, so the box table takes writes again.
        plantDatabase({QStringLiteral("drop trigger refuse")});
    }

    // The finished lesson's record cannot be written: the user is told, the row never
    // shows the lesson done and the record does not say so. Started again once the
    // records take writes, the whole file is found and the lesson is done.
    void aFinishNotRecordedIsToldAndNotShownDone()
    {
        JRDownloadManagerController::tellWhenRecordsAreSetAside();
        addBox(QStringLiteral("F1"), 1);
        // 64 KiB with no hold, so the lesson finishes quickly.
        setMedia(QStringLiteral("vidf1"), 64 * 1024);
        // The record must be stored before the trigger is planted.
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("f1"), QStringLiteral("F1"), 0)));
        auto *detail = openDetail(QStringLiteral("F1"));
        // The trigger fires only when an update sets downloadState to 3. Progress writes still go
        // through; only the write that marks the lesson finished is refused.
        plantDatabase({QStringLiteral("create trigger refuseDone before update on t_course when new.downloadState = 3 "
                                      "begin select raise(abort, 'database or disk is full'); end")});
        // Drops the trigger even if the case fails. "if exists" is there because the explicit drop
        // further down normally runs first.
        const auto noTrigger = qScopeGuard([this] { plantDatabase({QStringLiteral("drop trigger if exists refuseDone")}); });
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        // The user is told within 15 s that the records cannot be saved.
        QTRY_VERIFY_WITH_TIMEOUT(aToastSays(QStringLiteral("本机的下载记录无法保存，请检查存储空间后重试")), 15000);
        // The download stops instead of running on.
        QTRY_VERIFY(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("f1")));
        // The button offers a start again.
        QCOMPARE(detail->cellAt(0)->downloadBtn()->accessibleName(), QStringLiteral("开始下载"));
        // The record never says finished.
        QVERIFY(storedState(QStringLiteral("f1")) != 3);
        // Nothing is left pending in the cache waiting to be written later.
        QVERIFY(!JRDownloadCourseCacheTool::hasUnsavedChanges());

        plantDatabase({QStringLiteral("drop trigger refuseDone")});
        // Started again once the records take writes.
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        // The whole file is found, and within 10 s the button reads finished.
        QTRY_COMPARE_WITH_TIMEOUT(detail->cellAt(0)->downloadBtn()->accessibleName(), QStringLiteral("已下载"), 10000);
        // The finished state is stored this time.
        QCOMPARE(storedState(QStringLiteral("f1")), 3);
    }

    void continueAllStartsFiveThenPauseAll()
    {
        addBox(QStringLiteral("B6"), 7);
        for (int i = 1; i <= 7; ++i) {
            // Seven videos of 1 MiB, each held after 1000 bytes. The five that start stay running,
            // so the counts below hold still.
            setMedia(QStringLiteral("vid6%1").arg(i), 1024 * 1024, -1, 1000);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("6%1").arg(i), QStringLiteral("B6"), 0));
        }
        auto *detail = openDetail(QStringLiteral("B6"));
        // With nothing running, the bar offers to continue all (1).
        QCOMPARE(detail->downloadBtnState(), 1);
        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在全部下载..."));
        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton); // ignored while the notice shows
        // Only five of the seven run: the queue has five slots.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 5, 6000);
        // With lessons running, the bar now offers to pause all (0).
        QCOMPARE(detail->downloadBtnState(), 0);
        QCOMPARE(detail->headerView()->pauseAllImageName(), QStringLiteral("btn_downloadsound_pause_n"));
        // The fifth lesson (65) is running and stored as downloading.
        QCOMPARE(storedState(QStringLiteral("65")), 1);
        // The sixth lesson (66) waits in line and is still stored as not downloaded.
        QCOMPARE(storedState(QStringLiteral("66")), 0);

        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在全部暂停..."));
        // Pausing all stops all five within 6 s.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 0, 6000);
        // A lesson that ran is stored paused (2).
        QCOMPARE(storedState(QStringLiteral("61")), 2);
        // A lesson that only waited is still not downloaded (0), not paused.
        QCOMPARE(storedState(QStringLiteral("66")), 0);
        // The box's flag is true after pausing all, so the bar offers to continue all.
        QCOMPARE(jr::UserDefaults::standard().boolForKey(QStringLiteral("B6")), true);
        QCOMPARE(detail->headerView()->pauseAllImageName(), QStringLiteral("btn_downloadsound_continue_n"));
    }

    // When the box's last running lesson ends, the bar offers continuing all again
    // instead of a pause that would do nothing.
    void theBarOffersContinueOnceNothingRuns()
    {
        addBox(QStringLiteral("B8"), 1);
        // 256 KiB with no hold, so the lesson finishes soon after it starts.
        setMedia(QStringLiteral("vid81"), 256 * 1024);
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("81"), QStringLiteral("B8"), 0));
        auto *detail = openDetail(QStringLiteral("B8"));
        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在全部下载..."));
        // The notice's step sets the flag to pause all; the small lesson then ends.
        QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("81")), 3, 10000);
        // The finished lesson leaves the queue.
        QTRY_VERIFY(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("81")));
        // With nothing running, the bar switches back to continue, even though its flag was set
        // for pausing all.
        QTRY_COMPARE(detail->headerView()->pauseAllImageName(), QStringLiteral("btn_downloadsound_continue_n"));
        // A screen reader hears "全部开始" on the bar.
        QCOMPARE(detail->headerView()->pauseAllBtn()->accessibleName(), QStringLiteral("全部开始"));
        QCOMPARE(detail->cellAt(0)->downloadBtn()->accessibleName(), QStringLiteral("已下载"));
    }

    // A dropped connection stops the box's lessons, which wait to try again by
    // themselves: for the bar they still run, so it offers pausing them all until
    // the tries start them again, and pausing all then stops the tries as well.
    void theBarCountsRetriesAsRunning_data()
    {
        QTest::addColumn<bool>("pauseDuringTheCut");
        QTest::newRow("the tries start them again") << false;
        QTest::newRow("paused during the cut") << true;
    }
    void theBarCountsRetriesAsRunning()
    {
        QFETCH(bool, pauseDuringTheCut);
        Waits waits;
        addBox(QStringLiteral("BR"), 2);
        for (const char *id : {"r1", "r2"}) {
            // 1 MiB per video, dropped after 256 KiB. Each connection breaks once 256 KiB have
            // arrived.
            setMedia(QStringLiteral("vid%1").arg(QLatin1String(id)), 1024 * 1024, 256 * 1024);
            // Two lessons, both not downloaded.
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QString::fromLatin1(id), QStringLiteral("BR"), 0));
        }
        auto *detail = openDetail(QStringLiteral("BR"));
        QPushButton *bar = detail->headerView()->pauseAllBtn();
        // Continues all, then waits for the notice.
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在全部下载..."));
        // Dropped: both wait to try again, and the bar still offers to pause them.
        QTRY_COMPARE_WITH_TIMEOUT(waits.delays.size(), 2, 15000);
        // Both lessons are stored paused once their connections drop.
        QTRY_COMPARE(storedState(QStringLiteral("r1")), 2);
        QTRY_COMPARE(storedState(QStringLiteral("r2")), 2);
        QTRY_VERIFY(detail->cellAt(1)->accessibleDescription().endsWith(QStringLiteral("稍后自动重试")));
        // Nothing is counted as running while the lessons wait to try again.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        QCoreApplication::processEvents(); // the bar follows the queue a turn later
        // The bar still offers to pause all, because lessons that wait to try again count as
        // running for the bar.
        QCOMPARE(detail->headerView()->pauseAllImageName(), QStringLiteral("btn_downloadsound_pause_n"));
        QCOMPARE(bar->accessibleName(), QStringLiteral("全部暂停"));
        // Opened now, the box offers the same.
        m_nav->popViewControllerAnimated(false);
        // Waits until the screen is really gone before opening it again.
        QTRY_VERIFY(!m_nav->findChild<JRDownloadDetailController *>());
        detail = openDetail(QStringLiteral("BR"));
        bar = detail->headerView()->pauseAllBtn();
        // A newly opened screen offers the same as the old one.
        QCOMPARE(bar->accessibleName(), QStringLiteral("全部暂停"));

        for (const char *id : {"r1", "r2"})
            setMedia(QStringLiteral("vid%1").arg(QLatin1String(id)), 1024 * 1024, -1, 512 * 1024);
        if (pauseDuringTheCut) {
            QTest::mouseClick(bar, Qt::LeftButton);
            QTRY_COMPARE(hudText(), QStringLiteral("正在全部暂停..."));
            // Up to 6 s for the pause to land and the bar to offer starting all.
            QTRY_COMPARE_WITH_TIMEOUT(bar->accessibleName(), QStringLiteral("全部开始"), 6000);
            // The tries were dropped: their time comes and nothing starts.
            waits.fireAll();
            // 200 ms for anything the fired tries started to show up.
            QTest::qWait(200);
            // Nothing runs, and both lessons stay paused.
            QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
            QCOMPARE(bar->accessibleName(), QStringLiteral("全部开始"));
            QCOMPARE(storedState(QStringLiteral("r1")), 2);
            QCOMPARE(storedState(QStringLiteral("r2")), 2);
            return;
        }
        // The tries start both again, and the server now holds them.
        waits.fireAll();
        // The fired tries start both lessons again.
        QTRY_COMPARE(ZSShareDownloadOperation::downloadTaskCount(), 2);
        // The second row shows running again.
        QTRY_COMPARE(detail->cellAt(1)->downloadBtnImageName(), QStringLiteral("startLoad"));
        // The bar still offers to pause all.
        QCOMPARE(bar->accessibleName(), QStringLiteral("全部暂停"));
        // And what it offers is what it does.
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在全部暂停..."));
        // Pausing all stops both lessons within 6 s.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 0, 6000);
        QCOMPARE(storedState(QStringLiteral("r1")), 2);
        QCOMPARE(storedState(QStringLiteral("r2")), 2);
        // With nothing running, the bar offers starting all.
        QCOMPARE(bar->accessibleName(), QStringLiteral("全部开始"));
    }

    void aFailureAfterTheScreenWasLeftIsStored()
    {
        addBox(QStringLiteral("B7"), 1);
        // 1 MiB held after 5000 bytes, so the lesson holds a known count when the server goes.
        setMedia(QStringLiteral("vid71"), 1024 * 1024, -1, 5000);
        auto model = record(QStringLiteral("71"), QStringLiteral("B7"), 0);
        JRDownloadCourseCacheTool::addDownloadDetailModel(model);
        auto *detail = openDetail(QStringLiteral("B7"));
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("71")), 6000);
        // The record says downloading before the screen is left.
        QCOMPARE(storedState(QStringLiteral("71")), 1);
        // Running is not yet holding bytes: on a loaded machine the server may not have
        // sent any when it goes.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::bytesOnDisk(
                                      JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("71"))),
                                  qint64(5000), 10000);
        // The screen is left while the download runs.
        m_nav->popViewControllerAnimated(false);
        QTRY_VERIFY(!m_nav->findChild<JRDownloadDetailController *>());
        // The server goes away under the running download.
        m_server->stop();
        // Up to 20 s for the broken connection to end the download.
        QTRY_VERIFY_WITH_TIMEOUT(!ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("71")), 20000);
        // Paused with what it got, not back to nothing.
        QCOMPARE(storedState(QStringLiteral("71")), 2);
        // The 5000 bytes it had are kept in the record.
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("71"))->downloadedByte(), 5000);
        QVERIFY(m_server->restart());
        // restart may change the address, so the base URL is set again here and cleanup has
        // nothing to fix.
        VideoCloudDownloader::setMediaBaseUrl(QUrl(m_server->baseUrl()));
    }

    // Each row gives an action, its notice, whether lesson 91 runs afterwards, its stored state,
    // and the flag expected.
    void leavingDuringTheNoticeStillActs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("running");   // after the notice
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("flag");       // the box's download-all flag: true offers continue all
        // A start from row 0: lesson 91 runs and is stored as downloading.
        QTest::newRow("start a row") << QStringLiteral("row") << QStringLiteral("正在下载...") << true << 1 << false;
        // A pause from row 0: lesson 91 stops and is stored paused.
        QTest::newRow("pause a row") << QStringLiteral("row") << QStringLiteral("正在暂停...") << false << 2 << true;
        QTest::newRow("continue all") << QStringLiteral("all") << QStringLiteral("正在全部下载...") << true << 1 << false;
        // Pausing all: both lessons stop and are stored paused, and the flag is set to offer
        // continuing all.
        QTest::newRow("pause all") << QStringLiteral("all") << QStringLiteral("正在全部暂停...") << false << 2 << true;
    }
    void leavingDuringTheNoticeStillActs()
    {
        QFETCH(QString, action);
        QFETCH(QString, notice);
        QFETCH(bool, running);
        QFETCH(int, stored);
        QFETCH(bool, flag);
        // The cases where nothing runs afterwards are the pauses, and those start with both
        // lessons running.
        const bool pausing = !running;
        addBox(QStringLiteral("L1"), 2);
        QList<JRDownloadCourseModelPtr> lessons;
        for (const char *id : {"91", "92"}) {
            // Held after 2048 bytes, so whatever runs keeps running.
            setMedia(QStringLiteral("vid%1").arg(QLatin1String(id)), 1024 * 1024, -1, 2048);
            auto m = record(QString::fromLatin1(id), QStringLiteral("L1"), 0);
            JRDownloadCourseCacheTool::addDownloadDetailModel(m);
            lessons << m;
        }
        if (pausing) {
            for (const auto &m : lessons) {
                // Starts the lesson directly in the queue with empty callbacks, the same way
                // another screen would have.
                ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(m, {}, {}, {});
                // The record is stored again so it says downloading, matching the queue.
                JRDownloadCourseCacheTool::updateDownloadDetailModel(m);
            }
            // The flag is false, so the bar offers pausing all.
            jr::UserDefaults::standard().setBool(QStringLiteral("L1"), false);
        }
        // Acts on row 0, lesson 91, then leaves during the notice.
        actAndLeave(openDetail(QStringLiteral("L1")), action, 0, notice);
        // Up to 6 s for the queue to reach the expected running state after the screen has gone.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("91")), running, 6000);
        QTRY_COMPARE(storedState(QStringLiteral("91")), stored);
        if (action == QLatin1String("all")) {
            // Pausing all and continuing all act on lesson 92 as well.
            QCOMPARE(ZSShareDownloadOperation::isDownloaddingWithCourseId(QStringLiteral("92")), running);
            QCOMPARE(storedState(QStringLiteral("92")), stored);
        }
        if (action == QLatin1String("row") && pausing) {
            // The other lesson still runs: the flag waits for it.
            QCOMPARE(jr::UserDefaults::standard().boolForKey(QStringLiteral("L1")), false);
            return;
        }
        // The flag was written, not only left at its default.
        QVERIFY(jr::UserDefaults::standard().objectForKey(QStringLiteral("L1")).isValid());
        QCOMPARE(jr::UserDefaults::standard().boolForKey(QStringLiteral("L1")), flag);
    }
#else
    // The queue finishes a lesson while a start's notice still shows on a screen that
    // was left: the step that follows writes nothing over the finished lesson.
    void aLessonFinishedDuringTheNoticeStaysFinished_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notice");
        QTest::newRow("start a row") << QStringLiteral("row") << QStringLiteral("正在下载...");
        QTest::newRow("continue all") << QStringLiteral("all") << QStringLiteral("正在全部下载...");
    }
    void aLessonFinishedDuringTheNoticeStaysFinished()
    {
        QFETCH(QString, action);
        QFETCH(QString, notice);
        // Box F1 with lessons f1 and f2.
        addBox(QStringLiteral("F1"), 2);
        for (const char *id : {"f1", "f2"}) {
            // 64 KiB with no hold, so each lesson finishes quickly.
            setMedia(QStringLiteral("vid%1").arg(QLatin1String(id)), 64 * 1024);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QString::fromLatin1(id), QStringLiteral("F1"), 0));
        }
        // Acts on row 1, lesson f2, so the pending step is a start of f2 or a continue all.
        actAndLeave(openDetail(QStringLiteral("F1")), action, 1, notice);
        // Timers fire in the order they end: this one after the notice's step.
        bool stepDone = false;
        // The 6000 ms timer starts after the notice began, so it ends after the notice's step.
        // Qt::PreciseTimer keeps it to the millisecond, so a coarse timer's slack cannot move its
        // end ahead of the step.
        QTimer::singleShot(6000, Qt::PreciseTimer, [&stepDone] { stepDone = true; });
        // Meanwhile the first lesson is started elsewhere; once it is done the queue
        // takes the second by itself, and finishes it too.
        ZSShareDownloadOperation::addStoredDownloadTask(record(QStringLiteral("f1"), QStringLiteral("F1"), 0));
        // Up to 10 s for f2 to finish, after the queue took it by itself.
        QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("f2")), 3, 10000);
        // f1 finished first.
        QCOMPARE(storedState(QStringLiteral("f1")), 3);
        // Up to 15 s for the marker timer, which guarantees the notice's step has run.
        QTRY_VERIFY_WITH_TIMEOUT(stepDone, 15000);
        QCOMPARE(storedState(QStringLiteral("f1")), 3);
        // After the step, both lessons are still stored finished.
        QCOMPARE(storedState(QStringLiteral("f2")), 3);
        // f2's downloaded file exists.
        QVERIFY(!jrDownloadedLessonFile(QStringLiteral("f2")).isEmpty());
        // Nothing is left running or pending in the queue.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
    }

    void waitingLessonsSayTheyWait()
    {
        // Seven lessons, continue all: five run, two wait in line for a slot.
        addBox(QStringLiteral("W1"), 7);
        // Seven videos of 1 MiB held after 1000 bytes, so five stay running and two wait.
        for (int i = 1; i <= 7; ++i) {
            setMedia(QStringLiteral("vidw%1").arg(i), 1024 * 1024, -1, 1000);
            auto m = record(QStringLiteral("w%1").arg(i), QStringLiteral("W1"), 0);
            // The video id is set to the one configured just above, which ties each lesson to its
            // held 1 MiB.
            m->courseItem()->setCCVideoId(QStringLiteral("vidw%1").arg(i));
            JRDownloadCourseCacheTool::addDownloadDetailModel(m);
        }
        // And one of another box, where nothing runs.
        addBox(QStringLiteral("W2"), 1);
        // A lesson in a second box, W2. Continuing W1 must not touch it.
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("x1"), QStringLiteral("W2"), 0));
        auto *detail = openDetail(QStringLiteral("W1"));
        // Before continuing, the seventh row reads not downloaded.
        QCOMPARE(detail->cellAt(6)->accessibleDescription(), QStringLiteral("未下载"));
        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        // Up to 6 s for the five slots to fill.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 5, 6000);
        // Rows 5 and 6, the sixth and seventh lessons, say they are waiting.
        for (int row : {5, 6}) {
            JRDownloadDetailCell *cell = detail->cellAt(row);
            QTRY_COMPARE(cell->accessibleDescription(), QStringLiteral("等待下载"));
            // A waiting row shows the not-downloaded image and no size text.
            QCOMPARE(cell->downloadBtnImageName(), QStringLiteral("forbidLoad"));
            QCOMPARE(cell->progressLabel()->text(), QString());
        }
        // The first word of a running row's description is "下载中"; the sizes follow after a space.
        QCOMPARE(detail->cellAt(0)->accessibleDescription().section(QLatin1Char(' '), 0, 0), QStringLiteral("下载中"));
        m_nav->popViewControllerAnimated(false);
        auto *other = openDetail(QStringLiteral("W2"));
        // The other box's lesson still reads not downloaded: waiting belongs only to the box that
        // was continued.
        QCOMPARE(other->cellAt(0)->accessibleDescription(), QStringLiteral("未下载"));
    }

    // The app killed while three lessons download: after the restart each row shows the
    // bytes on disk and reads paused, and goes on from them.
    void aKilledDownloadReadsPausedWithItsBytes()
    {
        addBox(QStringLiteral("K1"), 3);
        // 10 MiB per video.
        const qint64 size = 10 * 1048576;
        // The held points are 3879731 bytes (3.70MB), 5452595 bytes (5.20MB) and 8808038 bytes
        // (8.40MB), each divided by 1048576.
        const QList<qint64> cuts{3879731, 5452595, 8808038};
        for (int i = 0; i < 3; ++i) {
            // Each video is held at its own cut.
            setMedia(QStringLiteral("vidk%1").arg(i), size, -1, cuts[i]);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("k%1").arg(i), QStringLiteral("K1"), 0));
        }
        // The child downloads all three, and is killed once each has its cut on disk.
        killRunHalfway(QStringLiteral("K1"), cuts);
        // The record still says downloading (1), because the killed process never wrote a pause.
        QCOMPARE(storedState(QStringLiteral("k0")), 1);

        // The rows are read from the records and from the bytes on disk.
        auto *detail = openDetail(QStringLiteral("K1"));
        const QStringList texts{QStringLiteral("3.70MB/10.00MB"), QStringLiteral("5.20MB/10.00MB"),
                                QStringLiteral("8.40MB/10.00MB")};
        for (int i = 0; i < 3; ++i) {
            JRDownloadDetailCell *cell = detail->cellAt(i);
            // Each row reads paused and shows the bytes on disk, e.g. "3.70MB/10.00MB".
            QCOMPARE(cell->downloadBtnImageName(), QStringLiteral("stopLoad"));
            QVERIFY(cell->progressView()->isVisible());
            QCOMPARE(cell->progressLabel()->text(), texts[i]);
            // A screen reader hears "已暂停" followed by the same sizes.
            QCOMPARE(cell->accessibleDescription(), QStringLiteral("已暂停 ") + texts[i]);
        }
        // ▶ goes on from the bytes on disk (asking again for their last 8 KB, to compare).
        setMedia(QStringLiteral("vidk0"), size);
        QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在下载..."));
        // Up to 30 s for the lesson to finish.
        QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("k0")), 3, 30000);
        // The server's log of the requests made for this video.
        const auto starts = m_server->get(QStringLiteral("/__media/log?video=vidk0")).body;
        // Two requests are logged: -1 first, then one starting at 3879731 − 8192 = 3871539, 8 KiB
        // before the cut.
        QCOMPARE(QJsonDocument::fromJson(starts).object().value(QStringLiteral("starts")).toArray(),
                 (QJsonArray{-1, double(cuts[0] - 8192)}));
    }

    // The app killed with five lessons running and three waiting in line: after the
    // restart the five read paused with their bytes and the three still wait, and
    // continuing all takes them up again, five running and three waiting.
    void aKilledRunKeepsItsWaitingLessonsChosen()
    {
        // Eight lessons in box K2.
        addBox(QStringLiteral("K2"), 8);
        // 3 MiB per video.
        const qint64 size = 3 * 1048576;
        for (int i = 0; i < 8; ++i) {
            // Each video is held at 1887437 bytes, which is 1.80MB of 3.00MB.
            setMedia(QStringLiteral("vidq%1").arg(i), size, -1, 1887437);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("q%1").arg(i), QStringLiteral("K2"), 0));
        }
        // Five entries, so the wait covers the first five lessons, the ones that run. The other
        // three wait in line.
        killRunHalfway(QStringLiteral("K2"), QList<qint64>(5, 1887437));
        // A running lesson still says downloading after the kill.
        QCOMPARE(storedState(QStringLiteral("q0")), 1);
        // A waiting lesson was never started, so it stays at 0.
        QCOMPARE(storedState(QStringLiteral("q5")), 0);

        auto *detail = openDetail(QStringLiteral("K2"));
        for (int i = 0; i < 8; ++i) {
            JRDownloadDetailCell *cell = detail->cellAt(i);
            // The five read paused with their bytes; the three read waiting.
            QCOMPARE(cell->downloadBtnImageName(), i < 5 ? QStringLiteral("stopLoad") : QStringLiteral("forbidLoad"));
            QCOMPARE(cell->accessibleDescription(), i < 5 ? QStringLiteral("已暂停 1.80MB/3.00MB") : QStringLiteral("等待下载"));
            // Waiting rows show no size text.
            QCOMPARE(cell->progressLabel()->text(), i < 5 ? QStringLiteral("1.80MB/3.00MB") : QString());
        }
        // And stored so: a later opening, or an older build, reads the cut-off ones paused.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(storedState(QStringLiteral("q%1").arg(i)), i < 5 ? 2 : 0);
        // With nothing running, the bar offers starting all.
        QCOMPARE(detail->headerView()->pauseAllBtn()->accessibleName(), QStringLiteral("全部开始"));

        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QStringLiteral("正在全部下载..."));
        // Continuing all fills the five slots again.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 5, 6000);
        for (int i = 0; i < 8; ++i) {
            JRDownloadDetailCell *cell = detail->cellAt(i);
            if (i < 5) {
                // The five that held bytes run again.
                QTRY_COMPARE(cell->accessibleDescription().section(QLatin1Char(' '), 0, 0), QStringLiteral("下载中"));
                continue;
            }
            QTRY_COMPARE(cell->accessibleDescription(), QStringLiteral("等待下载"));
            // The three waiting lessons stay at 0 while they wait.
            QCOMPARE(storedState(QStringLiteral("q%1").arg(i)), 0);
        }
    }

    void aKilledRunGoesOnAtTheNextStart_data()
    {
        // The network status at the start, stored as an int in the table.
        QTest::addColumn<int>("network"); // at the start
        QTest::newRow("over Wi-Fi") << int(Status::ReachableViaWiFi);
        QTest::newRow("over a mobile link, then Wi-Fi") << int(Status::ReachableViaWWAN);
        QTest::newRow("with no network, then Wi-Fi") << int(Status::NotReachable);
    }

    // The app killed with five lessons running and two waiting in line. At the next
    // start the five go on from their bytes on disk by themselves, and the two that
    // waited follow as slots free: all seven end on the device with no tap. Not over a
    // mobile link or with no network: until Wi-Fi comes the run waits, the five read
    // paused with their bytes and the two still wait.
    void aKilledRunGoesOnAtTheNextStart()
    {
        QFETCH(int, network);
        // A run is the logged-in user's.
        JRCenterInfo::sharedInstance().setIsLogin(true);
        // Logs out again even if the case fails.
        const auto loggedOut = qScopeGuard([] { JRCenterInfo::sharedInstance().setIsLogin(false); });
        addBox(QStringLiteral("K3"), 7);
        // 3 MiB per video; the cut is 1887437 bytes, which is 1.80MB.
        const qint64 size = 3 * 1048576, cut = 1887437;
        for (int i = 0; i < 7; ++i) {
            setMedia(QStringLiteral("vidr%1").arg(i), size, -1, cut);
            auto m = record(QStringLiteral("r%1").arg(i), QStringLiteral("K3"), 0);
            // The video id matches the one configured on the line above.
            m->courseItem()->setCCVideoId(QStringLiteral("vidr%1").arg(i));
            JRDownloadCourseCacheTool::addDownloadDetailModel(m);
        }
        // Five of the seven run and are killed at the cut.
        killRunHalfway(QStringLiteral("K3"), QList<qint64>(5, cut));
        // The first lesson still says downloading; the sixth was never started.
        QCOMPARE(storedState(QStringLiteral("r0")), 1);
        QCOMPARE(storedState(QStringLiteral("r5")), 0);
        // The holds are removed, so every lesson can finish.
        for (int i = 0; i < 7; ++i)
            setMedia(QStringLiteral("vidr%1").arg(i), size);

        // The network the app finds at its next start.
        JRReachabilityManger::setForcedStatusForTesting(Status(network));
        // What the app does at its next start.
        ZSShareDownloadOperation::resumeInterruptedRuns();
        // On a mobile link or with no network, nothing runs.
        if (network != Status::ReachableViaWiFi) {
            // No task was started.
            QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
            // The rows read paused with their bytes for the five, and waiting for the two.
            auto *detail = openDetail(QStringLiteral("K3"));
            for (int i = 0; i < 7; ++i)
                QCOMPARE(detail->cellAt(i)->accessibleDescription(),
                         i < 5 ? QStringLiteral("已暂停 1.80MB/3.00MB") : QStringLiteral("等待下载"));
            // The network news of another link starts nothing either.
            JRReachabilityManger::sharedInstance()->checkNetworkStatus();
            // No task was started by the check either.
            QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
            JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWiFi);
            // Wi-Fi comes, and the run picks up from the network check.
            JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        }
        // Five tasks run at once, checked with no wait. The start happens during the call, on
        // Wi-Fi at the start as well as when Wi-Fi comes later.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 5);
        // All seven finish, each within 30 s, with no tap.
        for (int i = 0; i < 7; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("r%1").arg(i)), 3, 30000);
        for (int i = 0; i < 7; ++i) {
            const QString video = QStringLiteral("vidr%1").arg(i);
            // Each file holds exactly the server's bytes for its video.
            QVERIFY(isMediaFile(jrDownloadedLessonFile(QStringLiteral("r%1").arg(i)), video, size));
            // The five went on from their bytes (asking again for their last 8 KB).
            if (i < 5) {
                // The server's log of the requests made for this video.
                const auto starts = m_server->get(QStringLiteral("/__media/log?video=") + video).body;
                // For the five: -1, then a start at 1887437 − 8192 = 1879245.
                QCOMPARE(QJsonDocument::fromJson(starts).object().value(QStringLiteral("starts")).toArray(),
                         (QJsonArray{-1, double(cut - 8192)}));
            }
        }
        // The queue empties once all seven have finished.
        QTRY_COMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
    }

    // Eight lessons of a box, five running, when the server goes away: all fail and
    // wait to try again. Back, five run again and the other three wait in line for a
    // slot: they say they wait, and no longer that their connection failed.
    void lessonsBackInLineNoLongerShowTheirFailure()
    {
        Waits waits;
        addBox(QStringLiteral("N1"), 8);
        // 4 MiB per video, held after 1 MiB.
        const qint64 size = 4 * 1048576;
        for (int i = 1; i <= 8; ++i) {
            setMedia(QStringLiteral("vidn%1").arg(i), size, -1, 1048576);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("n%1").arg(i), QStringLiteral("N1"), 0));
        }
        auto *detail = openDetail(QStringLiteral("N1"));
        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        // Continuing all fills the five slots.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 5, 6000);
        // Waits until the fifth row (row 4) shows its 1.00MB of 4.00MB.
        QTRY_VERIFY_WITH_TIMEOUT(detail->cellAt(4)->progressLabel()->text() == QStringLiteral("1.00MB/4.00MB"), 20000);

        // The server goes away under the running lessons.
        m_server->stop();
        const QString why = QStringLiteral("网络连接失败，稍后自动重试");
        // Eight waits: every lesson of the box, running or waiting in line, asks to try again.
        QTRY_COMPARE_WITH_TIMEOUT(waits.delays.size(), 8, 20000);
        // Every row gives the same reason.
        for (int i = 0; i < 8; ++i)
            QTRY_COMPARE(detail->cellAt(i)->reason(), why);

        // The same port keeps the media base URL valid, so it is not set again.
        QVERIFY(m_server->restartOnSamePort());
        for (int i = 1; i <= 8; ++i)
            setMedia(QStringLiteral("vidn%1").arg(i), size, -1, 2 * 1048576); // they run, and hold
        // All eight tries fire, but only five slots exist.
        waits.fireAll();
        // Five lessons run again.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 5, 6000);
        int waiting = 0;
        for (int i = 0; i < 8; ++i) {
            JRDownloadDetailCell *cell = detail->cellAt(i);
            const QString id = QStringLiteral("n%1").arg(i + 1);
            // Which five took the slots is not fixed, so each row is judged by whether its lesson
            // runs.
            if (ZSShareDownloadOperation::isDownloaddingWithCourseId(id)) {
                QTRY_COMPARE(cell->accessibleDescription().section(QLatin1Char(' '), 0, 0), QStringLiteral("下载中"));
                continue;
            }
            ++waiting;
            // A lesson that did not get a slot says it waits.
            QTRY_COMPARE(cell->accessibleDescription(), QStringLiteral("等待下载"));
            // Its failure reason is cleared, and the reason label is hidden.
            QCOMPARE(cell->reason(), QString());
            QVERIFY(!cell->reasonLabel()->isVisible());
            QCOMPARE(cell->downloadBtnImageName(), QStringLiteral("forbidLoad"));
            // Back in line, it is stored as not downloaded (0).
            QCOMPARE(storedState(id), 0);
        }
        // Three of the eight wait.
        QCOMPARE(waiting, 3);
    }

    // The rows at the three widths: the bar and the text run up to the state button,
    // which keeps a square of the row's height at the right edge.
    void rowsFollowTheirWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("320") << 320;
        QTest::newRow("375") << 375;
        QTest::newRow("1280") << 1280;
    }
    void rowsFollowTheirWidth()
    {
        QFETCH(int, width);
        // One paused lesson, 50 of 100 MiB, so both the bar and the text show.
        addBox(QStringLiteral("L1"), 1);
        JRDownloadCourseCacheTool::addDownloadDetailModel(
            record(QStringLiteral("l1"), QStringLiteral("L1"), 2, 100 * 1048576, 50 * 1048576));
        // Resized before opening, so the rows are laid out at this width from the start.
        m_nav->resize(width, 667);
        auto *detail = openDetail(QStringLiteral("L1"));
        JRDownloadDetailCell *cell = detail->cellAt(0);
        // The row may take its width a turn later, so the check waits for it.
        QTRY_COMPARE(cell->width(), width);
        QVERIFY(cell->progressView()->isVisible());
        QCOMPARE(cell->progressLabel()->text(), QStringLiteral("50.00MB/100.00MB"));
        const QRect bar = cell->progressView()->geometry();
        const QRect button = cell->downloadBtn()->geometry();
        // The state button ends at the row's last pixel.
        QCOMPARE(button.right(), width - 1);
        // The button is a square as wide as the row is high.
        QCOMPARE(button.width(), cell->height());
        // The bar starts 20 pixels in.
        QCOMPARE(bar.x(), 20);
        // The bar runs right up to the button.
        QCOMPARE(bar.right() + 1, button.x());
        // The size text ends where the button begins.
        QCOMPARE(cell->progressLabel()->geometry().right() + 1, button.x());
        // The title keeps what the text leaves: at 1280 wide far more than half the row.
        QVERIFY(cell->titleLabel()->geometry().right() < cell->progressLabel()->geometry().x());
        // At 1280 wide the bar must be wider than 1100 pixels.
        if (width == 1280)
            QVERIFY2(bar.width() > 1100, qPrintable(QString::number(bar.width())));
    }

    // A lesson deleted by its keys (Delete, then 删除 in the alert): the keys go to the
    // row that took its place, else the one before it; the only one gone, the notice
    // that the box is empty (the bar is off then).
    void deletingByKeysLeavesTheKeysOnARow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("focused"); // the name the keys land on
        // Deleting the middle of three rows moves the keys to e3, which takes its place.
        QTest::newRow("a middle row: the next") << 3 << 1 << QStringLiteral("第e3讲 基金概述");
        // Deleting the last row moves the keys back to e2.
        QTest::newRow("the last row: the one before") << 3 << 2 << QStringLiteral("第e2讲 基金概述");
        // Deleting the only row leaves the keys on the empty notice.
        QTest::newRow("the only row: the empty notice") << 1 << 0 << QStringLiteral("暂无下载的视频");
    }
    void deletingByKeysLeavesTheKeysOnARow()
    {
        QFETCH(int, rows);
        QFETCH(int, deleted);
        QFETCH(QString, focused);
        addBox(QStringLiteral("E1"), rows);
        for (int i = 1; i <= rows; ++i)
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("e%1").arg(i), QStringLiteral("E1"), 0));
        auto *detail = openDetail(QStringLiteral("E1"));
        // Focus needs the active window.
        QApplication::setActiveWindow(detail->window());
        JRDownloadDetailCell *cell = detail->cellAt(deleted);
        // TabFocusReason gives focus the way a keyboard user would.
        cell->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(cell->hasFocus());
        QTest::keyClick(cell, Qt::Key_Delete);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        // From 取消 to 删除, by the keys.
        QWidget *window = detail->window();
        // The alert opens on "取消"; Tab moves to "删除".
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        auto *button = qobject_cast<QPushButton *>(window->focusWidget());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("删除"));
        // Return on "删除" deletes the lesson.
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_COMPARE(detail->tableView()->rowCount(), rows - 1);
        // Deletes the removed row's widget now, so focus cannot stay on a row that is about to go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Some widget has focus after the deletion.
        QTRY_VERIFY(window->focusWidget());
        // As a screen reader names it.
        QCOMPARE(QAccessible::queryAccessibleInterface(window->focusWidget())->text(QAccessible::Name), focused);
        // The focused widget is on screen, not a hidden leftover.
        QVERIFY(window->focusWidget()->isVisible());
    }

    // A start or pause whose notice ends after the user logged out (and another user
    // logged in) does nothing: it was the first user's.
    void aStepOfAnotherUserDoesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("a row's start") << QStringLiteral("row");
        QTest::newRow("continue all") << QStringLiteral("all");
    }
    void aStepOfAnotherUserDoesNothing()
    {
        QFETCH(QString, action);
        addBox(QStringLiteral("U1"), 2);
        for (int i = 1; i <= 2; ++i) {
            // 1 MiB held after 1000 bytes, so anything that did start would keep running.
            setMedia(QStringLiteral("vidu%1").arg(i), 1048576, -1, 1000);
            // Both lessons are stored paused (2).
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("u%1").arg(i), QStringLiteral("U1"), 2));
        }
        auto *detail = openDetail(QStringLiteral("U1"));
        if (action == QLatin1String("row"))
            QTest::mouseClick(detail->cellAt(0)->downloadBtn(), Qt::LeftButton);
        else
            QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        // The notice is showing, so the step is still pending.
        QTRY_VERIFY(!hudText().isEmpty());
        // The logout drops the downloads; user 2002 logs in.
        ZSShareDownloadOperation::removeAllDownloadTask();
        // User 2002 logs in while the notice shows.
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("2002"));
        // Up to 6 s for the notice to end, which means its step has fired.
        QTRY_VERIFY_WITH_TIMEOUT(hudText().isEmpty(), 6000);
        QCoreApplication::sendPostedEvents(); // the step, if it went on the event queue
        // Nothing was started for the new user.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        // Both records keep their paused state.
        QCOMPARE(storedState(QStringLiteral("u1")), 2);
        QCOMPARE(storedState(QStringLiteral("u2")), 2);
    }

    // Download records that are not the app's (tables of its names with other columns)
    // are set aside: the lesson files already on disk are named by no record. 清空, seen
    // in the bar of the online-study tab's download page, offers to remove them and does.
    void filesOfSetAsideRecordsAreClearedByClearAll()
    {
        // A t_course table with only two columns, unlike the layout the download code writes. The
        // records are set aside when they are next opened.
        plantDatabase({QStringLiteral("create table t_course (id integer primary key, title text)")});
        const QDir dir(JRDownloadPaths::downloadsDirectory());
        // One finished-looking file and one .part, named like lesson files. No record names them.
        const QStringList files{QStringLiteral("第1讲_o1.pcm"), QStringLiteral("第2讲_o2.pcm.part")};
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 3 MiB of data in each.
            f.write(QByteArray(3 * 1048576, 'v'));
        }
        JRDownloadManagerController::tellWhenRecordsAreSetAside();
        // The notice hook is cleared even if the case fails.
        const auto forget = qScopeGuard([] { jrSetDownloadDatabaseSetAsideNotice(nullptr); });
        // A QPointer, so the case sees null if the page is deleted.
        QPointer<JRDownloadManagerController> manager;
        // The factory the tab uses for its downloads page. It keeps the page it made so the case
        // can read it.
        jr::course::setDownloadsPageFactory([&manager]() -> jr::ViewController * {
            manager = new JRDownloadManagerController;
            return manager;
        });
        // The factory is cleared even if the case fails.
        const auto noPage = qScopeGuard([] { jr::course::setDownloadsPageFactory(nullptr); });
        JRLearnOnlineController *tab = openDownloadsPageOfTab();
        QVERIFY(tab);
        JRScrollMenu *menu = tab->slideSwitchView()->scrollMenu();
        // The downloads page was made.
        QTRY_VERIFY(manager);
        // One alert, saying the records were set aside.
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(),
                 QStringLiteral("本机保存的下载记录无法读取，已另存一份并重新开始记录。之前下载的课程请重新下载。"));
        // Dismissed with its only button.
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // The fresh records list no box.
        QCOMPARE(manager->tableView()->rowCount(), 0);

        // The bar shows the tab's items; the page's 清空 is the one seen, named for a reader.
        const auto clean = [tab] { return qobject_cast<QAbstractButton *>(tab->navigationItem()->leftBarButtonItem()); };
        // The tab's left bar item is the page's "清空" button, shown.
        QTRY_VERIFY(clean() && clean()->isVisible());
        QCOMPARE(clean()->text(), QStringLiteral("清空"));
        // Named "清空" for a screen reader, with "清空所有下载" as its tooltip.
        QCOMPARE(clean()->accessibleName(), QStringLiteral("清空"));
        QCOMPARE(clean()->toolTip(), QStringLiteral("清空所有下载"));
        // "清空" asks before it acts.
        QTest::mouseClick(clean(), Qt::LeftButton);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(), QStringLiteral("是否清空所有已下载的视频？"));
        // Confirmed with the second button.
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(1);
        // Both files are removed, including the .part one.
        for (const QString &name : files)
            QTRY_VERIFY(!QFile::exists(dir.filePath(name)));

        // Back on 我的课程 the bar has its menu button again.
        QTest::mouseClick(menu->menuButtons().at(0), Qt::LeftButton);
        // Back on the first page, the bar's left item is "系列分类" again.
        QTRY_VERIFY(tab->navigationItem()->leftBarButtonItem()
                    && tab->navigationItem()->leftBarButtonItem()->accessibleName() == QStringLiteral("系列分类"));
    }

    // The Downloads folder (the records in it) replaced by a link to a folder elsewhere:
    // the link goes aside, 下载管理 says the records were set aside, the keys land on
    // the alert's button, and nothing where the link points changes.
    void aLinkedDownloadsFolderIsToldOnTheDownloadPage()
    {
        // The connection is closed before its folder is replaced by a link.
        jrCloseDownloadDatabase();
        const QString folder = JRDownloadPaths::downloadsDirectory();
        // Removes the real folder, so its path is free for the link.
        QDir(folder).removeRecursively();
        // A QTemporaryDir is removed with its contents when the case ends.
        QTemporaryDir elsewhere;
        // A file with the records' name and the user's own text. It must come through unchanged.
        const QString victim = elsewhere.filePath(QStringLiteral("downloadDB.sqlite"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's own file");
        }
        // The parent folder must exist for the link to be made.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        // The Downloads path becomes a link to the other folder.
        QVERIFY(QFile::link(elsewhere.path(), folder));
        // Removes the set-aside link and the new folder even if the case fails.
        const auto cleanUp = qScopeGuard([folder] {
            QFile::remove(folder + QStringLiteral(".unreadable"));
            QFile::remove(folder);
        });
        JRDownloadManagerController::tellWhenRecordsAreSetAside();
        const auto forget = qScopeGuard([] { jrSetDownloadDatabaseSetAsideNotice(nullptr); });
        auto *manager = new JRDownloadManagerController;
        m_nav->pushViewController(manager, false);
        // One alert, saying the records were set aside.
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
        QCOMPARE(alert->message(),
                 QStringLiteral("本机保存的下载记录无法读取，已另存一份并重新开始记录。之前下载的课程请重新下载。"));
        // The keys land inside the alert.
        QTRY_VERIFY(alert->isAncestorOf(QApplication::focusWidget()));
        // Return presses the focused button and closes the alert.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // The fresh records list no box.
        QCOMPARE(manager->tableView()->rowCount(), 0);
        // The link was moved aside under the ".unreadable" name and is still a link.
        QVERIFY(QFileInfo(folder + QStringLiteral(".unreadable")).isSymLink());
        // A real folder now stands at the Downloads path.
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        // The other folder holds only the user's file. No journal or new database was written
        // there.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("downloadDB.sqlite")});
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file's content is unchanged.
        QCOMPARE(f.readAll(), QByteArray("the user's own file"));
    }

    // Records damaged past their first page (what opening them reads): the download
    // page sets them aside and says so; the lessons' files they named are still on
    // disk, 清空 offers them and, once confirmed, removes them, and the disk bar then
    // reads the room the volume has.
    void filesOfDamagedRecordsAreClearedAndTheBarFollows()
    {
        // Box K1 with two finished lessons.
        addBox(QStringLiteral("K1"), 2);
        QStringList files;
        for (const char *id : {"k1", "k2"}) {
            const auto model = record(QString::fromLatin1(id), QStringLiteral("K1"), 3);
            QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(model));
            QFile f(model->filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 1 MiB file for each lesson.
            f.write(QByteArray(1024 * 1024, 'v'));
            files << model->filePath();
        }
        // Closed, so the file can be damaged while nothing has it open.
        jrCloseDownloadDatabase();
        {
            QFile f(jrDownloadDatabasePath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file must be larger than its first page of 4096 bytes.
            QVERIFY(f.size() > 4096);
            QVERIFY(f.seek(4096));
            // Every byte after the first 4096 becomes 0x5a. The first page stays whole, so the
            // file opens, and the damage only shows once the rest is read.
            f.write(QByteArray(int(f.size()) - 4096, char(0x5a)));
        }
        JRDownloadManagerController::tellWhenRecordsAreSetAside();
        const auto forget = qScopeGuard([] { jrSetDownloadDatabaseSetAsideNotice(nullptr); });
        // Free space in GB, read through the hook below.
        float freeGB = 4;
        // The disk bar's figures: 16 GB in total, with the free space read from freeGB by
        // reference, so the case can change it later.
        JRSpaceView::setFiguresForTesting([&freeGB] { return std::pair<float, float>(16, freeGB); });
        // The figures go back to the real volume even if the case fails.
        const auto volume = qScopeGuard([] { JRSpaceView::setFiguresForTesting(nullptr); });
        // The smallest screen size.
        m_nav->resize(320, 480);
        auto *manager = new JRDownloadManagerController;
        m_nav->pushViewController(manager, false);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        // The same set-aside message as for the other unreadable records.
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(),
                 QStringLiteral("本机保存的下载记录无法读取，已另存一份并重新开始记录。之前下载的课程请重新下载。"));
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // The fresh records list no box.
        QCOMPARE(manager->tableView()->rowCount(), 0);
        // 16 − 4 = 12 GB used: 12 / 16 = 75% and 4 / 16 = 25%.
        QCOMPARE(manager->spaceView()->textLabel()->text(), QStringLiteral("  已用 12.0G(75%), 剩余4.0G(25%)"));

        freeGB = 8; // as the volume will tell it once the files are gone
        // "清空" shows, because files are left on disk even though no records name them.
        QTRY_VERIFY(manager->cleanButton()->isVisible());
        QTest::mouseClick(manager->cleanButton(), Qt::LeftButton);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        // "清空" asks before it acts.
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(), QStringLiteral("是否清空所有已下载的视频？"));
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(1); // "清空"
        // Both lesson files are removed.
        for (const QString &file : files)
            QTRY_VERIFY(!QFile::exists(file));
        // The bar is read again after clearing: 8 of 16 GB used and 8 free, 50% each.
        QCOMPARE(manager->spaceView()->textLabel()->text(), QStringLiteral("  已用 8.0G(50%), 剩余8.0G(50%)"));
        // Still no box.
        QCOMPARE(manager->tableView()->rowCount(), 0);
    }

    // A record the file refuses to take (a trigger of the database here): the chooser
    // says the lessons were not added, downloads none of them and offers them again.
    // What it says is read whole, its lines wrapped, on the smallest screen too.
    void lessonsThatCannotBeRecordedAreNotSaidAdded_data()
    {
        QTest::addColumn<QSize>("size");
        // The smallest screen and a desktop screen.
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    void lessonsThatCannotBeRecordedAreNotSaidAdded()
    {
        QFETCH(QSize, size);
        // A link table whose trigger refuses every insert, so no lesson can be tied to its box.
        plantDatabase({QStringLiteral("create table t_courseIDAndCourseBoxID (id integer primary key autoincrement, "
                                      "courseId text, courseBoxId text, userId text)"),
                       QStringLiteral("create trigger refuse before insert on t_courseIDAndCourseBoxID "
                                      "begin select raise(abort, 'refused'); end")});
        // Three lessons in class R8.
        const auto lessons = classWithLessons(QStringLiteral("R8"), QStringLiteral("证券从业 真题班"), QStringLiteral("r8"), 3);
        // Resized before the screen is pushed.
        m_nav->resize(size);
        // The keys are on the screen's bar as the chooser opens.
        ScreenWithBar *video = pushScreenWithKeysOnBar();
        // The keys are on the screen's bar before the chooser opens.
        QVERIFY(video);
        // Opens the chooser over the screen and returns it.
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, lessons);
        QVERIFY(panel);
        // All three lessons are offered.
        QCOMPARE(panel->tableView()->rowCount(), 3);
        QTest::mouseClick(panel->bottomView()->seletedAllBtn(), Qt::LeftButton);
        // Selects all, then confirms.
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // Three lessons were not added.
        const QString told = QStringLiteral("3条未能加入缓存列表：本机的下载记录无法保存");
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
        // The alert says so, in these exact words.
        QCOMPARE(alert->message(), told);
        // The alert has been laid out before its label is measured.
        QTRY_VERIFY(alert->isVisible() && alert->width() > 0);
        QLabel *line = nullptr;
        for (QLabel *label : alert->findChildren<QLabel *>())
            if (label->text() == told)
                line = label;
        // Finds the label that holds the whole message; it is shown.
        QVERIFY(line && line->isVisible());
        // The label wraps its lines.
        QVERIFY(line->wordWrap());
        // The label is at least as high as its wrapped text needs, so no line is cut.
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        const QRect onWindow(line->mapTo(line->window(), QPoint(0, 0)), line->size());
        // The label lies fully inside the window, on the smallest screen too.
        QVERIFY(line->window()->rect().contains(onWindow));
        // While the alert is open, the keys are not on the screen's bar.
        QVERIFY(!video->bar->hasFocus());
        // Return closes the alert.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // Back where they came from.
        QTRY_VERIFY(video->bar->hasFocus());
        // Nothing runs, and no box was recorded.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        // The chooser still offers all three lessons.
        QCOMPARE(panel->tableView()->rowCount(), 3);
    }

    // Every way back closes the open chooser first: the screen under it stays, and the
    // keys go back to where they were as it opened.
    void backWaysCloseTheChooserFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << QStringLiteral("escape");
        // Alt+Left goes back.
        QTest::newRow("Alt+Left") << QStringLiteral("altLeft");
        // The mouse's back button goes back.
        QTest::newRow("mouse back button") << QStringLiteral("mouseBack");
    }
    void backWaysCloseTheChooserFirst()
    {
        QFETCH(QString, way);
        const auto lessons = classWithLessons(QStringLiteral("R9"), QStringLiteral("证券从业 冲刺班"), QStringLiteral("r9"), 3);
        ScreenWithBar *video = pushScreenWithKeysOnBar();
        QVERIFY(video);
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, lessons);
        QVERIFY(panel);
        // Waits until the chooser is open and shown.
        QTRY_VERIFY(panel->isOpen() && panel->isVisible());
        QWidget *keys = QApplication::focusWidget();
        // The keys are on the chooser or on one of its children.
        QVERIFY(keys && (keys == panel || panel->isAncestorOf(keys)));
        // How many screens are stacked before going back.
        const int depth = int(m_nav->viewControllers().size());
        if (way == QLatin1String("escape"))
            QTest::keyClick(keys, Qt::Key_Escape);
        else if (way == QLatin1String("altLeft"))
            QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(panel->tableView()->viewport(), Qt::BackButton);
        // The chooser closes.
        QTRY_VERIFY(!panel->isOpen());
        // The keys go back to the screen's bar, where they were when the chooser opened.
        QTRY_VERIFY(video->bar->hasFocus());
        // Only the chooser went: the screen is still the one shown.
        QCOMPARE(int(m_nav->viewControllers().size()), depth);
        // The video screen is still on top.
        QCOMPARE(m_nav->topViewController(), video);
        // The screen is popped without animation.
        m_nav->popViewControllerAnimated(false);
    }

    // The lessons' rows refused after their links were taken (a full disk at the second
    // write): nothing of them stays, so the box counts none and the list offers them
    // again with "全选" that chooses them all; once the file takes writes, they are
    // recorded as any others.
    void aLessonWhoseRowIsRefusedLeavesNothingBehind()
    {
        // Creates t_course with the download code's columns, if it is not already there, and a
        // trigger that refuses every insert into it, with SQLite's full-disk message.
        plantDatabase({QStringLiteral("create table if not exists t_course (courseId text primary key, courseName text, "
                                      "videoId text,  timesOfDownload integer, filePath text, downloadState integer, "
                                      "documentByte bigint, downloadedByte bigint)"),
                       QStringLiteral("create trigger refuse before insert on t_course "
                                      "begin select raise(abort, 'database or disk is full'); end")});
        // Six lessons in class R6.
        const auto lessons = classWithLessons(QStringLiteral("R6"), QStringLiteral("证券从业 精讲班"), QStringLiteral("r6"), 6);
        // A plain screen is enough here.
        auto *video = new jr::ViewController;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, lessons);
        QVERIFY(panel);
        QCOMPARE(panel->tableView()->rowCount(), 6);
        QPushButton *all = panel->bottomView()->seletedAllBtn();
        QTest::mouseClick(all, Qt::LeftButton);
        // After "全选", the button offers "取消全选".
        QCOMPARE(all->text(), QStringLiteral("取消全选"));
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        // All six were not added.
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(), QStringLiteral("6条未能加入缓存列表：本机的下载记录无法保存"));
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
        // Nothing runs.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        // No box was recorded.
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        for (const JRCourseItemPtr &lesson : lessons->InfoList()) {
            // No link row is left for any of the lessons and R6.
            QVERIFY(!JRDownloadCourseAndCourseBoxCacheTool::courseAndCourseBoxModelWithCourseId(lesson->CourseId(),
                                                                                              QStringLiteral("R6")));
        }
        // The chooser closes.
        QTRY_VERIFY(panel->isHidden());
        // Its button reads "全选" again and is enabled, so all six can be chosen again.
        QCOMPARE(all->text(), QStringLiteral("全选"));
        QVERIFY(all->isEnabled());

        {
            // A separate connection named "mend" removes the trigger.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mend"));
            db.setDatabaseName(jrDownloadDatabasePath());
            QVERIFY(db.open());
            // Drops the trigger.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("drop trigger refuse")));
        }
        // The block above ends first, because removeDatabase expects no QSqlDatabase or QSqlQuery
        // of that connection to be in use.
        QSqlDatabase::removeDatabase(QStringLiteral("mend"));
        // The same chooser instance is shown again.
        QCOMPARE(JRLearnDownloadView::showForCourse(video, lessons), panel);
        // Waits until it is open and shown.
        QTRY_VERIFY(panel->isOpen() && panel->isVisible());
        // All six lessons are offered again.
        QCOMPARE(panel->tableView()->rowCount(), 6);
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(all->text(), QStringLiteral("取消全选"));
        for (int row = 0; row < 6; ++row)
            QVERIFY(panel->cellAt(row)->isButtonSelected());
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // After confirming, the chooser closes.
        QTRY_VERIFY(panel->isHidden());
        auto box = JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("R6"));
        QVERIFY(box);
        // The box counts all six lessons.
        QCOMPARE(box->courseCount, 6);
        // Six lesson records are stored.
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("R6")).size(), 6);
        // Five start, the limit of the queue.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 5);
        // Nothing is left in the chooser to offer.
        QCOMPARE(panel->tableView()->rowCount(), 0);
    }

    // A confirmation whose lessons the download store refuses (their links, or their
    // rows as on a full disk) takes away the .part files their starts opened with
    // them: nothing is left for 清空 to find.
    void aRefusedConfirmationLeavesNoPartFile_data()
    {
        QTest::addColumn<QStringList>("refusal");
        QTest::addColumn<int>("lessons");
        // The link table refuses its inserts, with three lessons.
        QTest::newRow("links refused") << QStringList{
            QStringLiteral("create table t_courseIDAndCourseBoxID (id integer primary key autoincrement, "
                           "courseId text, courseBoxId text, userId text)"),
            QStringLiteral("create trigger refuse before insert on t_courseIDAndCourseBoxID "
                           "begin select raise(abort, 'refused'); end")} << 3;
        // The lesson table refuses its inserts with SQLite's full-disk message, with six lessons.
        QTest::newRow("rows refused, disk full") << QStringList{
            QStringLiteral("create table if not exists t_course (courseId text primary key, courseName text, "
                           "videoId text,  timesOfDownload integer, filePath text, downloadState integer, "
                           "documentByte bigint, downloadedByte bigint)"),
            QStringLiteral("create trigger refuse before insert on t_course "
                           "begin select raise(abort, 'database or disk is full'); end")} << 6;
    }
    void aRefusedConfirmationLeavesNoPartFile()
    {
        QFETCH(QStringList, refusal);
        QFETCH(int, lessons);
        // Plants the refusal.
        plantDatabase(refusal);
        // lessons is the count from the table row.
        const auto manager = classWithLessons(QStringLiteral("P7"), QStringLiteral("证券从业 冲刺班"), QStringLiteral("p7"), lessons);
        auto *video = new jr::ViewController;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, manager);
        QVERIFY(panel);
        // Selects all, then confirms.
        QTest::mouseClick(panel->bottomView()->seletedAllBtn(), Qt::LeftButton);
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // One alert.
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        // The count in the message matches the number of lessons.
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(),
                 QStringLiteral("%1条未能加入缓存列表：本机的下载记录无法保存").arg(lessons));
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
        // No task runs.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 0);
        const QDir folder(JRDownloadPaths::downloadsDirectory());
        const QStringList parts{QStringLiteral("*.part")};
        // No .part file is left, hidden or system files included.
        QCOMPARE(folder.entryList(parts, QDir::Files | QDir::Hidden | QDir::System), QStringList());
        // Nor does a writer that closes late bring one back.
        QTest::qWait(300);
        // Still none after the wait.
        QCOMPARE(folder.entryList(parts, QDir::Files | QDir::Hidden | QDir::System), QStringList());
        // The cache finds no file without a record, so "清空" has nothing to find.
        QCOMPARE(JRDownloadCourseCacheTool::orphanedFiles(), QStringList());
    }

    // The server goes away under five running lessons and comes back: at once, or
    // after refusing the tries of a 20-30 s cut (the waits of 10 s and 20 s end in it).
    void aServerThatGoesAwayLeavesRowsPausedThatGoOnByThemselves_data()
    {
        QTest::addColumn<int>("triesDuringTheCut");
        // The server comes back before any try.
        QTest::newRow("back before the first try") << 0;
        // Two tries are refused before the server comes back.
        QTest::newRow("two tries refused") << 2;
    }
    void aServerThatGoesAwayLeavesRowsPausedThatGoOnByThemselves()
    {
        QFETCH(int, triesDuringTheCut);
        Waits waits;
        addBox(QStringLiteral("G1"), 5);
        // 4 MiB per video, held after 1 MiB.
        const qint64 size = 4 * 1048576;
        for (int i = 1; i <= 5; ++i) {
            setMedia(QStringLiteral("vidg%1").arg(i), size, -1, 1048576);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("g%1").arg(i), QStringLiteral("G1"), 0));
        }
        auto *detail = openDetail(QStringLiteral("G1"));
        QTest::mouseClick(detail->headerView()->pauseAllBtn(), Qt::LeftButton);
        // Up to 6 s for all five to run.
        QTRY_COMPARE_WITH_TIMEOUT(ZSShareDownloadOperation::downloadTaskCount(), 5, 6000);
        // True when every row shows the given size text.
        const auto rowsRead = [&](const QString &text) {
            for (int i = 0; i < 5; ++i)
                if (detail->cellAt(i)->progressLabel()->text() != text)
                    return false;
            return true;
        };
        // Waits until all rows show 1.00MB of 4.00MB.
        QTRY_VERIFY_WITH_TIMEOUT(rowsRead(QStringLiteral("1.00MB/4.00MB")), 20000);

        // The server goes away.
        m_server->stop();
        const QString why = QStringLiteral("网络连接失败，稍后自动重试");
        // Five waits of 10000 ms: one for each lesson, all of the same length.
        QTRY_COMPARE_WITH_TIMEOUT(waits.delays, QList<int>(5, 10000), 15000);
        for (int i = 0; i < 5; ++i) {
            JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("g%1").arg(i + 1));
            // Each lesson is stored paused within 6 s.
            QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("g%1").arg(i + 1)), 2, 6000);
        }
        // The screen's own copies of the records also say paused.
        QTRY_VERIFY(std::all_of(detail->downloadDetailModels().begin(), detail->downloadDetailModels().end(),
                                [](const JRDownloadCourseModelPtr &m) { return m->downloadState() == 2; }));
        for (int i = 0; i < 5; ++i) {
            JRDownloadDetailCell *cell = detail->cellAt(i);
            // Each row reads paused, keeps its bar and its 1.00MB of 4.00MB, and shows the failure
            // reason.
            QCOMPARE(cell->downloadBtnImageName(), QStringLiteral("stopLoad"));
            QVERIFY(cell->progressView()->isVisible());
            QCOMPARE(cell->progressLabel()->text(), QStringLiteral("1.00MB/4.00MB"));
            QCOMPARE(cell->reason(), why);
            QVERIFY(cell->reasonLabel()->isVisible());
            // Its description is the paused text, then the reason after "，".
            QCOMPARE(cell->accessibleDescription(), QStringLiteral("已暂停 1.00MB/4.00MB，") + why);
            // The record keeps the 1 MiB.
            QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("g%1").arg(i + 1))
                         ->downloadedByte(),
                     1048576);
        }

        // Each try finds nobody: the rows and the records keep the lessons' size.
        for (int tried = 1; tried <= triesDuringTheCut; ++tried) {
            // Fires the tries while the server is still gone.
            waits.fireAll();
            // Each lesson fails and asks again, so the count grows by five per round: 10 after the
            // first, 15 after the second.
            QTRY_COMPARE_WITH_TIMEOUT(waits.delays.size(), 5 * (tried + 1), 15000);
            QTRY_VERIFY(rowsRead(QStringLiteral("1.00MB/4.00MB")));
            for (int i = 0; i < 5; ++i) {
                JRDownloadDetailCell *cell = detail->cellAt(i);
                QTRY_COMPARE(cell->accessibleDescription(), QStringLiteral("已暂停 1.00MB/4.00MB，") + why);
                // 250 for a quarter: 1 MiB of 4 MiB.
                QCOMPARE(cell->progressView()->value(), 250);
                const auto stored =
                    JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("g%1").arg(i + 1));
                QCOMPARE(stored->documentByte(), size);
                // A failed try keeps the lesson's size and its bytes.
                QCOMPARE(stored->downloadedByte(), 1048576);
            }
        }

        // Back at its address: at their time the lessons go on from their bytes.
        QVERIFY(m_server->restartOnSamePort());
        // The holds are removed, so the lessons can finish.
        for (int i = 1; i <= 5; ++i)
            setMedia(QStringLiteral("vidg%1").arg(i), size);
        // The tries fire.
        waits.fireAll();
        for (int i = 1; i <= 5; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("g%1").arg(i)), 3, 30000);
        // The fifth row shows the finished image.
        QTRY_VERIFY(detail->cellAt(4) && detail->cellAt(4)->downloadBtnImageName() == QStringLiteral("下载完成48px"));
        // A finished lesson's failure reason is cleared.
        QCOMPARE(detail->cellAt(0)->reason(), QString());
        // Each asked once, from its bytes on disk (their last 8 KB again, compared):
        // nothing lost, next to nothing fetched twice.
        for (int i = 1; i <= 5; ++i) {
            // The server's log for each video.
            const QString video = QStringLiteral("vidg%1").arg(i);
            const auto starts = m_server->get(QStringLiteral("/__media/log?video=") + video).body;
            // One start per lesson, from 1048576 − 8192 = 1040384, 8 KiB before the bytes it had.
            QCOMPARE(QJsonDocument::fromJson(starts).object().value(QStringLiteral("starts")).toArray(),
                     (QJsonArray{1048576 - 8192}));
            // Each file holds exactly the server's bytes.
            QVERIFY(isMediaFile(jrDownloadedLessonFile(QStringLiteral("g%1").arg(i)), video, size));
        }
    }

    // One lesson deleted with the mouse: a right-click on its row.
    void aRightClickOffersDelete()
    {
        addBox(QStringLiteral("RC"), 2);
        for (const char *id : {"c1", "c2"})
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QString::fromLatin1(id), QStringLiteral("RC"), 0));
        // Two lessons, c1 and c2.
        auto *detail = openDetail(QStringLiteral("RC"));
        // Row 1 is lesson c2.
        JRDownloadDetailCell *cell = detail->cellAt(1);
        QStringList offered;
        // The context menu runs its own event loop, so a timer polls every 20 ms for the open
        // menu.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // activePopupWidget is the menu once it is open.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The timer stops so the menu is handled once.
            poll.stop();
            for (QAction *a : menu->actions())
                offered << a->text();
            QAction *del = menu->actions().value(0);
            // Clicks the first action, at the centre of its area.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
        });
        poll.start();
        // As the window system delivers it, over the row's title.
        QWidget *window = cell->window();
        // The right-click goes through the window handle, at (40, 20) on the row, the way the
        // window system delivers it.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, cell->mapTo(window, QPoint(40, 20)));
        // The menu offers only "删除".
        QTRY_COMPARE(offered, QStringList{QStringLiteral("删除")});
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        // The alert names lesson c2.
        QCOMPARE(jr::AlertView::visibleAlerts().last()->message(), QStringLiteral("您是否确定删除“第c2讲 基金概述”？"));
        // Opened by the mouse, it has the keys on "取消" all the same, and shows it.
        auto *focused = qobject_cast<QPushButton *>(cell->window()->focusWidget());
        // The keys are on "取消" even though the alert was opened with the mouse.
        QVERIFY(focused);
        QCOMPARE(focused->text(), QStringLiteral("取消"));
        // The focus ring shows where the keys are.
        QVERIFY(jr::FocusRing::current() && jr::FocusRing::current()->target() == focused);
        // Confirms with "删除".
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_COMPARE(detail->tableView()->rowCount(), 1);
        // Lesson c2 is gone.
        QVERIFY(!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("c2")));
        // Lesson c1 is kept.
        QVERIFY(JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("c1")));
    }

    // The chooser over the video at the three sizes, across a resize made while it shows
    // and one made while its screen is hidden; closed, it is gone from screen and tree.
    void chooserFitsItsScreen_data()
    {
        QTest::addColumn<QSize>("opened");
        QTest::addColumn<int>("openedHeight");
        QTest::addColumn<QSize>("later");
        QTest::addColumn<int>("laterHeight");
        QTest::addColumn<bool>("whileHidden");
        const QSize small(320, 480), phone(375, 667), desk(1280, 900);
        // The chooser is 272 pixels high on 320x480, and 360 pixels high on 375x667 and on
        // 1280x900.
        QTest::newRow("320x480, widened to 1280x900") << small << 272 << desk << 360 << false;
        QTest::newRow("1280x900, narrowed to 320x480") << desk << 360 << small << 272 << false;
        // Resizing while the screen is hidden exercises the layout the chooser does when it is
        // shown again.
        QTest::newRow("375x667, made 1280x900 while hidden") << phone << 360 << desk << 360 << true;
        QTest::newRow("1280x900, made 320x480 while hidden") << desk << 360 << small << 272 << true;
        QTest::newRow("320x480, made 375x667 while hidden") << small << 272 << phone << 360 << true;
    }
    void chooserFitsItsScreen()
    {
        QFETCH(QSize, opened);
        QFETCH(int, openedHeight);
        QFETCH(QSize, later);
        QFETCH(int, laterHeight);
        QFETCH(bool, whileHidden);
        // Lessons without video ids: nothing in this case downloads.
        auto manager = std::make_shared<JRCourseManger>();
        manager->setClassId(QStringLiteral("P1"));
        manager->setClassName(QStringLiteral("证券从业 面板课"));
        QList<JRCourseItemPtr> lessons;
        for (int i = 1; i <= 3; ++i) {
            auto lesson = std::make_shared<JRCourseItem>();
            lesson->setCourseId(QStringLiteral("p%1").arg(i));
            lesson->setCourseName(QStringLiteral("第%1讲").arg(i));
            lesson->setClassId(QStringLiteral("P1"));
            lessons << lesson;
        }
        manager->appendInfoListWithArray(lessons);
        // The size the chooser opens at.
        m_nav->resize(opened);
        auto *video = new ScreenWithBar;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, manager);
        // Laid along the bottom at the full width: y is the screen's height minus the chooser's
        // height.
        QTRY_COMPARE(panel->geometry(),
                     QRect(0, video->height() - openedHeight, opened.width(), openedHeight));

        if (whileHidden) {
            // Another screen covers the video screen.
            auto *other = new jr::ViewController;
            m_nav->pushViewController(other, false);
            QTRY_VERIFY(!video->isVisible());
            // Resized while the video screen is hidden.
            m_nav->resize(later);
            QTest::qWait(0);
            // Back on the video screen.
            m_nav->popViewControllerAnimated(false);
            QTRY_VERIFY(video->isVisible());
        } else {
            m_nav->resize(later);
        }
        // The screen takes the new width.
        QTRY_COMPARE(video->width(), later.width());
        // The chooser follows the new size, along the bottom.
        QTRY_COMPARE(panel->geometry(), QRect(0, video->height() - laterHeight, later.width(), laterHeight));
        QVERIFY(panel->isVisible());
        // "全选" takes half the width.
        QCOMPARE(panel->bottomView()->seletedAllBtn()->width(), later.width() / 2);
        // "确认缓存" ends at the right edge.
        QCOMPARE(panel->bottomView()->comfirmBtn()->geometry().right() + 1, later.width());
        // The third lesson's row spans the full width.
        QCOMPARE(panel->tableView()->rowAt(2)->width(), later.width());
        // The title is 100 by 27 pixels and centred: at 320 wide x is 110, at 1280 wide x is 590.
        QCOMPARE(panel->headerView()->titleLabel()->geometry(), QRect((later.width() - 100) / 2, 0, 100, 27));
        // A screen reader finds "确认缓存" while the chooser shows.
        QVERIFY(spokenNames(m_nav.get()).contains(QStringLiteral("确认缓存")));
        // Above the screen's own bar: a click where "全选" shows reaches it.
        QWidget *window = panel->window();
        // "全选" is where the click lands.
        QPushButton *selectAll = panel->bottomView()->seletedAllBtn();
        QCoreApplication::processEvents(); // what follows the screen's own layout
        // The click goes through the window handle at "全选"'s centre in window coordinates, so it
        // reaches whatever is on top there, the chooser or the screen's own bar.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, selectAll->mapTo(window, selectAll->rect().center()));
        // The click reached "全选".
        QTRY_COMPARE(selectAll->text(), QStringLiteral("取消全选"));

        // The cancel button closes the chooser.
        QTest::mouseClick(panel->headerView()->cancelBtn(), Qt::LeftButton);
        QTRY_VERIFY(panel->isHidden());
        QTest::qWait(300); // past the slide's own end
        // Still hidden after the slide's own end.
        QVERIFY(panel->isHidden());
        const QStringList names = spokenNames(m_nav.get());
        // A screen reader no longer finds any of the chooser's names.
        QVERIFY(!names.contains(QStringLiteral("确认缓存")));
        QVERIFY(!names.contains(QStringLiteral("全选")));
        QVERIFY(!names.contains(QStringLiteral("缓存视频")));
    }

    // Class pictures keep their shape at every width: as high as the row, 16:9 wide.
    void managerPicturesKeepTheirShape_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    void managerPicturesKeepTheirShape()
    {
        QFETCH(QSize, window);
        // The window size for this row.
        m_nav->resize(window);
        JRDownloadCourseBoxModel box;
        box.classId = QStringLiteral("I1");
        box.className = QStringLiteral("证券从业 图片课");
        // The stand-in's class pictures are 320x180, class 3 in purple.
        box.iconURL = m_server->baseUrl() + QStringLiteral("/images/class/3_ios@2x.jpg");
        // The box record is stored with one lesson.
        box.courseCount = 1;
        JRDownloadCourseBoxCacheTool::addDownloadManagerModel(box);
        auto *manager = new JRDownloadManagerController;
        m_nav->pushViewController(manager, false);
        QTest::qWait(0);
        // The boxes are reloaded so the stored box is listed.
        manager->reloadBoxes();
        JRDownloadManagerCell *cell = manager->cellAt(0);
        // Row 0 shows the box.
        QVERIFY(cell);
        // The picture's pixels are the only coloured ones of the row (its text and
        // icons are grey).
        const auto extent = [&](bool across) {
            // The row is grabbed again on each call, to follow the picture as it loads.
            const QImage shot = cell->grab().toImage();
            int n = 0;
            // The length along the chosen axis.
            const int length = across ? shot.width() : shot.height();
            for (int i = 0; i < length; ++i)
                n += QColor(shot.pixel(across ? i : 40, across ? 43 : i)).hsvSaturation() > 20;
            return n;
        };
        // Once it has come: the placeholder shows until then.
        QTRY_COMPARE_WITH_TIMEOUT(extent(false), 74, 10000);
        // 74 × 16 / 9 ≈ 131.6, so the picture's width must be 132, give or take a pixel.
        QVERIFY2(qAbs(extent(true) - 132) <= 1, qPrintable(QString::number(extent(true))));
        // The title starts at x 142.
        QCOMPARE(cell->titleLabel()->x(), 142);
    }

    void aLessonListedTwiceIsOfferedOnce()
    {
        auto manager = std::make_shared<JRCourseManger>();
        manager->setClassId(QStringLiteral("D1"));
        manager->setClassName(QStringLiteral("证券从业 重复课"));
        QList<JRCourseItemPtr> lessons;
        // Lesson d1 is listed twice, the second time under a replay title.
        for (const auto &[id, title] : {std::pair{"d1", "第1讲"}, {"d2", "第2讲"}, {"d1", "第1讲（重播）"}}) {
            auto lesson = std::make_shared<JRCourseItem>();
            lesson->setCourseId(QString::fromLatin1(id));
            lesson->setCourseName(QString::fromUtf8(title));
            lesson->setCCVideoId(QStringLiteral("vid") + QString::fromLatin1(id));
            lesson->setClassId(QStringLiteral("D1"));
            lessons << lesson;
        }
        // 64 KiB each with no hold, so both lessons finish.
        setMedia(QStringLiteral("vidd1"), 64 * 1024);
        setMedia(QStringLiteral("vidd2"), 64 * 1024);
        manager->appendInfoListWithArray(lessons);
        auto *video = new jr::ViewController;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, manager);
        // The chooser offers two rows: d1 only once.
        QCOMPARE(panel->tableView()->rowCount(), 2);
        QTest::mouseClick(panel->bottomView()->seletedAllBtn(), Qt::LeftButton);
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // Two lessons are added.
        QTRY_COMPARE(hudText(), QStringLiteral("2条加入了缓存列表"));
        // The box counts two.
        QCOMPARE(JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("D1"))->courseCount, 2);
        // Up to 20 s for d1's file to finish.
        QTRY_VERIFY_WITH_TIMEOUT(!jrDownloadedLessonFile(QStringLiteral("d1")).isEmpty(), 20000);
        // The file is named from the first listing's title, "第1讲", not the replay's.
        QCOMPARE(QFileInfo(jrDownloadedLessonFile(QStringLiteral("d1"))).fileName(), QStringLiteral("第1讲_d1.pcm"));
    }

    void anEmptyManagerSaysSoAndClearsNothing_data()
    {
        QTest::addColumn<bool>("inTab");
        QTest::addColumn<bool>("cleared");
        // The manager on its own, with nothing ever downloaded.
        QTest::newRow("on its own, nothing ever downloaded") << false << false;
        // The manager on its own, after clearing one finished lesson.
        QTest::newRow("on its own, after 清空") << false << true;
        // In 在线学习, with nothing ever downloaded.
        QTest::newRow("in 在线学习, nothing ever downloaded") << true << false;
        // In 在线学习, after clearing one finished lesson.
        QTest::newRow("in 在线学习, after 清空") << true << true;
    }

    // 下载管理 with nothing in it says so in the words of an empty box, and its 清空 (the
    // one the user sees) is off and out of the way of the keys: it asks nothing. Cleared
    // by keys, the keys land on those words. A box that comes brings both back.
    void anEmptyManagerSaysSoAndClearsNothing()
    {
        QFETCH(bool, inTab);
        QFETCH(bool, cleared);
        if (cleared) {
            // A finished lesson with a 1 MiB file gives "清空" something to clear.
            addBox(QStringLiteral("E1"), 1);
            auto lesson = record(QStringLiteral("e1"), QStringLiteral("E1"), 3);
            QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(lesson));
            JRDownloadPaths::ensureDownloadsDirectory();
            QFile f(lesson->filePath());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(1048576));
        }
        // A QPointer, so the case sees null if the page is deleted.
        QPointer<JRDownloadManagerController> manager;
        // Returns the "清空" the user sees, in either setting.
        std::function<QAbstractButton *()> clean;
        jr::course::setDownloadsPageFactory([&manager]() -> jr::ViewController * {
            manager = new JRDownloadManagerController;
            return manager;
        });
        const auto noPage = qScopeGuard([] { jr::course::setDownloadsPageFactory(nullptr); });
        if (inTab) {
            // The manager as the tab's downloads page.
            JRLearnOnlineController *tab = openDownloadsPageOfTab();
            QVERIFY(tab);
            QTRY_VERIFY(manager && manager->isVisible());
            // In the tab, the visible "清空" is the tab's left bar item.
            clean = [tab] { return qobject_cast<QAbstractButton *>(tab->navigationItem()->leftBarButtonItem()); };
        } else {
            // The manager pushed on its own.
            manager = new JRDownloadManagerController;
            m_nav->pushViewController(manager, false);
            QTRY_VERIFY(manager->isVisible());
            // On its own, the visible "清空" is the manager's own button.
            clean = [&manager] { return static_cast<QAbstractButton *>(manager->cleanButton()); };
        }
        // The keys need the active window.
        QApplication::setActiveWindow(m_nav.get());
        // "清空" is shown.
        QTRY_VERIFY(clean() && clean()->isVisible());
        QCOMPARE(clean()->text(), QStringLiteral("清空"));
        if (cleared) {
            // One box is listed before clearing.
            QCOMPARE(manager->tableView()->rowCount(), 1);
            // The empty notice is hidden while a box is listed.
            QVERIFY(!manager->emptyView()->isVisible());
            // "清空" works while there is something to clear.
            QVERIFY(clean()->isEnabled());
            clean()->setFocus(Qt::TabFocusReason);
            // Space on "清空" opens the question.
            QTest::keyClick(clean(), Qt::Key_Space);
            QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
            QCOMPARE(jr::AlertView::visibleAlerts().first()->message(), QStringLiteral("是否清空所有已下载的视频？"));
            // From the safe 不清空 to 清空, and pressed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Tab moves to "清空" in the alert.
            QCOMPARE(qobject_cast<QAbstractButton *>(QApplication::focusWidget())->text(), QStringLiteral("清空"));
            // Space confirms.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
            // The boxes are gone.
            QTRY_COMPARE(manager->tableView()->rowCount(), 0);
        }
        QLabel *notice = manager->emptyView();
        // The empty notice is shown.
        QTRY_VERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("暂无下载的视频"));
        // Under the disk bar, where the rows would be, and read whole.
        const QRect bar(manager->spaceView()->mapTo(manager, QPoint()), manager->spaceView()->size());
        // The notice's area in the manager's coordinates.
        const QRect words(notice->mapTo(manager, QPoint()), notice->size());
        // It sits under the disk bar, where the rows would be.
        QVERIFY(words.top() >= bar.bottom());
        // It lies fully inside the manager.
        QVERIFY(manager->rect().contains(words));
        // Its words are not cut.
        QVERIFY(notice->fontMetrics().horizontalAdvance(notice->text()) <= words.width());
        // "清空" is off.
        QVERIFY(!clean()->isEnabled());
        // The keys never reach it.
        QCOMPARE(clean()->focusPolicy(), Qt::NoFocus);
        if (cleared)
            QTRY_COMPARE(QApplication::focusWidget(), notice);
        // A click on the disabled "清空" asks nothing.
        QTest::mouseClick(clean(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());

        addBox(QStringLiteral("E2"), 1);
        // A box comes.
        QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("e2"), QStringLiteral("E2"), 0)));
        // The boxes are reloaded.
        manager->reloadBoxes();
        // One box is listed.
        QCOMPARE(manager->tableView()->rowCount(), 1);
        // The notice hides.
        QVERIFY(!notice->isVisible());
        QVERIFY(clean()->isEnabled());
        // "清空" is enabled and can take the keys again.
        QCOMPARE(clean()->focusPolicy(), Qt::StrongFocus);
    }

    void managerListsBoxesWithSizes()
    {
        auto *manager = new JRDownloadManagerController;
        m_nav->pushViewController(manager, false);
        QTest::qWait(0);
        // The screen's title is "下载管理".
        QCOMPARE(manager->title(), QStringLiteral("下载管理"));
        QCOMPARE(manager->tableView()->rowCount(), 0);
        // With nothing listed, "清空" asks nothing.
        QTest::mouseClick(manager->cleanButton(), Qt::LeftButton);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());

        addBox(QStringLiteral("M1"), 2);
        // Lesson 81 is finished.
        auto a = record(QStringLiteral("81"), QStringLiteral("M1"), 3);
        // Lesson 82 is downloading.
        auto b = record(QStringLiteral("82"), QStringLiteral("M1"), 1);
        JRDownloadCourseCacheTool::addDownloadDetailModel(a);
        JRDownloadCourseCacheTool::addDownloadDetailModel(b);
        JRDownloadPaths::ensureDownloadsDirectory();
        // Lesson 81 gets a 3 MiB file; lesson 82 gets half a MiB in its .part.
        for (const auto &[path, size] : {std::pair{a->filePath(), 3 * 1048576}, {b->filePath() + ".part", 1048576 / 2}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size));
        }
        // User 2002 adds box M2, which holds lesson 81 too.
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("2002"));
        addBox(QStringLiteral("M2"), 1);
        JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("81"), QStringLiteral("M2"), 0));
        // Back to user 1001.
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));

        manager->reloadBoxes();
        // Only user 1001's box is listed.
        QCOMPARE(manager->tableView()->rowCount(), 1);
        JRDownloadManagerCell *cell = manager->cellAt(0);
        // The title from the box record.
        QCOMPARE(cell->titleLabel()->text(), QStringLiteral("证券从业 精讲班 M1"));
        QCOMPARE(cell->courseCountText(), QStringLiteral("2"));
        // 3 MiB + 0.5 MiB gives "3.5M".
        QCOMPARE(cell->courseSizeText(), QStringLiteral("3.5M"));
        // The address the row loads its picture from.
        QCOMPARE(cell->iconAddress(), QStringLiteral("http://127.0.0.1:1/p_ios@3x.jpg"));

        // A tap on the row opens its detail screen.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(100, 40));
        auto *detail = qobject_cast<JRDownloadDetailController *>(m_nav->topViewController());
        QVERIFY(detail);
        // The detail screen lists both lessons.
        QCOMPARE(detail->tableView()->rowCount(), 2);
        m_nav->popViewControllerAnimated(false);

        QTest::mouseClick(manager->cleanButton(), Qt::LeftButton);
        QCOMPARE(jr::AlertView::visibleAlerts().last()->message(), QStringLiteral("是否清空所有已下载的视频？"));
        // Confirms clearing.
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        // No box is left for user 1001.
        QCOMPARE(manager->tableView()->rowCount(), 0);
        QVERIFY(QFile::exists(a->filePath())); // the other user's box still links it
        // Lesson 82's .part file is removed.
        QVERIFY(!QFile::exists(b->filePath() + ".part"));
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("2002"));
        // User 2002 still has box M2.
        QCOMPARE(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().size(), 1);
        // M2's lesson 81 reads finished (3), though it was added for M2 as 0. It is the same
        // lesson M1 stored as finished.
        QCOMPARE(JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QStringLiteral("M2")).first()->downloadState(), 3);
    }

    // Random bytes or a FIFO where the download records belong: the user is told once,
    // and lessons handed over afterwards download and show in 下载管理.
    void damagedRecordsAreToldAndStartAfresh_data()
    {
        QTest::addColumn<bool>("fifo");
        // 32 KiB of random bytes in place of the records.
        QTest::newRow("random bytes") << false;
        // A FIFO in place of the records. Opening a FIFO for reading waits until a writer appears.
        QTest::newRow("FIFO") << true;
    }
    void damagedRecordsAreToldAndStartAfresh()
    {
        QFETCH(bool, fifo);
        JRDownloadPaths::ensureDownloadsDirectory();
        // The path encoded for the POSIX call.
        const QByteArray path = QFile::encodeName(jrDownloadDatabasePath());
        if (fifo) {
            // A FIFO readable and writable only by its owner.
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else {
            QFile f(QFile::decodeName(path));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Filled with random bytes.
            QByteArray junk(32 * 1024, Qt::Uninitialized);
            for (char &c : junk)
                c = char(QRandomGenerator::global()->bounded(256));
            f.write(junk);
        }
        JRDownloadManagerController::tellWhenRecordsAreSetAside();
        const auto forget = qScopeGuard([] { jrSetDownloadDatabaseSetAsideNotice(nullptr); });

        const auto lessons = classWithLessons(QStringLiteral("D7"), QStringLiteral("证券从业 冲刺班"), QStringLiteral("d7"), 2);
        for (int i = 1; i <= 2; ++i)
            setMedia(QStringLiteral("cvd7%1").arg(i), 96 * 1024);
        auto *video = new jr::ViewController;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);
        // The chooser is the first to open the records.
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, lessons);
        QVERIFY(panel);
        // One alert.
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
        // The alert's title is "提 示".
        QCOMPARE(alert->title(), QStringLiteral("提 示"));
        QCOMPARE(alert->message(),
                 QStringLiteral("本机保存的下载记录无法读取，已另存一份并重新开始记录。之前下载的课程请重新下载。"));
        // Its only button is "确定".
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
        // The alert is dismissed.
        alert->clickButtonAtIndex(0);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());

        // The chooser offers both lessons.
        QCOMPARE(panel->tableView()->rowCount(), 2);
        QTest::mouseClick(panel->bottomView()->seletedAllBtn(), Qt::LeftButton);
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // Both are added.
        QTRY_COMPARE(hudText(), QStringLiteral("2条加入了缓存列表"));
        QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("d72")), 3, 30000);
        // Both finish, each within 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(storedState(QStringLiteral("d71")), 3, 30000);

        auto *manager = new JRDownloadManagerController;
        m_nav->pushViewController(manager, false);
        QTest::qWait(0);
        // The manager lists one box.
        QCOMPARE(manager->tableView()->rowCount(), 1);
        // Named after the class.
        QCOMPARE(manager->cellAt(0)->titleLabel()->text(), QStringLiteral("证券从业 冲刺班"));
        // With two lessons.
        QCOMPARE(manager->cellAt(0)->courseCountText(), QStringLiteral("2"));
        // A tap opens the detail screen.
        QTest::mouseClick(manager->cellAt(0), Qt::LeftButton, {}, QPoint(100, 40));
        auto *detail = qobject_cast<JRDownloadDetailController *>(m_nav->topViewController());
        QVERIFY(detail);
        // It lists both lessons.
        QCOMPARE(detail->tableView()->rowCount(), 2);
        for (int i = 1; i <= 2; ++i)
            QVERIFY(isMediaFile(jrDownloadedLessonFile(QStringLiteral("d7%1").arg(i)), QStringLiteral("cvd7%1").arg(i),
                                96 * 1024));
        // Said once: the fresh records are read without a word.
        QCoreApplication::processEvents();
        // No second alert.
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // The records are now a regular file at the same path, not the FIFO.
        QVERIFY(QFileInfo(QFile::decodeName(path)).isFile());
    }

    void diskBarText()
    {
        // 16 GB total with 4 free: 12 used, which is 75%, and 4 free, which is 25%.
        QCOMPARE(JRSpaceView::spaceText(16, 4), QStringLiteral("  已用 12.0G(75%), 剩余4.0G(25%)"));
        // The figures come from the volume of the Downloads folder.
        const QStorageInfo volume(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        // Compares to one decimal: both values are multiplied by 10 and rounded, with 1 << 30
        // bytes to a GB.
        QCOMPARE(qRound(JRSpaceView::totalDiskSpaceInGB() * 10), qRound(double(volume.bytesTotal()) / (1 << 30) * 10));
    }

    void chooserFromTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Return on the main keyboard.
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // Enter on the keypad, with the keypad modifier.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    // Tab goes down the panel as it reads (close, the lessons, "全选", "确认缓存");
    // "全选" and "确认缓存" focused are pressed with Return, sent to the window as the
    // system sends it.
    void chooserFromTheKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // Three lessons in class K1.
        const auto manager = classWithLessons(QStringLiteral("K1"), QStringLiteral("银行从业 键盘班"), QStringLiteral("k"), 3);
        auto *video = new jr::ViewController;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);
        QApplication::setActiveWindow(m_nav.get());
        // The window must be active for the keys.
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        // The screen's own button that opens the panel has the keys.
        auto *opener = new QPushButton(QStringLiteral("下载"), video);
        // A button on the screen that has the keys before the chooser opens.
        opener->show();
        opener->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(opener->hasFocus());
        // Opens the chooser.
        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, manager);
        QVERIFY(panel);
        QPushButton *selectAll = panel->bottomView()->seletedAllBtn();
        // Waits until the chooser is shown.
        QTRY_VERIFY(selectAll->isVisible());
        // Starts from the close button.
        panel->headerView()->cancelBtn()->setFocus(Qt::TabFocusReason);
        QStringList stops;
        // Six stops: each Tab goes through the window handle, and the name at each stop is
        // recorded.
        for (int i = 0; i < 6; ++i) {
            stops << QApplication::focusWidget()->accessibleName();
            QTest::keyClick(m_nav->windowHandle(), Qt::Key_Tab);
        }
        // The order matches the reading order of the chooser.
        QCOMPARE(stops, (QStringList{QStringLiteral("关闭"), QStringLiteral("第1讲"), QStringLiteral("第2讲"),
                                     QStringLiteral("第3讲"), QStringLiteral("全选"), QStringLiteral("确认缓存")}));
        // Focuses a button, then presses the key under test on the window.
        const auto press = [&](QPushButton *button) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QTest::keyClick(m_nav->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        // A screen reader hears each lesson's choice as a check box's state.
        const auto checkedFor = [&](int row) {
            // True when the row's accessible state is both checkable and checked.
            const QAccessible::State state = QAccessible::queryAccessibleInterface(panel->cellAt(row))->state();
            return state.checkable && state.checked;
        };
        // Pressing "全选" with the key chooses every lesson.
        press(selectAll);
        QCOMPARE(selectAll->text(), QStringLiteral("取消全选"));
        for (int row = 0; row < 3; ++row) {
            QVERIFY(panel->cellAt(row)->isButtonSelected());
            // Each row reads checked.
            QVERIFY(checkedFor(row));
        }
        // Pressing "全选" again clears the choice.
        press(selectAll);
        QCOMPARE(selectAll->text(), QStringLiteral("全选"));
        QVERIFY(!panel->cellAt(0)->isButtonSelected());
        QVERIFY(!checkedFor(0));
        // Space on a lesson chooses it.
        panel->cellAt(1)->setFocus(Qt::TabFocusReason);
        // The keys are on the second lesson.
        QTRY_VERIFY(panel->cellAt(1)->hasFocus());
        // Space chooses it.
        QTest::keyClick(m_nav->windowHandle(), Qt::Key_Space);
        // It reads checked; the first lesson does not.
        QVERIFY(panel->cellAt(1)->isButtonSelected());
        QVERIFY(checkedFor(1));
        QVERIFY(!checkedFor(0));
        // Space again clears it.
        QTest::keyClick(m_nav->windowHandle(), Qt::Key_Space);
        QVERIFY(!panel->cellAt(1)->isButtonSelected());
        QVERIFY(!checkedFor(1));
        // Selects all, then confirms with the key.
        press(selectAll);
        press(panel->bottomView()->comfirmBtn());
        // All three are added.
        QTRY_COMPARE(hudText(), QStringLiteral("3条加入了缓存列表"));
        // The box counts three.
        QCOMPARE(JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("K1"))->courseCount, 3);
        QTRY_VERIFY(panel->isHidden());
        // Closed, it gives the keys back to what opened it.
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    void chooserHandsLessonsOver()
    {
        // Prefix "0" gives lessons 01 to 06.
        const auto manager = classWithLessons(QStringLiteral("C1"), QStringLiteral("基金从业资格 冲刺班"), QStringLiteral("0"), 6);
        // The class picture's address.
        manager->setClassImageUrl(QStringLiteral("http://127.0.0.1:1/c_ios@1x.jpg"));
        auto *video = new jr::ViewController;
        m_nav->pushViewController(video, false);
        QTest::qWait(0);

        JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, manager);
        QVERIFY(panel);
        // 360 pixels high at the default 375x667.
        QCOMPARE(panel->height(), 360);
        // Six lessons offered.
        QCOMPARE(panel->tableView()->rowCount(), 6);
        // The title is "缓存视频".
        QCOMPARE(panel->headerView()->titleLabel()->text(), QStringLiteral("缓存视频"));
        // Tick one, then all, then untick one: "全选" offers the rest again.
        QTest::mouseClick(panel->cellAt(0), Qt::LeftButton);
        // Tapping the first lesson chooses it.
        QVERIFY(panel->cellAt(0)->isButtonSelected());
        QTest::mouseClick(panel->bottomView()->seletedAllBtn(), Qt::LeftButton);
        // "全选" chooses all, and the button then offers "取消全选".
        QCOMPARE(panel->bottomView()->seletedAllBtn()->text(), QStringLiteral("取消全选"));
        QTest::mouseClick(panel->cellAt(3), Qt::LeftButton);
        // Clearing one lesson makes the button offer "全选" again.
        QCOMPARE(panel->bottomView()->seletedAllBtn()->text(), QStringLiteral("全选"));
        // All six are chosen again.
        QTest::mouseClick(panel->bottomView()->seletedAllBtn(), Qt::LeftButton);

        // On a cellular link "不下载" records nothing and keeps the ticks.
        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWWAN);
        // On a mobile link, confirming asks first.
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // The question asks whether to download without Wi-Fi.
        QCOMPARE(jr::AlertView::visibleAlerts().last()->message(), QStringLiteral("您现在用的不是WIFI，您确定要下载？"));
        // The first button declines.
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(0);
        // Nothing was recorded.
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        // The choices are kept.
        QVERIFY(panel->cellAt(5)->isButtonSelected());

        JRReachabilityManger::setForcedStatusForTesting(Status::ReachableViaWiFi);
        QTest::mouseClick(panel->bottomView()->comfirmBtn(), Qt::LeftButton);
        // On Wi-Fi, all six are added.
        QTRY_COMPARE(hudText(), QStringLiteral("6条加入了缓存列表"));
        // Five start.
        QCOMPARE(ZSShareDownloadOperation::downloadTaskCount(), 5);
        // The fifth lesson (05) runs; the sixth (06) waits at 0.
        QCOMPARE(storedState(QStringLiteral("05")), 1);
        QCOMPARE(storedState(QStringLiteral("06")), 0);
        auto box = JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("C1"));
        // The box counts six, under the class's name.
        QCOMPARE(box->courseCount, 6);
        QCOMPARE(box->className, QStringLiteral("基金从业资格 冲刺班"));
        // The first lesson's .part file appears, at once or shortly after.
        QVERIFY(QFileInfo(JRDownloadPaths::downloadsDirectory() + QStringLiteral("/第1讲_01.pcm.part")).exists()
                || QTest::qWaitFor([] {
                       return QFileInfo::exists(JRDownloadPaths::downloadsDirectory() + QStringLiteral("/第1讲_01.pcm.part"));
                   }));
        // The chooser closes.
        QTRY_VERIFY(panel->isHidden());
        // Nothing is left to offer.
        QCOMPARE(panel->tableView()->rowCount(), 0);
        QCOMPARE(panel->bottomView()->seletedAllBtn()->text(), QStringLiteral("全选"));
        // "全选" is disabled.
        QVERIFY(!panel->bottomView()->seletedAllBtn()->isEnabled());
        // Everything is in the list now: the button only tells so.
        JRLearnDownloadView::showForCourse(video, manager);
        // With everything already listed, opening the chooser only shows a message.
        QTRY_VERIFY(aToastSays(QStringLiteral("所有视频已全被缓存")));
        // The chooser stays hidden.
        QVERIFY(panel->isHidden());
    }
#endif
};

JR_TEST_GUI_MAIN(TestDownloadScreens)
#include "tst_download_screens.moc"
