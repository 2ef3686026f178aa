#include "video/screens/JRVideoPlayerController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "course/core/CourseResult.h"
#include "course/screens/CourseHooks.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/Analytics.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRStringCipher.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRPlaceholder.h"
#include "video/core/JRVideoTools.h"
#include "video/core/PlayUrlsOnceToken.h"
#include "video/core/VideoCommentText.h"
#include "video/screens/ClassCommentSending.h"
#include "video/screens/JROpenClassDetailView.h"
#include "video/screens/JRSlideSwitchForVideoPlayerView.h"
#include "video/screens/PictureDrag.h"
#include "video/screens/PlayerChrome.h"
#include "video/screens/SeekOverlayView.h"
#include "video/screens/VideoIcons.h"
#include "video/screens/VideoPicture.h"
#include "video/screens/VideoScreenHooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

using jr::video::AppVolume;
using jr::video::PlayUrlsOnceToken;
using jr::video::VideoCloudAccount;
using jr::video::VideoCloudPlayerController;

namespace {

const QString kReachabilityName = QStringLiteral("kReachabilityChangedNotification");
constexpr int kSliderScale = PictureDrag::kSliderScale;
// How long arrived details wait for the first frame before their tabs are built.
constexpr int kDetailsWaitForStreamMs = 100;

// A downloaded lesson's file as the downloads left it: a regular file, not a link
// or anything else put in its place.
bool isPlayableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink() && info.isReadable();
}

QString fmt(double seconds)
{
    return JRVideoTools::formatSecondsToString(int(seconds));
}

QPushButton *imageButton(const QString &image, const QString &name, QWidget *parent, int size = 35)
{
    return jr::video::makeImageButton(parent, image, name, size);
}

} // namespace

// ================================================================ creation

JRVideoPlayerController::JRVideoPlayerController(int type, QWidget *parent)
    : JRBaseController(parent), m_type(type)
{
    m_player = new VideoCloudPlayerController(type == 0 ? VideoCloudAccount::openClasses() : VideoCloudAccount::lessons(),
                                              nullptr, this);
    addObserverForMPMoviePlayController();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &JRVideoPlayerController::timerHandler);
    addTimer();
    setHidesBottomBarWhenPushed(true);
    // The picture's keys land here after a click or the showing; Tab goes to the
    // controls themselves, not to the screen as a whole.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("视频播放"));
}

JRVideoPlayerController::~JRVideoPlayerController() = default;

JRVideoPlayerController *JRVideoPlayerController::fromRequest(const JRVideoOpenRequest &request)
{
    auto *screen = new JRVideoPlayerController(request.type);
    if (request.type == JRVideoOpenRequest::OpenClass) {
        screen->setCourseId(request.courseId);
        screen->setOpenClassPacketId(request.openClassPacketId);
    } else {
        screen->setLearnningOnlineCourseItem(request.learnningOnlineCourseItem);
        screen->setCourseManager(request.courseManager);
        screen->setVideoLocalPath(request.videoLocalPath);
    }
    return screen;
}

void JRVideoPlayerController::setOpenClassTitle(const QString &title)
{
    m_openClassTitle = title;
    setTitle(title);
    if (m_type == 1)
        jr::Analytics::shared().event(QStringLiteral("LearnningOnlineVideo"), title);
    else if (m_type == 0)
        jr::Analytics::shared().event(QStringLiteral("OpenClassVideo"), title);
}

QList<QWidget *> JRVideoPlayerController::viewsArray() const
{
    QList<QWidget *> out;
    for (const auto &v : m_viewsArray)
        out.append(v.data());
    return out;
}

QWidget *JRVideoPlayerController::endNotice() const { return m_endNotice; }

bool JRVideoPlayerController::timerRunning() const { return m_timer && m_timer->isActive(); }

// ================================================================ lifecycle

void JRVideoPlayerController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setStyleSheet(QString());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void JRVideoPlayerController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setDragBackEnabled(false);
    if (auto *nav = navigationController()) {
        nav->setNavigationBarHidden(true, false);
        nav->setNavigationBarHidden(true, animated);
    }
    // Back from a screen pushed over this one (the login detour among them): the
    // play URLs of this showing stay, nothing is asked again.
    if (m_covered || m_enterFlag)
        return;
    if (m_type == 1 || m_type == 0)
        PlayUrlsOnceToken::reset();
    // The requests go out as the screen is pushed, not after its slide-in.
    observeReachability();
    if (m_type == 1)
        getLearnningOnlinePlayInfos();
    else if (m_type == 0)
        getPlayInfosWithCourseId(m_courseId);
}

void JRVideoPlayerController::observeReachability()
{
    if (m_observingReachability)
        return;
    m_observingReachability = true;
    jr::NotificationCenter::defaultCenter().addObserver(this, kReachabilityName, [this](const jr::Notification &note) {
        const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
        reachabilityChanged(status ? int(*status) : int(JRReachabilityManger::sharedInstance()->currentReachabilityStatus()));
    });
}

void JRVideoPlayerController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    // The loading HUD of a request still on its way stays.
    if (!m_waitingForDetails)
        JRHUDManager::sharedInstance()->progressHUDDismiss(m_hud);
    observeReachability();
    setFocus(Qt::OtherFocusReason);
    if (m_covered) {
        m_covered = false;
        if (m_enterFlag && m_type == 0) {
            openClassToolBarDidClickCommentButton(nullptr);
            m_enterFlag = false;
            m_player->prepareToPlay();
            m_player->play();
        } else if (m_resumeWhenBack) {
            m_player->play();
        }
        m_resumeWhenBack = false;
    }
}

void JRVideoPlayerController::viewWillDisappear(bool animated)
{
    JRHUDManager::sharedInstance()->progressHUDDismiss(m_hud);
    JRBaseController::viewWillDisappear(animated);
    auto *nav = navigationController();
    const bool stillStacked = nav && nav->viewControllers().contains(this);
    if (m_enterFlag || stillStacked) {
        // Only covered (the login screen, a share screen): keep everything, hold the picture.
        m_covered = true;
        if (!m_enterFlag) {
            m_resumeWhenBack = m_player->playbackState() == VideoCloudPlayerController::Playing;
            m_player->pause();
        }
        if (m_fullScreen)
            setFullScreen(false);
        return;
    }
    teardown();
    setDragBackEnabled(true);
}

void JRVideoPlayerController::teardown()
{
    if (m_gone)
        return;
    m_gone = true;
    m_player->cancelRequestPlayInfo();
    m_player->setCurrentPlaybackTime(m_player->duration());
    m_player->setContentURL(QUrl());
    m_toolBar = nullptr;
    m_commentView = nullptr;
    m_downloadView = nullptr;
    m_openClassDetailView = nullptr;
    m_player->stop();
    removeAllObserver();
    removeTimer();
    m_player->pause();
    if (m_fullScreen)
        setFullScreen(false);
}

void JRVideoPlayerController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void JRVideoPlayerController::onNetworkView()
{
    JRBaseController::onNetworkView();
    if (m_type == 0)
        getPlayInfosWithCourseId(m_courseId);
    else if (m_type == 1)
        getLearnningOnlinePlayInfos();
}

void JRVideoPlayerController::addObserverForMPMoviePlayController()
{
    connect(m_player, &VideoCloudPlayerController::durationAvailable, this, &JRVideoPlayerController::moviePlayerDurationAvailable);
    connect(m_player, &VideoCloudPlayerController::loadStateDidChange, this, &JRVideoPlayerController::moviePlayerLoadStateDidChange);
    connect(m_player, &VideoCloudPlayerController::playbackDidFinish, this, &JRVideoPlayerController::moviePlayerPlaybackDidFinish);
    connect(m_player, &VideoCloudPlayerController::playbackStateDidChange, this, &JRVideoPlayerController::moviePlayerPlaybackStateDidChange);
}

void JRVideoPlayerController::removeAllObserver()
{
    m_player->disconnect(this);
    jr::NotificationCenter::defaultCenter().removeObserver(this);
    m_observingReachability = false;
}

// ================================================================ network rule

void JRVideoPlayerController::reachabilityChanged(int status)
{
    if (!m_videoLocalPath.isEmpty())
        return;
    const bool reachable = status == JRReachabilityManger::ReachableViaWiFi || status == JRReachabilityManger::ReachableViaWWAN;
    // The network is back: what failed for want of it is asked again.
    if (reachable && !m_gone && !m_enterFlag) {
        if (m_type == 0 && !m_waitingForDetails && !m_showDetails && (m_detailsFailed || !m_slideSwitchView)) {
            getPlayInfosWithCourseId(m_courseId);
            return;
        }
        if (m_type == 1 && !m_slideSwitchView) {
            getLearnningOnlinePlayInfos();
            return;
        }
    }
    if (status == JRReachabilityManger::ReachableViaWiFi) {
        hasVideoId();
    } else if (status == JRReachabilityManger::ReachableViaWWAN) {
        if (!JRCenterInfo::sharedInstance().wifiEnable()) {
            hasVideoId();
            return;
        }
        // One prompt at a time, however many checks come in while it shows.
        if (m_wifiPrompt)
            return;
        QPointer<JRVideoPlayerController> self(this);
        auto *alert = new jr::AlertView(QStringLiteral("当前不是WIFI环境是否继续收看？"), QString(), QStringLiteral("取消"),
                                        {QStringLiteral("确定")},
                                        [self](jr::AlertView *, int index) {
                                            if (!self)
                                                return;
                                            if (index == 0) {
                                                JRHUDManager::sharedInstance()->progressHUDDismiss(self->m_hud);
                                                auto *nav = self->navigationController();
                                                self->leftButtonClicked();
                                                if (nav)
                                                    nav->popToRootViewControllerAnimated(true);
                                            } else {
                                                self->hasVideoId();
                                            }
                                        });
        m_wifiPrompt = alert;
        alert->show();
    }
}

// ================================================================ play information

void JRVideoPlayerController::getPlayInfosWithCourseId(const QString &courseId)
{
    m_courseId = courseId;
    if (!JRReachabilityManger::sharedInstance()->hasNetWork()) {
        detectionNetwork();
        if (!m_toolBar) {
            setupToolBar();
            m_isCanRotate = false;
            if (m_toolBar) {
                m_toolBar->setGeometry(0, height() - kToolBarHeight, width(), kToolBarHeight);
                if (auto *bar = qobject_cast<JROpenClassToolBar *>(m_toolBar.data()))
                    bar->shareButton()->setEnabled(false);
            }
        }
        if (m_toolBar) {
            m_toolBar->show();
            m_toolBar->raise();
        }
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    QWidget *hudView = navigationController() ? static_cast<QWidget *>(navigationController()) : this;
    m_hud = JRHUDManager::sharedInstance()->progressHUDOnView(hudView, nullptr, 0, QStringLiteral("正在加载.."), QString());
    m_waitingForDetails = true;
    showStatus(QStringLiteral("正在加载..."));
    QPointer<JRVideoPlayerController> self(this);
    AFWebServiceClient::sharedClient()->publicCoursePlayWithCourseId(
        courseId.isNull() ? QString(QLatin1String("")) : courseId, [self](const jr::WebServiceResult &result) {
            if (!self || self->m_gone)
                return;
            self->m_waitingForDetails = false;
            self->m_detailsLost = result.outcomeUnknown();
            // A proxy that turned the request away is named: retrying as it is will not help.
            self->m_detailsFailure = result.failureMessage(QStringLiteral("获取失败"));
            const QVariantMap reply = jr::course::replyMap(result);
            self->playInfoArrived(reply, !reply.isEmpty());
        });
    prebuildContent();
}

void JRVideoPlayerController::prebuildContent()
{
    // The picture area is made, hidden, while the details are on their way, so that
    // their arrival opens the stream at once; the tabs wait for the first frame.
    if (m_type != 0 || m_videoBackgroundView)
        return;
    setupSubviews();
    m_contentHidden = true;
    setupLayout();
    setContentShown(false);
}

void JRVideoPlayerController::setContentShown(bool shown)
{
    for (QWidget *part : {static_cast<QWidget *>(m_slideSwitchView.data()), m_toolBar.data(), m_videoBackgroundView, m_overlayView})
        if (part)
            part->setVisible(shown);
}

void JRVideoPlayerController::playInfoArrived(const QVariantMap &reply, bool ok)
{
    auto item = std::make_shared<JROpenClassCoursewareItem>();
    const QVariantList data = jr::course::dataList(reply);
    if (!data.isEmpty())
        item->setOpenClassCoursewareWithInfo(data.last().toMap());
    m_videoId = item->CCVideoId();
    // The cloud is asked before the content is built; the network check after the
    // build then asks nothing more (or brings the cellular prompt).
    if (JRReachabilityManger::sharedInstance()->currentReachabilityStatus() == JRReachabilityManger::ReachableViaWiFi)
        hasVideoId();
    setOpenClassTitle(item->CourseName());
    m_openClassInfoitem = item;
    m_commentsManager = new JRLearnningOnlineCommentsManger(this);
    // The picture area shows with the details; their tabs follow.
    if (m_contentHidden) {
        m_contentHidden = false;
        setContentShown(true);
        setupLayout();
    }
    m_showDetails = [this, item, ok, failed = !ok || reply.value(QStringLiteral("Result")).toString() == QLatin1String("0")] {
        showDetails(item, ok, failed);
    };
    // The tabs are built once the picture shows: built now, they would hold the
    // cloud's answer back, and built while the stream starts, its first frame. Not
    // later than a moment, though, nor after a failure.
    if (m_player->isRequestingPlayInfo())
        QTimer::singleShot(kDetailsWaitForStreamMs, this, &JRVideoPlayerController::showPendingDetails);
    else
        showPendingDetails();
}

void JRVideoPlayerController::showPendingDetails()
{
    if (auto show = std::exchange(m_showDetails, nullptr); show && !m_gone)
        show();
}

void JRVideoPlayerController::showDetails(const std::shared_ptr<JROpenClassCoursewareItem> &item, bool ok, bool failed)
{
    // Pages made by an earlier arrival stay; only new ones are handed to the tabs.
    const bool newPages = !m_slideSwitchView;
    if (m_type == 0)
        setupUnderViewWithCourseName(item->CourseName(), item->Content());
    setupSubviews();
    setupLayout();
    if (m_slideSwitchView && newPages) {
        m_slideSwitchView->reloadData();
        readToolBarLast();
    }
    if (failed) {
        JRHUDManager::sharedInstance()->progressHUDDismissWithText(m_hud, m_detailsFailure);
        showStatus(m_detailsFailure);
    } else {
        JRHUDManager::sharedInstance()->progressHUDDismiss(m_hud);
        removeNetworkView();
    }
    m_isCanRotate = true;
    Q_EMIT contentBuilt();
    m_detailsFailed = false;
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    // A reply that never came is asked again when the network comes back; a refusal is
    // an answer. One lost after the request went out is not: the play is counted once.
    m_detailsFailed = !ok && !m_detailsLost;
}

void JRVideoPlayerController::getLearnningOnlinePlayInfos()
{
    // A downloaded file that is gone (or is no plain file) leaves the lesson to the stream.
    if (!m_videoLocalPath.isEmpty() && !isPlayableFile(m_videoLocalPath))
        m_videoLocalPath.clear();
    const bool hasFile = !m_videoLocalPath.isEmpty();
    // A downloaded lesson plays without the network; a streamed one waits for it
    // behind the reload cover, with the tool bar to leave by.
    if (!hasFile && !JRReachabilityManger::sharedInstance()->hasNetWork()) {
        m_isCanRotate = false;
        detectionNetwork();
        if (!m_toolBar) {
            setupToolBar();
            if (m_toolBar)
                m_toolBar->setGeometry(0, height() - kToolBarHeight, width(), kToolBarHeight);
        }
        if (m_toolBar) {
            m_toolBar->show();
            m_toolBar->raise();
        }
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    if (!m_lesson)
        return;
    removeNetworkView();
    if (m_toolBar && !m_slideSwitchView) {
        m_toolBar->deleteLater();
        m_toolBar = nullptr;
    }
    m_videoId = m_lesson->CCVideoId();
    if (hasFile) {
        m_player->setContentURL(QUrl::fromLocalFile(m_videoLocalPath));
        m_player->prepareToPlay();
        m_player->play();
    }
    // The picture's controls first, so that Tab meets them before the tabs under them.
    setupSubviews();
    if (m_type == 1) {
        m_commentsManager = new JRLearnningOnlineCommentsManger(this);
        setupUnderViewWithCourseName(m_lesson->CourseName(), m_lesson->Content());
    }
    setupLayout();
    if (m_slideSwitchView) {
        m_slideSwitchView->reloadData();
        readToolBarLast();
    }
    Q_EMIT contentBuilt();
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    m_isCanRotate = true;
}

void JRVideoPlayerController::hasVideoId()
{
    if (!m_videoId.isEmpty())
        loadPlayUrls();
}

void JRVideoPlayerController::loadPlayUrls()
{
    if (!PlayUrlsOnceToken::tryMark())
        return;
    m_player->setVideoId(m_videoId);
    m_player->setTimeoutSeconds(10.0);
    QPointer<JRVideoPlayerController> self(this);
    m_player->setFailureCallback([self](const QString &) {
        if (!self)
            return;
        // The details' own network check comes first: it must not ask again at once.
        self->showPendingDetails();
        self->showStatus(QStringLiteral("加载失败"));
        // Asked again at the next network change, when the network is back.
        PlayUrlsOnceToken::reset();
    });
    m_player->setPlayInfoCallback([self](const QVariantMap &info) {
        if (self)
            self->playInformation(info);
    });
    m_player->startRequestPlayInfo();
    showStatus(QStringLiteral("正在加载..."));
    courseCertification();
}

void JRVideoPlayerController::playInformation(const QVariantMap &info)
{
    const QVariant status = info.value(QStringLiteral("status"));
    bool isNumber = false;
    const int code = status.toInt(&isNumber);
    if (!status.isValid() || !isNumber || code != 0) {
        const auto text = [](const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("(null)"); };
        auto *alert = new jr::AlertView(QStringLiteral("提示"),
                                        QStringLiteral("%1 %2:%3").arg(m_videoId, text(status), text(info.value(QStringLiteral("statusinfo")))),
                                        QString(), {QStringLiteral("OK")});
        alert->show();
    }
    m_playUrls = info;
    resetViewContent();
    // Nothing the cloud offered can play: say so rather than go on "loading".
    if (m_player->playUrl().isEmpty())
        showStatus(QStringLiteral("加载失败"));
}

void JRVideoPlayerController::resetViewContent()
{
    const QVariantList qualities = m_playUrls.value(QStringLiteral("qualities")).toList();
    const QVariant wanted = m_playUrls.value(QStringLiteral("defaultquality"));
    m_currentPlayUrl.clear();
    for (const QVariant &q : qualities) {
        if (q.toMap().value(QStringLiteral("quality")).toString() == wanted.toString()) {
            m_currentPlayUrl = q.toMap();
            break;
        }
    }
    if (m_currentPlayUrl.isEmpty() && !qualities.isEmpty())
        m_currentPlayUrl = qualities.first().toMap();
    m_player->prepareToPlay();
    m_player->play();
}

void JRVideoPlayerController::courseCertification()
{
    // Sent with every request of play URLs. An open class has no lesson: the record
    // then carries the user alone, or nothing when no user is known. A user who logged
    // out is not known: the id kept for the next login is not the viewer's.
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    const QString userId = user.isLogin() ? user.UserId() : QString();
    const JRCourseItemPtr lesson = m_type == 0 ? JRCourseItemPtr() : m_lesson;
    jr::Dispatch::globalAsync([userId, lesson] {
        if (lesson)
            AFWebServiceClient::sharedClient()->courseCertificationWithUserId(
                userId, lesson->CourseId(), lesson->PackageId(), lesson->ClassId(), lesson->OrgCode(),
                [](const jr::WebServiceResult &) {});
        else
            AFWebServiceClient::sharedClient()->courseCertificationWithUserId(
                userId, QString(), QString(), QString(), QString(), [](const jr::WebServiceResult &) {});
    });
}

// ================================================================ player notifications

void JRVideoPlayerController::showStatus(const QString &text)
{
    if (!m_videoStatusLabel)
        return;
    m_playFailed = false;
    m_videoStatusLabel->setAccessibleDescription(QString());
    m_videoStatusLabel->setText(text);
    m_videoStatusLabel->setAccessibleName(text);
    placeStatusLabel();
    m_videoStatusLabel->show();
    // A failure is told to a screen reader too, as a toast is.
    if (text == QStringLiteral("加载失败"))
        jr::a11y::announce(m_videoStatusLabel);
}

void JRVideoPlayerController::setPlayImage(const QString &name)
{
    m_playImage = name;
    if (!m_playbackButton)
        return;
    m_playbackButton->setIcon(jr::video::videoPixmap(name, QSize(27, 27)));
    const bool playing = name.startsWith(QLatin1String("Pause"));
    m_playbackButton->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_playbackButton->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void JRVideoPlayerController::moviePlayerDurationAvailable()
{
    const double d = m_player->duration();
    if (m_durationLabel)
        m_durationLabel->setText(QStringLiteral("/%1").arg(fmt(d)));
    if (m_currentPlaybackTimeLabel)
        m_currentPlaybackTimeLabel->setText(fmt(0));
    if (m_durationSlider)
        PictureDrag::setDuration(m_durationSlider, d);
}

void JRVideoPlayerController::moviePlayerLoadStateDidChange()
{
    if (!m_videoStatusLabel)
        return;
    switch (m_player->loadState()) {
    case 1:
    case 2:
        m_videoStatusLabel->hide();
        break;
    case 4:
        showStatus(QStringLiteral("正在加载..."));
        break;
    default:
        break;
    }
}

void JRVideoPlayerController::moviePlayerPlaybackDidFinish(int reason)
{
    if (reason == 1 && !m_videoLocalPath.isEmpty() && m_lesson && !m_gone) {
        // The downloaded file went or cannot be read: the lesson streams instead.
        playStreamInsteadOfFile();
        return;
    }
    if (!m_videoStatusLabel)
        return;
    if (reason == 0) {
        m_videoStatusLabel->hide();
        // The end holds the last frame: the controls stay with ▶ until the user acts.
        showBasicViews();
        m_hiddenDelaySeconds = 0;
        // The slider stands at the end before the end is told with its words.
        timerHandler();
        m_endNotice->tell();
    } else if (reason == 1) {
        showStatus(QStringLiteral("加载失败"));
        // The way back stays in sight: ▶ (or a tap on the picture) opens the stream
        // again where it stopped.
        m_playFailed = true;
        m_videoStatusLabel->setAccessibleDescription(QStringLiteral("点击播放，从中断处重新加载"));
        showBasicViews();
        m_hiddenDelaySeconds = 0;
    }
}

void JRVideoPlayerController::playStreamInsteadOfFile()
{
    m_videoLocalPath.clear();
    m_player->setContentURL(QUrl());
    m_videoId = m_lesson->CCVideoId();
    showStatus(QStringLiteral("正在加载..."));
    // Asked by the network rule, now or when the network comes.
    PlayUrlsOnceToken::reset();
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
}

void JRVideoPlayerController::moviePlayerPlaybackStateDidChange()
{
    switch (m_player->playbackState()) {
    case 0:
        setPlayImage(QStringLiteral("Play_a"));
        break;
    case 1:
        setPlayImage(QStringLiteral("Pause_a"));
        if (m_videoStatusLabel)
            m_videoStatusLabel->hide();
        if (m_endNotice)
            m_endNotice->withdraw();
        if (m_enterFlag)
            m_player->pause();
        break;
    case 2:
        setPlayImage(QStringLiteral("Play_a"));
        if (!(m_drag && m_drag->isDragging()) && !(m_durationSlider && m_durationSlider->isSliderDown()))
            showStatus(QStringLiteral("视频已暂停"));
        break;
    case 3:
        setPlayImage(QStringLiteral("Play_a"));
        showStatus(QStringLiteral("加载中。。。"));
        break;
    case 4:
    case 5:
        if (m_videoStatusLabel)
            m_videoStatusLabel->hide();
        break;
    default:
        break;
    }
}

// ================================================================ content under the video

void JRVideoPlayerController::setupUnderViewWithCourseName(const QString &name, const QString &content)
{
    // Built once: a later step (a reload after a missing network, the details after
    // the pages were made) keeps the pages and gives the introduction its texts.
    if (m_slideSwitchView) {
        if (m_openClassDetailView)
            m_openClassDetailView->showCourse(name, content);
        return;
    }
    const int top = kBandHeight;
    m_slideSwitchView = new JRSlideSwitchForVideoPlayerView(QRect(0, top, width(), qMax(0, height() - top - kToolBarHeight)), m_type, this);
    m_slideSwitchView->setDataSource(this);
    m_slideSwitchView->setDelegate(this);
    m_slideSwitchView->show();
    m_openClassDetailView = new JROpenClassDetailView(name, content, m_type);
    if (m_toolBar) {
        m_toolBar->deleteLater();
        m_toolBar = nullptr;
    }
    setupToolBar();
    setupCommentView();
    setupDownloadView();
}

void JRVideoPlayerController::setupToolBar()
{
    QWidget *bar = nullptr;
    if (m_type == 1) {
        auto *b = JRLearnToolBar::learnToolBarWithVideoPlayerEnterType(m_type);
        b->setDelegate(this);
        bar = b;
    } else if (m_type == 0) {
        auto *b = new JROpenClassToolBar;
        b->setDelegate(this);
        if (!commentsAvailable()) {
            // Still pressed to reach the comment tab, which says why; nothing is written here.
            b->sendView()->setToolTip(kCommentsUnavailableText);
            b->sendView()->setAccessibleDescription(kCommentsUnavailableText);
            b->sendView()->setCursor(Qt::PointingHandCursor);
        }
        bar = b;
    }
    if (!bar)
        return;
    bar->setParent(this);
    bar->show();
    m_toolBar = bar;
    readToolBarLast();
}

void JRVideoPlayerController::readToolBarLast()
{
    // The bar at the bottom is read last, after the tabs and their pages, which are
    // made after it and would otherwise join the Tab order behind it.
    if (!m_toolBar)
        return;
    QList<QWidget *> barStops;
    QWidget *last = nullptr;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (m_toolBar->isAncestorOf(w))
            barStops << w;
        else
            last = w;
    }
    for (QWidget *stop : std::as_const(barStops)) {
        if (last)
            QWidget::setTabOrder(last, stop);
        last = stop;
    }
}

void JRVideoPlayerController::setupCommentView()
{
    auto *box = new JRLearnCommentView(this);
    box->setDelegate(this);
    box->setGeometry(0, height(), width(), height());
    // It takes no text that could only be refused.
    box->setEnabled(commentsAvailable());
    m_commentView = box;
}

bool JRVideoPlayerController::commentsAvailable() const
{
    // An open class opened from a push has no category, which its comments are filed under.
    return m_type != 0 || !m_openClassPacketId.isEmpty();
}

void JRVideoPlayerController::setupDownloadView()
{
    // The chooser is made by the downloads when the button first asks for it.
}

QStringList JRVideoPlayerController::sliderMenusName()
{
    if (m_sliderMenusName.isEmpty()) {
        if (m_type == 1)
            m_sliderMenusName = {QStringLiteral("介绍"), QStringLiteral("课件"), QStringLiteral("评论")};
        else if (m_type == 0)
            m_sliderMenusName = {QStringLiteral("简介"), QStringLiteral("评论")};
    }
    return m_sliderMenusName;
}

JRMenuList JRVideoPlayerController::slideSwitchViewMenuData(JRSlideSwitchView *)
{
    JRMenuList menus;
    QFont font;
    font.setBold(true);
    font.setPixelSize(12);
    for (const QString &title : sliderMenusName()) {
        auto menu = JRMenu::create(title, font);
        menu->titleNormalColor = QColor::fromRgbF(0.141f, 0.141f, 0.141f, 1.0f);
        menus.append(menu);
    }
    return menus;
}

QList<QWidget *> JRVideoPlayerController::slideSwitchViewRootScrollView(JRSlideSwitchView *)
{
    m_viewsArray.clear();
    if (m_type == 1) {
        auto *lessons = new JRLearnPeriodView;
        lessons->setCourseManager(m_courseManager);
        lessons->setDelegate(this);
        auto *comments = new JRLearnningOnlineCommentsView;
        comments->setDataSource(this);
        m_viewsArray = {m_openClassDetailView.data(), lessons, comments};
    } else if (m_type == 0) {
        auto *comments = new JRLearnningOnlineCommentsView;
        comments->setDataSource(this);
        m_viewsArray = {m_openClassDetailView.data(), comments};
    }
    return viewsArray();
}

int JRVideoPlayerController::slideSwitchViewIndicatorViewType(JRSlideSwitchView *) { return 2; }

int JRVideoPlayerController::commentTabIndex() const { return m_type == 1 ? 2 : m_type == 0 ? 1 : -1; }

JRLearnningOnlineCommentsView *JRVideoPlayerController::commentsPage() const
{
    const int i = commentTabIndex();
    return i >= 0 && i < m_viewsArray.size() ? qobject_cast<JRLearnningOnlineCommentsView *>(m_viewsArray.at(i).data()) : nullptr;
}

void JRVideoPlayerController::requestComments(quint32 page)
{
    if (!m_commentsManager)
        return;
    QString courseId, packageId;
    if (m_type == 1 && m_lesson) {
        courseId = m_lesson->CourseId();
        packageId = m_lesson->PackageId();
    } else {
        courseId = m_courseId;
        packageId = m_openClassPacketId;
    }
    // A class opened from a push has no category: the request ends before it, and
    // is asked all the same; the page then says that the class takes no comments.
    QPointer<JRVideoPlayerController> self(this);
    m_commentsManager->getInfoCommentListOfCourseId(courseId, packageId, page, 10, [self](const jr::course::Result &r) {
        if (self)
            self->commentsArrived(r);
    });
}

quint32 JRVideoPlayerController::currentPage() const
{
    return m_commentsManager ? m_commentsManager->paging().nextPage() : 1;
}

void JRVideoPlayerController::commentsArrived(const jr::course::Result &r)
{
    // The page on screen now, whichever build of the tabs asked.
    JRLearnningOnlineCommentsView *list = commentsPage();
    if (list)
        list->tableView()->stopAnimating();
    // Only a page that arrived counts as read (the comment list's paging counts it):
    // a failure or the end of the list asks for the same page next time, and a pull
    // that fails leaves the page number of the comments shown.
    const bool ok = jr::course::isSuccess(r);
    if (list) {
        // Read, if only as none: a failure said before is over.
        if (ok)
            list->showLoadFailure(QString());
        list->reloadData();
        // A page read, however it was asked, fills a tall window before the list rests.
        if (ok)
            list->tableView()->fillWindowWithRowsShown();
    }
    // The end of the list is no failure, and an answer overtaken by a newer one no news.
    if (!ok && !jr::course::isIgnored(r) && !commentsAvailable()) {
        // Asking again could bring nothing else.
        if (list)
            list->showUnavailable(kCommentsUnavailableText);
    } else if (!ok && !jr::course::isIgnored(r) && jr::course::errorText(r) != jr::course::kNoMoreDataText) {
        const QString reason = jr::course::failureReason(r, QStringLiteral("获取评论列表失败！"));
        if (list && m_commentsManager->numbersOfInfoCount() == 0)
            list->showLoadFailure(reason);
        else
            JRHUDManager::totastOnView(this, reason);
    }
    Q_EMIT commentsReloaded();
}

void JRVideoPlayerController::slideSwitchViewSelectedIndex(JRSlideSwitchView *, int index)
{
    if (index != commentTabIndex())
        return;
    JRLearnningOnlineCommentsView *list = commentsPage();
    if (!list || !m_commentsManager)
        return;
    if (m_commentsManager->numbersOfInfoCount() != 0) {
        QPointer<JRLearnningOnlineCommentsView> l(list);
        jr::Dispatch::mainAsync([l] { if (l) l->reloadData(); });
        return;
    }
    requestComments(1);
}

JRCommentManger *JRVideoPlayerController::commentsManagerOf(JRLearnningOnlineCommentsView *)
{
    return m_commentsManager;
}

void JRVideoPlayerController::triggerPullToRefresh()
{
    requestComments(1);
}

void JRVideoPlayerController::infiniteScrolling()
{
    if (commentTabIndex() < 0)
        return;
    requestComments(currentPage());
}

void JRVideoPlayerController::learnPeriodView(JRLearnPeriodView *, const QString &courseID)
{
    if (!m_courseManager)
        return;
    for (const JRCourseItemPtr &lesson : m_courseManager->InfoList()) {
        if (!lesson || lesson->CourseId() != courseID)
            continue;
        m_lesson = lesson;
        // The last lesson's address goes with its request: ▶ never plays it under this title.
        m_player->forgetPlayInfo();
        m_player->stop();
        // What failed was the last lesson's stream: a play goes on with this one's.
        m_playFailed = false;
        // The comments are the lesson's from now on, network or not: a page of the
        // last lesson still on its way is dropped with them, and the next one asked
        // is the new lesson's first.
        if (m_commentsManager)
            m_commentsManager->clearInfoList();
        if (JRLearnningOnlineCommentsView *list = commentsPage())
            list->reloadData();
        // The whole screen is this lesson's, whatever the network: its title and
        // introduction, and a picture that holds nothing of the last one.
        clearPicture();
        setOpenClassTitle(lesson->CourseName());
        if (m_openClassDetailView)
            m_openClassDetailView->showCourse(lesson->CourseName(), lesson->Content());
        const QString file = jr::course::localLessonFile(lesson->CourseId());
        if (!file.isEmpty() && isPlayableFile(file)) {
            m_player->setContentURL(QUrl::fromLocalFile(file));
            m_videoLocalPath = file;
            m_player->prepareToPlay();
            m_player->play();
            continue;
        }
        m_videoLocalPath.clear();
        m_player->setContentURL(QUrl());
        m_videoId = lesson->CCVideoId();
        // Asked now, or by the network rule once the network is back.
        PlayUrlsOnceToken::reset();
        if (JRReachabilityManger::sharedInstance()->hasNetWork()) {
            hasVideoId();
        } else {
            showNoNetwork();
            JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        }
    }
}

void JRVideoPlayerController::clearPicture()
{
    if (m_videoWidget)
        m_videoWidget->clear();
    if (m_endNotice)
        m_endNotice->withdraw();
    if (m_durationLabel)
        m_durationLabel->setText(QStringLiteral("/%1").arg(fmt(0)));
    if (m_currentPlaybackTimeLabel)
        m_currentPlaybackTimeLabel->setText(fmt(0));
    if (m_durationSlider) {
        PictureDrag::setDuration(m_durationSlider, 0);
        m_durationSlider->setValue(0);
    }
}

void JRVideoPlayerController::showNoNetwork()
{
    showStatus(kNoNetworkText);
    if (m_videoStatusLabel)
        m_videoStatusLabel->setAccessibleDescription(QStringLiteral("网络恢复后自动播放"));
}

void JRVideoPlayerController::tellNothingToPlay()
{
    // ▶ with nothing behind it says why, in the picture and to a screen reader.
    auto *network = JRReachabilityManger::sharedInstance();
    if (!network->hasNetWork()) {
        showNoNetwork();
        if (m_videoStatusLabel)
            jr::a11y::announce(m_videoStatusLabel);
        return;
    }
    // Details that never came (or were refused) leave nothing to play: ▶ is the user
    // asking for them again, a lost answer included.
    if (m_type == 0 && m_videoId.isEmpty() && !m_waitingForDetails && !m_showDetails && m_slideSwitchView) {
        getPlayInfosWithCourseId(m_courseId);
        return;
    }
    // The network is there before its news: what the network rule would ask for then
    // is asked now (or the cellular prompt asks first).
    if (!m_player->isRequestingPlayInfo() && !m_waitingForDetails && !PlayUrlsOnceToken::isMarked()
        && !m_videoId.isEmpty())
        reachabilityChanged(network->currentReachabilityStatus());
    if (m_wifiPrompt)
        return;
    if (m_player->isRequestingPlayInfo() || m_waitingForDetails) {
        showStatus(QStringLiteral("正在加载..."));
        if (m_videoStatusLabel)
            jr::a11y::announce(m_videoStatusLabel);
        return;
    }
    showStatus(QStringLiteral("加载失败")); // told as every failure is
}

// ================================================================ tool bars

void JRVideoPlayerController::learnToolBarDidClickGoBackBtn(JRLearnToolBar *) { leftButtonClicked(); }
void JRVideoPlayerController::openClassToolBarDidClickLeftButton(JROpenClassToolBar *) { leftButtonClicked(); }

void JRVideoPlayerController::learnToolBarDidClickCommentBtn(JRLearnToolBar *)
{
    if (!m_commentView || !m_slideSwitchView)
        return;
    m_commentView->raise();
    m_slideSwitchView->setSelectedIndex(2, true, true);
    m_commentView->setGeometry(rect());
    m_commentView->setHidden(false);
}

void JRVideoPlayerController::openClassToolBarDidClickCommentButton(JROpenClassToolBar *)
{
    if (!m_commentView || !m_slideSwitchView)
        return;
    if (m_fullScreen)
        setFullScreen(false);
    if (!commentsAvailable()) {
        // The comment tab tells why; there is no box to write in.
        m_slideSwitchView->setSelectedIndex(1, true, true);
        return;
    }
    m_commentView->raise();
    m_slideSwitchView->setSelectedIndex(1, true, true);
    m_commentView->setGeometry(rect());
    m_commentView->setHidden(false);
}

void JRVideoPlayerController::learnToolBarDidClickDownloadBtn(JRLearnToolBar *)
{
    const auto &hook = jr::video::downloadChooserHook();
    if (!hook) {
        JRHUDManager::totastOnView(this, QStringLiteral("下载功能暂不可用"));
        return;
    }
    if (m_fullScreen)
        setFullScreen(false);
    m_downloadView = hook(this, m_courseManager);
}

void JRVideoPlayerController::openClassToolBarDidClickShareButton(JROpenClassToolBar *)
{
    if (const auto &hook = jr::video::shareOpenClassHook()) {
        hook(this, m_openClassInfoitem);
        return;
    }
    // Sharing comes with the sharing kit's screens; until then a placeholder.
    auto *placeholder = new JRBaseController;
    placeholder->setTitle(QStringLiteral("分享"));
    addUnderConstructionNote(placeholder, placeholder->title());
    if (auto *nav = navigationController()) {
        nav->setNavigationBarHidden(false, true);
        nav->pushViewController(placeholder, true);
    } else {
        delete placeholder;
    }
}

// ================================================================ comment posting

void JRVideoPlayerController::learnCommentView(JRLearnCommentView *, const QString &text, std::function<void()> success,
                                               std::function<void()>)
{
    auto *hud = JRHUDManager::sharedInstance();
    QWidget *hudView = navigationController() ? static_cast<QWidget *>(navigationController()) : this;
    // The outcome takes the place of this HUD alone: another request's HUD raised
    // meanwhile stays, and the outcome is told as a toast.
    const JRHUDManager::Handle sending = hud->progressHUDOnView(hudView, nullptr, 0, QStringLiteral("正在发表"), QString());
    m_hud = sending;
    if (text.isNull() || jr::video::isBlankCommentText(text)) {
        hud->progressHUDDismissWithText(sending, QStringLiteral("请输入评论"));
        return;
    }
    QString packageId, courseId;
    if (m_type == 1) {
        if (!m_lesson) {
            hud->progressHUDDismiss(sending);
            return;
        }
        packageId = m_lesson->PackageId();
        courseId = m_lesson->CourseId();
    } else if (m_type == 0) {
        if (!JRCenterInfo::sharedInstance().isLogin()) {
            hud->progressHUDDismiss(sending);
            auto *login = new JRLoginController;
            m_player->pause();
            m_enterFlag = true;
            if (auto *nav = navigationController())
                nav->pushViewController(login, true);
            else
                delete login;
            openClassToolBarDidClickCommentButton(nullptr);
            return;
        }
        packageId = m_openClassPacketId;
        courseId = m_courseId;
    } else {
        hud->progressHUDDismiss(sending);
        return;
    }
    // A class opened from a push has no category: the request ends before it, and
    // the server's answer shows like any refusal.
    QPointer<JRVideoPlayerController> self(this);
    JRChangeOutcome::Place place{this, hudView};
    // A package's screen goes from lesson to lesson: the comment is about the one shown now.
    place.onIt = [self, courseId] {
        if (!self)
            return false;
        return self->m_type == 1 ? self->m_lesson && self->m_lesson->CourseId() == courseId
                                 : self->m_courseId == courseId;
    };
    jr::video::sendClassComment(sending, place, packageId, courseId, text, success, [self] {
        if (self)
            self->triggerPullToRefresh();
    }, m_type == 1 && m_lesson && !m_lesson->CourseName().isEmpty() ? m_lesson->CourseName() : title());
}

// ================================================================ picture area

void JRVideoPlayerController::setupSubviews()
{
    if (m_videoBackgroundView)
        return;
    m_videoBackgroundView = new QWidget(this);
    m_videoBackgroundView->setAutoFillBackground(true);
    QPalette pal = m_videoBackgroundView->palette();
    pal.setColor(QPalette::Window, Qt::black);
    m_videoBackgroundView->setPalette(pal);
    m_videoWidget = VideoPicture::create(m_videoBackgroundView);
    m_player->setVideoOutput(m_videoWidget->videoSink());
    // After the frame's own paint, which waits behind other events.
    connect(m_videoWidget, &VideoPicture::firstFrame, this, [this] {
        if (!m_showDetails)
            return;
        m_videoWidget->repaint();
        showPendingDetails();
    }, Qt::QueuedConnection);
    m_videoBackgroundView->show();
    m_videoWidget->show();

    m_overlayView = new QWidget(this);
    m_overlayView->setAttribute(Qt::WA_NoSystemBackground);
    m_overlayView->setAccessibleName(QStringLiteral("播放控制"));
    m_overlayView->setToolTip(QStringLiteral("单击显示或隐藏控制条，左右拖动快进快退，上下拖动或滚轮调节音量"));
    m_overlayView->installEventFilter(this);
    m_overlayView->setMouseTracking(false);

    m_headerView = jr::video::makePlayerBar(m_overlayView, QStringLiteral("videoHeader"), 51);
    m_backButton = jr::video::makePlayerBackButton(m_headerView);
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        JRHUDManager::sharedInstance()->progressHUDDismiss(m_hud);
        leftButtonClicked();
    });
    m_headerView->hide();

    m_footerView = jr::video::makePlayerBar(m_overlayView, QStringLiteral("videoFooter"), 102);
    m_playbackButton = imageButton(QStringLiteral("Play_a"), QStringLiteral("播放"), m_footerView);
    connect(m_playbackButton, &QPushButton::clicked, this, &JRVideoPlayerController::playbackButtonAction);
    setPlayImage(m_playImage);
    m_durationSlider = jr::video::makePlayerSlider(m_footerView, Qt::Horizontal, QStringLiteral("播放进度"), QStringLiteral("拖动调整播放进度"));
    m_durationSlider->setRange(0, 1 * kSliderScale);
    m_durationLabel = jr::video::makeTotalLabel(m_footerView, QStringLiteral("/00:00:00"));
    m_currentPlaybackTimeLabel = jr::video::makeElapsedLabel(m_footerView);
    m_screenRotateButton = imageButton(QStringLiteral("Expand_a"), QStringLiteral("全屏"), m_footerView, 45);
    connect(m_screenRotateButton, &QPushButton::clicked, this, &JRVideoPlayerController::screenRotateButtonAction);

    m_videoStatusLabel = new QLabel(QStringLiteral("正在加载..."), m_overlayView);
    m_videoStatusLabel->setAlignment(Qt::AlignCenter);
    m_videoStatusLabel->setWordWrap(true);
    jr::video::setLabelLook(m_videoStatusLabel, Qt::white, 16);
    m_videoStatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_videoStatusLabel->setAccessibleName(QStringLiteral("正在加载..."));
    // Read as a notice, as the toasts are; pressed on a failure, it tries again as ▶ does.
    jr::a11y::setPressHandler(m_videoStatusLabel, [this] {
        if (m_playFailed)
            playbackButtonAction();
    }, QAccessible::AlertMessage);

    m_forwardView = new JRVideoPlayerForwardAndBackView(m_overlayView);
    m_forwardView->hide();
    m_forwardView->raise();
    PictureDrag::bindProgressSlider(m_durationSlider, m_player, m_currentPlaybackTimeLabel);
    m_endNotice = new jr::video::EndNotice(m_overlayView, m_durationSlider, kSliderScale, [this] { playbackButtonAction(); });

    // The volume shows for a moment whenever it changes (wheel, arrows, a drag).
    m_volumeView = new jr::video::PlayerPanel(m_overlayView, 128, 6);
    m_volumeView->setObjectName(QStringLiteral("videoVolumeBox"));
    m_volumeView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_volumeSlider = jr::video::makePlayerSlider(m_overlayView, Qt::Vertical, QStringLiteral("音量"), QStringLiteral("音量"));
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shown for a moment as the volume changes: a sign, not a control of its own.
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeView->hide();
    m_volumeSlider->hide();
    m_volumeHide = new QTimer(this);
    m_volumeHide->setSingleShot(true);
    m_volumeHide->setInterval(1500);
    connect(m_volumeHide, &QTimer::timeout, this, [this] {
        m_volumeView->hide();
        m_volumeSlider->hide();
    });
    connect(&AppVolume::shared(), &AppVolume::volumeChanged, this, [this](float v) {
        if (m_gone)
            return;
        m_volumeSlider->setValue(qRound(v * 100));
        m_volumeSlider->setAccessibleDescription(QStringLiteral("%1%").arg(m_volumeSlider->value()));
        m_volumeView->show();
        m_volumeSlider->show();
        m_volumeView->raise();
        m_volumeSlider->raise();
        m_volumeHide->start();
    });

    // A drag of 50 points moves the target 10 s per move event.
    m_drag = new PictureDrag(this, m_player, m_durationSlider, m_forwardView);
    m_drag->watch(m_overlayView);
    m_drag->seekStep = [](int, int maxMoveX) { return maxMoveX / 5.0; };
    m_drag->enabled = [this] { return m_isCanRotate; };
    m_drag->began = [this] { m_videoStatusLabel->hide(); };
    m_drag->tapped = [this] { handleSignelTap(); };
    m_drag->moved = [this] {
        if (m_forwardView->isVisible()) {
            // The timer would move the slider under the drag.
            removeTimer();
            m_currentPlaybackTimeLabel->setText(fmt(sliderSeconds()));
        }
        m_videoStatusLabel->hide();
    };
    m_drag->ended = [this] {
        if (!m_gone)
            addTimer();
    };
    m_overlayView->show();
    m_footerView->show();
    m_videoStatusLabel->show();
    m_hiddenAll = false;
    m_hiddenDelaySeconds = 0;
}

void JRVideoPlayerController::placeStatusLabel()
{
    // A few characters in the middle of the picture; a longer word (a proxy's refusal)
    // as wide as it needs, wrapping within the picture, never cut.
    const int w = width();
    const int band = bandHeight();
    const int wide = qMin(qMax(100, m_videoStatusLabel->fontMetrics().horizontalAdvance(m_videoStatusLabel->text()) + 8),
                          qMax(100, w - 40));
    const int high = qMax(40, m_videoStatusLabel->heightForWidth(wide));
    m_videoStatusLabel->setGeometry((w - wide) / 2, (band - high) / 2, wide, high);
}

int JRVideoPlayerController::bandHeight() const
{
    if (m_fullScreen)
        return height();
    // 16:9 across the width, at least the phone's band, and never so high that the
    // tabs under it have no room.
    const int wide = width() * 9 / 16;
    return qMax(kBandHeight, qMin(wide, height() * 3 / 5));
}

void JRVideoPlayerController::setupLayout()
{
    const int w = width();
    const int band = bandHeight();
    if (m_videoBackgroundView) {
        m_videoBackgroundView->setGeometry(0, 0, w, band);
        m_videoWidget->setGeometry(0, 0, w, band);
        m_overlayView->setGeometry(0, 0, w, band);
        m_overlayView->raise();
        m_headerView->setGeometry(0, 0, w, 40);
        m_backButton->setGeometry(20, 2, 100, 35);
        m_footerView->setGeometry(0, band - 50, w, 50);
        m_endNotice->setGeometry(m_footerView->geometry());
        m_playbackButton->setGeometry(14, 25 + 5 - 17, 35, 35);
        m_screenRotateButton->setGeometry(w - 10 - 45, 25 - 22, 45, 45);
        const int sliderX = m_playbackButton->geometry().right() + 1 + 10;
        const int sliderRight = m_screenRotateButton->x() - 20;
        m_durationSlider->setGeometry(sliderX, 12, qMax(20, sliderRight - sliderX), 30);
        const int sliderEnd = m_durationSlider->geometry().right() + 1;
        m_durationLabel->setGeometry(sliderEnd + 13 - 80, m_durationSlider->geometry().bottom() + 1 - 13, 80, 20);
        m_currentPlaybackTimeLabel->setGeometry(m_durationLabel->x() - 80, m_durationLabel->y(), 80, 20);
        placeStatusLabel();
        m_forwardView->setGeometry((w - 160) / 2, (band - 100) / 2, 160, 100);
        // Between the header (full screen has one) and the footer, 10 points clear of both,
        // whether they show at the moment or not: in a phone's band the middle of the
        // picture would put it over ▶.
        const int top = (m_fullScreen ? m_headerView->geometry().bottom() + 1 : 0) + 10;
        const int bottom = m_footerView->y() - 10;
        const int volumeHeight = qMax(0, qMin(170, bottom - top));
        m_volumeView->setGeometry(16, top + (bottom - top - volumeHeight) / 2, 30, volumeHeight);
        m_volumeSlider->setGeometry(16, m_volumeView->y() + 10, 30, qMax(0, volumeHeight - 20));
    }
    if (m_toolBar) {
        m_toolBar->setGeometry(0, height() - kToolBarHeight, w, kToolBarHeight);
        m_toolBar->setVisible(!m_fullScreen && !m_contentHidden);
        m_toolBar->raise();
    }
    if (m_slideSwitchView) {
        m_slideSwitchView->setGeometry(0, band, w, qMax(0, height() - band - kToolBarHeight));
        m_slideSwitchView->setVisible(!m_fullScreen && !m_contentHidden);
    }
    if (m_commentView)
        m_commentView->setGeometry(m_commentView->isHidden() ? QRect(0, height(), w, height()) : rect());
    if (m_commentView && !m_commentView->isHidden())
        m_commentView->raise();
    if (QWidget *cover = networkView())
        cover->raise();
    if (m_toolBar && networkView())
        m_toolBar->raise();
}

void JRVideoPlayerController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    setupLayout();
}

double JRVideoPlayerController::sliderSeconds() const
{
    return m_durationSlider ? double(m_durationSlider->value()) / kSliderScale : 0.0;
}

void JRVideoPlayerController::setSliderSeconds(double seconds)
{
    if (m_durationSlider)
        m_durationSlider->setValue(int(seconds * kSliderScale));
}

void JRVideoPlayerController::playbackButtonAction()
{
    m_hiddenDelaySeconds = 5;
    // The button's picture follows the player's state when it changes, never the wish.
    if (m_player->playbackState() == VideoCloudPlayerController::Playing)
        m_player->pause();
    else if (m_player->contentURL().isEmpty() && m_player->playUrl().isEmpty())
        tellNothingToPlay();
    else
        m_player->play();
}

void JRVideoPlayerController::addTimer()
{
    m_timer->start();
}

void JRVideoPlayerController::removeTimer()
{
    m_timer->stop();
}

void JRVideoPlayerController::timerHandler()
{
    if (m_currentPlaybackTimeLabel && !m_durationSlider->isSliderDown()) {
        const double now = m_player->currentPlaybackTime();
        m_currentPlaybackTimeLabel->setText(fmt(now));
        setSliderSeconds(now);
    }
    if (!m_hiddenAll && m_hiddenDelaySeconds >= 1) {
        // Controls the keyboard is on stay while it is there, and the slider while
        // the mouse holds it.
        if (controlsHaveFocus() || m_durationSlider->isSliderDown()) {
            m_hiddenDelaySeconds = 5;
            return;
        }
        if (m_hiddenDelaySeconds == 1)
            hiddenAllView();
        m_hiddenDelaySeconds -= 1;
    }
}

bool JRVideoPlayerController::controlsHaveFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && m_overlayView && m_overlayView->isAncestorOf(focus);
}

bool JRVideoPlayerController::focusNextPrevChild(bool next)
{
    // Tab brings hidden controls back, so that it reaches them.
    if (m_hiddenAll && m_isCanRotate && m_footerView) {
        showBasicViews();
        m_hiddenDelaySeconds = 5;
    }
    return JRBaseController::focusNextPrevChild(next);
}

void JRVideoPlayerController::showBasicViews()
{
    if (!m_footerView)
        return;
    m_headerView->setVisible(m_fullScreen);
    m_footerView->show();
    m_hiddenAll = false;
}

void JRVideoPlayerController::hiddenAllView()
{
    if (!m_footerView)
        return;
    m_headerView->hide();
    m_footerView->hide();
    m_hiddenAll = true;
}

void JRVideoPlayerController::handleSignelTap()
{
    if (m_hiddenAll) {
        showBasicViews();
        m_hiddenDelaySeconds = 5;
    } else {
        hiddenAllView();
        m_hiddenDelaySeconds = 0;
    }
}

void JRVideoPlayerController::screenRotateButtonAction()
{
    if (!m_isCanRotate)
        return;
    setFullScreen(!m_fullScreen);
}

void JRVideoPlayerController::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        if (m_commentView)
            m_commentView->setHidden(true);
        if (m_downloadView)
            m_downloadView->hide();
    }
    // The window takes the whole screen and the picture its whole view; leaving
    // gives the window back its size and place.
    if (QWidget *win = window(); win && win != this) {
        if (on) {
            m_windowStateBefore = win->windowState();
            m_windowGeometryBefore = win->geometry();
            win->setWindowState(m_windowStateBefore | Qt::WindowFullScreen);
            // Without a window manager the state alone changes nothing on X11.
            if (QScreen *screen = win->screen())
                win->setGeometry(screen->geometry());
        } else {
            win->setWindowState(m_windowStateBefore & ~Qt::WindowFullScreen);
            if (m_windowGeometryBefore.isValid() && !(m_windowStateBefore & Qt::WindowMaximized))
                win->setGeometry(m_windowGeometryBefore);
        }
    }
    if (m_headerView)
        m_headerView->setVisible(on);
    if (m_screenRotateButton) {
        m_screenRotateButton->setIcon(jr::video::videoPixmap(on ? QStringLiteral("Narrowa") : QStringLiteral("Expand_a"), QSize(37, 37)));
        m_screenRotateButton->setToolTip(on ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
        m_screenRotateButton->setAccessibleName(on ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
    }
    setupLayout();
}

// ================================================================ mouse and keys over the picture

bool JRVideoPlayerController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlayView && m_overlayView && event->type() == QEvent::MouseButtonDblClick) {
        screenRotateButtonAction();
        return true;
    }
    return JRBaseController::eventFilter(watched, event);
}

void JRVideoPlayerController::keyPressEvent(QKeyEvent *event)
{
    const bool typing = m_commentView && !m_commentView->isHidden();
    // The back keys wait for a HUD as the stack's own back does.
    const bool held = navigationController() && navigationController()->isBackHeld();
    if ((event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier) || event->key() == Qt::Key_Back) {
        if (held)
            return;
        if (m_fullScreen)
            setFullScreen(false);
        leftButtonClicked();
        return;
    }
    if (!typing && m_isCanRotate && PictureDrag::handleArrowKey(event, m_player, m_durationSlider))
        return;
    if (!typing) {
        switch (event->key()) {
        case Qt::Key_Space:
            if (m_isCanRotate) {
                playbackButtonAction();
                return;
            }
            break;
        case Qt::Key_Escape:
            if (m_fullScreen)
                setFullScreen(false);
            else if (!held) // the bar with the back button is hidden here, so the stack cannot go back itself
                leftButtonClicked();
            return;
        case Qt::Key_F:
            screenRotateButtonAction();
            return;
        default:
            break;
        }
    }
    JRBaseController::keyPressEvent(event);
}
