#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "course/screens/CourseHooks.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JREmptyStateViews.h"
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
#include "tests/support/TestIsolation.h"
#include "tests/video_screens/VideoScreenRig.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>

using jr::video::MediaBackend;
using newstest::Stage;
using newstest::queryValue;

namespace {

const QString kClip = QStringLiteral(JR_CLIP_DIR "/clip-0.webm");

PromptBackend *g_backend = nullptr;

int playInfoRequests(jr::test::TestServer &server)
{
    return QJsonDocument::fromJson(server.get(QStringLiteral("/videocloud/__control/count")).body)
        .object().value(QStringLiteral("playinfo")).toInt();
}

// The count once requests already on their way have landed.
int settledPlayInfoRequests(jr::test::TestServer &server)
{
    int seen = -1;
    int now = playInfoRequests(server);
    while (now != seen) {
        seen = now;
        QTest::qWait(300);
        now = playInfoRequests(server);
    }
    return now;
}

void postReachability(JRReachabilityManger::NetworkStatus status)
{
    jr::NotificationCenter::defaultCenter().postNotification(QStringLiteral("kReachabilityChangedNotification"), nullptr,
                                                             JRReachabilityManger::userInfoFor(status));
}

QStringList alertTitles()
{
    QStringList out;
    for (jr::AlertView *a : jr::AlertView::visibleAlerts())
        out << a->title();
    return out;
}

void closeAlerts()
{
    for (jr::AlertView *a : jr::AlertView::visibleAlerts())
        a->deleteLater();
    QTest::qWait(1);
}

} // namespace

class TstVideoScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openClassBuildsOnceAndAsksOncePerShowing();
    void networkRule_data();
    void networkRule();
    void commentPagingCountsOnlyPagesRead();
    void postingRefusesBlankAndSendsEveryParameter();
    void loggedOutPostDetoursThroughLogin();
    void userPauseHoldsAfterDrag();
    void tapsKeysAndWheel();
    void lessonFromFileWithoutNetwork();
    void lessonWithoutNetworkOffersWayBack();
    void lessonListAndSwitch();
    void offlinePlayer();
    void failedPlayInformationShowsAndRetries_data();
    void failedPlayInformationShowsAndRetries();
    void failedPlayDetailsShowAndRetry();
    void nothingShowsBeforeTheDetails();
    void playButtonFollowsRealState();
    void pictureFollowsWindow_data();
    void pictureFollowsWindow();
    void fullScreenTakesTheScreenAndWheelShowsVolume();
    void sliderClickGoesThere();
    void commentListSpinner();
    void commentRowsHoldTheirText_data();
    void commentRowsHoldTheirText();
    void offlinePlayerFramesAndTitle();

private:
    JRVideoPlayerController *openClass(const QString &courseId, const QString &packetId);

    std::unique_ptr<jr::test::TestServer> m_server;
    std::unique_ptr<Stage> m_stage;
    QString m_openVideoId;
    bool m_longCommentsPosted = false;
};

void TstVideoScreens::initTestCase()
{
    m_server = newstest::startServer();
    QVERIFY(m_server->isRunning());
    m_openVideoId = dbValue(*m_server, QStringLiteral("SELECT video_id FROM open_classes WHERE id = 101")).toString();
    QVERIFY(!m_openVideoId.isEmpty());
    jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return g_backend = new PromptBackend; });
}

void TstVideoScreens::init()
{
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    JRCenterInfo::sharedInstance().setIsLogin(false);
    JRCenterInfo::sharedInstance().setWifiEnable(false);
    m_stage = std::make_unique<Stage>(new JRBaseController);
}

void TstVideoScreens::cleanup()
{
    closeAlerts();
    m_stage.reset();
    m_server->clearFaults();
    QTest::qWait(20);
}

JRVideoPlayerController *TstVideoScreens::openClass(const QString &courseId, const QString &packetId)
{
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
    QCOMPARE(screen->durationLabel()->text(), QStringLiteral("/00:00:00"));
    QCOMPARE(screen->currentPlaybackTimeLabel()->text(), QStringLiteral("00:00:00"));
    QVERIFY(built.wait(10000));
    QVERIFY(screen->isCanRotate());
    QCOMPARE(screen->videoId(), m_openVideoId);
    QVERIFY(!screen->title().isEmpty());
    QCOMPARE(screen->slideSwitchView()->menus().size(), 2);
    QCOMPARE(screen->slideSwitchView()->menus().at(0)->title, QStringLiteral("简介"));
    QCOMPARE(screen->slideSwitchView()->menus().at(1)->title, QStringLiteral("评论"));
    QVERIFY(qobject_cast<JROpenClassToolBar *>(screen->toolBar()));
    // The network check of the showing asks the cloud once and the clip plays.
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QCOMPARE(screen->currentPlayUrl().value(QStringLiteral("quality")).toInt(), 20);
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
    QWidget *bar = screen->toolBar();
    auto *cover = new JRBaseController;
    m_stage->nav->pushViewController(cover, false);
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
    QPointer<JRVideoPlayerController> alive(screen);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(alive.data()));
    QCOMPARE(playInfoRequests(*m_server), before + 1);
}

void TstVideoScreens::commentPagingCountsOnlyPagesRead()
{
    // Opened from a push: no category. The comment list still goes out with every
    // parameter, the package id empty.
    {
        JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QString());
        QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
        screen->slideSwitchView()->setSelectedIndex(1, false, true);
        QVERIFY(reloaded.wait(5000));
        const auto req = m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList"));
        QVERIFY(req.valid);
        QCOMPARE(queryValue(req, QStringLiteral("courseId")), QStringLiteral("101"));
        QVERIFY(QUrlQuery(req.query).hasQueryItem(QStringLiteral("packageId")));
        QCOMPARE(queryValue(req, QStringLiteral("packageId")), QString());
        QCOMPARE(queryValue(req, QStringLiteral("pageIndex")), QStringLiteral("1"));
        QCOMPARE(queryValue(req, QStringLiteral("pageSize")), QStringLiteral("10"));
        // The empty-comments picture shows while there is none.
        auto *list = screen->findChild<JRLearnningOnlineCommentsView *>();
        QVERIFY(list);
        QVERIFY(JRNoDataShow::pictureIn(list->tableView()));
        m_stage->nav->popViewControllerAnimated(false);
    }

    // A class of its category with eleven comments: two pages.
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 102")).toString();
    int posted = 0;
    for (int i = 0; i < 11; ++i)
        JRLearnningOnlineCommentsManger::subInfoCommentFromUserID(QStringLiteral("1"), subject, QStringLiteral("102"),
                                                                  QStringLiteral("第%1条").arg(i + 1), [&](const jr::course::Result &r) {
                                                                      posted += jr::course::isSuccess(r) ? 1 : 0;
                                                                  });
    QTRY_COMPARE(posted, 11);
    JRVideoPlayerController *screen = openClass(QStringLiteral("102"), subject);
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QVERIFY(reloaded.wait(5000));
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

    // A failed page is not a page read: the next try asks for it again.
    m_server->setFault(QStringLiteral("GetInfoCourseCommentList"), QString::fromLatin1(jr::test::TestServer::FaultServerError));
    QSignalSpy reloadedAgain(screen, &JRVideoPlayerController::commentsReloaded);
    screen->infiniteScrolling();
    QTRY_COMPARE(reloadedAgain.count(), 1);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("2"));
    QCOMPARE(screen->currentPage(), 2u);
    m_server->clearFaults();
    screen->infiniteScrolling();
    QTRY_COMPARE(reloadedAgain.count(), 2);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("2"));
    QCOMPARE(screen->currentPage(), 3u);
    QCOMPARE(list->tableView()->model()->rowCount(), 11);
    // Past the last page: "没有更多数据！" without a request, and not a page read.
    screen->infiniteScrolling();
    QTRY_COMPARE(reloadedAgain.count(), 3);
    QCOMPARE(screen->currentPage(), 3u);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("2"));
    // A pull reads page 1 again.
    screen->triggerPullToRefresh();
    QTRY_COMPARE(reloadedAgain.count(), 4);
    QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetInfoCourseCommentList")), QStringLiteral("pageIndex")), QStringLiteral("1"));
    QCOMPARE(screen->currentPage(), 2u);
}

void TstVideoScreens::postingRefusesBlankAndSendsEveryParameter()
{
    const QString subject = dbValue(*m_server, QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    JRCenterInfo::sharedInstance().setIsLogin(true);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), subject);
    auto *bar = qobject_cast<JROpenClassToolBar *>(screen->toolBar());
    QTest::mouseClick(bar->sendView(), Qt::LeftButton);
    JRLearnCommentView *box = screen->commentView();
    QTRY_VERIFY(box->isVisible());
    QPushButton *send = box->headerView()->sendBtn();
    QVERIFY(!send->isEnabled());

    const auto before = m_server->lastRequest(QStringLiteral("SubInfoCourseComment"));
    for (const QString &blank : {QStringLiteral("   "), QStringLiteral("\t\t"), QStringLiteral("\u3000\u3000"), QStringLiteral("\n")}) {
        box->textView()->setText(blank);
        QVERIFY(send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(newstest::hudText(), QStringLiteral("请输入评论"));
        QVERIFY(box->isVisible());
    }
    QCOMPARE(m_server->lastRequest(QStringLiteral("SubInfoCourseComment")).query, before.query);

    const QString text = QStringLiteral("  讲得 清楚 ");
    box->textView()->setText(text);
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("发表评论成功！"));
    const auto req = m_server->lastRequest(QStringLiteral("SubInfoCourseComment"));
    QCOMPARE(queryValue(req, QStringLiteral("userId")), QStringLiteral("1"));
    QCOMPARE(queryValue(req, QStringLiteral("courseId")), QStringLiteral("101"));
    QCOMPARE(queryValue(req, QStringLiteral("packageId")), subject);
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(queryValue(req, QStringLiteral("content")).toLatin1())), text);
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(box->textView()->text(), QString());
    // When the HUD goes the list reloads from page 1 and holds the new comment.
    QSignalSpy reloaded(screen, &JRVideoPlayerController::commentsReloaded);
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(screen->currentPage(), 2u);
    QVERIFY(screen->videoCommentsManger()->numbersOfInfoCount() >= 1);

    // The server's refusal shows its text and keeps the box open with the text.
    screen->openClassToolBarDidClickCommentButton(nullptr);
    box->textView()->setText(QStringLiteral("再来一条"));
    m_server->setFault(QStringLiteral("SubInfoCourseComment"), QString::fromLatin1(jr::test::TestServer::FaultServerError));
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("发表评论失败！"));
    QVERIFY(box->isVisible());
    QCOMPARE(box->textView()->text(), QStringLiteral("再来一条"));
}

void TstVideoScreens::loggedOutPostDetoursThroughLogin()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    const int before = settledPlayInfoRequests(*m_server);
    screen->openClassToolBarDidClickCommentButton(nullptr);
    screen->commentView()->textView()->setText(QStringLiteral("想问个问题"));
    QTest::mouseClick(screen->commentView()->headerView()->sendBtn(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<JRLoginController *>(m_stage->nav->topViewController()));
    QVERIFY(screen->enterFlag());
    QCOMPARE(screen->player()->playbackState(), 2);
    m_stage->nav->popViewControllerAnimated(false);
    QTRY_VERIFY(!screen->enterFlag());
    QTRY_VERIFY(screen->commentView()->isVisible());
    QCOMPARE(screen->commentView()->textView()->text(), QStringLiteral("想问个问题"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    QTest::qWait(200);
    QCOMPARE(playInfoRequests(*m_server), before);
}

void TstVideoScreens::userPauseHoldsAfterDrag()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    QWidget *picture = screen->overlayView();
    const QPoint start(picture->width() / 2 - 60, picture->height() / 2);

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
    QCOMPARE(g_backend->positionMs(), qint64(10000));
    QCOMPARE(screen->player()->playbackState(), 1);
    QCOMPARE(g_backend->plays, plays + 1);
    QVERIFY(screen->forwardView()->isVisible());
    QCOMPARE(screen->forwardView()->imageName(), QStringLiteral("forward"));
    QTRY_VERIFY(!screen->forwardView()->isVisible());
    QVERIFY(screen->timerRunning());

    // Paused by the user: the drag moves the place but the pause holds.
    QTest::keyClick(screen, Qt::Key_Space);
    QCOMPARE(screen->player()->playbackState(), 2);
    const int playsPaused = g_backend->plays;
    drag(2);
    QCOMPARE(screen->player()->playbackState(), 2);
    QCOMPARE(g_backend->plays, playsPaused);
    QCOMPARE(g_backend->positionMs(), qint64(13000));
    // A click on the paused picture only shows or hides the controls.
    QTest::mouseClick(picture, Qt::LeftButton, {}, start);
    QCOMPARE(screen->player()->playbackState(), 2);
}

void TstVideoScreens::tapsKeysAndWheel()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QWidget *picture = screen->overlayView();
    QVERIFY(screen->footerView()->isVisible());
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QVERIFY(!screen->footerView()->isVisible());
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    QVERIFY(screen->footerView()->isVisible());
    for (int i = 0; i < 4; ++i)
        screen->timerHandler();
    QVERIFY(screen->footerView()->isVisible());
    screen->timerHandler();
    QVERIFY(!screen->footerView()->isVisible());

    // Arrows seek ten seconds; the wheel over the picture changes the volume.
    QTRY_COMPARE(screen->player()->playbackState(), 1);
    g_backend->setPositionMs(30000);
    QTest::keyClick(screen, Qt::Key_Right);
    QCOMPARE(g_backend->positionMs(), qint64(40000));
    QTest::keyClick(screen, Qt::Key_Left);
    QCOMPARE(g_backend->positionMs(), qint64(30000));
    jr::video::AppVolume::shared().setVolume(0.5f);
    QWheelEvent wheel(QPointF(50, 50), picture->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &wheel);
    QCOMPARE(jr::video::AppVolume::shared().volume(), 0.6f);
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
    // Out of full screen, Escape goes back, as Alt+Left does.
    QPointer<JRVideoPlayerController> alive(screen);
    QTest::keyClick(screen, Qt::Key_Escape);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(alive.data()));
    JRVideoPlayerController *again = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QPointer<JRVideoPlayerController> second(again);
    QTest::keyClick(again, Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(!m_stage->nav->viewControllers().contains(second.data()));
}

void TstVideoScreens::lessonFromFileWithoutNetwork()
{
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    const int before = settledPlayInfoRequests(*m_server);
    auto manager = lessonsOfClass(3, m_openVideoId);
    JRVideoOpenRequest request;
    request.type = JRVideoOpenRequest::Lesson;
    request.courseManager = manager;
    request.learnningOnlineCourseItem = manager->InfoList().first();
    request.videoLocalPath = kClip;
    auto *screen = JRVideoPlayerController::fromRequest(request);
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    m_stage->nav->pushViewController(screen, false);
    QVERIFY(built.count() == 1 || built.wait(5000));
    QCOMPARE(g_backend->source(), QUrl::fromLocalFile(kClip));
    QCOMPARE(screen->player()->playbackState(), 1);
    QVERIFY(!screen->networkView());
    QCOMPARE(screen->slideSwitchView()->menus().size(), 3);
    QCOMPARE(screen->slideSwitchView()->menus().at(0)->title, QStringLiteral("介绍"));
    QCOMPARE(screen->slideSwitchView()->menus().at(1)->title, QStringLiteral("课件"));
    QCOMPARE(screen->slideSwitchView()->menus().at(2)->title, QStringLiteral("评论"));
    QTRY_COMPARE(screen->slideSwitchView()->selectIndex(), 1);
    QVERIFY(qobject_cast<JRLearnToolBar *>(screen->toolBar()));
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
    QTRY_VERIFY(screen->networkView());
    QVERIFY(!screen->isCanRotate());
    auto *bar = qobject_cast<JRLearnToolBar *>(screen->toolBar());
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    // The network comes back: a click on the cover builds the screen.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    screen->onNetworkView();
    QVERIFY(built.count() == 1 || built.wait(5000));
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
    QVERIFY(built.count() == 1 || built.wait(5000));
    auto *lessons = screen->findChild<JRLearnPeriodView *>();
    QVERIFY(lessons);
    QCOMPARE(lessons->headerView()->title(), QStringLiteral("证券基础 精讲班"));
    auto icon = [&](int row) { return lessons->listModel()->index(row).data(JRLearnPeriodListModel::IconNameRole).toString(); };
    QCOMPARE(icon(0), QStringLiteral("sound_ina"));
    QCOMPARE(icon(1), QStringLiteral("sound"));

    // The downloaded lesson plays its file; the left one shows as learned.
    screen->slideSwitchView()->setSelectedIndex(1, false, true);
    QTRY_VERIFY(lessons->isVisible());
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
    jr::video::setDownloadChooserHook([&](QWidget *videoScreen, const JRCourseMangerPtr &m) -> QWidget * {
        screenSeen = videoScreen;
        managerSeen = m;
        return nullptr;
    });
    auto *bar = qobject_cast<JRLearnToolBar *>(screen->toolBar());
    QTest::mouseClick(bar->downloadBtn(), Qt::LeftButton);
    QCOMPARE(screenSeen, screen);
    QCOMPARE(managerSeen, manager);
    jr::video::setDownloadChooserHook({});

    // A streamed lesson asks the cloud again.
    const int before = settledPlayInfoRequests(*m_server);
    lessons->selectRow(3);
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    QVERIFY(screen->videoLocalPath().isEmpty());
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    jr::course::setLocalLessonFileHook({});
}

void TstVideoScreens::offlinePlayer()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lesson.webm"));
    QVERIFY(QFile::copy(kClip, file));
    JRVideoPlayerOffLineController *player = JRVideoPlayerOffLineController::open(file, QStringLiteral("第1讲"));
    QVERIFY(player);
    QTRY_COMPARE(player->player()->playbackState(), 1);
    QCOMPARE(g_backend->source(), QUrl::fromLocalFile(file));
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
    QVERIFY(!player->timerRunning());
    for (int i = 1; i <= 30; ++i) {
        const QPointF at(start + QPoint(i * 7, 1));
        QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &move);
    }
    QCOMPARE(player->forwardView()->currentStr(), QStringLiteral("00:00:30"));
    QCOMPARE(player->forwardView()->durationLabel()->text(), QStringLiteral("/00:02:00"));
    QTest::mouseRelease(picture, Qt::LeftButton, {}, start + QPoint(210, 1));
    QCOMPARE(g_backend->positionMs(), qint64(30000));
    QCOMPARE(player->player()->playbackState(), 1);
    QVERIFY(player->timerRunning());

    // 10 move events up: the volume rises by 0.1 and the slider follows.
    jr::video::AppVolume::shared().setVolume(0.5f);
    QTest::mousePress(picture, Qt::LeftButton, {}, start);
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
    QTest::mouseClick(player->backButton(), Qt::LeftButton);
    QTRY_VERIFY(backend->source().isEmpty());

    // Made for an opener that pushes it and pops it when told.
    bool dismissed = false;
    auto *made = JRVideoPlayerOffLineController::create(file, QStringLiteral("第3讲 税法"), [&] { dismissed = true; });
    m_stage->nav->pushViewController(made, false);
    QTRY_COMPARE(made->player()->playbackState(), 1);
    QTest::mouseClick(made->backButton(), Qt::LeftButton);
    QVERIFY(dismissed);
    QCOMPARE(m_stage->nav->topViewController(), made);
}

void TstVideoScreens::failedPlayInformationShowsAndRetries_data()
{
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
    QCOMPARE(m_server->post(QStringLiteral("/videocloud/__control/reply"), reply, "application/json").status, 200);
    const int before = settledPlayInfoRequests(*m_server);
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(playInfoRequests(*m_server), before + 1);
    QTRY_COMPARE(screen->videoStatusLabel()->text(), QStringLiteral("加载失败"));
    QVERIFY(screen->videoStatusLabel()->isVisible());
    QCOMPARE(alertTitles().contains(QStringLiteral("提示")), alert);
    closeAlerts();
    m_server->post(QStringLiteral("/videocloud/__control/reply"), QByteArray(), "application/json");
    // The network comes back: a failed request is asked again and the clip plays; the
    // cloud's own answer (a refusal, an empty offer) is not asked again.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    if (!retried) {
        QTest::qWait(300);
        QCOMPARE(playInfoRequests(*m_server), before + 1);
        return;
    }
    QTRY_COMPARE(playInfoRequests(*m_server), before + 2);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QTRY_VERIFY(!screen->videoStatusLabel()->isVisible());
    // And once it played, another notice asks nothing more.
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QTest::qWait(200);
    QCOMPARE(playInfoRequests(*m_server), before + 2);
}

void TstVideoScreens::failedPlayDetailsShowAndRetry()
{
    m_server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(jr::test::TestServer::FaultHtml));
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(newstest::hudText(), QStringLiteral("获取失败"));
    QCOMPARE(screen->videoStatusLabel()->text(), QStringLiteral("获取失败"));
    QVERIFY(screen->videoId().isEmpty());
    m_server->clearFaults();
    QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
    postReachability(JRReachabilityManger::ReachableViaWiFi);
    QVERIFY(built.count() == 1 || built.wait(5000));
    QCOMPARE(screen->videoId(), m_openVideoId);
    QTRY_VERIFY(g_backend->source().path().endsWith(QStringLiteral("/20.webm")));
    QTRY_VERIFY(screen->videoStatusLabel()->text() != QStringLiteral("获取失败") || !screen->videoStatusLabel()->isVisible());
    // The pages made at the failure now show the class.
    const QString name = dbValue(*m_server, QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString();
    QVERIFY(!name.isEmpty());
    QCOMPARE(screen->title(), name);
    QCOMPARE(screen->openClassDetailView()->titleLable()->accessibleName(), name);
    QVERIFY(!screen->openClassDetailView()->contentLable()->text().isEmpty());
}

void TstVideoScreens::nothingShowsBeforeTheDetails()
{
    m_server->setFault(QStringLiteral("PublicCoursePlay"), QString::fromLatin1(jr::test::TestServer::FaultDelay), 800);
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
    QTest::keyClick(screen, Qt::Key_F);
    QVERIFY(!screen->isFullScreen());
    // A resize while waiting shows nothing either.
    m_stage->window.resize(320, 480);
    QTRY_COMPARE(screen->width(), 320);
    QVERIFY(!screen->slideSwitchView() || !screen->slideSwitchView()->isVisible());
    QVERIFY(!screen->toolBar() || !screen->toolBar()->isVisible());

    QVERIFY(built.wait(5000));
    QVERIFY(screen->isCanRotate());
    QVERIFY(screen->slideSwitchView()->isVisible());
    QVERIFY(screen->toolBar()->isVisible());
    QVERIFY(screen->overlayView()->isVisible());
    QVERIFY(screen->pictureView()->isVisible());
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
    g_backend->holdStates = true;
    // Asked to pause, the engine has not yet: the button still says it plays.
    QTest::mouseClick(screen->playbackButton(), Qt::LeftButton);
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
    g_backend->holdStates = false;
}

void TstVideoScreens::pictureFollowsWindow_data()
{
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
    QCOMPARE(screen->footerView()->geometry().bottom() + 1, band);
}

void TstVideoScreens::fullScreenTakesTheScreenAndWheelShowsVolume()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QVERIFY(!(m_stage->window.windowState() & Qt::WindowFullScreen));
    QTest::mouseClick(screen->screenRotateButton(), Qt::LeftButton);
    QVERIFY(screen->isFullScreen());
    QTRY_VERIFY(m_stage->window.windowState() & Qt::WindowFullScreen);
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
    QTRY_VERIFY(!screen->volumeView()->isVisible());
}

void TstVideoScreens::sliderClickGoesThere()
{
    JRVideoPlayerController *screen = openClass(QStringLiteral("101"), QStringLiteral("1"));
    QTRY_COMPARE(screen->durationLabel()->text(), QStringLiteral("/00:02:00"));
    QSlider *slider = screen->durationSlider();
    // A click at 90% of the track: the lesson goes on from about 1:48, still playing.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 9 / 10, slider->height() / 2));
    QVERIFY2(qAbs(g_backend->positionMs() - 108000) < 6000, qPrintable(QString::number(g_backend->positionMs())));
    QCOMPARE(screen->player()->playbackState(), 1);
}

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
    QCOMPARE(spinner->geometry(), QRect(177, 140, 20, 20));
    view.stopLoading();
    QVERIFY(!spinner->isVisible());
    QVERIFY(!spinner->isAnimating());
    // Stopping first makes it too, hidden.
    JRLearnningOnlineCommentsView other;
    other.stopLoading();
    QVERIFY(other.activityIndicatorView()->isHidden());
}

void TstVideoScreens::commentRowsHoldTheirText_data()
{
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
    const QStringList texts = {
        QStringLiteral("好"),
        QStringLiteral("这节课把增值税的计税方法讲得很透彻，尤其是进项税额抵扣的几种情形。").repeated(10).left(300),
        QStringLiteral("https://example.com/") + QStringLiteral("abcdefghij").repeated(14),
        QStringLiteral("讲得清楚，例题也好，"),
        QStringLiteral("老师讲得很好，我准备再听一遍。").repeated(4),
    };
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
    QVERIFY(reloaded.wait(5000));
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
        QVERIFY2(r.height() == int(std::ceil(wanted)), qPrintable(what + QStringLiteral(": %1 for %2").arg(r.height()).arg(wanted)));
        if (row > 0)
            QVERIFY2(r.top() > previous.bottom(), qPrintable(what));
        previous = r;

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
        for (int y = 0; y < r.height(); ++y)
            QVERIFY2(qAlpha(painted.pixel(r.width() - 1, y)) == 0,
                     qPrintable(what + QStringLiteral(" paints past its right edge at y %1").arg(y)));

        // Its text is all there, or stops at a whole line ending in "…".
        const auto layout = JRConsultingCommentCell::layoutFor(model->itemAtRow(row).get(), width);
        QVERIFY2(layout.text.bottom() <= r.height(), qPrintable(what));
        const QString remark = JRConsultingCommentCell::remarkText(model->itemAtRow(row).get());
        const QString drawn = JRConsultingCommentCell::shownRemark(model->itemAtRow(row).get(), width);
        const QFontMetricsF fm(JRConsultingCommentCell::textFont());
        const qreal drawnHeight = fm.boundingRect(QRectF(0, 0, layout.text.width(), 100000),
                                                  Qt::TextWordWrap | Qt::TextWrapAnywhere, drawn).height();
        QVERIFY2(drawnHeight <= layout.text.height() + 0.5,
                 qPrintable(what + QStringLiteral(": text %1 in %2").arg(drawnHeight).arg(layout.text.height())));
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
    m_stage->window.resize(667, 375);
    m_stage->nav->pushViewController(made, false);
    QTRY_COMPARE(made->player()->playbackState(), 1);
    QCOMPARE(made->volumeView()->geometry(), QRect(16, 66, 30, 170));
    QCOMPARE(made->volumeSlider()->geometry(), QRect(16, 76, 30, 140));
    QCOMPARE(made->titleLabel()->text(), QStringLiteral("第3讲 税法"));
    QCOMPARE(made->titleLabel()->accessibleName(), QStringLiteral("第3讲 税法"));
}

JR_TEST_GUI_MAIN(TstVideoScreens)
#include "tst_video_screens.moc"
