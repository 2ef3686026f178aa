#pragma once

#include "course/core/JRCourseManger.h"
#include "course/core/JRLearnningOnlineCommentsManger.h"
#include "course/core/JROpenClassModels.h"
#include "ui/views/JRSlideSwitchView.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/widgets/JRHUDManager.h"
#include "video/core/VideoCloudPlayerController.h"
#include "video/screens/JRLearnCommentView.h"
#include "video/screens/JROpenClassDetailView.h"
#include "video/screens/JRSlideSwitchForVideoPlayerView.h"
#include "video/screens/JRLearnPeriodView.h"
#include "video/screens/JRLearnningOnlineCommentsView.h"
#include "video/screens/JRVideoToolBars.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class VideoPicture;
class JRVideoPlayerForwardAndBackView;
namespace jr::video {
class EndNotice;
}
struct JRVideoOpenRequest;

// The streaming video screen: the picture in a band across the top with its own
// controls, under it the tabs (introduction, lessons, comments) and a tool bar.
// Type 0 plays an open class (its play details come from the web service first);
// type 1 a lesson of a bought class, or the lesson's downloaded file when it has one.
// isCanRotate says whether the app may turn (here: go full screen) while it is on top.
class JRVideoPlayerController : public JRBaseController,
                                public JRSlideSwitchViewDataSource,
                                public JRSlideSwitchViewDelegate,
                                public JRLearnningOnlineCommentsViewDataSource,
                                public JRLearnPeriodViewDelegate,
                                public JRLearnToolBarDelegate,
                                public JROpenClassToolBarDelegate,
                                public JRLearnCommentViewDelegate {
    Q_OBJECT
public:
    static constexpr int kBandHeight = 210;
    static constexpr int kToolBarHeight = 50;
    // The comment page of a class whose comments cannot be read or written.
    static inline const QString kCommentsUnavailableText = QStringLiteral("此课程暂不支持评论");
    // Over the picture while a streamed lesson waits for the network.
    static inline const QString kNoNetworkText = QStringLiteral("网络不可用");

    explicit JRVideoPlayerController(int type = 0, QWidget *parent = nullptr);
    ~JRVideoPlayerController() override;

    // Made from what a class or lesson tap hands over.
    static JRVideoPlayerController *fromRequest(const JRVideoOpenRequest &request);

    int type() const { return m_type; }
    int videoPlayerEnterType() const { return m_type; }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    QString openClassPacketId() const { return m_openClassPacketId; }
    void setOpenClassPacketId(const QString &id) { m_openClassPacketId = id; }
    JRCourseItemPtr learnningOnlineCourseItem() const { return m_lesson; }
    void setLearnningOnlineCourseItem(const JRCourseItemPtr &lesson) { m_lesson = lesson; }
    JRCourseMangerPtr courseManager() const { return m_courseManager; }
    void setCourseManager(const JRCourseMangerPtr &manager) { m_courseManager = manager; }
    QString videoLocalPath() const { return m_videoLocalPath; }
    void setVideoLocalPath(const QString &path) { m_videoLocalPath = path; }
    bool isCanRotate() const { return m_isCanRotate; }
    void setIsCanRotate(bool canRotate) { m_isCanRotate = canRotate; }

    QString videoId() const { return m_videoId; }
    QString openClassTitle() const { return m_openClassTitle; }
    void setOpenClassTitle(const QString &title);
    JROpenClassCoursewareItemPtr openClassInfoitem() const { return m_openClassInfoitem; }
    QVariantMap playUrls() const { return m_playUrls; }
    QVariantMap currentPlayUrl() const { return m_currentPlayUrl; }
    // The comment page the next continuation asks for: the comment list's own.
    quint32 currentPage() const;
    bool enterFlag() const { return m_enterFlag; }
    bool isFullScreen() const { return m_fullScreen; }

    jr::video::VideoCloudPlayerController *player() const { return m_player; }
    VideoPicture *pictureView() const { return m_videoWidget; }
    JRLearnningOnlineCommentsManger *videoCommentsManger() const { return m_commentsManager; }
    JRSlideSwitchForVideoPlayerView *slideSwitchView() const { return m_slideSwitchView; }
    JROpenClassDetailView *openClassDetailView() const { return m_openClassDetailView; }
    QWidget *toolBar() const { return m_toolBar; }
    JRLearnCommentView *commentView() const { return m_commentView; }
    QWidget *downloadView() const { return m_downloadView; }
    QList<QWidget *> viewsArray() const;
    QStringList sliderMenusName();

    QWidget *overlayView() const { return m_overlayView; }
    QWidget *headerView() const { return m_headerView; }
    QWidget *footerView() const { return m_footerView; }
    QPushButton *playbackButton() const { return m_playbackButton; }
    QString playbackButtonImage() const { return m_playImage; }
    QSlider *durationSlider() const { return m_durationSlider; }
    QLabel *durationLabel() const { return m_durationLabel; }
    QLabel *currentPlaybackTimeLabel() const { return m_currentPlaybackTimeLabel; }
    QPushButton *screenRotateButton() const { return m_screenRotateButton; }
    QLabel *videoStatusLabel() const { return m_videoStatusLabel; }
    QWidget *endNotice() const;
    JRVideoPlayerForwardAndBackView *forwardView() const { return m_forwardView; }
    QWidget *volumeView() const { return m_volumeView; }
    QSlider *volumeSlider() const { return m_volumeSlider; }
    bool isHiddenAll() const { return m_hiddenAll; }
    int hiddenDelaySeconds() const { return m_hiddenDelaySeconds; }
    bool timerRunning() const;
    // The seek value of the slider in seconds (its ticks are tenths).
    double sliderSeconds() const;

    // Steps other parts run.
    void getPlayInfosWithCourseId(const QString &courseId);
    void getLearnningOnlinePlayInfos();
    void hasVideoId();
    void loadPlayUrls();
    void onNetworkView() override;
    void leftButtonClicked() override;
    void timerHandler();
    void handleSignelTap();
    void playbackButtonAction();
    void screenRotateButtonAction();

    // JRSlideSwitchViewDataSource / Delegate
    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *view) override;
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *view) override;
    int slideSwitchViewIndicatorViewType(JRSlideSwitchView *view) override;
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *view, int index) override;
    // JRLearnningOnlineCommentsViewDataSource
    JRCommentManger *commentsManagerOf(JRLearnningOnlineCommentsView *view) override;
    void triggerPullToRefresh() override;
    void infiniteScrolling() override;
    // JRLearnPeriodViewDelegate
    void learnPeriodView(JRLearnPeriodView *view, const QString &courseID) override;
    // Tool bars
    void learnToolBarDidClickGoBackBtn(JRLearnToolBar *bar) override;
    void learnToolBarDidClickCommentBtn(JRLearnToolBar *bar) override;
    void learnToolBarDidClickDownloadBtn(JRLearnToolBar *bar) override;
    void openClassToolBarDidClickLeftButton(JROpenClassToolBar *bar) override;
    void openClassToolBarDidClickShareButton(JROpenClassToolBar *bar) override;
    void openClassToolBarDidClickCommentButton(JROpenClassToolBar *bar) override;
    // JRLearnCommentViewDelegate
    void learnCommentView(JRLearnCommentView *view, const QString &text, std::function<void()> success,
                          std::function<void()> failed) override;

Q_SIGNALS:
    // The content under the video was built (tests and the benchmark wait for it).
    void contentBuilt();
    // A page of comments arrived (or was refused) and the list reloaded.
    void commentsReloaded();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The picture (the screen itself) takes the keys on arrival, the controls hiding as they do.
    QWidget *arrivalControl() override { return this; }
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void observeReachability();
    void addObserverForMPMoviePlayController();
    void removeAllObserver();
    void reachabilityChanged(int status);
    void playInfoArrived(const QVariantMap &reply, bool ok);
    void showDetails(const std::shared_ptr<JROpenClassCoursewareItem> &item, bool ok, bool failed);
    void placeStatusLabel();
    void showPendingDetails();
    void playInformation(const QVariantMap &info);
    void resetViewContent();
    void courseCertification();
    void setupUnderViewWithCourseName(const QString &name, const QString &content);
    void prebuildContent();
    void setContentShown(bool shown);
    void setupToolBar();
    void readToolBarLast();
    void setupCommentView();
    void setupDownloadView();
    void setupSubviews();
    void setupLayout();
    void addTimer();
    void removeTimer();
    void showBasicViews();
    void hiddenAllView();
    void setPlayImage(const QString &name);
    void showStatus(const QString &text);
    void moviePlayerDurationAvailable();
    void moviePlayerLoadStateDidChange();
    void moviePlayerPlaybackDidFinish(int reason);
    void moviePlayerPlaybackStateDidChange();
    void playStreamInsteadOfFile();
    // The picture and its times of a lesson left behind.
    void clearPicture();
    void showNoNetwork();
    void tellNothingToPlay();
    bool controlsHaveFocus() const;
    void requestComments(quint32 page);
    void commentsArrived(const jr::course::Result &r);
    JRLearnningOnlineCommentsView *commentsPage() const;
    int commentTabIndex() const;
    bool commentsAvailable() const;
    void setFullScreen(bool on);
    int bandHeight() const;
    void teardown();
    void setSliderSeconds(double seconds);

    int m_type;
    QString m_courseId;
    QString m_openClassPacketId;
    JRCourseItemPtr m_lesson;
    JRCourseMangerPtr m_courseManager;
    QString m_videoLocalPath;
    bool m_isCanRotate = false;
    bool m_enterFlag = false;
    bool m_covered = false;        // another screen was pushed over this one
    bool m_resumeWhenBack = false;
    bool m_gone = false;
    // The stream failed and "加载失败" says so: a play opens it again where it stopped.
    bool m_playFailed = false;
    bool m_fullScreen = false;

    jr::video::VideoCloudPlayerController *m_player = nullptr;
    QString m_videoId;
    QString m_openClassTitle;
    JROpenClassCoursewareItemPtr m_openClassInfoitem;
    QVariantMap m_playUrls;
    QVariantMap m_currentPlayUrl;
    QPointer<JRLearnningOnlineCommentsManger> m_commentsManager;
    QList<QPointer<QWidget>> m_viewsArray;
    QStringList m_sliderMenusName;
    QPointer<JRSlideSwitchForVideoPlayerView> m_slideSwitchView;
    QPointer<JROpenClassDetailView> m_openClassDetailView;
    QPointer<QWidget> m_toolBar;
    QPointer<JRLearnCommentView> m_commentView;
    QPointer<QWidget> m_downloadView;
    bool m_observingReachability = false;
    JRHUDManager::Handle m_hud; // of this screen's request (the details, a comment)
    bool m_waitingForDetails = false;
    bool m_detailsFailed = false;
    bool m_detailsLost = false;    // asked and unanswered: the server may have counted the play
    QString m_detailsFailure = QStringLiteral("获取失败"); // what a failed request for them shows
    bool m_contentHidden = false;  // made while the details are on their way, not shown yet
    std::function<void()> m_showDetails;  // arrived details, their tabs built after the first frame
    QPointer<QWidget> m_wifiPrompt;

    // Picture area.
    QWidget *m_videoBackgroundView = nullptr;
    VideoPicture *m_videoWidget = nullptr;
    QWidget *m_overlayView = nullptr;
    QWidget *m_headerView = nullptr;
    QPushButton *m_backButton = nullptr;
    QWidget *m_footerView = nullptr;
    QPushButton *m_playbackButton = nullptr;
    QString m_playImage = QStringLiteral("Play_a");
    QSlider *m_durationSlider = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_currentPlaybackTimeLabel = nullptr;
    QPushButton *m_screenRotateButton = nullptr;
    QLabel *m_videoStatusLabel = nullptr;
    jr::video::EndNotice *m_endNotice = nullptr;
    JRVideoPlayerForwardAndBackView *m_forwardView = nullptr;
    QWidget *m_volumeView = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QTimer *m_volumeHide = nullptr;
    Qt::WindowStates m_windowStateBefore;
    QRect m_windowGeometryBefore;
    QTimer *m_timer = nullptr;
    class PictureDrag *m_drag = nullptr;
    int m_hiddenDelaySeconds = 0;
    bool m_hiddenAll = false;
};
