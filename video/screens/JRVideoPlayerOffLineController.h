#pragma once

#include "ui/widgets/JRBaseController.h"
#include "video/core/VideoCloudPlayerController.h"

#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class VideoPicture;
class ZSVideoForwardAndRetreatView;
namespace jr::video {
class EndNotice;
}
class JRVideoPlayerOffLineController;

class JRVideoPlayerOffLineControllerDelegate {
public:
    virtual ~JRVideoPlayerOffLineControllerDelegate() = default;
    // The user asked to leave; the delegate pops the player.
    virtual void videoPlayerOffLineControllerDidDismiss(JRVideoPlayerOffLineController *) {}
};

// The player of a downloaded lesson: the file fills the screen with its own controls
// (back, play/pause, progress, times, a volume slider). A click shows or hides them,
// they hide by themselves after 5 s; a drag across the picture seeks one second per
// move, a drag up or down changes the volume. Keys: space, arrows, Escape.
class JRVideoPlayerOffLineController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 44;

    explicit JRVideoPlayerOffLineController(QWidget *parent = nullptr);
    ~JRVideoPlayerOffLineController() override;

    // Makes the player for a local file and pushes it on the app's outer stack.
    // Without a delegate the back button pops the player itself.
    static JRVideoPlayerOffLineController *open(const QString &localFile, const QString &title = QString(),
                                                JRVideoPlayerOffLineControllerDelegate *delegate = nullptr);

    // Makes the player for a local file with the lesson's name over it; `didDismiss`
    // runs on the back button (the opener pops the player). For openers that push it themselves.
    static JRVideoPlayerOffLineController *create(const QString &localFile, const QString &title,
                                                  std::function<void()> didDismiss);

    void setFilePath(const QString &path) { m_filePath = path; }
    QString filePath() const { return m_filePath; }
    void setDelegate(JRVideoPlayerOffLineControllerDelegate *delegate) { m_delegate = delegate; }

    jr::video::VideoCloudPlayerController *player() const { return m_player; }
    VideoPicture *pictureView() const { return m_videoWidget; }
    QWidget *overlayView() const { return m_overlayView; }
    QWidget *headerView() const { return m_headerView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *footerView() const { return m_footerView; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *playbackButton() const { return m_playbackButton; }
    QString playbackButtonImage() const { return m_playImage; }
    QSlider *durationSlider() const { return m_durationSlider; }
    QLabel *durationLabel() const { return m_durationLabel; }
    QLabel *currentPlaybackTimeLabel() const { return m_currentPlaybackTimeLabel; }
    QWidget *volumeView() const { return m_volumeView; }
    QSlider *volumeSlider() const { return m_volumeSlider; }
    QWidget *endNotice() const;
    ZSVideoForwardAndRetreatView *forwardView() const { return m_forwardView; }
    bool isHiddenAll() const { return m_hiddenAll; }
    int hiddenDelaySeconds() const { return m_hiddenDelaySeconds; }
    bool timerRunning() const;
    void timerHandler();
    void handleSignelTap();
    void playbackButtonAction();
    void backButtonAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The picture (the screen itself) takes the keys on arrival, the controls hiding as they do.
    QWidget *arrivalControl() override { return this; }
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void setupPlayer();
    void setupOverlayView();
    void layoutControls();
    void addTimer();
    void removeTimer();
    void setControlsVisible(bool visible);
    void setPlayImage(const QString &name);
    void moviePlayerDurationAvailable();
    void moviePlayerPlaybackStateDidChange();
    double sliderSeconds() const;
    void setSliderSeconds(double s);

    QString m_filePath;
    JRVideoPlayerOffLineControllerDelegate *m_delegate = nullptr;
    std::function<void()> m_didDismiss;
    jr::video::VideoCloudPlayerController *m_player = nullptr;
    VideoPicture *m_videoWidget = nullptr;
    QWidget *m_overlayView = nullptr;
    QWidget *m_headerView = nullptr;
    QWidget *m_footerView = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_playbackButton = nullptr;
    QString m_playImage = QStringLiteral("Play_a");
    QSlider *m_durationSlider = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_currentPlaybackTimeLabel = nullptr;
    QWidget *m_volumeView = nullptr;
    QSlider *m_volumeSlider = nullptr;
    ZSVideoForwardAndRetreatView *m_forwardView = nullptr;
    jr::video::EndNotice *m_endNotice = nullptr;
    QTimer *m_timer = nullptr;
    class PictureDrag *m_drag = nullptr;
    int m_hiddenDelaySeconds = 5;
    bool m_hiddenAll = true;  // YES while the controls show and may hide by themselves
    bool m_left = false;
};
