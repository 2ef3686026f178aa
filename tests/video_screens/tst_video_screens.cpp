// The video screens on a scripted media engine against the stand-in, in three programs
// from this source: the screens, and the playing itself on the real engine (the
// slider, a seek, a swipe: JR_VIDEO_PLAYING; the end of a clip: JR_VIDEO_ENDS as well).
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "course/screens/CourseHooks.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRActivityIndicator.h"
#include "video/core/JRVideoTools.h"
#include "video/screens/JRVideoPlayerController.h"
#include "video/screens/JRVideoPlayerOffLineController.h"
#include "video/screens/SeekOverlayView.h"
#include "video/screens/VideoPicture.h"
#include "video/screens/VideoScreenHooks.h"
#include "news/screens/JRConsultingCommentCell.h"

#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/PlainProxy.h"
#include "tests/support/TestIsolation.h"
#include "tests/video_screens/VideoScreenRig.h"

#include <algorithm>
#include <memory>

#include <QAccessible>

#include <QLabel>
#include <QScopeGuard>
#include <QVideoFrame>
#include <QVideoSink>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

using jr::video::MediaBackend;
using newstest::Stage;
using newstest::queryValue;

namespace {

// The clip file the offline player and the downloaded-lesson cases play. Tests copy it into a
// QTemporaryDir when they need a file of their own. On the scripted engine, any non-empty source
// reports 120000 ms, so screens show 00:02:00. On the real engine the announced length is
// 00:00:12.
const QString kClip = QStringLiteral(JR_CLIP_DIR "/clip-0.webm");

// Points at the PromptBackend most recently made by the factory that initTestCase installs, so it
// always belongs to the newest player. A test that checks a backend after its screen is popped
// copies the pointer first (as at 419), because a later screen would replace it.
PromptBackend *g_backend = nullptr;

// Reads the per-route counters from the server's control endpoint and returns the "playinfo" one.
// If the body is not a JSON object or the key is missing, QJsonValue::toInt gives 0.
int playInfoRequests(jr::test::TestServer &server)
{
    return QJsonDocument::fromJson(server.get(QStringLiteral("/videocloud/__control/count")).body)
        .object().value(QStringLiteral("playinfo")).toInt();
}

// The count once requests already on their way have landed.
[[maybe_unused]] int settledPlayInfoRequests(jr::test::TestServer &server)
{
    // Starting from -1 makes the loop run at least once, since a count is never negative. It stops
    // once two reads 300 ms apart agree. Counts of 3, 4, 4 return 4 after two waits.
    int seen = -1;
    int now = playInfoRequests(server);
    while (now != seen) {
        seen = now;
        QTest::qWait(300);
        now = playInfoRequests(server);
    }
    return now;
}

// Some helpers serve only one of the two programs built from this source.
[[maybe_unused]] void postReachability(JRReachabilityManger::NetworkStatus status)
{
    // Only posts the notice with the status's userInfo; it does not change the forced status.
    // Tests that want the screen to find the network changed call setForcedStatusForTesting first
    // (1095-1096, 1411-1412).
    jr::NotificationCenter::defaultCenter().postNotification(QStringLiteral("kReachabilityChangedNotification"), nullptr,
                                                             JRReachabilityManger::userInfoFor(status));
}

// Titles of the alerts on show, in the order visibleAlerts gives them. Tests check with contains
// or compare the whole list.
[[maybe_unused]] QStringList alertTitles()
{
    QStringList out;
    for (jr::AlertView *a : jr::AlertView::visibleAlerts())
        out << a->title();
    return out;
}

// Alerts are deleted with deleteLater, so the short qWait runs the event loop and lets those
// deferred deletions happen before the next step or the Stage reset.
void closeAlerts()
{
    for (jr::AlertView *a : jr::AlertView::visibleAlerts())
        a->deleteLater();
    QTest::qWait(1);
}

} // namespace

// The slots are split by preprocessor blocks. Without JR_VIDEO_PLAYING come the screen tests on
// the scripted engine. JR_VIDEO_PLAYING without JR_VIDEO_ENDS adds the slider, seek and swipe
// tests. JR_VIDEO_ENDS adds the end-of-clip tests.
class TstVideoScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any data function, so the _data functions that read the database (as at
    // 782) already have a server.
    void initTestCase();
    // Per-test setup. Every test starts from the same network, login and Wi-Fi viewing settings
    // and a fresh Stage.
    void init();
    void cleanup();

#ifndef JR_VIDEO_PLAYING
    // Scripted-engine tests of the open-class and lesson screens: building, network rules,
    // comments, lessons, failures and layout. Each _data slot supplies the rows for the slot of
    // the same name that follows it.
    void openClassBuildsOnceAndAsksOncePerShowing();
    void networkRule_data();
    void networkRule();
    void pushOpenedClassCommentsStopAtTheMissingCategory();
    void commentsReadAfterAFailureTakeItAway_data();
    void commentsReadAfterAFailureTakeItAway();
    void commentPagingCountsOnlyPagesRead();
    void commentsFillATallWindowThenRest_data();
    void commentsFillATallWindowThenRest();
    void aFailedPullKeepsTheCommentsAndTheirPaging_data();
    void aFailedPullKeepsTheCommentsAndTheirPaging();
    void postingRefusesBlankAndSendsEveryParameter();
    void commentToldAwayFromItsClassNamesIt_data();
    void commentToldAwayFromItsClassNamesIt();
    void loggedOutPostDetoursThroughLogin();
    void lostPostIsLookedForInTheComments_data();
    void lostPostIsLookedForInTheComments();
    void releaseOverPictureResumes();
    void tapsKeysAndWheel();
    void lessonFromFileWithoutNetwork();
    void lessonWithoutNetworkOffersWayBack();
    void lessonListAndSwitch();
    void lessonSwitchDropsTheLastLessonsLatePage_data();
    void lessonSwitchDropsTheLastLessonsLatePage();
    void lessonSwitchedOfflineStartsItsCommentsAfresh_data();
    void lessonSwitchedOfflineStartsItsCommentsAfresh();
    void lessonSwitchedOfflineIsShownAndLoadsWhenTheNetworkReturns_data();
    void lessonSwitchedOfflineIsShownAndLoadsWhenTheNetworkReturns();
    void offlinePlayer();
    void failedPlayInformationShowsAndRetries_data();
    void failedPlayInformationShowsAndRetries();
    void failedPlayDetailsShowAndRetry();
    void playDetailsTurnedAwayByTheProxySayWhy();
    void lostPlayDetailsAreNotAskedAgain();
    void playAfterFailedDetailsAsksAgain_data();
    void playAfterFailedDetailsAsksAgain();
    void nothingShowsBeforeTheDetails();
    void playButtonFollowsRealState();
    void pictureFollowsWindow_data();
    void pictureFollowsWindow();
    void fullScreenTakesTheScreenAndWheelShowsVolume();
#endif
#if defined(JR_VIDEO_PLAYING) && !defined(JR_VIDEO_ENDS)
    // These two use the scripted engine or the real one according to their own bodies. Only the
    // second calls openOnRealEngine.
    void sliderReleasePlaysFromThere_data();
    void sliderReleasePlaysFromThere();
    void pausedSliderReleasePlaysOnRealEngine_data();
    void pausedSliderReleasePlaysOnRealEngine();
#endif
#ifndef JR_VIDEO_PLAYING
    // Widget-level checks: spinner, comment rows, offline framing, the Tab walk, the keyboard, the
    // introduction and text contrast.
    void commentListSpinner();
    void commentRowsHoldTheirText_data();
    void commentRowsHoldTheirText();
    void offlinePlayerFramesAndTitle();
    void tabWalkReachesOnlyWhatShows_data();
    void tabWalkReachesOnlyWhatShows();
    void tabReadsTheScreenTopToBottom_data();
    void tabReadsTheScreenTopToBottom();
    void playerControlsByKeyboard();
    void progressSliderKeysSeek_data();
    void progressSliderKeysSeek();
    void commentBoxGivesTheKeysBack_data();
    void commentBoxGivesTheKeysBack();
    void introductionTitleTakesTwoLines_data();
    void introductionTitleTakesTwoLines();
    void introductionTextIsRead_data();
    void introductionTextIsRead();
    void timesReadOnTheirBars();
#endif
#ifdef JR_VIDEO_ENDS
    // End-of-clip behaviour on the real engine, where a clip really reaches its end and
    // playbackDidFinish fires.
    void endShowsPlayUntilTheUserActs_data();
    void endShowsPlayUntilTheUserActs();
    void endKeyShowsTheEnd_data();
    void endKeyShowsTheEnd();
    void fileCutShortEndsWhereItStops();
#endif
#if defined(JR_VIDEO_PLAYING) && !defined(JR_VIDEO_ENDS)
    // Real-engine checks of shown frames, files that cannot be played, swipes past the end and
    // drags of the slider.
    void pausedSeekShowsItsFrame_data();
    void pausedSeekShowsItsFrame();
    void lessonWithoutItsFileStreams_data();
    void lessonWithoutItsFileStreams();
    void swipePastTheEndLandsThere_data();
    void swipePastTheEndLandsThere();
    void sliderDragIsTheSlidersAlone_data();
    void sliderDragIsTheSlidersAlone();
    void pressOnAControlIsNotASwipe_data();
    void pressOnAControlIsNotASwipe();
    void lessonSwitchedOfflineLeavesNoFrameAndSaysWhy_data();
    void lessonSwitchedOfflineLeavesNoFrameAndSaysWhy();
#endif

private:
    // A player of either screen on the real media engine, as the tests below drive it.
    struct RealPlayer {
        // The pushed controller as a plain widget, either a JRVideoPlayerController or a
        // JRVideoPlayerOffLineController. Tests qobject_cast it to tell which one they have.
        QWidget *screen = nullptr;
        jr::video::VideoCloudPlayerController *player = nullptr;
        // The control bar over the picture. Its visibility is what tests check after taps, ticks
        // and the end of a clip.
        QWidget *footer = nullptr;
        QPushButton *play = nullptr;
        QSlider *slider = nullptr;
        VideoPicture *picture = nullptr;
        // Calls the screen's timerHandler once, standing in for one period of the timer that hides
        // the controls, so tests can age them without waiting.
        std::function<void()> tick;
        // Returns the play button's image name: "Pause_a" while it plays and "Play_a" while paused
        // or ended.
        std::function<QString()> image;
        // A null shared_ptr with a custom deleter. The deleter still runs when the last owner
        // goes, and it reinstalls the scripted factory. Every copy of a RealPlayer keeps the real
        // engine in use until the test's last copy is destroyed.
        std::shared_ptr<void> scriptedBackendBack; // the scripted backend returns with the last copy
        // The end notice widget. The JR_VIDEO_ENDS tests check that it shows after the end and
        // hides once playback starts again.
        QWidget *endNotice = nullptr;
    };
    // The three players of the real-engine tests, as rows of a "kind" column.
    static void addRealEngineKinds();
    // Qt Multimedia on its GStreamer backend, as the app plays (no sound server here).
    RealPlayer openOnRealEngine(const QString &kind);
    // Waits for the clip to play with its length known, as each real-engine test starts.
    static bool startedPlaying(const RealPlayer &p)
    {
        // playbackState 1 is playing in these tests (2 paused, 0 stopped). duration() is in
        // seconds, so "> 10" waits until the 12-second clip's length is known, for up to 15 s.
        return QTest::qWaitFor([&p] { return p.player->playbackState() == 1 && p.player->duration() > 10; }, 15000);
    }
    // Pushes an open class (type 0) and waits for contentBuilt. A null packetId leaves the packet
    // id unset, as for a class opened from a push.
    JRVideoPlayerController *openClass(const QString &courseId, const QString &packetId);
    // Presses the slider's track at one share of its width, drags to another and lets go.
    static void dragSlider(QSlider *slider, double fromShare, double toShare);
    // Pushes a lesson (type 1), the first of three made by lessonsOfClass. A non-empty path makes
    // it a downloaded lesson.
    JRVideoPlayerController *openLesson(const QString &localFile = QString());
    // Lessons 1101 and 1102 of one class, the player built on the first, its web calls
    // through a relay that can hold back the comment pages; the stand-in is called
    // directly again once it goes.
    struct TwoLessons {
        // The client's base URL before the relay took over. The destructor puts it back.
        QUrl standIn;
        // Forwards to the server's port and can hold requests whose path starts with a given
        // prefix until the test releases them.
        std::unique_ptr<jr::test::HoldingRelay> relay;
        JRCourseMangerPtr manager;
        QList<JRCourseItemPtr> lessons;
        JRVideoPlayerController *screen = nullptr;
        JRLearnningOnlineCommentsView *list = nullptr;
        // Made only after the screen is built, so it records the comment reloads a test causes,
        // not those of the build.
        std::unique_ptr<QSignalSpy> reloaded; // the screen's commentsReloaded
        // The destructor body runs before the members are destroyed. The client is pointed back at
        // the server while the relay still exists.
        ~TwoLessons() { AFWebServiceClient::sharedClient()->setBaseUrl(standIn); }
    };
    // False when the relay did not start or the screen was not built.
    bool openTwoLessons(TwoLessons &two);

    // Started once in initTestCase and shared by every test. Its database keeps what earlier tests
    // posted. cleanup clears its faults after each test.
    std::unique_ptr<jr::test::TestServer> m_server;
    // A new Stage per test, from init, reset in cleanup, so screens pushed by one test do not
    // outlive it.
    std::unique_ptr<Stage> m_stage;
    // The video id of open class 101 as the database holds it. Screens built for class 101 or for
    // lessons of lessonsOfClass must end up with it.
    QString m_openVideoId;
    // Set once the five long comments of commentRowsHoldTheirText are posted. Its data rows share
    // one database and would otherwise post them again each row.
    bool m_longCommentsPosted = false;
};

// The factory sets g_backend as it makes each PromptBackend. Any player built after this is
// scripted unless a test clears the factory.
void TstVideoScreens::initTestCase()
{
    m_server = newstest::startServer();
    QVERIFY(m_server->isRunning());
    m_openVideoId = dbValue(*m_server, QStringLiteral("SELECT video_id FROM open_classes WHERE id = 101")).toString();
    QVERIFY(!m_openVideoId.isEmpty());
    jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return g_backend = new PromptBackend; });
}

// Wi-Fi reachable, logged out and Wi-Fi viewing off: by networkRule's rows, that combination asks
// the cloud with no prompt. Tests change these settings only when they need to.
void TstVideoScreens::init()
{
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    JRCenterInfo::sharedInstance().setIsLogin(false);
    JRCenterInfo::sharedInstance().setWifiEnable(false);
    m_stage = std::make_unique<Stage>(new JRBaseController);
}

// Alerts go first, while the Stage they cover still exists. Faults are cleared so the next test
// finds the server answering normally. The short wait lets deferred work run out.
void TstVideoScreens::cleanup()
{
    closeAlerts();
    m_stage.reset();
    m_server->clearFaults();
    QTest::qWait(20);
}

// Checks isNull, not isEmpty: QString() leaves the packet id unset, while an empty string would
// still be set. On a 10 s timeout it only warns and returns the screen, so the caller's own checks
// report the failure.
JRVideoPlayerController *TstVideoScreens::openClass(const QString &courseId, const QString &packetId)
{
    // Type 0 builds the open-class screen. openLesson uses 1 for a lesson screen.
    auto *screen = new JRVideoPlayerController(0);
    screen->setCourseId(courseId);
    if (!packetId.isNull())
        screen->setOpenClassPacketId(packetId);
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    if (!built.wait(10000))
        qWarning("content not built");
    return screen;
}

// The lessons are 9001, 9002 and 9003 of the class "证券基础 精讲班", each carrying the video id of open
// class 101. The screen starts on 9001.
JRVideoPlayerController *TstVideoScreens::openLesson(const QString &localFile)
{
    auto manager = lessonsOfClass(3, m_openVideoId);
    auto *screen = new JRVideoPlayerController(1);
    screen->setCourseManager(manager);
    screen->setLearnningOnlineCourseItem(manager->InfoList().first());
    if (!localFile.isEmpty())
        screen->setVideoLocalPath(localFile);
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    // contentBuilt can be emitted during the push itself, where the spy already records it.
    // Waiting only when it is still empty avoids waiting for a second build that never comes.
    if (built.isEmpty() && !built.wait(10000))
        qWarning("content not built");
    return screen;
}

#ifndef JR_VIDEO_PLAYING
// The count is settled first so requests still on their way from earlier tests are not counted as
// this screen's.
void TstVideoScreens::openClassBuildsOnceAndAsksOncePerShowing()
{
    const int before = settledPlayInfoRequests(*m_server);
    auto *screen = new JRVideoPlayerController(0);
    screen->setCourseId(QStringLiteral("101"));
    screen->setOpenClassPacketId(QStringLiteral("1"));
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    // The picture area is there from the push, before anything has arrived.
    QVERIFY(screen->durationLabel());
    // Before play information arrives, both labels read zero time. The duration label carries its
    // leading slash.
    QCOMPARE(screen->durationLabel()->text(), QStringLiteral("/00:00:00"));
    QCOMPARE(screen->currentPlaybackTimeLabel()->text(), QStringLiteral("00:00:00"));
    QVERIFY(built.wait(10000));
    QVERIFY(screen->isCanRotate());
    QCOMPARE(screen->videoId(), m_openVideoId);
    QVERIFY(!screen->title().isEmpty());
    // An open class has two tabs, the introduction and the comments. Lessons have three (1089).
    QCOMPARE(screen->slideSwitchView()->menus().size(), 2);
    QCOMPARE(screen->slideSwitchView()->menus().at(0)->title, QStringLiteral("简介"));
    QCOMPARE(screen->slideSwitchView()->menus().at(1)->title, QStringLiteral("评论"));
    QVERIFY(qobject_cast<JROpenClassToolBar *>(screen->toolBar()));
    // The network check of the showing asks the cloud once and the clip plays.
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    // The play address of quality 20 is chosen, and the scripted engine is given it as its source.
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QCOMPARE(screen->currentPlayUrl().value(QStringLiteral("quality")).toInt(), 20);
    // The scripted engine reports 120000 ms on any source, which the label shows as /00:02:00.
    QTRY_COMPARE(screen->durationLabel()->text(), QStringLiteral("/00:02:00"));
    QCOMPARE(screen->playbackButtonImage(), QStringLiteral("Pause_a"));
    // More network notices ask nothing more.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QTest::qWait(200);
    QCOMPARE(playInfoRequests(*m_server), before + 1);

    // Covered by another screen and shown again: nothing is built or asked anew, the
    // timer still runs and playback goes on.
    JRSlideSwitchForVideoPlayerView *tabs = screen->slideSwitchView();
    // Kept to prove that showing the screen again reuses these widgets instead of building new
    // ones.
    QWidget *bar = screen->toolBar();
    auto *cover = new JRBaseController;
    m_stage->nav->pushViewController(cover, false);
    // Covered by another screen, playback pauses (state 2). Uncovered, it plays again (state 1).
    QTRY_COMPARE(screen->player()->playbackState(), 2);
    m_stage->nav->popViewControllerAnimated(false);
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    QCOMPARE(screen->slideSwitchView(), tabs);
    QCOMPARE(screen->toolBar(), bar);
    QVERIFY(screen->timerRunning());
    QTest::qWait(200);
    QCOMPARE(playInfoRequests(*m_server), before + 1);

    // Leaving stops everything.
    MediaBackend *backend = g_backend;
    m_stage->nav->popViewControllerAnimated(false);
    QTRY_VERIFY(backend->source().isEmpty());
}

// Columns: the forced network, the Wi-Fi viewing setting, how many play-info requests the opening
// makes, and whether the non-Wi-Fi prompt shows. On cellular with Wi-Fi viewing on, nothing is
// asked until the user agrees.
void TstVideoScreens::networkRule_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("wifiEnable");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("prompt");
    QTest::newRow("Wi-Fi") << int(JRReachabilityManger::ReachableViaWiFi) << true << 1 << false;
    QTest::newRow("cellular, Wi-Fi viewing off") << int(JRReachabilityManger::ReachableViaWWAN) << false << 1 << false;
    QTest::newRow("cellular, Wi-Fi viewing on") << int(JRReachabilityManger::ReachableViaWWAN) << true << 0 << true;
}

void TstVideoScreens::networkRule()
{
    QFETCH(int, status);
    QFETCH(bool, wifiEnable);
    QFETCH(int, requests);
    QFETCH(bool, prompt);
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NetworkStatus(status));
    JRCenterInfo::sharedInstance().setWifiEnable(wifiEnable);
    const int before = settledPlayInfoRequests(*m_server);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    // A short wait so a request or alert that would come still has time to, before the counts are
    // compared.
    QTest::qWait(300);
    QCOMPARE(playInfoRequests(*m_server), before + requests);
    const QStringList titles = alertTitles();
    QCOMPARE(titles.contains(QStringLiteral("当前不是WIFI环境是否继续收看？")), prompt);
    if (!prompt)
        return;
    // "确定" asks the cloud; a second notice brings the prompt again but asks nothing more.
    jr::AlertView *alert = jr::AlertView::visibleAlerts().constLast();
    QPushButton *ok = nullptr;
    for (QPushButton *b : alert->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("确定"))
            ok = b;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Only the 确定 press makes the first request of this row, so the count reaches before + 1 here
    // and not earlier.
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    closeAlerts();
    // "取消" leaves the screen.
    postReachability(JRReachabilityManger::ReachableViaWWAN);
    QTRY_VERIFY(!jr::AlertView::visibleAlerts().isEmpty());
    QPushButton *cancel = nullptr;
    for (QPushButton *b : jr::AlertView::visibleAlerts().constLast()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("取消"))
            cancel = b;
    QVERIFY(cancel);
    // QPointer so the check after the cancel compares against null if the screen has been deleted,
    // instead of a dangling pointer.
    QPointer<JRVideoPlayerController> alive(screen);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(alive.data()));
    // Cancelling made no request: the only one is the one 确定 caused.
    QCOMPARE(playInfoRequests(*m_server), before + 1);
}

void TstVideoScreens::pushOpenedClassCommentsStopAtTheMissingCategory()
{
    // Opened from a push: no category. Its place is the first of the list's pairs,
    // so the list goes out with nothing, and the stand-in can only refuse it.
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    // Logged in, so a refused comment box could only come from the missing category, not from
    // being logged out.
    JRCenterInfo::sharedInstance().setIsLogin(true);
    // Taken before the screen opens, so 512 can show that nothing posted a comment during the
    // test.
    const auto postBefore = m_server->lastRequest(QStringLiteral("SubInfoCourseComment"));
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QString());
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    // The comment field of the bar takes the user to the comment tab.
    screen->openClassToolBarDidClickCommentButton(nullptr);
    QVERIFY(reloaded.wait(20000));
    const auto req = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList"));
    QVERIFY(req.valid);
    // The request went out with an empty query, which is what the missing packet id leaves for the
    // list.
    QCOMPARE(req.query, QString());
    // The user is told that this class takes no comments, with nothing to press that
    // could not work.
    auto *list = screen->findChild<JRLearnningOnlineCommentsView *>();
    QVERIFY(list);
    QLabel *failure = nullptr;
    // The screen marks the missing category with a label of this object name instead of its
    // ordinary load-failure view.
    QTRY_VERIFY((failure = list->findChild<QLabel *>(QStringLiteral("commentsUnavailable"))) && failure->isVisible());
    QVERIFY(!list->loadFailureView() || list->loadFailureView()->isHidden());
    QCOMPARE(failure->text(), QStringLiteral("此课程暂不支持评论"));
    QCOMPARE(failure->accessibleName(), failure->text());
    QVERIFY(!JRNoDataShow::pictureIn(list->tableView()));
    // Out of the Tab order: it has no action, so a keyboard user would only land on text that does
    // nothing.
    QVERIFY(!(failure->focusPolicy() & Qt::TabFocus));
    QTest::mouseClick(failure, Qt::LeftButton);
    // A click on the label starts no pull-to-refresh. Both pull and infinite scrolling are turned
    // off for this list.
    QCOMPARE(list->tableView()->pullToRefreshState(), jr::RefreshableListView::Stopped);
    QVERIFY(!list->tableView()->showsPullToRefresh());
    QVERIFY(!list->tableView()->showsInfiniteScrolling());

    // The box takes no text it could only have refused, and nothing is posted.
    JRLearnCommentView *box = screen->commentView();
    QVERIFY(box->isHidden());
    // Asking for the box again still leaves it hidden and empty.
    screen->openClassToolBarDidClickCommentButton(nullptr);
    QVERIFY(box->isHidden());
    QVERIFY(box->textView()->text().isEmpty());
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).query, postBefore.query);
}

void TstVideoScreens::commentsReadAfterAFailureTakeItAway_data()
{
    QTest::addColumn<bool>("pulled");
    QTest::newRow("the tab chosen again") << false;
    QTest::newRow("a pull") << true;
}

// A class without comments whose first load failed: once a later load reads its
// (no) comments, the failure goes and the no-comments picture shows.
void TstVideoScreens::commentsReadAfterAFailureTakeItAway()
{
    QFETCH(bool, pulled);
    // A precondition on the seeded data: class 110 has no comments, so a successful read must end
    // on the no-data picture.
    QCOMPARE(dbValue(*m_server, QStringLiteral("SELECT COUNT(*) FROM course_comments WHERE course_id = '110'")).toInt(), 0);
    // Every comment-list read answers 500 until the fault is cleared at 538.
    m_server->setFault(QStringLiteral("GetInfoCourseCommentList"), QString::fromLatin1(jr::test::TestServer::FaultServerError));
    JRVideoPlayerController *screen = openClass(QStringLiteral("110"), QStringLiteral("1"));
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    // Index 1 is the comment tab of an open class (the introduction is 0).
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QVERIFY(reloaded.wait(20000));
    auto *list = screen->findChild<JRLearnningOnlineCommentsView *>();
    QVERIFY(list);
    QTRY_VERIFY(list->loadFailureView() && list->loadFailureView()->isVisible());
    // The failure view names the status, 500, and says that a tap reloads.
    QCOMPARE(list->loadFailureView()->text(), QStringLiteral("服务器出错了（500），请稍后重试\n点击重新加载"));

    m_server->clearFaults();
    // Either path must count as a new load: a pull, or leaving the tab and choosing it again.
    if (pulled) {
        screen->triggerPullToRefresh();
    } else {
        screen->slideSwitchView()->setSelectedIndex(0, false, true);
        screen->slideSwitchView()->setSelectedIndex(1, false, true);
    }
    // The second reload is the one that read the empty list. It must remove the failure view and
    // show the no-data picture.
    QTRY_COMPARE(reloaded.count(), 2);
    QTRY_VERIFY(list->isVisible());
    QVERIFY(!list->loadFailureView() || list->loadFailureView()->isHidden());
    QVERIFY(JRNoDataShow::pictureIn(list->tableView()));
}

// Pages hold ten comments, so eleven make a full first page and a one-comment second page.
// currentPage() is the next page to ask: 2 after page 1, 3 after page 2.
void TstVideoScreens::commentPagingCountsOnlyPagesRead()
{
    // A class of its category with eleven comments: two pages.
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 102")).toString();
    int posted = 0;
    // Comments are posted through the manager's own call. Each successful result adds one, and
    // QTRY_COMPARE waits for all eleven to succeed.
    for (int i = 0; i < 11; ++i)
        JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), subject, QStringLiteral("102"),
                                                                  QStringLiteral("第%1条").arg(i + 1), [&](const jr::course::Result &r) {
                                                                      posted += jr::course::isSuccess(r) ? 1 : 0;
                                                                  });
    QTRY_COMPARE(posted, 11);
    JRVideoPlayerController *screen = openClass(QStringLiteral("102"), subject);
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QVERIFY(reloaded.wait(20000));
    // After page 1 is read the next page to ask is 2, and the manager holds its ten comments.
    QCOMPARE(screen->currentPage(), 2u);
    QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 10u);
    auto *list = screen->findChild<JRLearnningOnlineCommentsView *>();
    QVERIFY(!JRNoDataShow::pictureIn(list->tableView()));
    QCOMPARE(list->tableView()->model()->rowCount(), 10);
    // Choosing the tab again asks nothing.
    const QString asked = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).query;
    screen->slideSwitchView()->setSelectedIndex(0, false, true);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QTest::qWait(100);
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).query, asked);

    // A failed page is not a page read: the next try asks for it again. The comments
    // held stay, and the reason comes as a toast over them.
    m_server->setFault(QStringLiteral("GetInfoCourseCommentList"), QString::fromLatin1(jr::test::TestServer::FaultServerError));
    QSignalSpy reloadedAgain(screen, &JRVideoPlayerController::commentsReloaded);
    // Asks page 2 while the server fails it.
    screen->infiniteScrolling();
    QTRY_COMPARE(reloadedAgain.count(), 1);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("2"));
    // Still 2: a failed page does not advance the counter, so the next try asks page 2 again.
    QCOMPARE(screen->currentPage(), 2u);
    QTRY_COMPARE(newstest::toasts(), QStringList{QStringLiteral("服务器出错了（500），请稍后重试")});
    QCOMPARE(list->tableView()->model()->rowCount(), 10);
    QVERIFY(!list->loadFailureView() || !list->loadFailureView()->isVisible());
    newstest::clearToasts();
    m_server->clearFaults();
    // The retry of page 2 succeeds. The counter goes to 3 and the eleventh comment joins the ten.
    screen->infiniteScrolling();
    QTRY_COMPARE(reloadedAgain.count(), 2);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("2"));
    QCOMPARE(screen->currentPage(), 3u);
    QCOMPARE(list->tableView()->model()->rowCount(), 11);
    // Past the last page: "没有更多数据！" without a request, and not a page read;
    // the end of the list is no failure to tell.
    screen->infiniteScrolling();
    QTRY_COMPARE(reloadedAgain.count(), 3);
    QCOMPARE(screen->currentPage(), 3u);
    // A toast would be up by now: the reload is told after it.
    QCOMPARE(newstest::toasts(), QStringList());
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("2"));
    // A pull reads page 1 again.
    screen->triggerPullToRefresh();
    QTRY_COMPARE(reloadedAgain.count(), 4);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("1"));
    QCOMPARE(screen->currentPage(), 2u);
}

// Columns: window size, the rows that must end up shown, and how many comment pages are asked for
// them.
void TstVideoScreens::commentsFillATallWindowThenRest_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages"); // pages asked
    QTest::newRow("375x1400: both pages") << QSize(375, 1400) << 12 << 2;
    QTest::newRow("1280x1600: both pages") << QSize(1280, 1600) << 12 << 2;
    QTest::newRow("375x667: the first page fills it") << QSize(375, 667) << 10 << 1;
}

// Twelve comments: a window the first ten do not fill asks the next page by itself,
// then rests at the end; a small one stays with the page it has.
void TstVideoScreens::commentsFillATallWindowThenRest()
{
    QFETCH(QSize, size);
    QFETCH(int, rows);
    QFETCH(int, pages);
    // Static so the twelve comments are posted only on the first row. The database keeps them for
    // the later rows.
    static bool posted = false;
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 111")).toString();
    if (!posted) {
        int sent = 0;
        for (int i = 0; i < 12; ++i)
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(
                QStringLiteral("1"), subject, QStringLiteral("111"), QStringLiteral("填满%1").arg(i + 1),
                [&](const jr::course::Result &r) { sent += jr::course::isSuccess(r) ? 1 : 0; });
        QTRY_COMPARE(sent, 12);
        posted = true;
    }
    // The window is sized before the screen is pushed, so the comment list is first laid out at
    // this size.
    m_stage->window.resize(size);
    QTRY_COMPARE(m_stage->window.size(), size);
    JRVideoPlayerController *screen = openClass(QStringLiteral("111"), subject);
    QVERIFY(screen->slideSwitchView());
    // Requests before the tab opens. Only this class's requests are added afterwards.
    const int before = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).count;
    auto *list = screen->findChild<JRLearnningOnlineCommentsView *>();
    QVERIFY(list);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QTRY_VERIFY(list->tableView()->isVisible());
    // At rest: at least the expected rows, and infinite scrolling no longer loading.
    const auto rested = [&] {
        return list->tableView()->model() && list->tableView()->model()->rowCount() >= rows
            && list->tableView()->infiniteScrollingState() == jr::RefreshableListView::Stopped;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(rested(), qPrintable(QStringLiteral("%1 rows, %2 asked")
                                                     .arg(list->tableView()->model() ? list->tableView()->model()->rowCount() : -1)
                                                     .arg(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).count - before)),
                              20000);
    // At rest: nothing more is asked, nor a page past the end.
    QTest::qWait(400);
    QCOMPARE(list->tableView()->model()->rowCount(), rows);
    // A tall window: page 1 gives ten rows that leave room, page 2 gives the last two, giving 12
    // rows, 2 requests and last pageIndex "2". A 375x667 window is filled by page 1, giving 10
    // rows and 1 request.
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).count, before + pages);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")),
             QString::number(pages));
}

// Columns: whether the server stops answering altogether, and the toast text the pull must raise.
void TstVideoScreens::aFailedPullKeepsTheCommentsAndTheirPaging_data()
{
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<QString>("said");
    QTest::newRow("the server failed") << false << QStringLiteral("服务器出错了（500），请稍后重试");
    QTest::newRow("no server answers") << true << QStringLiteral("网络连接失败，请检查网络后重试");
}

// A pull that cannot be read is no answer: the comments shown stay, the reason is told,
// and the next page is the one after them, where it was page 1 again and the list fell
// back to its first ten comments.
void TstVideoScreens::aFailedPullKeepsTheCommentsAndTheirPaging()
{
    QFETCH(bool, serverGone);
    QFETCH(QString, said);
    // A different class for each row, so the second row does not find the first row's eleven
    // comments.
    const QString classId = serverGone ? QStringLiteral("104") : QStringLiteral("103");
    const QString subject =
        dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = %1").arg(classId)).toString();
    QVERIFY(!subject.isEmpty());
    int posted = 0;
    for (int i = 0; i < 11; ++i)
        JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), subject, classId,
                                                                  QStringLiteral("第%1条").arg(i + 1), [&](const jr::course::Result &r) {
                                                                      posted += jr::course::isSuccess(r) ? 1 : 0;
                                                                  });
    QTRY_COMPARE(posted, 11);
    JRVideoPlayerController *screen = openClass(classId, subject);
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QVERIFY(reloaded.wait(20000));
    // Reads page 2. The screen then holds 11 comments, and its next page to ask is 3.
    screen->infiniteScrolling();
    QTRY_COMPARE(reloaded.count(), 2);
    auto *list = screen->findChild<JRLearnningOnlineCommentsView *>();
    QCOMPARE(list->tableView()->model()->rowCount(), 11);
    QCOMPARE(screen->currentPage(), 3u);

    // Holds back the comment-list route for as long as the returned object lives. taken() reports
    // that the outage is in place.
    const auto outage = m_server->outage(QStringLiteral("GetInfoCourseCommentList"), serverGone);
    QVERIFY(outage.taken());
    newstest::clearToasts();
    screen->triggerPullToRefresh();
    // Up to 15 s, because a server that does not answer at all can take longer to fail than a 500.
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 3, 15000);
    QTRY_COMPARE(newstest::toasts(), QStringList{said});
    QCOMPARE(list->tableView()->model()->rowCount(), 11);
    // The failed pull kept the 11 comments and the counter at 3, not the first page's ten and a
    // counter of 2.
    QCOMPARE(screen->currentPage(), 3u);

    // A stopped server is started again on its old port, since the client's base URL still points
    // there.
    if (serverGone)
        QVERIFY(m_server->restartOnSamePort());
    else
        m_server->clearFaults();
    const int asked = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).count;
    // Page 3 lies past the last page, so the scroll finds nothing to ask. The request count is
    // unchanged and the list stays at 11.
    screen->infiniteScrolling();
    QTRY_COMPARE(reloaded.count(), 4);
    QCOMPARE(list->tableView()->model()->rowCount(), 11);
    QCOMPARE(screen->currentPage(), 3u);
    QCOMPARE(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")).count, asked);
}

void TstVideoScreens::postingRefusesBlankAndSendsEveryParameter()
{
    // The category of class 101, which must come back as the packageId of the post.
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    JRCenterInfo::sharedInstance().setIsLogin(true);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), subject);
    auto *bar = qobject_cast<JROpenClassToolBar *>(screen->toolBar());
    QTest::mouseClick(bar->sendView(), Qt::LeftButton);
    JRLearnCommentView *box = screen->commentView();
    QTRY_VERIFY(box->isVisible());
    QPushButton *send = box->headerView()->sendBtn();
    // Disabled while the box is empty.
    QVERIFY(!send->isEnabled());

    const auto before = m_server->lastRequest(QStringLiteral("SubInfoCourseComment"));
    // Spaces, tabs, ideographic spaces and a newline enable the send button but are refused with a
    // HUD, and the box stays open.
    for (const QString &blank : {QStringLiteral("   "), QStringLiteral("\t\t"), QStringLiteral("\u3000\u3000"), QStringLiteral("\n")}) {
        box->textView()->setText(blank);
        QVERIFY(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(newstest::hudText(), QStringLiteral("请输入评论"));
        QVERIFY(box->isVisible());
    }
    // The last post's query is unchanged, so none of the blank sends reached the server.
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).query, before.query);

    // Leading, trailing and inner spaces are kept: the content sent decodes to exactly this
    // string.
    const QString text = QStringLiteral("  讲得 清楚 ");
    box->textView()->setText(text);
    // Watched from the send: on a loaded machine the reload can come before the
    // test has seen the box close.
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("发表评论成功！"));
    const auto req = m_server->lastRequest(QStringLiteral("SubInfoCourseComment"));
    QCOMPARE(queryValue(req, QStringLiteral("userId")), QStringLiteral("1"));
    QCOMPARE(queryValue(req, QStringLiteral("courseId")), QStringLiteral("101"));
    QCOMPARE(queryValue(req, QStringLiteral("packageId")), subject);
    // The content travels as Base64 of its UTF-8 bytes and is compared after decoding.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(queryValue(req, QStringLiteral("content")).toLatin1())), text);
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(box->textView()->text(), QString());
    // When the HUD goes the list reloads from page 1 and holds the new comment.
    QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 20000);
    // The list reloaded from page 1, so the next page to ask is 2.
    QCOMPARE(screen->currentPage(), 2u);
    QVERIFY(screen->videoCommentsManger()->numbersOfInfoCount() >= 1);

    // The server's refusal shows its text and keeps the box open with the text.
    screen->openClassToolBarDidClickCommentButton(nullptr);
    box->textView()->setText(QStringLiteral("再来一条"));
    // A refusal without a message of its own. The screen shows its generic failure and keeps the
    // text for another try.
    m_server->setFault(QStringLiteral("SubInfoCourseComment"), QString::fromLatin1(jr::test::TestServer::FaultSilentRefusal));
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("发表评论失败！"));
    QVERIFY(box->isVisible());
    QCOMPARE(box->textView()->text(), QStringLiteral("再来一条"));
}

// A comment's answer comes once the user has gone on to another class (pushed over
// the one it was sent on, or the next lesson of the same screen): what is told names
// the class it was about, in place of its HUD or as a toast, and reaches a screen
// reader so. Left on its class, the words are exactly those of ever.
void TstVideoScreens::commentToldAwayFromItsClassNamesIt_data()
{
    // Columns: where the user goes before the answer ("stays", "class" or "lesson"), whether the
    // server refuses, and the exact words told. Away from its class, the class or lesson name
    // comes first inside 《》.
    QTest::addColumn<QString>("away");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("told");
    const QString openClass = dbValue(*m_server, QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString();
    QTest::newRow("stays on its class") << "stays" << false << QStringLiteral("发表评论成功！");
    QTest::newRow("another class opened") << "class" << false << QStringLiteral("《%1》发表评论成功！").arg(openClass);
    QTest::newRow("another class opened, refused")
        << "class" << true << QStringLiteral("《%1》服务器拒绝了该请求").arg(openClass);
    QTest::newRow("stays on its class, refused") << "stays" << true << QStringLiteral("服务器拒绝了该请求");
    QTest::newRow("next lesson chosen") << "lesson" << false << QStringLiteral("《第1讲》发表评论成功！");
}

void TstVideoScreens::commentToldAwayFromItsClassNamesIt()
{
    QFETCH(QString, away);
    QFETCH(bool, refused);
    QFETCH(QString, told);
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    JRCenterInfo::sharedInstance().setIsLogin(true);
    // The data tag makes each row's comment distinct in the shared database.
    const QString text = QStringLiteral("说的是哪一课 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
    TwoLessons two;
    JRVideoPlayerController *screen = nullptr;
    jr::test::HoldingRelay *relay = nullptr;
    std::unique_ptr<jr::test::HoldingRelay> ownRelay;
    // The lesson row uses TwoLessons' relay and screen. The other rows open class 101 behind a
    // relay of their own.
    if (away == QLatin1String("lesson")) {
        QVERIFY(openTwoLessons(two));
        screen = two.screen;
        relay = two.relay.get();
    } else {
        ownRelay = std::make_unique<jr::test::HoldingRelay>(m_server->port(), QByteArray());
        QVERIFY(ownRelay->start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(ownRelay->baseUrl()));
        relay = ownRelay.get();
        const QString subject =
            dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
        screen = openClass(QStringLiteral("101"), subject);
    }
    // Puts the client back on the server however the test ends. Guards are destroyed before `two`,
    // whose destructor does the same.
    const auto standIn = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl())); });
    if (refused)
        QVERIFY(m_server->setFault(QStringLiteral("SubInfoCourseComment"), QString::fromLatin1(jr::test::TestServer::FaultRefused)));
    // Declared after the fault is set, so it clears the fault on every exit from here on.
    const auto clear = qScopeGuard([this] { m_server->clearFaults(); });

    // Sent; its answer held back.
    screen->openClassToolBarDidClickCommentButton(nullptr);
    JRLearnCommentView *box = screen->commentView();
    QTRY_VERIFY(box->isVisible());
    box->textView()->setText(text);
    // Only the post is held. The prefix is cleared at 829 so the comment and play requests of the
    // switch that follows pass.
    relay->setHeldPrefix("/StudyAndTestManagement.asmx/SubInfoCourseComment");
    QTest::mouseClick(box->headerView()->sendBtn(), Qt::LeftButton);
    // The post is held, so its answer cannot arrive before the user moves on.
    QTRY_COMPARE_WITH_TIMEOUT(relay->held(), 1, 10000);
    relay->setHeldPrefix(QByteArray());

    // The user goes on.
    if (away == QLatin1String("class")) {
        // Pushed over the first screen, which is no longer visible when the answer comes.
        JRVideoPlayerController *other = openClass(QStringLiteral("102"), QString());
        QTRY_VERIFY(other->isVisible() && !screen->isVisible());
    } else if (away == QLatin1String("lesson")) {
        screen->slideSwitchView()->setSelectedIndex(1, false, true);
        auto *lessonList = screen->findChild<JRLearnPeriodView *>();
        QTRY_VERIFY(lessonList->isVisible());
        // Row 1 of the lesson list is lesson 1102. The comment was sent on lesson 1101.
        lessonList->selectRow(1);
        QCOMPARE(screen->learnningOnlineCourseItem()->CourseId(), QStringLiteral("1102"));
    }

    // The answer comes: told once, as the HUD's title or a toast, and to a screen reader.
    QStringList heard;
    QString accessible;
    QTimer listening;
    // Polls every 5 ms, because a HUD may show only briefly. A toast is a direct child of the key
    // window tagged kToastTag, and its words are in detailsLabelText. The central HUD's words are
    // its labelText. Progress wording starting with "正在" is skipped.
    connect(&listening, &QTimer::timeout, this, [&] {
        QList<jr::ProgressHUD *> shown;
        if (jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD(); hud && hud->isVisible())
            shown << hud;
        if (QWidget *window = jr::Window::keyWindow())
            for (auto *toast : window->findChildren<jr::ProgressHUD *>(Qt::FindDirectChildrenOnly))
                if (jr::viewTag(toast) == JRHUDManager::kToastTag && toast->isVisible())
                    shown << toast;
        for (jr::ProgressHUD *hud : std::as_const(shown)) {
            const QString words = jr::viewTag(hud) == JRHUDManager::kToastTag ? hud->detailsLabelText() : hud->labelText();
            if (words.isEmpty() || words == QStringLiteral("正在发表") || words.startsWith(QStringLiteral("正在")))
                continue;
            if (!heard.contains(words))
                heard << words;
            // Only the HUD or toast that says the expected words has its accessible name read, to
            // prove a screen reader hears the same text.
            if (words == told)
                if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(hud))
                    accessible = a->text(QAccessible::Name);
        }
    });
    // The listener starts before the answer is released, so even a short-lived HUD is caught.
    listening.start(5);
    QVERIFY(relay->releaseOldest());
    QTRY_VERIFY2_WITH_TIMEOUT(heard.contains(told) && !accessible.isEmpty(), qPrintable(heard.join(u'|')), 10000);
    QVERIFY2(accessible.contains(told), qPrintable(accessible));
    // Exactly one outcome was told, success or refusal. Two would mean the answer was reported
    // twice.
    QCOMPARE(heard.filter(QStringLiteral("发表评论成功！")).size() + heard.filter(QStringLiteral("拒绝")).size(), 1);
}

void TstVideoScreens::lostPostIsLookedForInTheComments_data()
{
    QTest::addColumn<bool>("listReadable");
    QTest::newRow("comments read after the cut") << true;
    QTest::newRow("comments unreadable, then the same text again") << false;
}

// The answer to a post is cut after the server stored it: the class's comments say
// it is there, and it is told as posted. When they cannot be read either the
// outcome is unknown, and the same text sent again is looked for first: the server
// holds it once.
void TstVideoScreens::lostPostIsLookedForInTheComments()
{
    // Row 1 can read the comment list after the cut, though slowly. Row 2 cannot, so the outcome
    // stays unknown until the user sends the same text again.
    QFETCH(bool, listReadable);
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
    JRCenterInfo &user = JRCenterInfo::sharedInstance();
    user.setUserId(QStringLiteral("1"));
    user.setUserName(QStringLiteral("demo"));
    user.setNickName(QString::fromUtf8("小金"));
    user.setIsLogin(true);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), subject);
    const QString text = QString::fromUtf8("断线了还算一条 %1").arg(listReadable ? 1 : 2);
    // Counts the stored comments with exactly this text. The text holds no quote, so the SQL
    // literal stays well formed.
    const QString stored = QStringLiteral("SELECT COUNT(*) FROM course_comments WHERE content = '%1'").arg(text);
    const int sent = m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).count;
    screen->openClassToolBarDidClickCommentButton(nullptr);
    JRLearnCommentView *box = screen->commentView();
    QTRY_VERIFY(box->isVisible());
    box->textView()->setText(text);
    // The server stores the post and then cuts the connection, so the app gets no answer for a
    // post that was stored.
    QVERIFY(m_server->setFault(QStringLiteral("SubInfoCourseComment"), QString::fromLatin1(jr::test::TestServer::FaultHangUp)));
    // The read is slow enough that the screen is seen waiting for it.
    QVERIFY(m_server->setFault(QStringLiteral("GetInfoCourseCommentList"),
                               QString::fromLatin1(listReadable ? jr::test::TestServer::FaultDelay
                                                                : jr::test::TestServer::FaultServerError),
                               800));
    QTest::mouseClick(box->headerView()->sendBtn(), Qt::LeftButton);
    // The unknown outcome is told first, with details saying the comments are being read to find
    // out.
    QTRY_COMPARE_WITH_TIMEOUT(newstest::hudText(), QStringLiteral("评论结果未知"), 10000);
    QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(), QStringLiteral("未收到确切答复，正在读取评论"));
    // Already stored once, even though the app never got an answer.
    QCOMPARE(dbValue(*m_server, stored).toInt(), 1);
    // The list cannot be read, so the screen gives up on finding out, keeps the box and text, and
    // asks the user to check later.
    if (!listReadable) {
        QTRY_COMPARE_WITH_TIMEOUT(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                                  QStringLiteral("请稍后刷新评论列表查看"), 10000);
        QVERIFY(box->isVisible());
        QCOMPARE(box->textView()->text(), text);
        QVERIFY(m_server->clearFaults());
        // The HUD must be gone before the resend, or the send button's press could go nowhere.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 10000);
        QTest::mouseClick(box->headerView()->sendBtn(), Qt::LeftButton);
    }
    // Made here, so it catches the reload that follows the success, whichever path led to it.
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    QTRY_COMPARE_WITH_TIMEOUT(newstest::hudText(), QStringLiteral("发表评论成功！"), 10000);
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(box->textView()->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), 20000);
    // Still one stored comment, so the outcome came from finding the comment in the list, not from
    // a second post.
    QCOMPARE(dbValue(*m_server, stored).toInt(), 1);
    // One post request in all, in both rows. In the second row the resend found the text in the
    // list instead of posting it again.
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).count, sent + 1);
}

void TstVideoScreens::loggedOutPostDetoursThroughLogin()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    // Settled after the class plays, so the login detour's effect on play requests is measured
    // alone.
    const int before = settledPlayInfoRequests(*m_server);
    screen->openClassToolBarDidClickCommentButton(nullptr);
    screen->commentView()->textView()->setText(QStringLiteral("想问个问题"));
    QTest::mouseClick(screen->commentView()->headerView()->sendBtn(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<JRLoginController *>(m_stage->nav->topViewController()));
    // enterFlag is set while the login screen covers this one, and the video is paused (state 2).
    QVERIFY(screen->enterFlag());
    QCOMPARE(screen->player()->playbackState(), 2);
    m_stage->nav->popViewControllerAnimated(false);
    // On return the flag clears, the box opens again with the unsent text, and playback resumes.
    QTRY_VERIFY(!screen->enterFlag());
    QTRY_VERIFY(screen->commentView()->isVisible());
    QCOMPARE(screen->commentView()->textView()->text(), QStringLiteral("想问个问题"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    QTest::qWait(200);
    // Coming back from login asks for no play information.
    QCOMPARE(playInfoRequests(*m_server), before);
}

void TstVideoScreens::releaseOverPictureResumes()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    QWidget *picture = screen->overlayView();
    // 60 points left of centre, so a drag of 20 points right stays on the picture.
    const QPoint start(picture->width() / 2 - 60, picture->height() / 2);

    // Press, then `steps` moves of 5 points each with the left button held, then release at the
    // last point. No time passes between moves.
    auto drag = [&](int steps) {
        QTest::mousePress(picture, Qt::LeftButton, {}, start);
        for (int i = 1; i <= steps; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(i * 5, 0)), picture->mapToGlobal(QPointF(start + QPoint(i * 5, 0))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(picture, &move);
        }
        QTest::mouseRelease(picture, Qt::LeftButton, {}, start + QPoint(steps * 5, 0));
    };

    // Playing: the drag pauses, seeks and plays on from the new place.
    const int plays = g_backend->plays;
    drag(4);  // 5, 10, 15, 20 points away: 1 + 2 + 3 + 4 = 10 s
    QCOMPARE(screen->sliderSeconds(), 10.0);
    // From 0 the drag lands at 10000 ms. The seek came with one play call, so playback continues
    // from there.
    QCOMPARE(g_backend->positionMs(), qint64(10000));
    QCOMPARE(screen->player()->playbackState(), 1);
    QCOMPARE(g_backend->plays, plays + 1);
    // The forward indicator shows during the seek and hides by itself.
    QVERIFY(screen->forwardView()->isVisible());
    QCOMPARE(screen->forwardView()->imageName(), QStringLiteral("forward"));
    QTRY_VERIFY(!screen->forwardView()->isVisible());
    QVERIFY(screen->timerRunning());

    // Paused by the user: the drag moves the place, and lifting the mouse plays on from there.
    QTest::keyClick(screen, Qt::Key_Space);
    QCOMPARE(screen->player()->playbackState(), 2);
    const int playsPaused = g_backend->plays;
    // Two steps are 1 + 2 = 3 s, taking the position from 10000 to 13000 ms. Releasing plays even
    // though the user had paused.
    drag(2);
    QCOMPARE(g_backend->positionMs(), qint64(13000));
    QCOMPARE(screen->player()->playbackState(), 1);
    QCOMPARE(g_backend->plays, playsPaused + 1);

    // A click on the paused picture plays on from where it stands, and shows or hides the controls.
    QTest::keyClick(screen, Qt::Key_Space);
    QCOMPARE(screen->player()->playbackState(), 2);
    const bool footerShown = screen->footerView()->isVisible();
    // Counted so 995 can show that a plain click on the paused picture plays without seeking.
    const int seeks = g_backend->seeks.size();
    QTest::mouseClick(picture, Qt::LeftButton, {}, start);
    QCOMPARE(screen->player()->playbackState(), 1);
    QCOMPARE(g_backend->positionMs(), qint64(13000));
    QCOMPARE(g_backend->seeks.size(), seeks);
    QCOMPARE(screen->footerView()->isVisible(), !footerShown);

    // At the end (2:00 of 2:00) a click plays the class again from its start.
    g_backend->setPositionMs(120000);
    screen->timerHandler();
    g_backend->emitStatus(MediaBackend::Status::EndOfMedia);
    g_backend->emitState(MediaBackend::State::Stopped);
    QCOMPARE(screen->player()->playbackState(), 0);
    QTest::mouseClick(picture, Qt::LeftButton, {}, start);
    // At the end, a click seeks to 0 and then plays.
    QCOMPARE(g_backend->seeks.last(), qint64(0));
    QCOMPARE(screen->player()->playbackState(), 1);

    // The offline player alike: a click on its paused picture plays on.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lesson.webm"));
    QVERIFY(QFile::copy(kClip, file));
    // The empty callback is the dismiss handler, which this part never calls.
    auto *offline = JRVideoPlayerOffLineController::create(file, QStringLiteral("第1讲"), [] {});
    m_stage->nav->pushViewController(offline, false);
    QTRY_COMPARE(offline->player()->playbackState(), 1);
    QTest::keyClick(offline, Qt::Key_Space);
    QCOMPARE(offline->player()->playbackState(), 2);
    QTest::mouseClick(offline->overlayView(), Qt::LeftButton, {}, offline->overlayView()->rect().center());
    QCOMPARE(offline->player()->playbackState(), 1);
}

void TstVideoScreens::tapsKeysAndWheel()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QWidget *picture = screen->overlayView();
    QVERIFY(screen->footerView()->isVisible());
    // A click on the picture toggles the controls: the first hides them, the second shows them.
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QVERIFY(!screen->footerView()->isVisible());
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QVERIFY(screen->footerView()->isVisible());
    // Four timer ticks leave the controls up and the fifth hides them, so five ticks is their
    // lifetime.
    for (int i = 0; i < 4; ++i)
        screen->timerHandler();
    QVERIFY(screen->footerView()->isVisible());
    screen->timerHandler();
    QVERIFY(!screen->footerView()->isVisible());

    // Arrows seek ten seconds; the wheel over the picture changes the volume.
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    // From 30000 ms, Right seeks +10 s to 40000 ms and Left goes back to 30000 ms.
    g_backend->setPositionMs(30000);
    QTest::keyClick(screen, Qt::Key_Right);
    QCOMPARE(g_backend->positionMs(), qint64(40000));
    QTest::keyClick(screen, Qt::Key_Left);
    QCOMPARE(g_backend->positionMs(), qint64(30000));
    jr::video::AppVolume::shared().setVolume(0.5f);
    // An angleDelta of 240, two standard wheel notches of 120, moves the volume from 0.5 to 0.6.
    QWheelEvent wheel(QPointF(50, 50), picture->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &wheel);
    QCOMPARE(jr::video::AppVolume::shared().volume(), 0.6f);
    // The volume reaches both the app-wide setting and the engine.
    QCOMPARE(g_backend->volume(), 0.6f);

    // Full screen in place of landscape; Escape leaves it.
    QTest::mouseClick(screen->screenRotateButton(), Qt::LeftButton);
    QVERIFY(screen->isFullScreen());
    QVERIFY(screen->headerView()->isVisibleTo(screen));
    QCOMPARE(screen->overlayView()->height(), screen->height());
    QTest::keyClick(screen, Qt::Key_Escape);
    QVERIFY(!screen->isFullScreen());
    QCOMPARE(screen->overlayView()->height(), JRVideoPlayerController::kBandHeight);
    QVERIFY(m_stage->nav->viewControllers().contains(screen));
    // Out of full screen, Escape goes back, as Alt+Left does, once no HUD holds the way back.
    QPointer<JRVideoPlayerController> alive(screen);
    // A back key is ignored while a HUD holds the navigation, so the test waits for the loading
    // HUD to go.
    QTRY_VERIFY(!m_stage->nav->isHeldByHUD());
    QTest::keyClick(screen, Qt::Key_Escape);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(alive.data()));
    // A second screen is opened to show that Alt+Left goes back as Escape did.
    JRVideoPlayerController *again = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QPointer<JRVideoPlayerController> second(again);
    // The back keys wait while the loading HUD covers the screen, as a tap would.
    QTRY_VERIFY(!m_stage->nav->isHeldByHUD());
    QTest::keyClick(again, Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(second.data()));
}

void TstVideoScreens::lessonFromFileWithoutNetwork()
{
    // No network from the start. A downloaded lesson must still build and play its file.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    const int before = settledPlayInfoRequests(*m_server);
    auto manager = lessonsOfClass(3, m_openVideoId);
    JRVideoOpenRequest request;
    request.type = JRVideoOpenRequest::Lesson;
    request.courseManager = manager;
    request.learnningOnlineCourseItem = manager->InfoList().first();
    request.videoLocalPath = kClip;
    // Built from a JRVideoOpenRequest instead of setters. The lesson, its manager and the local
    // path come in together.
    auto *screen = JRVideoPlayerController::fromRequest(request);
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    QVERIFY(built.count() == 1 || built.wait(20000));
    QCOMPARE(g_backend->source(), QUrl::fromLocalFile(kClip));
    QCOMPARE(screen->player()->playbackState(), 1);
    // No network cover, because the file needs none.
    QVERIFY(!screen->networkView());
    QCOMPARE(screen->slideSwitchView()->menus().size(), 3);
    QCOMPARE(screen->slideSwitchView()->menus().at(0)->title, QStringLiteral("介绍"));
    QCOMPARE(screen->slideSwitchView()->menus().at(1)->title, QStringLiteral("课件"));
    QCOMPARE(screen->slideSwitchView()->menus().at(2)->title, QStringLiteral("评论"));
    // A lesson opens on its lesson list (tab 1): 介绍, 课件, 评论.
    QTRY_COMPARE(screen->slideSwitchView()->selectIndex(), 1);
    QVERIFY(qobject_cast<JRLearnToolBar *>(screen->toolBar()));
    // The network returns. A lesson that plays from its file still asks no play information.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QTest::qWait(200);
    QCOMPARE(playInfoRequests(*m_server), before);
}

void TstVideoScreens::lessonWithoutNetworkOffersWayBack()
{
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    auto manager = lessonsOfClass(2, m_openVideoId);
    auto *screen = new JRVideoPlayerController(1);
    screen->setCourseManager(manager);
    screen->setLearnningOnlineCourseItem(manager->InfoList().first());
    m_stage->nav->pushViewController(screen, false);
    // Without network and without a file, the screen shows a cover instead of its content.
    QTRY_VERIFY(screen->networkView());
    QVERIFY(!screen->isCanRotate());
    auto *bar = qobject_cast<JRLearnToolBar *>(screen->toolBar());
    QVERIFY(bar);
    // The bar stays usable under the cover, so the user can still leave.
    QVERIFY(bar->isVisible());
    // The network comes back: a click on the cover builds the screen.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    // What a click on the cover calls. With the network back it builds the screen.
    screen->onNetworkView();
    QVERIFY(built.count() == 1 || built.wait(20000));
    QVERIFY(!screen->networkView());
    QVERIFY(screen->isCanRotate());
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral(".webm")));
    // And the bar's back button leaves.
    auto *newBar = qobject_cast<JRLearnToolBar *>(screen->toolBar());
    QVERIFY(newBar);
    QPointer<JRVideoPlayerController> alive(screen);
    QTest::mouseClick(newBar->goBackBtn(), Qt::LeftButton);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(alive.data()));
}

void TstVideoScreens::lessonListAndSwitch()
{
    auto manager = lessonsOfClass(4, m_openVideoId);
    QTemporaryDir dir;
    // The file name is that of lesson 9002. The hook gives it only for that course id, so the
    // other lessons stream.
    const QString downloaded = dir.filePath(QStringLiteral("9002.webm"));
    QVERIFY(QFile::copy(kClip, downloaded));
    jr::course::setLocalLessonFileHook([downloaded](const QString &courseId) {
        return courseId == QLatin1String("9002") ? downloaded : QString();
    });
    auto *screen = new JRVideoPlayerController(1);
    screen->setCourseManager(manager);
    screen->setLearnningOnlineCourseItem(manager->InfoList().first());
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    QVERIFY(built.count() == 1 || built.wait(20000));
    auto *lessons = screen->findChild<JRLearnPeriodView *>();
    QVERIFY(lessons);
    QCOMPARE(lessons->headerView()->title(), QStringLiteral("证券基础 精讲班"));
    // The icon role per row: "sound_ina" marks the lesson being played, "sound" one not yet
    // learned, and "sound-1" one learned.
    auto icon = [&](int row) { return lessons->listModel()->index(row).data(JRLearnPeriodListModel::IconNameRole).toString(); };
    QCOMPARE(icon(0), QStringLiteral("sound_ina"));
    QCOMPARE(icon(1), QStringLiteral("sound"));

    // The downloaded lesson plays its file; the left one shows as learned.
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QTRY_VERIFY(lessons->isVisible());
    // Switching to the downloaded lesson plays its file directly, changes the title and
    // introduction, and marks the left lesson as learned.
    lessons->selectRow(1);
    QCOMPARE(icon(0), QStringLiteral("sound-1"));
    QCOMPARE(icon(1), QStringLiteral("sound_ina"));
    QCOMPARE(screen->learnningOnlineCourseItem()->CourseId(), QStringLiteral("9002"));
    QCOMPARE(screen->videoLocalPath(), downloaded);
    QCOMPARE(g_backend->source(), QUrl::fromLocalFile(downloaded));
    QCOMPARE(screen->title(), QStringLiteral("第2讲"));
    QCOMPARE(screen->openClassDetailView()->contentLable()->text(), QStringLiteral("第2讲的介绍"));

    // An expired lesson is refused and nothing changes.
    lessons->selectRow(2);
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("哎呀~该课件已过期"));
    QCOMPARE(screen->learnningOnlineCourseItem()->CourseId(), QStringLiteral("9002"));
    QCOMPARE(icon(2), QStringLiteral("sound"));

    // The download button hands the class to the downloads' chooser.
    QWidget *screenSeen = nullptr;
    JRCourseMangerPtr managerSeen;
    // Returns no widget, so nothing is pushed. The test only checks what the button hands over.
    jr::video::setDownloadChooserHook([&](QWidget *videoScreen, const JRCourseMangerPtr &m) -> QWidget * {
        screenSeen = videoScreen;
        managerSeen = m;
        return nullptr;
    });
    auto *bar = qobject_cast<JRLearnToolBar *>(screen->toolBar());
    QTest::mouseClick(bar->downloadBtn(), Qt::LeftButton);
    QCOMPARE(screenSeen, screen);
    QCOMPARE(managerSeen, manager);
    // Both hooks are reset before the test ends, so later tests find neither the chooser nor the
    // file mapping.
    jr::video::setDownloadChooserHook({});

    // A streamed lesson asks the cloud again.
    const int before = settledPlayInfoRequests(*m_server);
    // Row 3 has no local file, so it streams: one new play-info request and quality 20's address.
    lessons->selectRow(3);
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    QVERIFY(screen->videoLocalPath().isEmpty());
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    jr::course::setLocalLessonFileHook({});
}

bool TstVideoScreens::openTwoLessons(TwoLessons &two)
{
    // Kept so the TwoLessons destructor can restore it.
    two.standIn = QUrl(m_server->baseUrl());
    two.relay = std::make_unique<jr::test::HoldingRelay>(m_server->port(), QByteArray());
    // Returns before the base URL changes, so a failed start leaves the client on the server.
    if (!two.relay->start())
        return false;
    // From here on every web call of the app goes through the relay, so a test can hold any route.
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(two.relay->baseUrl()));
    two.manager = std::make_shared<JRCourseManger>();
    two.manager->setClassName(QStringLiteral("银行从业 精讲班"));
    for (int i = 0; i < 2; ++i) {
        auto lesson = std::make_shared<JRCourseItem>();
        // Lessons 1101 and 1102 of class 11. The server holds comments for 1102 (three, per the
        // tests below).
        lesson->setCourseId(QString::number(1101 + i));
        lesson->setCourseName(QStringLiteral("第%1讲").arg(i + 1));
        lesson->setPackageId(QStringLiteral("1"));
        lesson->setClassId(QStringLiteral("11"));
        lesson->setCCVideoId(m_openVideoId);
        // Both lessons get "1", like the lessons lessonsOfClass lets the user switch to.
        lesson->setIsExpired(QStringLiteral("1"));
        two.lessons << lesson;
    }
    two.manager->appendInfoListWithArray(two.lessons);
    two.screen = new JRVideoPlayerController(1);
    two.screen->setCourseManager(two.manager);
    two.screen->setLearnningOnlineCourseItem(two.lessons.first());
    QSignalSpy built(two.screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(two.screen, false);
    // contentBuilt may already be recorded from the push. Only otherwise does it wait for it.
    if (built.count() != 1 && !built.wait(20000))
        return false;
    two.list = two.screen->findChild<JRLearnningOnlineCommentsView *>();
    two.reloaded = std::make_unique<QSignalSpy>(two.screen, &JRVideoPlayerController::commentsReloaded);
    // Callers treat false as a setup failure. They use `list` and `reloaded` directly.
    return two.list != nullptr;
}

// The comments of lesson 1101 are loading (its first page, or its second) when the
// user switches to lesson 1102; that page comes late. It fills nothing: the tab of
// lesson 1102 is empty until it loads lesson 1102's own first page, then pages on.
void TstVideoScreens::lessonSwitchDropsTheLastLessonsLatePage_data()
{
    // Which of lesson 1101's comment pages is still out when the user switches lessons.
    QTest::addColumn<int>("latePage");
    QTest::newRow("first page late") << 1;
    QTest::newRow("second page late") << 2;
}

void TstVideoScreens::lessonSwitchDropsTheLastLessonsLatePage()
{
    QFETCH(int, latePage);
    TwoLessons two;
    QVERIFY(openTwoLessons(two));
    jr::test::HoldingRelay &relay = *two.relay;
    JRVideoPlayerController *screen = two.screen;
    JRLearnningOnlineCommentsView *list = two.list;
    QSignalSpy &reloaded = *two.reloaded;
    const QByteArray commentsPath = "/StudyAndTestManagement.asmx/GetInfoCourseCommentList";
    // The first page is read normally. The second is held by the relay as infinite scrolling asks
    // for it.
    if (latePage == 2) {
        screen->slideSwitchView()->setSelectedIndex(2, false, true);
        QVERIFY(reloaded.wait(20000));
        QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 10u);
        relay.setHeldPrefix(commentsPath);
        screen->infiniteScrolling();
    } else {
        // The hold is set before the tab opens, so the very first page is held.
        relay.setHeldPrefix(commentsPath);
        screen->slideSwitchView()->setSelectedIndex(2, false, true);
    }
    // One request held: the late page.
    QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 20000);
    relay.setHeldPrefix(QByteArray());
    // Earlier reloads are dropped, so only what follows the switch is counted.
    reloaded.clear();

    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    auto *lessonList = screen->findChild<JRLearnPeriodView *>();
    QTRY_VERIFY(lessonList->isVisible());
    lessonList->selectRow(1);
    QCOMPARE(screen->learnningOnlineCourseItem()->CourseId(), QStringLiteral("1102"));
    // The switch empties the comments at once.
    QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 0u);

    // Lesson 1101's page comes now.
    QVERIFY(relay.releaseOldest());
    QVERIFY(reloaded.wait(20000));
    QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 0u);
    QCOMPARE(list->tableView()->model()->rowCount(), 0);
    QCOMPARE(screen->currentPage(), 1u);

    // The tab loads lesson 1102's own comments: three of them, one page.
    screen->slideSwitchView()->setSelectedIndex(2, false, true);
    // (a page past the last, asked to fill the window, is answered without a request)
    QTRY_VERIFY_WITH_TIMEOUT(reloaded.count() >= 2, 20000);
    const auto asked = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList"));
    QCOMPARE(queryValue(asked, QStringLiteral("courseId")), QStringLiteral("1102"));
    QCOMPARE(queryValue(asked, QStringLiteral("pageIndex")), QStringLiteral("1"));
    // Lesson 1102 has three comments, one page, and the next page to ask is 2.
    QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 3u);
    QCOMPARE(list->tableView()->model()->rowCount(), 3);
    QCOMPARE(screen->currentPage(), 2u);
}

// Lesson 1101's first page of comments is read (its second perhaps on its way) when
// the user, offline, switches to lesson 1102. The tab is lesson 1102's from then on:
// empty, and what it asks next, once the network is back, is lesson 1102's first
// page with no stamp; lesson 1101's late page lands nowhere.
void TstVideoScreens::lessonSwitchedOfflineStartsItsCommentsAfresh_data()
{
    // Whether lesson 1101's second page is still held when the switch comes.
    QTest::addColumn<bool>("oldPageOut");
    QTest::newRow("old lesson's pages read") << false;
    QTest::newRow("old lesson's next page still out") << true;
}

void TstVideoScreens::lessonSwitchedOfflineStartsItsCommentsAfresh()
{
    QFETCH(bool, oldPageOut);
    TwoLessons two;
    QVERIFY(openTwoLessons(two));
    jr::test::HoldingRelay &relay = *two.relay;
    JRVideoPlayerController *screen = two.screen;
    JRLearnningOnlineCommentsView *list = two.list;
    QSignalSpy &reloaded = *two.reloaded;
    const QByteArray commentsPath = "/StudyAndTestManagement.asmx/GetInfoCourseCommentList";
    screen->slideSwitchView()->setSelectedIndex(2, false, true);
    QVERIFY(reloaded.wait(20000));
    QCOMPARE(list->tableView()->model()->rowCount(), 10);
    // Page 1 of lesson 1101: ten rows, next page 2.
    QCOMPARE(screen->currentPage(), 2u);
    if (oldPageOut) {
        relay.setHeldPrefix(commentsPath);
        screen->infiniteScrolling();
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 20000);
        relay.setHeldPrefix(QByteArray());
    }
    reloaded.clear();

    // Forced offline without a notice: the screen finds out when it next checks.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    auto *lessonList = screen->findChild<JRLearnPeriodView *>();
    QTRY_VERIFY(lessonList->isVisible());
    lessonList->selectRow(1);
    QCOMPARE(screen->learnningOnlineCourseItem()->CourseId(), QStringLiteral("1102"));
    QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 0u);
    QCOMPARE(list->tableView()->model()->rowCount(), 0);
    QCOMPARE(screen->currentPage(), 1u);
    if (oldPageOut) {
        // The old page comes back while offline and still changes nothing.
        QVERIFY(relay.releaseOldest());
        QVERIFY(reloaded.wait(20000));
        QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 0u);
        QCOMPARE(list->tableView()->model()->rowCount(), 0);
        reloaded.clear();
    }

    // The network is back; the user opens the comment tab and scrolls it to its end.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    screen->slideSwitchView()->setSelectedIndex(2, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(screen->videoCommentsManger()->numbersOfInfoCount(), 3u, 20000);
    auto asked = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList"));
    QCOMPARE(queryValue(asked, QStringLiteral("courseId")), QStringLiteral("1102"));
    QCOMPARE(queryValue(asked, QStringLiteral("pageIndex")), QStringLiteral("1"));
    QCOMPARE(queryValue(asked, QStringLiteral("time")), QString());
    QTRY_COMPARE(list->tableView()->model()->rowCount(), 3);
    reloaded.clear();
    // Three comments are a single short page, so scrolling adds nothing. The last request is still
    // 1102's page 1 and the count stays 3.
    screen->infiniteScrolling();
    QVERIFY(reloaded.count() == 1 || reloaded.wait(20000));
    asked = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList"));
    QCOMPARE(queryValue(asked, QStringLiteral("courseId")), QStringLiteral("1102"));
    QCOMPARE(queryValue(asked, QStringLiteral("pageIndex")), QStringLiteral("1"));
    QCOMPARE(screen->videoCommentsManger()->numbersOfInfoCount(), 3u);
    QCOMPARE(list->tableView()->model()->rowCount(), 3);
}

// Offline, the user picks lesson 2 of a lesson that plays. The screen is lesson 2's at
// once: its title and introduction, no picture of lesson 1; ▶ plays nothing of lesson
// 1 and says why. When the network returns, lesson 2 loads: its play information
// and its study record.
void TstVideoScreens::lessonSwitchedOfflineIsShownAndLoadsWhenTheNetworkReturns_data()
{
    // Columns: how the network returns and the Wi-Fi viewing setting. Only cellular with Wi-Fi
    // viewing on brings the prompt.
    QTest::addColumn<int>("back");        // how the network returns
    QTest::addColumn<bool>("wifiEnable"); // the Wi-Fi viewing setting
    QTest::newRow("Wi-Fi") << int(JRReachabilityManger::ReachableViaWiFi) << false;
    QTest::newRow("cellular, Wi-Fi viewing off") << int(JRReachabilityManger::ReachableViaWWAN) << false;
    QTest::newRow("cellular, Wi-Fi viewing on, 确定") << int(JRReachabilityManger::ReachableViaWWAN) << true;
}

void TstVideoScreens::lessonSwitchedOfflineIsShownAndLoadsWhenTheNetworkReturns()
{
    QFETCH(int, back);
    QFETCH(bool, wifiEnable);
    QStringList told;
    // Collects each accessibility announcement. The guard removes the listener however the test
    // ends.
    jr::a11y::setAnnouncementListener([&told](QWidget *, const QString &text) { told << text; });
    auto quiet = qScopeGuard([] { jr::a11y::setAnnouncementListener({}); });
    // The study record carries the lesson of a user who is known.
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    JRCenterInfo::sharedInstance().setIsLogin(true);
    JRVideoPlayerController *screen = openLesson();
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    // The study record (CourseCertification) is sent for lesson 9001 once it plays.
    QTRY_COMPARE(queryValue(m_server->lastRequest(QStringLiteral("CourseCertification")), QStringLiteral("courseId")),
             QStringLiteral("9001"));
    // Settled so the switch and the return of the network are measured alone.
    const int before = settledPlayInfoRequests(*m_server);

    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    auto *lessons = screen->findChild<JRLearnPeriodView *>();
    QTRY_VERIFY(lessons->isVisible());
    lessons->selectRow(1);
    QCOMPARE(screen->learnningOnlineCourseItem()->CourseId(), QStringLiteral("9002"));
    QCOMPARE(screen->title(), QStringLiteral("第2讲"));
    QCOMPARE(screen->openClassDetailView()->titleLable()->text(), QStringLiteral("第2讲"));
    QCOMPARE(screen->openClassDetailView()->contentLable()->text(), QStringLiteral("第2讲的介绍"));
    // Nothing plays offline: the old lesson's source is dropped and the duration goes back to
    // zero.
    QVERIFY(g_backend->source().isEmpty());
    QCOMPARE(screen->durationLabel()->text(), QStringLiteral("/00:00:00"));
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("网络不可用"));
    QVERIFY(screen->videoStatusLabel()->isVisible());

    // ▶ plays nothing of lesson 1 and says why, to a screen reader too.
    told.clear();
    // Pressed offline, the play button plays nothing and makes no request. It repeats the reason
    // once, as an announcement.
    QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
    QVERIFY(g_backend->source().isEmpty());
    QCOMPARE(screen->player()->playbackState(), 0);
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("网络不可用"));
    QVERIFY(screen->videoStatusLabel()->isVisible());
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QStringLiteral("网络不可用")), qPrintable(told.first()));
    QCOMPARE(playInfoRequests(*m_server), before);

    // The network returns.
    JRCenterInfo::sharedInstance().setWifiEnable(wifiEnable);
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NetworkStatus(back));
    postReachability(JRReachabilityManger::NetworkStatus(back));
    // Cellular with Wi-Fi viewing on: play information is asked only after the user agrees.
    if (wifiEnable) {
        QTRY_COMPARE(alertTitles(), QStringList{QStringLiteral("当前不是WIFI环境是否继续收看？")});
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(1); // "确定"
    }
    // Up to 15 s for the single request of lesson 9002's play information.
    QTRY_COMPARE_WITH_TIMEOUT(playInfoRequests(*m_server), before + 1, 15000);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    // The study record now names lesson 9002.
    QTRY_COMPARE(queryValue(m_server->lastRequest(QStringLiteral("CourseCertification")), QStringLiteral("courseId")),
                 QStringLiteral("9002"));
    QTRY_VERIFY(!screen->videoStatusLabel()->isVisible());
    QCOMPARE(screen->title(), QStringLiteral("第2讲"));
    // Settled, so a late second request would also show.
    QCOMPARE(settledPlayInfoRequests(*m_server), before + 1);
}

void TstVideoScreens::offlinePlayer()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lesson.webm"));
    QVERIFY(QFile::copy(kClip, file));
    // open() is given only the file and title and is not pushed by the test, yet it plays the
    // file.
    JRVideoPlayerOffLineController *player = JRVideoPlayerOffLineController::open(file, QStringLiteral("第1讲"));
    QVERIFY(player);
    QTRY_COMPARE(player->player()->playbackState(), 1);
    QCOMPARE(g_backend->source(), QUrl::fromLocalFile(file));
    // The offline player writes its duration as " / 00:02:00", with spaces, unlike the streaming
    // screen's "/00:02:00".
    QCOMPARE(player->durationLabel()->text(), QStringLiteral(" / 00:02:00"));
    QVERIFY(player->footerView()->isVisible());
    QVERIFY(player->volumeSlider()->isVisible());
    for (int i = 0; i < 5; ++i)
        player->timerHandler();
    QVERIFY(!player->footerView()->isVisible());
    QWidget *picture = player->overlayView();
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QVERIFY(player->footerView()->isVisible());

    // 30 move events to the right: 30 seconds on, however far the mouse went.
    const QPoint start = picture->rect().center();
    QTest::mousePress(picture, Qt::LeftButton, {}, start);
    // While the mouse is down the hide timer stops, so the controls cannot vanish in mid-drag.
    QVERIFY(!player->timerRunning());
    // 30 moves of 7 points each. The release at 210 points is where the last move ended.
    for (int i = 1; i <= 30; ++i) {
        const QPointF at(start + QPoint(i * 7, 1));
        QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
    }
    QCOMPARE(player->forwardView()->currentStr(), QStringLiteral("00:00:30"));
    QCOMPARE(player->forwardView()->durationLabel()->text(), QStringLiteral("/00:02:00"));
    // Released at 30000 ms, still playing, and the hide timer runs again.
    QTest::mouseRelease(picture, Qt::LeftButton, {}, start + QPoint(210, 1));
    QCOMPARE(g_backend->positionMs(), qint64(30000));
    QCOMPARE(player->player()->playbackState(), 1);
    QVERIFY(player->timerRunning());

    // 10 move events up: the volume rises by 0.1 and the slider follows.
    jr::video::AppVolume::shared().setVolume(0.5f);
    QTest::mousePress(picture, Qt::LeftButton, {}, start);
    // 10 moves of 3 points upward raise the volume from 0.5 to 0.6. The slider, on a 0-100 scale,
    // shows 60.
    for (int i = 1; i <= 10; ++i) {
        const QPointF at(start - QPoint(0, i * 3));
        QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
    }
    QTest::mouseRelease(picture, Qt::LeftButton, {}, start - QPoint(0, 30));
    QVERIFY(qAbs(jr::video::AppVolume::shared().volume() - 0.6f) < 0.001f);
    QCOMPARE(player->volumeSlider()->value(), 60);

    // Space pauses; the back button leaves and stops.
    QTest::keyClick(player, Qt::Key_Space);
    QCOMPARE(player->player()->playbackState(), 2);
    MediaBackend *backend = g_backend;
    // The back button stops the engine, seen on the saved backend's empty source.
    QTest::mouseClick(player->backButton(), Qt::LeftButton);
    QTRY_VERIFY(backend->source().isEmpty());

    // Made for an opener that pushes it and pops it when told.
    bool dismissed = false;
    // create() takes a dismiss callback. The back button calls it and leaves popping to the
    // opener, so the player is still on top.
    auto *made = JRVideoPlayerOffLineController::create(file, QStringLiteral("第3讲 税法"), [&] { dismissed = true; });
    m_stage->nav->pushViewController(made, false);
    QTRY_COMPARE(made->player()->playbackState(), 1);
    QTest::mouseClick(made->backButton(), Qt::LeftButton);
    QVERIFY(dismissed);
    QCOMPARE(m_stage->nav->topViewController(), made);
}

void TstVideoScreens::failedPlayInformationShowsAndRetries_data()
{
    // Columns: the raw play-info reply, whether the "提示" alert shows, and whether a network notice
    // asks again. Malformed replies count as failed requests and are retried. A refusal or an
    // empty list of qualities is the cloud's answer and is not asked again.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<bool>("retried");
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false << true;
    QTest::newRow("status as text") << QByteArray(R"({"status":"0","qualities":[{"quality":20,"playurl":"http://127.0.0.1:1/20.webm"}]})") << false << true;
    QTest::newRow("qualities not a list") << QByteArray(R"({"status":0,"qualities":{"quality":20}})") << false << true;
    QTest::newRow("play address a number") << QByteArray(R"({"status":0,"qualities":[{"quality":20,"playurl":20}]})") << false << true;
    QTest::newRow("refused") << QByteArray(R"({"status":2,"statusinfo":"视频不存在"})") << true << false;
    QTest::newRow("nothing to play") << QByteArray(R"({"status":0,"qualities":[]})") << false << false;
}

void TstVideoScreens::failedPlayInformationShowsAndRetries()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, alert);
    QFETCH(bool, retried);
    // The control endpoint makes the cloud answer this body in place of its ordinary reply.
    QCOMPARE(m_server->post(QStringLiteral("/videocloud/__control/reply"), reply, "application/json").status, 200);
    const int before = settledPlayInfoRequests(*m_server);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    // Every row, well formed or not, ends in "加载失败" on the picture.
    QTRY_COMPARE(screen->videoStatusLabel()->text(), QStringLiteral("加载失败"));
    QVERIFY(screen->videoStatusLabel()->isVisible());
    QCOMPARE(alertTitles().contains(QStringLiteral("提示")), alert);
    closeAlerts();
    // An empty body puts the ordinary reply back, so a retry can succeed.
    m_server->post(QStringLiteral("/videocloud/__control/reply"), QByteArray(), "application/json");
    // The network comes back: a failed request is asked again and the clip plays; the
    // cloud's own answer (a refusal, an empty offer) is not asked again.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    if (!retried) {
        QTest::qWait(300);
        QCOMPARE(playInfoRequests(*m_server), before + 1);
        return;
    }
    // The retry is the second request and the clip then plays, so the failure label hides.
    QTRY_COMPARE(playInfoRequests(*m_server), before + 2);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QTRY_VERIFY(!screen->videoStatusLabel()->isVisible());
    // And once it played, another notice asks nothing more.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QTest::qWait(200);
    QCOMPARE(playInfoRequests(*m_server), before + 2);
}

// A proxy that refuses the app's credentials is named on the screen, not taken for a
// failure a retry would mend.
void TstVideoScreens::playDetailsTurnedAwayByTheProxySayWhy()
{
    jr::test::PlainProxy proxy;
    QVERIFY(proxy.start());
    // The .invalid top-level domain is reserved and never resolves, so the request can only reach
    // the server through this proxy's route.
    proxy.route("services.invalid", m_server->port());
    // The proxy wants Digest credentials. The user name and password the app gets from http_proxy
    // (1550) do not match them, so the proxy refuses.
    proxy.requireCredentials("jr", "s3cret", jr::test::PlainProxy::Scheme::Digest);
    proxy.requireExactDigestUri();
    const QUrl standIn = AFWebServiceClient::sharedClient()->baseUrl();
    QUrl named = standIn;
    named.setHost(QStringLiteral("services.invalid"));
    AFWebServiceClient::sharedClient()->setBaseUrl(named);
    // Other proxy variables are cleared so only http_proxy applies.
    for (const char *name : {"https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY", "no_proxy"})
        qunsetenv(name);
    // Puts a user name and password into the proxy address, as a user's proxy setting would carry
    // them.
    qputenv("http_proxy", proxy.address().replace(QStringLiteral("http://"), QStringLiteral("http://jr:guess@")).toLatin1());
    // Removes the variable and restores the base URL however the test ends.
    const auto restore = qScopeGuard([standIn] {
        qunsetenv("http_proxy");
        AFWebServiceClient::sharedClient()->setBaseUrl(standIn);
    });
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
    QLabel *label = screen->videoStatusLabel();
    QCOMPARE(label->text(), QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
    // Whole, in the picture: wrapped, not cut.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                           Qt::AlignCenter | Qt::TextWordWrap, label->text());
    QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(needed.width()).arg(needed.height()).arg(label->width()).arg(label->height())));
    QVERIFY(label->parentWidget()->rect().contains(label->geometry()));
    // Read by a screen reader as the notice's text, not only as its name.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
    QVERIFY(read && read->textInterface());
    // The notice is 19 characters. The text interface must return all of them, not only an
    // accessible name.
    QCOMPARE(read->textInterface()->characterCount(), 19);
    QCOMPARE(read->textInterface()->text(0, read->textInterface()->characterCount()),
             QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
    // So is the toast that tells it.
    QAccessibleInterface *toast = QAccessible::queryAccessibleInterface(JRHUDManager::sharedInstance()->progressHUD());
    QVERIFY(toast && toast->textInterface());
    QCOMPARE(toast->textInterface()->text(0, toast->textInterface()->characterCount()),
             QStringLiteral("代理服务器需要验证身份，请检查代理设置"));
    // The play-details request did reach the proxy, so the failure was the proxy's refusal.
    QVERIFY(!proxy.seenTo("PublicCoursePlay").isEmpty());
}

void TstVideoScreens::failedPlayDetailsShowAndRetry()
{
    // A 400 for the play details. The screen shows "获取失败", and its video id stays empty.
    m_server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(jr::test::TestServer::FaultBadRequest));
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("获取失败"));
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("获取失败"));
    QVERIFY(screen->videoId().isEmpty());
    m_server->clearFaults();
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    // With the fault gone, a network notice fetches the details again and builds the content.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QVERIFY(built.count() == 1 || built.wait(20000));
    QCOMPARE(screen->videoId(), m_openVideoId);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    // Either the failure text changed or the label hid.
    QTRY_VERIFY(screen->videoStatusLabel()->text() != QStringLiteral("获取失败") || !screen->videoStatusLabel()->isVisible());
    // The pages made at the failure now show the class.
    const QString name = dbValue(*m_server, QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString();
    QVERIFY(!name.isEmpty());
    QCOMPARE(screen->title(), name);
    // Pages built while the failure showed are filled in: the introduction's title reads the class
    // name.
    QCOMPARE(screen->openClassDetailView()->titleLable()->accessibleName(), name);
    QVERIFY(!screen->openClassDetailView()->contentLable()->text().isEmpty());
}

// The play details' answer is cut after the server counted the play: "获取失败" as
// for any failure, but the network's next news does not ask again, counting it twice.
void TstVideoScreens::lostPlayDetailsAreNotAskedAgain()
{
    const int before = m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count;
    // The server counts the request and then cuts it. Asking again would count a second play.
    QVERIFY(m_server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(jr::test::TestServer::FaultHangUp)));
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("获取失败"));
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("获取失败"));
    QCOMPARE(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count, before + 1);
    m_server->clearFaults();
    // As the screen's own re-check of the network brings it.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    // Checked straight after the notice and again once the HUD is gone. No second request goes
    // out.
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("获取失败"));
    QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
    QCOMPARE(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count, before + 1);
}

void TstVideoScreens::playAfterFailedDetailsAsksAgain_data()
{
    // Columns: the fault of the first request and how play is pressed. A 504 from a proxy and a
    // 500 both lead to "获取失败".
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("press");
    QTest::newRow("a proxy's 504, a click on ▶") << QString::fromLatin1(jr::test::TestServer::FaultGatewayTimeout) << "click";
    QTest::newRow("a proxy's 504, Space on ▶") << QString::fromLatin1(jr::test::TestServer::FaultGatewayTimeout) << "Space";
    QTest::newRow("500, a click on ▶") << QString::fromLatin1(jr::test::TestServer::FaultServerError) << "click";
}

// The play details failed ("获取失败"): ▶ is the user asking again. The details are
// asked once more, the same request, and the class plays, without leaving the screen.
void TstVideoScreens::playAfterFailedDetailsAsksAgain()
{
    QFETCH(QString, fault);
    QFETCH(QString, press);
    const int before = m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count;
    QVERIFY(m_server->setFault(QStringLiteral("PublicCoursePlay"), fault));
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("获取失败"));
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("获取失败"));
    QCOMPARE(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count, before + 1);
    // The query and the body together, so two requests compare equal however the parameters are
    // sent.
    const auto sent = [this]() -> QString {
        const auto r = m_server->lastRequest(QStringLiteral("PublicCoursePlay"));
        return r.query + QString::fromUtf8(r.body);
    };
    const QString asked = sent();
    QVERIFY(asked.contains(QStringLiteral("101")));
    QVERIFY(m_server->clearFaults());
    // Waits for the failure HUD to go, so the press reaches the button.
    QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());

    QTRY_VERIFY(screen->playbackButton()->isVisible());
    if (press == QLatin1String("click")) {
        QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
    } else {
        // Space on the focused button, the keyboard's way of pressing it.
        screen->playbackButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->playbackButton(), Qt::Key_Space);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count, before + 2, 15000);
    // The second request is the same as the first: same class, same parameters.
    QCOMPARE(sent(), asked);
    QTRY_COMPARE_WITH_TIMEOUT(screen->videoId(), m_openVideoId, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(g_backend->source().path().endsWith(QStringLiteral("/20.webm")), 15000);
    const QString name = dbValue(*m_server, QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString();
    QTRY_COMPARE(screen->title(), name);
    QVERIFY(screen->videoStatusLabel()->text() != QStringLiteral("获取失败") || !screen->videoStatusLabel()->isVisible());
    // Playing, ▶ pauses and asks nothing more.
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    // Pressed while playing, the button pauses and asks for no details.
    QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).count, before + 2);
}

void TstVideoScreens::nothingShowsBeforeTheDetails()
{
    // Long enough that a loaded machine's steps below still come before the reply.
    m_server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(jr::test::TestServer::FaultDelay), 2500);
    auto *screen = new JRVideoPlayerController(0);
    screen->setCourseId(QStringLiteral("101"));
    screen->setOpenClassPacketId(QStringLiteral("1"));
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    QTest::qWait(300);
    QCOMPARE(built.count(), 0);
    // Waiting: the loading HUD over an empty screen, nothing to turn, tap or play.
    QCOMPARE(newstest::hudText(), QStringLiteral("正在加载.."));
    QVERIFY(!screen->isCanRotate());
    QVERIFY(!screen->slideSwitchView() || !screen->slideSwitchView()->isVisible());
    QVERIFY(!screen->toolBar() || !screen->toolBar()->isVisible());
    QVERIFY(!screen->overlayView() || !screen->overlayView()->isVisible());
    QVERIFY(!screen->pictureView() || !screen->pictureView()->isVisible());
    // F does not turn on full screen while nothing is built.
    QTest::keyClick(screen, Qt::Key_F);
    QVERIFY(!screen->isFullScreen());
    // A resize while waiting shows nothing either.
    m_stage->window.resize(320, 480);
    QTRY_COMPARE(screen->width(), 320);
    QVERIFY(!screen->slideSwitchView() || !screen->slideSwitchView()->isVisible());
    QVERIFY(!screen->toolBar() || !screen->toolBar()->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!built.isEmpty(), 20000);
    QVERIFY(screen->isCanRotate());
    QVERIFY(screen->slideSwitchView()->isVisible());
    QVERIFY(screen->toolBar()->isVisible());
    QVERIFY(screen->overlayView()->isVisible());
    QVERIFY(screen->pictureView()->isVisible());
    // At 320x480 the picture band is 210 high. The tabs fill 480 − 210 − 50 = 220 below it, and
    // the 50-high bar sits at y 430.
    QCOMPARE(screen->slideSwitchView()->geometry(), QRect(0, 210, 320, 480 - 210 - 50));
    QCOMPARE(screen->toolBar()->geometry(), QRect(0, 430, 320, 50));
    const QString name = dbValue(*m_server, QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString();
    QCOMPARE(screen->openClassDetailView()->titleLable()->accessibleName(), name);
    QCOMPARE(screen->slideSwitchView()->menus().size(), 2);
    // One comment page, reachable as the second tab.
    QCOMPARE(screen->findChildren<JRLearnningOnlineCommentsView *>().size(), 1);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
}

void TstVideoScreens::playButtonFollowsRealState()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->playbackButtonImage(), QStringLiteral("Pause_a"));
    QCOMPARE(screen->playbackButton()->toolTip(), QStringLiteral("暂停"));
    // From here play and pause emit nothing until the test emits the state itself.
    g_backend->holdStates = true;
    // Asked to pause, the engine has not yet: the button still says it plays.
    QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
    // One pause was asked of the engine, but the button waits for the engine's state before it
    // changes.
    QCOMPARE(g_backend->pauses, 1);
    QCOMPARE(screen->playbackButtonImage(), QStringLiteral("Pause_a"));
    g_backend->emitState(MediaBackend::State::Paused);
    QCOMPARE(screen->playbackButtonImage(), QStringLiteral("Play_a"));
    QCOMPARE(screen->playbackButton()->toolTip(), QStringLiteral("播放"));
    // Asked to play, nothing comes: the button keeps ▶.
    QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
    QCOMPARE(screen->playbackButtonImage(), QStringLiteral("Play_a"));
    g_backend->emitState(MediaBackend::State::Playing);
    QCOMPARE(screen->playbackButtonImage(), QStringLiteral("Pause_a"));
    // Reset so the steps after this one, if any, get state changes at once.
    g_backend->holdStates = false;
}

void TstVideoScreens::pictureFollowsWindow_data()
{
    // Columns: window size and the expected height of the picture band at that size.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("band");
    QTest::newRow("320x480") << QSize(320, 480) << 210;
    QTest::newRow("375x667") << QSize(375, 667) << 210;
    QTest::newRow("768x1024") << QSize(768, 1024) << 432;
    QTest::newRow("1280x900") << QSize(1280, 900) << 540;
}

void TstVideoScreens::pictureFollowsWindow()
{
    QFETCH(QSize, window);
    QFETCH(int, band);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    // Resized while another screen covers it, then shown again.
    auto *cover = new JRBaseController;
    m_stage->nav->pushViewController(cover, false);
    m_stage->window.resize(window);
    QTRY_COMPARE(m_stage->window.size(), window);
    m_stage->nav->popViewControllerAnimated(false);
    QTRY_COMPARE(screen->width(), window.width());
    QCOMPARE(screen->overlayView()->geometry(), QRect(0, 0, window.width(), band));
    QCOMPARE(screen->pictureView()->size(), QSize(window.width(), band));
    QCOMPARE(screen->slideSwitchView()->y(), band);
    // The footer sits at the bottom of the band: its last row is band − 1.
    QCOMPARE(screen->footerView()->geometry().bottom() + 1, band);

    // The volume, shown as it changes, stands over the picture clear of the footer and ▶.
    jr::video::AppVolume::shared().setVolume(0.5f);
    // One standard notch (120). Only the shown volume controls are checked here, not the level.
    QWheelEvent wheel(QPointF(200, 60), screen->overlayView()->mapToGlobal(QPointF(200, 60)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(screen->overlayView(), &wheel);
    QVERIFY(screen->volumeSlider()->isVisible());
    auto inPicture = [screen](QWidget *w) { return QRect(w->mapTo(screen->overlayView(), QPoint(0, 0)), w->size()); };
    // The volume view and its slider must each be at least 60 high, start inside the picture, and
    // overlap neither the footer nor the play button.
    for (QWidget *volume : {screen->volumeView(), static_cast<QWidget *>(screen->volumeSlider())}) {
        const QRect at = inPicture(volume);
        QVERIFY2(at.height() >= 60 && at.top() >= 0, qPrintable(QStringLiteral("%1 high at %2").arg(at.height()).arg(at.top())));
        QVERIFY2(!at.intersects(inPicture(screen->footerView())), qPrintable(QString::number(at.bottom())));
        QVERIFY(!at.intersects(inPicture(screen->playbackButton())));
    }
}

void TstVideoScreens::fullScreenTakesTheScreenAndWheelShowsVolume()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    // The window starts out of full screen, so the change below is the button's doing.
    QVERIFY(!(m_stage->window.windowState() & Qt::WindowFullScreen));
    QTest::mouseClick(screen->screenRotateButton(), Qt::LeftButton);
    QVERIFY(screen->isFullScreen());
    QTRY_VERIFY(m_stage->window.windowState() & Qt::WindowFullScreen);
    // The rotate button's tooltip follows the state: "退出全屏" in full screen, "全屏" outside it.
    QCOMPARE(screen->screenRotateButton()->toolTip(), QStringLiteral("退出全屏"));
    QTRY_COMPARE(screen->overlayView()->height(), screen->height());
    QTest::keyClick(screen, Qt::Key_Escape);
    QVERIFY(!screen->isFullScreen());
    QTRY_VERIFY(!(m_stage->window.windowState() & Qt::WindowFullScreen));
    QCOMPARE(screen->screenRotateButton()->toolTip(), QStringLiteral("全屏"));

    // The wheel over the picture: the volume shows, then goes.
    QWidget *picture = screen->overlayView();
    QVERIFY(!screen->volumeView()->isVisible());
    jr::video::AppVolume::shared().setVolume(0.5f);
    QWheelEvent wheel(QPointF(50, 50), picture->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &wheel);
    QVERIFY(screen->volumeView()->isVisible());
    QVERIFY(screen->volumeSlider()->isVisible());
    QCOMPARE(screen->volumeSlider()->value(), 60);
    QCOMPARE(screen->volumeSlider()->accessibleName(), QStringLiteral("音量"));
    // The volume shows with the wheel and hides again by itself.
    QTRY_VERIFY(!screen->volumeView()->isVisible());
}

#endif
void TstVideoScreens::dragSlider(QSlider *slider, double fromShare, double toShare)
{
    // Presses at fromShare of the width, makes six equal moves, and releases at toShare. For a
    // 300-wide slider from 0.3 to 0.9: press at x 90, moves to 120, 150, … 270, release at 270.
    // Shares are truncated to whole pixels.
    const int y = slider->height() / 2;
    const QPoint from(int(slider->width() * fromShare), y);
    const QPoint to(int(slider->width() * toShare), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) {
        const QPointF at = QPointF(from) + QPointF(to - from) * (i / 6.0);
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
}

#if defined(JR_VIDEO_PLAYING) && !defined(JR_VIDEO_ENDS)
void TstVideoScreens::sliderReleasePlaysFromThere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("drag");
    // Two kinds × playing/paused × drag/click make eight rows.
    for (const char *kind : {"open class", "offline"}) {
        for (const bool paused : {false, true}) {
            for (const bool drag : {false, true}) {
                QTest::addRow("%s, %s, %s", kind, paused ? "paused" : "playing", drag ? "drag" : "click")
                    << QString::fromLatin1(kind) << paused << drag;
            }
        }
    }
}

void TstVideoScreens::sliderReleasePlaysFromThere()
{
    QFETCH(QString, kind);
    QFETCH(bool, paused);
    QFETCH(bool, drag);
    QWidget *screen = nullptr;
    QSlider *slider = nullptr;
    jr::video::VideoCloudPlayerController *player = nullptr;
    std::function<QString()> image;
    if (kind == QLatin1String("offline")) {
        auto *offline = JRVideoPlayerOffLineController::create(kClip, QStringLiteral("第1讲"), [] {});
        m_stage->nav->pushViewController(offline, false);
        QTRY_COMPARE(offline->durationLabel()->text(), QStringLiteral(" / 00:02:00"));
        screen = offline;
        slider = offline->durationSlider();
        player = offline->player();
        // Each kind is reduced to the same four handles, so the checks below serve both.
        image = [offline] { return offline->playbackButtonImage(); };
    } else {
        JRVideoPlayerController *open = openClass(QStringLiteral("101"), QStringLiteral("1"));
        QTRY_COMPARE(open->durationLabel()->text(), QStringLiteral("/00:02:00"));
        screen = open;
        slider = open->durationSlider();
        player = open->player();
        image = [open] { return open->playbackButtonImage(); };
    }
    QTRY_COMPARE(player->playbackState(), 1);
    // At 00:04, stopped there by the user or not.
    g_backend->setPositionMs(4000);
    if (paused) {
        QTest::keyClick(screen, Qt::Key_Space);
        QCOMPARE(player->playbackState(), 2);
        QCOMPARE(image(), QStringLiteral("Play_a"));
    }
    QVERIFY(slider->isVisible());
    // A drag from 30% to 90%, or a single click at 90% of the width.
    if (drag)
        dragSlider(slider, 0.3, 0.9);
    else
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 9 / 10, slider->height() / 2));
    // 90% of the track: the lesson plays on from about 1:48.
    QVERIFY2(qAbs(g_backend->positionMs() - 108000) < 6000, qPrintable(QString::number(g_backend->positionMs())));
    QCOMPARE(player->playbackState(), 1);
    // Released or clicked while paused, the slider still plays, and the button shows ❚❚.
    QCOMPARE(image(), QStringLiteral("Pause_a"));
}

void TstVideoScreens::pausedSliderReleasePlaysOnRealEngine_data()
{
    addRealEngineKinds();
}

void TstVideoScreens::pausedSliderReleasePlaysOnRealEngine()
{
    QFETCH(QString, kind);
    const RealPlayer p = openOnRealEngine(kind);
    QVERIFY(startedPlaying(p));
    // The window is made active so key events reach the focused screen.
    QApplication::setActiveWindow(&m_stage->window);
    p.screen->setFocus();
    // The controls in sight, as the user brings them with a click on the playing picture.
    auto *streaming = qobject_cast<JRVideoPlayerController *>(p.screen);
    QWidget *overlay = streaming ? streaming->overlayView() : static_cast<JRVideoPlayerOffLineController *>(p.screen)->overlayView();
    if (!p.footer->isVisible())
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
    QTRY_VERIFY(p.footer->isVisible());

    // Paused at 00:04 by the user, then a drag of the slider to the middle of the clip.
    QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.5, 10000);
    p.player->setCurrentPlaybackTime(4.0);
    QTest::keyClick(p.screen, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 2, 10000);
    // One tick so the slider shows the paused position before the drag.
    p.tick();
    QVERIFY(p.slider->isVisible());
    dragSlider(p.slider, 0.2, 0.5);
    // The drag's target in seconds. The slider's share of its maximum times the clip length: half
    // of a 12-s clip is about 6 s.
    const double target = double(p.slider->value()) / p.slider->maximum() * p.player->duration();
    // Kept 3 s away from both ends, so playing 1.5 s on from it stays inside the clip.
    QVERIFY2(target > 3 && target < p.player->duration() - 3, qPrintable(QString::number(target)));

    // Letting go plays from there: ❚❚ on the button, and the clip moves on.
    QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 1, 10000);
    QCOMPARE(p.image(), QStringLiteral("Pause_a"));
    // Playing from the target, time passes it by 1.5 s within 15 s.
    QTRY_VERIFY2_WITH_TIMEOUT(p.player->currentPlaybackTime() > target + 1.5,
                              qPrintable(QString::number(p.player->currentPlaybackTime())), 15000);
    QCOMPARE(p.player->playbackState(), 1);
}

#endif
#ifndef JR_VIDEO_PLAYING
void TstVideoScreens::commentListSpinner()
{
    JRLearnningOnlineCommentsView view;
    view.resize(375, 300);
    view.show();
    view.startLoading();
    JRActivityIndicator *spinner = view.activityIndicatorView();
    QVERIFY(spinner->isVisible());
    QVERIFY(spinner->isAnimating());
    QCOMPARE(spinner->size(), QSize(20, 20));
    // A 20x20 spinner centred in 375x300: x = (375 − 20) / 2 = 177 after truncation, and y = (300
    // − 20) / 2 = 140.
    QCOMPARE(spinner->geometry(), QRect(177, 140, 20, 20));
    view.stopLoading();
    QVERIFY(!spinner->isVisible());
    QVERIFY(!spinner->isAnimating());
    // Stopping first makes it too, hidden.
    JRLearnningOnlineCommentsView other;
    // Stopping a view that never started loading leaves the spinner hidden.
    other.stopLoading();
    QVERIFY(other.activityIndicatorView()->isHidden());
}

void TstVideoScreens::commentRowsHoldTheirText_data()
{
    // Columns: the window size, and whether it is resized while the screen is covered.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("whileHidden");
    QTest::newRow("320x480") << QSize(320, 480) << false;
    QTest::newRow("375x667") << QSize(375, 667) << false;
    QTest::newRow("1280x900") << QSize(1280, 900) << false;
    QTest::newRow("320x480 resized while hidden") << QSize(320, 480) << true;
    QTest::newRow("1280x900 resized while hidden") << QSize(1280, 900) << true;
}

void TstVideoScreens::commentRowsHoldTheirText()
{
    QFETCH(QSize, window);
    QFETCH(bool, whileHidden);
    // Short and long comments mixed: 300 Chinese characters, an address of 160 letters
    // without a break, a few lines, one word.
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 103")).toString();
    // Texts chosen to strain the row layout: one character, 300 Chinese characters, a 160-letter
    // address with no break, a few lines, and a repeated sentence.
    const QStringList texts = {
        QStringLiteral("好"),
        QStringLiteral("这节课把增值税的计税方法讲得很透彻，尤其是进项税额抵扣的几种情形。").repeated(10).left(300),
        QStringLiteral("https://example.com/") + QStringLiteral("abcdefghij").repeated(14),
        QStringLiteral("讲得清楚，例题也好，"),
        QStringLiteral("老师讲得很好，我准备再听一遍。").repeated(4),
    };
    // The second text is cut to exactly 300 characters.
    QCOMPARE(texts.at(1).size(), 300);
    if (!m_longCommentsPosted) {
        int posted = 0;
        for (const QString &text : texts)
            JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), subject, QStringLiteral("103"), text,
                                                                      [&](const jr::course::Result &r) {
                                                                          posted += jr::course::isSuccess(r) ? 1 : 0;
                                                                      });
        QTRY_COMPARE(posted, int(texts.size()));
        m_longCommentsPosted = true;
    }
    JRVideoPlayerController *screen = openClass(QStringLiteral("103"), subject);
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QVERIFY(reloaded.wait(20000));
    jr::RefreshableListView *list = screen->findChild<JRLearnningOnlineCommentsView *>()->tableView();
    auto *model = qobject_cast<JRCommentListModel *>(list->model());
    QVERIFY(model);
    QVERIFY(model->rowCount() >= int(texts.size()));
    QSet<QString> shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << JRConsultingCommentCell::remarkText(model->itemAtRow(row).get());
    for (const QString &text : texts)
        QVERIFY2(shown.contains(text), qPrintable(text.left(20)));
    QTest::qWait(50);

    if (whileHidden) {
        auto *cover = new JRBaseController;
        m_stage->nav->pushViewController(cover, false);
        m_stage->window.resize(window);
        QTRY_COMPARE(m_stage->window.size(), window);
        m_stage->nav->popViewControllerAnimated(false);
    } else {
        m_stage->window.resize(window);
    }
    QTRY_COMPARE(screen->width(), window.width());
    // The comments tab has slid in.
    QTRY_VERIFY(list->isVisible());
    // Waits until the list has the window's width, so the rows below are measured at the shown
    // width.
    QTRY_COMPARE(list->width(), window.width());
    QTest::qWait(50);

    // Each row is as high as its comment needs at the width it is shown at; none
    // reaches into the next, and nothing of a comment is painted outside its row.
    const int width = list->viewport()->width();
    QRect previous;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect r = list->visualRect(index);
        const QString what = QStringLiteral("row %1 (%2)").arg(row).arg(model->data(index, Qt::DisplayRole).toString().left(12));
        QVERIFY2(r.width() == width, qPrintable(what));
        const qreal wanted = JRConsultingCommentCell::heightOfConsultingComment(model->itemAtRow(row), width);
        // A row's height is the cell's computed height rounded up. 83.2 points wanted gives a row
        // of 84.
        QVERIFY2(r.height() == int(std::ceil(wanted)), qPrintable(what + QStringLiteral(": %1 for %2").arg(r.height()).arg(wanted)));
        // Rows follow one another without overlap: each starts below the previous one's bottom.
        if (row > 0)
            QVERIFY2(r.top() > previous.bottom(), qPrintable(what));
        previous = r;

        // 200 pixels taller than the row and fully transparent. Any pixel the delegate paints
        // below the row shows as non-zero alpha.
        QImage painted(r.width(), r.height() + 200, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.rect = QRect(0, 0, r.width(), r.height());
            list->itemDelegate()->paint(&p, option, index);
        }
        for (int y = r.height(); y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                QVERIFY2(qAlpha(painted.pixel(x, y)) == 0, qPrintable(what + QStringLiteral(" paints at %1,%2").arg(x).arg(y)));
        // The rightmost column must stay transparent, so nothing is drawn past the row's right
        // edge.
        for (int y = 0; y < r.height(); ++y)
            QVERIFY2(qAlpha(painted.pixel(r.width() - 1, y)) == 0,
                     qPrintable(what + QStringLiteral(" paints past its right edge at y %1").arg(y)));

        // Its text is all there, or stops at a whole line ending in "…".
        const auto layout = JRConsultingCommentCell::layoutFor(model->itemAtRow(row).get(), width);
        QVERIFY2(layout.text.bottom() <= r.height(), qPrintable(what));
        const QString remark = JRConsultingCommentCell::remarkText(model->itemAtRow(row).get());
        const QString drawn = JRConsultingCommentCell::shownRemark(model->itemAtRow(row).get(), width);
        const QFontMetricsF fm(JRConsultingCommentCell::textFont());
        // The text drawn, wrapped at the layout's width (anywhere if need be), must fit the
        // layout's text rectangle within half a point.
        const qreal drawnHeight = fm.boundingRect(QRectF(0, 0, layout.text.width(), 100000),
                                                  Qt::TextWordWrap | Qt::TextWrapAnywhere, drawn).height();
        QVERIFY2(drawnHeight <= layout.text.height() + 0.5,
                 qPrintable(what + QStringLiteral(": text %1 in %2").arg(drawnHeight).arg(layout.text.height())));
        // A shortened remark ends in "…" after a prefix of the full text.
        if (drawn != remark) {
            QVERIFY2(drawn.endsWith(QStringLiteral("…")), qPrintable(what));
            QVERIFY(remark.startsWith(drawn.chopped(1)));
        }
    }
}

void TstVideoScreens::offlinePlayerFramesAndTitle()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lesson.webm"));
    QVERIFY(QFile::copy(kClip, file));
    auto *made = JRVideoPlayerOffLineController::create(file, QStringLiteral("第3讲 税法"), [] {});
    // Landscape, 667x375.
    m_stage->window.resize(667, 375);
    m_stage->nav->pushViewController(made, false);
    QTRY_COMPARE(made->player()->playbackState(), 1);
    // The volume slider starts 10 points below the view's top and ends 20 above its bottom.
    QCOMPARE(made->volumeView()->geometry(), QRect(16, 66, 30, 170));
    QCOMPARE(made->volumeSlider()->geometry(), QRect(16, 76, 30, 140));
    QCOMPARE(made->titleLabel()->text(), QStringLiteral("第3讲 税法"));
    QCOMPARE(made->titleLabel()->accessibleName(), QStringLiteral("第3讲 税法"));
}

void TstVideoScreens::tabWalkReachesOnlyWhatShows_data()
{
    // Columns: 0 open class or 1 lesson, the window size, and whether it is resized while covered.
    // Two types × three sizes plus two covered rows make eight.
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("resizedWhileCovered");
    for (int type : {0, 1}) {
        for (const QSize &size : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)}) {
            const QString row = QStringLiteral("%1 %2x%3").arg(type == 0 ? QStringLiteral("open class") : QStringLiteral("lesson"))
                                    .arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(row)) << type << size << false;
        }
    }
    QTest::newRow("open class to 320x480 while covered") << 0 << QSize(320, 480) << true;
    QTest::newRow("lesson to 1280x900 while covered") << 1 << QSize(1280, 900) << true;
}

void TstVideoScreens::tabWalkReachesOnlyWhatShows()
{
    QFETCH(int, type);
    QFETCH(QSize, window);
    QFETCH(bool, resizedWhileCovered);
    // Sized before opening, unless the row sizes it under a cover after opening.
    if (!resizedWhileCovered)
        m_stage->window.resize(window);
    JRVideoPlayerController *screen = type == 0 ? openClass(QStringLiteral("101"), QStringLiteral("1")) : openLesson();
    QVERIFY(screen->slideSwitchView());
    if (resizedWhileCovered) {
        auto *cover = new JRBaseController;
        m_stage->nav->pushViewController(cover, false);
        m_stage->window.resize(window);
        QTRY_COMPARE(m_stage->window.size(), window);
        m_stage->nav->popViewControllerAnimated(false);
    }
    QTRY_COMPARE(screen->width(), window.width());
    // The lesson opens on its lesson list, the open class on its introduction.
    const int shown = type == 0 ? 0 : 1;
    QTRY_COMPARE(screen->slideSwitchView()->selectIndex(), shown);
    // Once the pages have slid there.
    JRScrollPane *pager = screen->slideSwitchView()->rootScrollView();
    QTRY_COMPARE(pager->contentOffset().x(), qreal(shown * pager->width()));
    QTRY_VERIFY(jr::test::isOnScreen(screen->viewsArray().at(shown)));

    // Tab from the play button until focus comes back, at most 60 stops. Fewer than 60 means the
    // walk closed.
    const QList<QWidget *> stops = jr::test::tabWalk(screen->playbackButton(), 60);
    QVERIFY2(stops.size() < 60, "Tab never came back to the play button");
    QStringList names;
    for (QWidget *w : stops)
        names << jr::test::describe(w);
    const QString walk = names.join(QStringLiteral(" | "));
    // Every stop must be something on screen.
    const QStringList unseen = jr::test::unseenStops(stops);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral("; ")) + QStringLiteral(" in ") + walk));
    // The picture's controls are stops; the screen as a whole is none.
    QVERIFY2(stops.contains(screen->playbackButton()), qPrintable(walk));
    QVERIFY2(stops.contains(screen->durationSlider()), qPrintable(walk));
    QVERIFY2(stops.contains(screen->screenRotateButton()), qPrintable(walk));
    QVERIFY2(!stops.contains(screen), qPrintable(walk));
    QVERIFY2(stops.contains(screen->slideSwitchView()->scrollMenu()->menuButtonAtIndex(0)), qPrintable(walk));
    // The tab titles come before the page they choose, as they stand above it.
    const qsizetype firstTitle = stops.indexOf(screen->slideSwitchView()->scrollMenu()->menuButtonAtIndex(0));
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (screen->viewsArray().at(shown)->isAncestorOf(stops.at(i)))
            QVERIFY2(i > firstTitle, qPrintable(walk));
    }
    // Each stop is something to operate, read or scroll, and says what it is.
    for (QWidget *w : stops) {
        // Each stop must operate something or scroll, and carry a spoken name.
        QVERIFY2(jr::test::isOperable(w) || qobject_cast<QAbstractScrollArea *>(w), qPrintable(jr::test::describe(w)));
        QVERIFY2(jr::test::isSpokenName(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name)),
                 qPrintable(jr::test::describe(w)));
    }
    // The tab pages not shown are out of the walk and out of the accessibility tree.
    const QList<QWidget *> pages = screen->viewsArray();
    // Two pages for an open class, three for a lesson.
    QCOMPARE(pages.size(), type == 0 ? 2 : 3);
    for (int i = 0; i < pages.size(); ++i) {
        if (i == shown)
            continue;
        QVERIFY2(!pages.at(i)->isVisible(), qPrintable(jr::test::describe(pages.at(i))));
        // Hidden pages are marked invisible to accessibility too, and none of their widgets is in
        // the walk.
        QVERIFY(QAccessible::queryAccessibleInterface(pages.at(i))->state().invisible);
        for (QWidget *w : stops)
            QVERIFY2(!pages.at(i)->isAncestorOf(w), qPrintable(jr::test::describe(w)));
    }

    // The comment tab chosen by keyboard slides in: its list is in the walk, the page left is not.
    const int comments = type == 0 ? 1 : 2;
    QWidget *tab = screen->slideSwitchView()->scrollMenu()->menuButtonAtIndex(comments);
    QVERIFY(stops.contains(tab));
    tab->setFocus(Qt::TabFocusReason);
    // Space on the focused tab title chooses the page, which must slide into place.
    QTest::keyClick(tab, Qt::Key_Space);
    QTRY_COMPARE(pager->contentOffset().x(), qreal(comments * pager->width()));
    QTRY_VERIFY(!pages.at(shown)->isVisible());
    const QList<QWidget *> again = jr::test::tabWalk(screen->playbackButton(), 60);
    QVERIFY(again.size() < 60);
    QVERIFY2(jr::test::unseenStops(again).isEmpty(), qPrintable(jr::test::unseenStops(again).join(QStringLiteral("; "))));
    bool listReached = false;
    for (QWidget *w : again) {
        // After the slide, nothing of the page left behind is a stop, and something of the comment
        // page is.
        QVERIFY2(!pages.at(shown)->isAncestorOf(w) && w != pages.at(shown), qPrintable(jr::test::describe(w)));
        listReached = listReached || pages.at(comments)->isAncestorOf(w);
    }
    QVERIFY(listReached);
}

void TstVideoScreens::tabReadsTheScreenTopToBottom_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("open class") << 0;
    QTest::newRow("lesson") << 1;
}

// A round of Tab reads the screen as the eye does: the picture's controls, the tab
// titles, the page they show, and the bar at the bottom (where a comment is written)
// last.
void TstVideoScreens::tabReadsTheScreenTopToBottom()
{
    QFETCH(int, type);
    // One fixed size for both rows.
    m_stage->window.resize(375, 667);
    JRVideoPlayerController *screen = type == 0 ? openClass(QStringLiteral("101"), QStringLiteral("1")) : openLesson();
    QVERIFY(screen->slideSwitchView());
    QVERIFY(screen->toolBar());
    QTRY_COMPARE(screen->width(), 375);
    const int shown = type == 0 ? 0 : 1;
    JRScrollPane *pager = screen->slideSwitchView()->rootScrollView();
    QTRY_COMPARE(screen->slideSwitchView()->selectIndex(), shown);
    QTRY_COMPARE(pager->contentOffset().x(), qreal(shown * pager->width()));
    QWidget *page = screen->viewsArray().at(shown);
    QTRY_VERIFY(jr::test::isOnScreen(page));
    QTRY_VERIFY(jr::test::isOnScreen(screen->slideSwitchView()->scrollMenu()->menuButtonAtIndex(0)));

    const QList<QWidget *> stops = jr::test::tabWalk(screen->playbackButton(), 60);
    QStringList names;
    for (QWidget *w : stops)
        names << jr::test::describe(w);
    const QString walk = names.join(QStringLiteral(" | "));
    QVERIFY2(stops.size() < 60, qPrintable(walk));
    // Each stop's place in the reading: 0 the picture's controls, 1 the titles, 2 the
    // page, 3 the bar at the bottom. (The bar over the picture shows in full screen
    // alone, where nothing else does.)
    JRScrollMenu *titles = screen->slideSwitchView()->scrollMenu();
    // Maps each stop to its part, in reading order: the footer controls 0, the tab titles 1, the
    // shown page 2, the bottom bar 3. Anything else is -1 and fails the test.
    const auto part = [&](QWidget *w) {
        if (screen->footerView()->isAncestorOf(w))
            return 0;
        if (titles->isAncestorOf(w))
            return 1;
        if (page == w || page->isAncestorOf(w))
            return 2;
        if (screen->toolBar()->isAncestorOf(w))
            return 3;
        return -1;
    };
    QList<int> parts;
    for (QWidget *w : stops)
        parts << part(w);
    QVERIFY2(!parts.contains(-1), qPrintable(walk));
    for (int p = 0; p <= 3; ++p)
        QVERIFY2(parts.contains(p), qPrintable(QStringLiteral("nothing of part %1 in %2").arg(p).arg(walk)));
    // Sorted parts mean the walk never goes back up the screen.
    QVERIFY2(std::is_sorted(parts.cbegin(), parts.cend()), qPrintable(walk));
    // Within the bottom bar, left to right as drawn (返回 first).
    QList<int> barLefts;
    // The x positions of the bar's stops, in walk order. They must rise left to right.
    for (QWidget *w : stops) {
        if (part(w) == 3)
            barLefts << w->mapTo(screen, QPoint(0, 0)).x();
    }
    QVERIFY2(barLefts.size() >= 2, qPrintable(walk));
    QVERIFY2(std::is_sorted(barLefts.cbegin(), barLefts.cend()), qPrintable(walk));
    // From the bottom bar's last stop Tab comes round to the top, and Shift+Tab back.
    const auto focused = [] { return QApplication::focusWidget() ? jr::test::describe(QApplication::focusWidget()) : QString(); };
    // Tab from the last stop wraps round to the play button, and Shift+Tab returns to the last
    // stop.
    stops.last()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stops.last(), Qt::Key_Tab);
    QCOMPARE(focused(), jr::test::describe(screen->playbackButton()));
    QTest::keyClick(screen->playbackButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), jr::test::describe(stops.last()));
}

void TstVideoScreens::playerControlsByKeyboard()
{
    // Installs the focus ring, so the test can check which widget it marks.
    jr::FocusRing::install();
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    QApplication::setActiveWindow(&m_stage->window);
    // From the picture, Tab goes to ▶/❚❚ first, and the ring shows around it.
    QTest::mouseClick(screen->overlayView(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(screen->overlayView(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(QApplication::focusWidget(), screen);
    QTest::keyClick(screen, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->playbackButton());
    QTRY_VERIFY(jr::FocusRing::current());
    QCOMPARE(jr::FocusRing::current()->target(), screen->playbackButton());
    // The button's accessible name follows the state: "暂停" while playing, "播放" once paused.
    QCOMPARE(screen->playbackButton()->accessibleName(), QStringLiteral("暂停"));

    // On a control the picture's keys still work: Space plays and pauses, the arrows
    // seek ten seconds, and the keys stay where they are.
    QTest::keyClick(screen->playbackButton(), Qt::Key_Space);
    QCOMPARE(screen->player()->playbackState(), 2);
    QCOMPARE(screen->playbackButton()->accessibleName(), QStringLiteral("播放"));
    QTest::keyClick(screen->playbackButton(), Qt::Key_Space);
    QCOMPARE(screen->player()->playbackState(), 1);
    g_backend->setPositionMs(30000);
    // On the play button, Right still seeks +10 s and the focus stays on the button.
    QTest::keyClick(screen->playbackButton(), Qt::Key_Right);
    QCOMPARE(g_backend->positionMs(), qint64(40000));
    QCOMPARE(QApplication::focusWidget(), screen->playbackButton());
    QTest::keyClick(screen->playbackButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->durationSlider());
    // On the progress slider, Left seeks −10 s, from 40000 to 30000 ms.
    QTest::keyClick(screen->durationSlider(), Qt::Key_Left);
    QCOMPARE(g_backend->positionMs(), qint64(30000));
    QCOMPARE(screen->sliderSeconds(), 30.0);
    QCOMPARE(QApplication::focusWidget(), screen->durationSlider());
    QTest::keyClick(screen->durationSlider(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->screenRotateButton());
    QCOMPARE(jr::FocusRing::current()->target(), screen->screenRotateButton());
    // Space on the rotate button enters full screen, and Escape leaves it.
    QTest::keyClick(screen->screenRotateButton(), Qt::Key_Space);
    QVERIFY(screen->isFullScreen());
    QTest::keyClick(screen->screenRotateButton(), Qt::Key_Escape);
    QVERIFY(!screen->isFullScreen());

    // The controls stay while the keyboard is on them, however long.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), screen->durationSlider());
    // Pause and play again. With keyboard focus on the slider, eight ticks still leave the
    // controls up.
    screen->playbackButtonAction();
    screen->playbackButtonAction();
    for (int i = 0; i < 8; ++i)
        screen->timerHandler();
    QVERIFY(screen->footerView()->isVisible());

    // Hidden by a click, they come back for Tab.
    QTest::mouseClick(screen->overlayView(), Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(!screen->footerView()->isVisible());
    QCOMPARE(QApplication::focusWidget(), screen);
    QTest::keyClick(screen, Qt::Key_Tab);
    QVERIFY(screen->footerView()->isVisible());
    QCOMPARE(QApplication::focusWidget(), screen->playbackButton());

    // The offline player: back, ▶/❚❚, the progress and the volume, each a stop.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lesson.webm"));
    QVERIFY(QFile::copy(kClip, file));
    auto *offline = JRVideoPlayerOffLineController::create(file, QStringLiteral("第1讲"), [] {});
    m_stage->nav->pushViewController(offline, false);
    QTRY_COMPARE(offline->player()->playbackState(), 1);
    // The offline player's walk is exactly back, play, progress, volume, in that order.
    const QList<QWidget *> stops = jr::test::tabWalk(offline->backButton(), 20);
    const QList<QWidget *> expected = {offline->backButton(), offline->playbackButton(), offline->durationSlider(),
                                       offline->volumeSlider()};
    QCOMPARE(stops, expected);
    QVERIFY(jr::test::unseenStops(stops).isEmpty());
    jr::video::AppVolume::shared().setVolume(0.5f);
    // Up on the volume slider moves 50 to 55. Eight ticks leave the controls up while it has
    // focus.
    QTest::keyClick(offline->volumeSlider(), Qt::Key_Up);
    QCOMPARE(offline->volumeSlider()->value(), 55);
    for (int i = 0; i < 8; ++i)
        offline->timerHandler();
    QVERIFY(offline->footerView()->isVisible());
}

void TstVideoScreens::progressSliderKeysSeek_data()
{
    // Columns: the player, the key, where the position lands in ms, and the slider's accessible
    // description afterwards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("landsMs");
    QTest::addColumn<QString>("words"); // what the slider then says
    // At 0:30 of two minutes, playing: the arrows ten seconds, a page a tenth of the
    // clip, Home and End its ends (the end's last moments, which play out).
    const QString open = QStringLiteral("open class"), offline = QStringLiteral("offline player");
    QTest::newRow("→") << open << int(Qt::Key_Right) << qint64(40000) << QStringLiteral("已播放 00:00:40，共 00:02:00");
    QTest::newRow("↑") << open << int(Qt::Key_Up) << qint64(40000) << QStringLiteral("已播放 00:00:40，共 00:02:00");
    QTest::newRow("←") << open << int(Qt::Key_Left) << qint64(20000) << QStringLiteral("已播放 00:00:20，共 00:02:00");
    QTest::newRow("↓") << open << int(Qt::Key_Down) << qint64(20000) << QStringLiteral("已播放 00:00:20，共 00:02:00");
    QTest::newRow("Page Up") << open << int(Qt::Key_PageUp) << qint64(42000) << QStringLiteral("已播放 00:00:42，共 00:02:00");
    QTest::newRow("Page Down") << open << int(Qt::Key_PageDown) << qint64(18000) << QStringLiteral("已播放 00:00:18，共 00:02:00");
    QTest::newRow("Home") << open << int(Qt::Key_Home) << qint64(0) << QStringLiteral("已播放 00:00:00，共 00:02:00");
    // End lands at 119700 ms, 300 ms before the 120000-ms end, so the clip plays out its last
    // moments.
    QTest::newRow("End") << open << int(Qt::Key_End) << qint64(119700) << QStringLiteral("已播放 00:02:00，共 00:02:00");
    QTest::newRow("offline, Home") << offline << int(Qt::Key_Home) << qint64(0) << QStringLiteral("已播放 00:00:00，共 00:02:00");
    QTest::newRow("offline, End") << offline << int(Qt::Key_End) << qint64(119700) << QStringLiteral("已播放 00:02:00，共 00:02:00");
    QTest::newRow("offline, Page Down") << offline << int(Qt::Key_PageDown) << qint64(18000) << QStringLiteral("已播放 00:00:18，共 00:02:00");
}

// The progress slider, the keys on it, takes a desktop slider's keys and seeks the
// clip with them, from where it plays; it keeps the keys, and the volume stays.
void TstVideoScreens::progressSliderKeysSeek()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(qint64, landsMs);
    QFETCH(QString, words);
    QWidget *screen = nullptr;
    QSlider *slider = nullptr;
    jr::video::VideoCloudPlayerController *player = nullptr;
    if (kind == QLatin1String("offline player")) {
        auto *offline = JRVideoPlayerOffLineController::create(kClip, QStringLiteral("第1讲"), [] {});
        m_stage->nav->pushViewController(offline, false);
        screen = offline;
        slider = offline->durationSlider();
        player = offline->player();
    } else {
        auto *streaming = openClass(QStringLiteral("101"), QStringLiteral("1"));
        screen = streaming;
        slider = streaming->durationSlider();
        player = streaming->player();
    }
    QTRY_COMPARE(player->playbackState(), 1);
    // The slider counts tenths of a second, 1200 for 120 s. 2801 divides by 10 the same way.
    QTRY_COMPARE(slider->maximum(), 1200);
    QApplication::setActiveWindow(&m_stage->window);
    slider->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), slider);
    // Set first, so 2372 can show that no slider key changes the volume.
    jr::video::AppVolume::shared().setVolume(0.5f);
    g_backend->setPositionMs(30000);

    // From 30000 ms: arrows ±10000 ms, a page ±12000 ms (a tenth of 120 s), Home 0.
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(g_backend->positionMs(), landsMs);
    QCOMPARE(slider->accessibleDescription(), words);
    QCOMPARE(player->playbackState(), 1);
    QCOMPARE(jr::video::AppVolume::shared().volume(), 0.5f);
    QCOMPARE(QApplication::focusWidget(), slider);

    // Alt+Left still goes back, from the slider too.
    QPointer<QWidget> alive(screen);
    QTRY_VERIFY(!m_stage->nav->isHeldByHUD());
    QTest::keyClick(slider, Qt::Key_Left, Qt::AltModifier);
    // alive may be null if the screen was deleted. Either way it must be gone from the stack.
    QTRY_VERIFY(!alive || !m_stage->nav->viewControllers().contains(static_cast<jr::ViewController *>(alive.data())));
}

void TstVideoScreens::commentBoxGivesTheKeysBack_data()
{
    // Leaving the box by Escape in its text, or by Space on its focused cancel button.
    QTest::addColumn<QString>("how"); // the box left by
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("取消, by keys") << QStringLiteral("取消");
}

// Opened from the tool bar by keys, the comment box takes them; left by keys, it gives
// them back to where it was opened from, not to nowhere.
void TstVideoScreens::commentBoxGivesTheKeysBack()
{
    QFETCH(QString, how);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QApplication::setActiveWindow(&m_stage->window);
    QPushButton *compose = qobject_cast<JROpenClassToolBar *>(screen->toolBar())->sendView();
    compose->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), compose);
    QTest::keyClick(compose, Qt::Key_Space);
    JRLearnCommentView *box = screen->commentView();
    QTRY_VERIFY(box->isVisible());
    // Opened by keys, the box takes focus in its text.
    QCOMPARE(QApplication::focusWidget(), box->textView());
    if (how == QLatin1String("Escape")) {
        QTest::keyClick(box->textView(), Qt::Key_Escape);
    } else {
        QPushButton *cancel = box->headerView()->cancelBtn();
        QCOMPARE(cancel->accessibleName(), QStringLiteral("取消"));
        cancel->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), cancel);
        QTest::keyClick(cancel, Qt::Key_Space);
    }
    QTRY_VERIFY(!box->isVisible());
    // Closed, the box hands focus back to the compose button that opened it.
    QTRY_COMPARE(QApplication::focusWidget(), compose);
}

void TstVideoScreens::introductionTitleTakesTwoLines_data()
{
    // Columns: the title, the width it is first shown at, the width it ends at, the lines it
    // takes, and whether it is shown whole. Long titles are cut at two lines with "…".
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("builtAt");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("whole");
    const QString four = QStringLiteral("基金入门");
    const QString twentyFive = QStringLiteral("证券投资基金基础知识第三章基金的募集交易与登记规则");
    const QString sixty = QStringLiteral("证券市场基本法律法规第五章证券公司业务规范与投资者适当性管理及客户资产保护制度的考点精讲和历年真题解析与模拟练习全套课程");
    QTest::newRow("4 characters at 320") << four << 320 << 320 << 1 << true;
    QTest::newRow("4 characters at 1280") << four << 1280 << 1280 << 1 << true;
    QTest::newRow("25 characters at 320") << twentyFive << 320 << 320 << 2 << true;
    QTest::newRow("25 characters at 375") << twentyFive << 375 << 375 << 2 << true;
    QTest::newRow("25 characters at 1280") << twentyFive << 1280 << 1280 << 1 << true;
    QTest::newRow("60 characters at 320") << sixty << 320 << 320 << 2 << false;
    QTest::newRow("60 characters at 375") << sixty << 375 << 375 << 2 << false;
    QTest::newRow("60 characters at 1280") << sixty << 1280 << 1280 << 1 << true;
    // Made narrow, then the window widens: the whole title again, not the cut one.
    QTest::newRow("60 characters, 320 widened to 1280") << sixty << 320 << 1280 << 1 << true;
    // Narrowed or widened after being built, the title is laid out anew from the full text.
    QTest::newRow("25 characters, 1280 narrowed to 320") << twentyFive << 1280 << 320 << 2 << true;
    QTest::newRow("60 characters, 1280 narrowed to 375") << sixty << 1280 << 375 << 2 << false;
}

void TstVideoScreens::introductionTextIsRead_data()
{
    // Columns: 0 open class or 1 lesson, the content as the server sends it, and what a screen
    // reader must read. Markup is removed. A lesson's content is decoded first.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("read");
    QTest::newRow("open class, plain") << 0 << QStringLiteral("主讲老师：王志远\n考前串讲") << QStringLiteral("主讲老师：王志远\n考前串讲");
    QTest::newRow("open class, marked up") << 0 << QStringLiteral("<p>主讲老师：<b>王志远</b></p>") << QStringLiteral("主讲老师：王志远");
    // The server's encoding of the lesson's text ("_" for "+", "%" for "=").
    QTest::newRow("lesson, encoded") << 1 << QStringLiteral("5Li76K6y6ICB5biI77ya546L5b_X6L_cCuiAg_WJjeS4suiusg%%")
                                     << QStringLiteral("主讲老师：王志远\n考前串讲");
}

// The introduction is read by a screen reader, not its label's name alone; so is the
// next one shown in the same page.
void TstVideoScreens::introductionTextIsRead()
{
    QFETCH(int, type);
    QFETCH(QString, content);
    QFETCH(QString, read);
    // Built directly, outside any player screen.
    JROpenClassDetailView view(QStringLiteral("银行从业：存款保险制度精讲（第1讲）"), content, type);
    view.resize(375, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(view.contentLable());
    QVERIFY(text);
    // The label's name stays "课程介绍", while its description carries the introduction's text.
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("课程介绍"));
    QCOMPARE(text->text(QAccessible::Description), read);
    // A second lesson shown in the same view must replace the description, decoded the same way
    // for lessons.
    view.showCourse(QStringLiteral("第2讲"), type == 1 ? QStringLiteral("56ysMuiusueahOS7i_e7jQ%%") : QStringLiteral("第2讲的介绍"));
    QCOMPARE(text->text(QAccessible::Description), QStringLiteral("第2讲的介绍"));
}

void TstVideoScreens::introductionTitleTakesTwoLines()
{
    QFETCH(QString, title);
    QFETCH(int, builtAt);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(bool, whole);
    // The content is plain text for an open class, so only the title varies across rows.
    JROpenClassDetailView view(title, QStringLiteral("简介正文"), 0);
    view.resize(builtAt, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Resized after being shown, so the title is laid out again.
    view.resize(width, 300);
    QTRY_COMPARE(view.width(), width);
    QLabel *label = view.titleLable();
    const QStringList shown = label->text().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), lines);
    QString joined = shown.join(QString());
    if (whole) {
        QCOMPARE(joined, title);
    } else {
        QVERIFY2(joined.endsWith(QStringLiteral("…")), qPrintable(label->text()));
        QVERIFY2(title.startsWith(joined.chopped(1)), qPrintable(label->text()));
        QVERIFY(joined.size() > 10);
        QCOMPARE(label->toolTip(), title);
    }
    // What the label holds fits in it, in width and in height.
    QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(QStringLiteral("%1 > %2").arg(label->sizeHint().width()).arg(label->width())));
    QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(QStringLiteral("%1 > %2").arg(label->sizeHint().height()).arg(label->height())));
    QVERIFY(label->geometry().right() < view.viewport()->width());
    // The accessible name is always the whole title, cut or not.
    QCOMPARE(label->accessibleName(), title);
}

namespace {

// The relative luminance of sRGB from WCAG: each channel is linearised and then weighted. White
// gives 1 and black 0.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        // Channel values up to 0.03928 scale linearly. Above, the 2.4-power curve applies.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast of the text a label paints against the background it lies on: the
// brightest pixel of the label drawn on that background.
double paintedContrast(QLabel *label, const QColor &background)
{
    // Paints the label over a plain background and takes the brightest pixel as the text colour.
    // This assumes text lighter than its background.
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(background);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double brightest = luminance(background.rgb());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brightest = qMax(brightest, luminance(image.pixel(x, y)));
    // The WCAG ratio. Over black, 4.5:1 needs brightest ≥ 0.175, since (0.175 + 0.05) / 0.05 =
    // 4.5. White text gives 21.
    return (brightest + 0.05) / (luminance(background.rgb()) + 0.05);
}

} // namespace

void TstVideoScreens::timesReadOnTheirBars()
{
    // The bars are translucent black; over a dark picture, or black as the offline
    // player is around its picture, they are black. Small text needs 4.5:1 there.
    const QColor black(Qt::black);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    // Waits for the real duration, so the labels hold their final text before they are rendered.
    QTRY_COMPARE(screen->durationLabel()->text(), QStringLiteral("/00:02:00"));
    QCOMPARE(screen->currentPlaybackTimeLabel()->text(), QStringLiteral("00:00:00"));
    QVERIFY2(paintedContrast(screen->currentPlaybackTimeLabel(), black) >= 4.5,
             qPrintable(QString::number(paintedContrast(screen->currentPlaybackTimeLabel(), black))));
    QVERIFY(paintedContrast(screen->durationLabel(), black) >= 4.5);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lesson.webm"));
    QVERIFY(QFile::copy(kClip, file));
    auto *offline = JRVideoPlayerOffLineController::create(file, QStringLiteral("第1讲"), [] {});
    m_stage->nav->pushViewController(offline, false);
    QTRY_COMPARE(offline->durationLabel()->text(), QStringLiteral(" / 00:02:00"));
    // The offline player's labels must reach the same 4.5:1 over black.
    QVERIFY2(paintedContrast(offline->currentPlaybackTimeLabel(), black) >= 4.5,
             qPrintable(QString::number(paintedContrast(offline->currentPlaybackTimeLabel(), black))));
    QVERIFY(paintedContrast(offline->durationLabel(), black) >= 4.5);
}

#endif
void TstVideoScreens::addRealEngineKinds()
{
    // The kind values are the strings openOnRealEngine matches: "open class", "lesson", "offline".
    QTest::addColumn<QString>("kind");
    QTest::newRow("open class, streamed") << QStringLiteral("open class");
    QTest::newRow("lesson, downloaded") << QStringLiteral("lesson");
    QTest::newRow("offline player") << QStringLiteral("offline");
}

TstVideoScreens::RealPlayer TstVideoScreens::openOnRealEngine(const QString &kind)
{
    // Cleared so the players made below use the default backend, not a PromptBackend. g_backend is
    // not updated for them.
    jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting({});
    RealPlayer out;
    // Reinstalls the scripted factory when the last copy of this pointer is destroyed, which is
    // when the test's RealPlayer goes.
    out.scriptedBackendBack = std::shared_ptr<void>(nullptr, [](void *) {
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return g_backend = new PromptBackend; });
    });
    if (kind == QLatin1String("offline")) {
        auto *offline = JRVideoPlayerOffLineController::create(kClip, QStringLiteral("第1讲"), [] {});
        m_stage->nav->pushViewController(offline, false);
        // out.scriptedBackendBack is passed into the new value, so the one shared deleter survives
        // the assignment.
        out = {offline, offline->player(), offline->footerView(), offline->playbackButton(), offline->durationSlider(),
               offline->pictureView(), [offline] { offline->timerHandler(); }, [offline] { return offline->playbackButtonImage(); },
               out.scriptedBackendBack, offline->endNotice()};
        return out;
    }
    // "lesson" opens a lesson with kClip as its local file, so it plays on the real engine without
    // streaming.
    JRVideoPlayerController *screen = kind == QLatin1String("open class") ? openClass(QStringLiteral("101"), QStringLiteral("1"))
                                                                          : openLesson(kClip);
    out = {screen, screen->player(), screen->footerView(), screen->playbackButton(), screen->durationSlider(),
           screen->pictureView(), [screen] { screen->timerHandler(); }, [screen] { return screen->playbackButtonImage(); },
           out.scriptedBackendBack, screen->endNotice()};
    return out;
}

#ifdef JR_VIDEO_ENDS
void TstVideoScreens::endShowsPlayUntilTheUserActs_data()
{
    addRealEngineKinds();
}

void TstVideoScreens::endShowsPlayUntilTheUserActs()
{
    QFETCH(QString, kind);
    QStringList told;
    jr::a11y::setAnnouncementListener([&told](QWidget *, const QString &text) { told << text; });
    // Accessibility is turned on so announcements and notice interfaces exist. The guard turns it
    // off again.
    QAccessible::setActive(true);
    const auto quiet = qScopeGuard([] {
        QAccessible::setActive(false);
        jr::a11y::setAnnouncementListener({});
    });
    const RealPlayer p = openOnRealEngine(kind);
    QVERIFY(startedPlaying(p));
    // Collects playbackDidFinish. Each round must add exactly one.
    QSignalSpy finished(p.player, &jr::video::VideoCloudPlayerController::playbackDidFinish);
    // Round 1 replays with a mouse click on ▶. Round 2 uses the end notice's press action, as a
    // screen reader would.
    for (int round = 1; round <= 2; ++round) {
        told.clear();
        // Seeks to one second before the end, so the clip reaches its end soon.
        p.player->setCurrentPlaybackTime(p.player->duration() - 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == round, 15000);
        // Reason 0 is the one a clip that played to its end gives.
        QCOMPARE(finished.last().at(0).toInt(), 0);
        // At the end: the controls with ▶, and they stay.
        QVERIFY2(p.footer->isVisible(), qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(p.image(), QStringLiteral("Play_a"));
        QCOMPARE(p.play->accessibleName(), QStringLiteral("播放"));
        // A screen reader is told that it ended, and where.
        QCOMPARE(told, QStringList{QStringLiteral("播放完毕 已播放 00:00:12，共 00:00:12")});
        QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(p.endNotice);
        QVERIFY(notice);
        QCOMPARE(notice->role(), QAccessible::AlertMessage);
        QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("播放完毕"));
        QVERIFY(!notice->state().invisible);
        // Seven ticks at the end, and the controls stay up.
        for (int i = 0; i < 7; ++i)
            p.tick();
        QVERIFY2(p.footer->isVisible(), qPrintable(QStringLiteral("round %1").arg(round)));
        // ▶ plays the clip again (or, from a screen reader, the notice pressed); the
        // controls hide as they do while playing, and the notice goes.
        if (round == 1)
            QTest::mouseClick(p.play, Qt::LeftButton);
        else
            notice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.2 && p.player->currentPlaybackTime() < 5, 10000);
        // Playing again, six ticks hide the controls as during ordinary playback, and the notice
        // hides.
        for (int i = 0; i < 6; ++i)
            p.tick();
        QVERIFY(!p.footer->isVisible());
        QVERIFY(p.endNotice->isHidden());
        // Only the end was told, so replaying adds no announcement.
        QCOMPARE(told.size(), 1);
    }
}

void TstVideoScreens::endKeyShowsTheEnd_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("paused");
    // Three players × three rows (paused then Space, paused then Home, playing then Space) make
    // nine.
    QTest::addColumn<QString>("then"); // the key that follows on the slider
    const std::initializer_list<std::pair<const char *, const char *>> kinds{
        {"open class, streamed", "open class"}, {"lesson, downloaded", "lesson"}, {"offline player", "offline"}};
    for (const auto &[row, kind] : kinds) {
        QTest::newRow(qPrintable(QStringLiteral("%1, paused, then Space").arg(QLatin1String(row))))
            << QString::fromLatin1(kind) << true << QStringLiteral("Space");
        QTest::newRow(qPrintable(QStringLiteral("%1, paused, then Home").arg(QLatin1String(row))))
            << QString::fromLatin1(kind) << true << QStringLiteral("Home");
        QTest::newRow(qPrintable(QStringLiteral("%1, playing, then Space").arg(QLatin1String(row))))
            << QString::fromLatin1(kind) << false << QStringLiteral("Space");
    }
}

// End on the progress slider, the clip playing or paused: it shows its end as playing
// to the end does (the slider and the time at the length, ▶, the end told), and stays
// there. Space then plays it again from the beginning; Home goes back to it.
void TstVideoScreens::endKeyShowsTheEnd()
{
    QFETCH(QString, kind);
    QFETCH(bool, paused);
    QFETCH(QString, then);
    QStringList told;
    jr::a11y::setAnnouncementListener([&told](QWidget *, const QString &text) { told << text; });
    QAccessible::setActive(true);
    const auto quiet = qScopeGuard([] {
        QAccessible::setActive(false);
        jr::a11y::setAnnouncementListener({});
    });
    const RealPlayer p = openOnRealEngine(kind);
    QVERIFY(startedPlaying(p));
    auto *streaming = qobject_cast<JRVideoPlayerController *>(p.screen);
    // The elapsed-time label of either screen.
    QLabel *elapsed = streaming ? streaming->currentPlaybackTimeLabel()
                                : static_cast<JRVideoPlayerOffLineController *>(p.screen)->currentPlaybackTimeLabel();
    QApplication::setActiveWindow(&m_stage->window);
    QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.5, 10000);
    if (paused) {
        p.player->pause();
        QTRY_COMPARE(p.player->playbackState(), 2);
    }
    p.slider->setFocus(Qt::TabFocusReason);
    told.clear();
    // End on the focused slider, while playing or paused.
    QTest::keyClick(p.slider, Qt::Key_End);

    const QString end = QStringLiteral("已播放 00:00:12，共 00:00:12");
    QTRY_COMPARE_WITH_TIMEOUT(told, QStringList{QStringLiteral("播放完毕 ") + end}, 10000);
    // Checked right after End and again after time passes: slider at its maximum, time at the
    // length, ▶ showing, controls and notice up, focus still on the slider.
    const auto atTheEnd = [&] {
        QCOMPARE(p.slider->value(), p.slider->maximum());
        QCOMPARE(p.slider->accessibleDescription(), end);
        QCOMPARE(elapsed->text(), QStringLiteral("00:00:12"));
        QCOMPARE(p.image(), QStringLiteral("Play_a"));
        QCOMPARE(p.play->accessibleName(), QStringLiteral("播放"));
        QVERIFY(p.footer->isVisible());
        QVERIFY(!p.endNotice->isHidden());
        QCOMPARE(QApplication::focusWidget(), p.slider);
    };
    atTheEnd();
    // It stands there, however long: the controls stay and nothing moves it back.
    for (int i = 0; i < 7; ++i)
        p.tick();
    QTest::qWait(400);
    p.tick();
    atTheEnd();
    // The clip does not play (state 1) while it stands at its end.
    QVERIFY(p.player->playbackState() != 1);
    QCOMPARE(told.size(), 1);

    // Home returns to 0 and hides the notice. Space plays from the start instead.
    if (then == QLatin1String("Home")) {
        QTest::keyClick(p.slider, Qt::Key_Home);
        QCOMPARE(p.slider->value(), 0);
        QCOMPARE(p.slider->accessibleDescription(), QStringLiteral("已播放 00:00:00，共 00:00:12"));
        QTRY_VERIFY(p.endNotice->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() < 0.5, 10000);
        p.tick();
        QCOMPARE(p.slider->value(), 0);
        QCOMPARE(elapsed->text(), QStringLiteral("00:00:00"));
    } else {
        QTest::keyClick(p.slider, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.2 && p.player->currentPlaybackTime() < 5, 10000);
        QVERIFY(p.endNotice->isHidden());
        QCOMPARE(p.image(), QStringLiteral("Pause_a"));
    }
    // In all rows the end is told once, and neither Home nor Space adds an announcement.
    QCOMPARE(told.size(), 1);
}

// A downloaded file that stops short of the length it declares (cut off, or damaged):
// its bytes, fewer than its header declares, say that an end that early is its own;
// it ends where it stops, as at its end.
void TstVideoScreens::fileCutShortEndsWhereItStops()
{
    QFile whole(kClip);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.webm"));
    QFile part(cut);
    QVERIFY(part.open(QIODevice::WriteOnly));
    // Writes only the first 40% of the clip's bytes. A 1,000,000-byte clip gives a 400,000-byte
    // file.
    QVERIFY(part.write(whole.read(whole.size() * 4 / 10)) > 0);
    part.close();

    // The real engine, with the scripted factory put back by the guard.
    jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting({});
    const auto scriptedBack = qScopeGuard(
        [] { jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return g_backend = new PromptBackend; }); });
    auto *offline = JRVideoPlayerOffLineController::create(cut, QStringLiteral("第1讲"), [] {});
    m_stage->nav->pushViewController(offline, false);
    jr::video::VideoCloudPlayerController *player = offline->player();
    QSignalSpy finished(player, &jr::video::VideoCloudPlayerController::playbackDidFinish);
    // The length is read from the file's header, so it still reports the whole clip.
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == 1 && player->duration() > 10, 15000);
    const double length = player->duration();
    double furthest = 0;
    // Records the furthest position reached until playbackDidFinish fires, within 30 s.
    QVERIFY(QTest::qWaitFor([&] {
        furthest = qMax(furthest, player->currentPlaybackTime());
        return finished.size() > 0;
    }, 30000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), 0);
    // The clip ended between 1 s and 2 s short of its declared length, with the usual reason and ▶
    // showing.
    QVERIFY2(furthest > 1 && furthest < length - 2, qPrintable(QStringLiteral("%1 of %2").arg(furthest).arg(length)));
    QCOMPARE(offline->playbackButtonImage(), QStringLiteral("Play_a"));
}

#endif
#if defined(JR_VIDEO_PLAYING) && !defined(JR_VIDEO_ENDS)
void TstVideoScreens::pausedSeekShowsItsFrame_data()
{
    addRealEngineKinds();
}

void TstVideoScreens::pausedSeekShowsItsFrame()
{
    QFETCH(QString, kind);
    const RealPlayer p = openOnRealEngine(kind);
    qint64 frameMs = -1;
    // Context for the connection, so it is cut when this object goes at the end of the test.
    QObject frames;  // the frames are followed only while this test runs
    connect(p.picture->videoSink(), &QVideoSink::videoFrameChanged, &frames,
            [&frameMs](const QVideoFrame &frame) { frameMs = frame.startTime() / 1000; });
    QVERIFY(startedPlaying(p));
    QApplication::setActiveWindow(&m_stage->window);
    p.screen->setFocus();

    // Paused mid-clip, ten seconds back with the key: that frame shows.
    QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.5, 10000);
    // Seeks to 11 s and waits for a frame at 10.9 s or later before pausing.
    p.player->setCurrentPlaybackTime(11.0);
    QTRY_VERIFY_WITH_TIMEOUT(frameMs >= 10900, 10000);
    QTest::keyClick(p.screen, Qt::Key_Space);
    QTRY_COMPARE(p.player->playbackState(), 2);
    // From 11 s, Left goes back 10 s. The frame shown moves to about 1 s (0-2.5 s accepted) while
    // still paused.
    QTest::keyClick(p.screen, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(frameMs >= 0 && frameMs < 2500, 10000);
    QVERIFY(p.player->playbackState() != 1);

    // Ten seconds on from there runs into the end: the clip ends on its last frame.
    QSignalSpy finished(p.player, &jr::video::VideoCloudPlayerController::playbackDidFinish);
    QTest::keyClick(p.screen, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 2.5, 10000);
    // From past 2.5 s, Right adds 10 s and runs into the 12-s end. The clip finishes showing a
    // frame of its last half second.
    QTest::keyClick(p.screen, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 15000);
    QTRY_VERIFY2(frameMs >= 11500, qPrintable(QString::number(frameMs)));

    // Back from the end while it stands: the slider at 00:00:02 and the picture there too.
    QTest::keyClick(p.screen, Qt::Key_Left);
    QCOMPARE(JRVideoTools::formatSecondsToString(int(double(p.slider->value()) / 10)), QStringLiteral("00:00:02"));
    QTRY_VERIFY_WITH_TIMEOUT(frameMs >= 1500 && frameMs < 2600, 10000);
    QTest::qWait(300);
    QVERIFY(p.player->playbackState() != 1);
    QVERIFY(frameMs < 2600);
}

void TstVideoScreens::lessonWithoutItsFileStreams_data()
{
    // Columns: what is left at the downloaded file's path. Each row must end streaming the lesson
    // from the cloud.
    QTest::addColumn<QString>("left");
    QTest::newRow("file deleted") << QStringLiteral("nothing");
    QTest::newRow("a folder in its place") << QStringLiteral("folder");
    QTest::newRow("a link in its place") << QStringLiteral("link");
    QTest::newRow("a damaged file, real engine") << QStringLiteral("damaged");
}

void TstVideoScreens::lessonWithoutItsFileStreams()
{
    QFETCH(QString, left);
    QTemporaryDir dir;
    // Named after the lesson's name and course id, as for the first lesson of lessonsOfClass.
    const QString path = dir.filePath(QStringLiteral("第1讲9001.webm"));
    if (left == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (left == QLatin1String("link")) {
        QVERIFY(QFile::link(kClip, path));
    } else if (left == QLatin1String("damaged")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray junk(256 * 1024, '\0');
        // Deterministic bytes computed from their index, not a video.
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919) >> 3);
        file.write(junk);
        // Only the damaged row uses the real engine, since only it must find the file cannot be
        // played.
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting({});
    }
    // Put back for every row, even those that never cleared it.
    auto restore = qScopeGuard([] {
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return g_backend = new PromptBackend; });
    });
    const int before = settledPlayInfoRequests(*m_server);
    JRVideoPlayerController *screen = openLesson(path);
    // The cloud is asked for the lesson's stream, which plays.
    QTRY_COMPARE_WITH_TIMEOUT(playInfoRequests(*m_server), before + 1, 15000);
    QTRY_VERIFY(screen->player()->playUrl().path().endsWith(QStringLiteral("/20.webm")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->player()->playbackState(), 1, 15000);
    // The player ends on the stream: no file URL, and the screen's local path is cleared.
    QVERIFY(screen->player()->contentURL().isEmpty());
    QVERIFY(screen->videoLocalPath().isEmpty());
    QTRY_VERIFY(!screen->videoStatusLabel()->isVisible());
    // Only the one request for the stream.
    QCOMPARE(playInfoRequests(*m_server), before + 1);
}

void TstVideoScreens::lessonSwitchedOfflineLeavesNoFrameAndSaysWhy_data()
{
    // Columns: ▶ pressed by mouse or by the accessibility press action.
    QTest::addColumn<QString>("how"); // how ▶ is pressed
    QTest::newRow("mouse") << QStringLiteral("mouse");
    QTest::newRow("screen reader") << QStringLiteral("press");
}

// On the real engine with accessibility on: lesson 1 streams, the user switches to
// lesson 2 offline. No frame of lesson 1 stays over lesson 2; ▶ says why nothing
// plays; the network back, lesson 2 streams.
void TstVideoScreens::lessonSwitchedOfflineLeavesNoFrameAndSaysWhy()
{
    QFETCH(QString, how);
    // The real engine, so frames really reach the picture.
    jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting({});
    QStringList told;
    jr::a11y::setAnnouncementListener([&told](QWidget *, const QString &text) { told << text; });
    QAccessible::setActive(true);
    auto restore = qScopeGuard([] {
        QAccessible::setActive(false);
        jr::a11y::setAnnouncementListener({});
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return g_backend = new PromptBackend; });
    });
    JRVideoPlayerController *screen = openLesson();
    VideoPicture *picture = screen->pictureView();
    // Playing and more than two frames shown, so a current image exists to be dropped.
    QTRY_VERIFY_WITH_TIMEOUT(screen->player()->playbackState() == 1 && picture->framesShown() > 2, 20000);
    QVERIFY(!picture->currentImage().isNull());
    const int before = settledPlayInfoRequests(*m_server);

    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    auto *lessons = screen->findChild<JRLearnPeriodView *>();
    QTRY_VERIFY(lessons->isVisible());
    lessons->selectRow(1);
    QCOMPARE(screen->openClassDetailView()->titleLable()->text(), QStringLiteral("第2讲"));
    // Nothing of lesson 1 shows, now or a moment later.
    QVERIFY(picture->currentImage().isNull());
    QTest::qWait(500);
    QVERIFY(picture->currentImage().isNull());
    // The slider is heard as the times read on the screen.
    QCOMPARE(screen->currentPlaybackTimeLabel()->text(), QStringLiteral("00:00:00"));
    QCOMPARE(screen->durationLabel()->text(), QStringLiteral("/00:00:00"));
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(screen->durationSlider());
    QVERIFY(slider);
    // The slider's description gives zero times, matching the labels.
    QCOMPARE(slider->text(QAccessible::Description), QStringLiteral("已播放 00:00:00，共 00:00:00"));

    told.clear();
    if (how == QLatin1String("press")) {
        QAccessibleInterface *play = QAccessible::queryAccessibleInterface(screen->playbackButton());
        QCOMPARE(play->text(QAccessible::Name), QStringLiteral("播放"));
        play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
    }
    // Pressed offline, ▶ is told once, with the reason and that it plays when the network returns.
    // The status label carries the same reason and detail.
    QTRY_COMPARE(told, QStringList{QStringLiteral("网络不可用 网络恢复后自动播放")});
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(screen->videoStatusLabel());
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("网络不可用"));
    QCOMPARE(status->text(QAccessible::Description), QStringLiteral("网络恢复后自动播放"));
    QVERIFY(!status->state().invisible);
    QCOMPARE(told, QStringList{QStringLiteral("网络不可用 网络恢复后自动播放")});
    QTest::qWait(300);
    // The engine holds no source, and no image came back.
    QVERIFY(screen->player()->backend()->source().isEmpty());
    QVERIFY(picture->currentImage().isNull());

    // Counted so new frames after the network returns can be told from old ones.
    const int framesBefore = picture->framesShown();
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QTRY_COMPARE_WITH_TIMEOUT(playInfoRequests(*m_server), before + 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(screen->player()->playbackState() == 1 && picture->framesShown() > framesBefore, 20000);
    QVERIFY(!picture->currentImage().isNull());
    QTRY_VERIFY(screen->durationLabel()->text() != QStringLiteral("/00:00:00"));
    // The slider's description ends with the duration label's text without its leading slash:
    // "/00:00:12" gives "，共 00:00:12".
    QVERIFY(slider->text(QAccessible::Description).endsWith(QStringLiteral("，共 ") + screen->durationLabel()->text().mid(1)));
}

void TstVideoScreens::swipePastTheEndLandsThere_data()
{
    addRealEngineKinds();
}

// The controls gone 5 s after a pause, a drag meant for the slider lands on the
// picture: a swipe, which here passes the end. The lesson goes to its end and
// plays it out, as the swipe asked, instead of starting again from 00:00:00.
void TstVideoScreens::swipePastTheEndLandsThere()
{
    QFETCH(QString, kind);
    const RealPlayer p = openOnRealEngine(kind);
    QVERIFY(startedPlaying(p));
    QApplication::setActiveWindow(&m_stage->window);
    p.screen->setFocus();
    auto *streaming = qobject_cast<JRVideoPlayerController *>(p.screen);
    QWidget *overlay = streaming ? streaming->overlayView() : static_cast<JRVideoPlayerOffLineController *>(p.screen)->overlayView();
    QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.5, 10000);
    // Paused at 2 s. Then ticks until the controls hide, at most eight.
    p.player->setCurrentPlaybackTime(2.0);
    QTest::keyClick(p.screen, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 2, 10000);
    for (int i = 0; i < 8 && p.footer->isVisible(); ++i)
        p.tick();
    QVERIFY(!p.footer->isVisible());

    // Where the slider's left end was, across to 70% of the picture, in small moves.
    const QPoint from = p.slider->mapTo(overlay, QPoint(2, p.slider->height() / 2));
    const QPoint to(overlay->width() * 7 / 10, from.y());
    QSignalSpy finished(p.player, &jr::video::VideoCloudPlayerController::playbackDidFinish);
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    // 24 small moves to 70% of the picture's width.
    for (int i = 1; i <= 24; ++i)
        QTest::mouseMove(overlay, from + (to - from) * i / 24);
    // The swipe runs past the end, so the slider stands at its maximum before release.
    QCOMPARE(p.slider->value(), p.slider->maximum());
    double lowest = 1e9;
    // Every 20 ms the lowest position is recorded. It must stay within the last second, or
    // playback went back to the start.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { lowest = qMin(lowest, p.player->currentPlaybackTime()); });
    watch.start(20);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
    // Waits up to 10 s for the clip to finish from where the swipe left it.
    const bool ended = QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000);
    watch.stop();
    QVERIFY2(lowest > p.player->duration() - 1.0, qPrintable(QString::number(lowest)));
    QVERIFY(ended);
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QTRY_VERIFY(p.player->playbackState() != 1);
    QTest::qWait(500);
    // Half a second after ending it is still within the last second, and ▶ shows.
    QVERIFY2(p.player->currentPlaybackTime() > p.player->duration() - 1.0, qPrintable(QString::number(p.player->currentPlaybackTime())));
    QCOMPARE(p.image(), QStringLiteral("Play_a"));

    // Swiped on past the end once it has ended: it stays at its end.
    const QPoint mid = overlay->rect().center();
    lowest = 1e9;
    watch.start(20);
    // A second swipe, 60 points right from the centre, after the end. Nothing plays, and the
    // position stays at the end for the 1.5 s watched.
    QTest::mousePress(overlay, Qt::LeftButton, {}, mid);
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(overlay, mid + QPoint(10 * i, 0));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, mid + QPoint(60, 0));
    QTest::qWait(1500);
    watch.stop();
    QVERIFY2(lowest > p.player->duration() - 1.0, qPrintable(QString::number(lowest)));
    QVERIFY(p.player->playbackState() != 1);
}

void TstVideoScreens::sliderDragIsTheSlidersAlone_data()
{
    addRealEngineKinds();
}

// Paused with ▶, the slider dragged from its left end to 70% on a loaded machine,
// where a second passes between the moves: the controls stay under the mouse, and
// letting go plays from 70%.
void TstVideoScreens::sliderDragIsTheSlidersAlone()
{
    QFETCH(QString, kind);
    const RealPlayer p = openOnRealEngine(kind);
    QVERIFY(startedPlaying(p));
    QApplication::setActiveWindow(&m_stage->window);
    auto *streaming = qobject_cast<JRVideoPlayerController *>(p.screen);
    QWidget *overlay = streaming ? streaming->overlayView() : static_cast<JRVideoPlayerOffLineController *>(p.screen)->overlayView();
    if (!p.footer->isVisible())
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
    QTRY_VERIFY(p.footer->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(p.player->currentPlaybackTime() > 0.5, 10000);
    // Paused with the play button, then put at 0 with one tick so the slider starts at its left
    // end.
    QTest::mouseClick(p.play, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.player->playbackState(), 2, 10000);
    p.player->setCurrentPlaybackTime(0);
    p.tick();

    const int y = p.slider->height() / 2;
    QTest::mousePress(p.slider, Qt::LeftButton, {}, QPoint(2, y));
    for (int i = 1; i <= 7; ++i) {
        // A tick before each move: time passes in the drag. The controls must stay up and the
        // slider held down.
        p.tick();
        QTest::mouseMove(p.slider, QPoint(p.slider->width() * i / 10, y));
        QVERIFY2(p.footer->isVisible() && p.slider->isSliderDown(), qPrintable(QStringLiteral("move %1").arg(i)));
    }
    // Seven tenths of the width map to about 70% of the clip, within a second.
    const double target = double(p.slider->value()) / p.slider->maximum() * p.player->duration();
    QVERIFY2(qAbs(target - 0.7 * p.player->duration()) < 1.0, qPrintable(QString::number(target)));
    QTest::mouseRelease(p.slider, Qt::LeftButton, {}, QPoint(p.slider->width() * 7 / 10, y));
    // Playback starts from the target: at least 0.3 s past it and at most 2.5 s past it.
    QTRY_VERIFY_WITH_TIMEOUT(p.player->playbackState() == 1 && p.player->currentPlaybackTime() > target + 0.3, 10000);
    QVERIFY2(p.player->currentPlaybackTime() < target + 2.5, qPrintable(QString::number(p.player->currentPlaybackTime())));
    QCOMPARE(p.image(), QStringLiteral("Pause_a"));
}

void TstVideoScreens::pressOnAControlIsNotASwipe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("open class") << QStringLiteral("open class");
    QTest::newRow("offline player") << QStringLiteral("offline");
}

// The slider lets through a left press made while the right button is down; passed
// on to the picture under it, it is still no swipe of the picture's.
void TstVideoScreens::pressOnAControlIsNotASwipe()
{
    QFETCH(QString, kind);
    QSlider *slider = nullptr;
    jr::video::VideoCloudPlayerController *player = nullptr;
    if (kind == QLatin1String("offline")) {
        auto *offline = JRVideoPlayerOffLineController::create(kClip, QStringLiteral("第1讲"), [] {});
        m_stage->nav->pushViewController(offline, false);
        QTRY_COMPARE(offline->durationLabel()->text(), QStringLiteral(" / 00:02:00"));
        slider = offline->durationSlider();
        player = offline->player();
    } else {
        JRVideoPlayerController *open = openClass(QStringLiteral("101"), QStringLiteral("1"));
        QTRY_COMPARE(open->durationLabel()->text(), QStringLiteral("/00:02:00"));
        slider = open->durationSlider();
        player = open->player();
    }
    QTRY_COMPARE(player->playbackState(), 1);
    // Set before the presses so the slider has a position to lose.
    g_backend->setPositionMs(30000);
    QVERIFY(slider->isVisible());
    const int y = slider->height() / 2;
    const int value = slider->value();
    const int seeks = g_backend->seeks.size();
    // The right button goes down first. The left press that follows must not start a drag or a
    // seek.
    QTest::mousePress(slider, Qt::RightButton, {}, QPoint(slider->width() / 3, y));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 3, y));
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(slider, QPoint(slider->width() / 3 + 10 * i, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 3 + 60, y));
    QTest::mouseRelease(slider, Qt::RightButton, {}, QPoint(slider->width() / 3 + 60, y));
    // No seeks, the same slider value, and still playing.
    QCOMPARE(g_backend->seeks.size(), seeks);
    QCOMPARE(slider->value(), value);
    QCOMPARE(player->playbackState(), 1);
}

#endif
// Runs the suite as a GUI test. The moc include below builds the class's signals and slots.
JR_TEST_GUI_MAIN(TstVideoScreens)
#include "tst_video_screens.moc"
