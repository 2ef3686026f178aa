/*
 * Plays a local video file full screen under an overlay of controls that hide after a countdown.
 * viewDidLoad builds the player, the picture and the overlay, starts a one-second QTimer and wires
 * the player's signals. On each tick timerHandler moves the elapsed label and the progress slider,
 * and counts m_hiddenDelaySeconds down while m_hiddenAll is set. Taps, drags, Tab, keys and the
 * volume slider change those two fields to show, keep or hide the controls. Appearing starts
 * playback; leaving for good sets m_left, stops the player and cuts its signals, so later
 * callbacks do nothing and drag ends no longer restart the timer.
 */
#include "video/screens/JRVideoPlayerOffLineController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"
#include "video/core/JRVideoTools.h"
#include "video/screens/PictureDrag.h"
#include "video/screens/PlayerChrome.h"
#include "video/screens/SeekOverlayView.h"
#include "video/screens/VideoIcons.h"
#include "video/screens/VideoPicture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using jr::video::AppVolume;
using jr::video::VideoCloudPlayerController;

namespace {

// Progress slider values are seconds times this scale, shared with PictureDrag so both read the
// slider the same way.
constexpr int kSliderScale = PictureDrag::kSliderScale;

// Truncates fractional seconds before formatting, so 59.9 s shows as 59 s.
QString fmt(double s) { return JRVideoTools::formatSecondsToString(int(s)); }

} // namespace

JRVideoPlayerOffLineController::JRVideoPlayerOffLineController(QWidget *parent) : JRBaseController(parent)
{
    setHidesBottomBarWhenPushed(true);
    // The picture's keys land here; Tab goes to the controls themselves.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("离线播放"));
}

JRVideoPlayerOffLineController::~JRVideoPlayerOffLineController() = default;

JRVideoPlayerOffLineController *JRVideoPlayerOffLineController::open(const QString &localFile, const QString &title,
                                                                     JRVideoPlayerOffLineControllerDelegate *delegate)
{
    auto *player = new JRVideoPlayerOffLineController;
    player->setFilePath(localFile);
    player->setDelegate(delegate);
    // An empty title leaves both the accessible description and the title unset.
    if (!title.isEmpty()) {
        player->setAccessibleDescription(title);
        player->setTitle(title);
    }
    // open pushes the new player itself; if the outer stack refuses it, the player is deleted and
    // nullptr is returned, so callers must check the result.
    if (!JRAppContext::pushOnOuterStack(player, true)) {
        delete player;
        return nullptr;
    }
    return player;
}

JRVideoPlayerOffLineController *JRVideoPlayerOffLineController::create(const QString &localFile, const QString &title,
                                                                       std::function<void()> didDismiss)
{
    // create never pushes: the caller shows the player, and didDismiss runs from backButtonAction
    // only when no delegate is set.
    auto *player = new JRVideoPlayerOffLineController;
    player->setFilePath(localFile);
    if (!title.isEmpty()) {
        player->setAccessibleDescription(title);
        player->setTitle(title);
    }
    player->m_didDismiss = std::move(didDismiss);
    return player;
}

QWidget *JRVideoPlayerOffLineController::endNotice() const { return m_endNotice; }

// False before viewDidLoad, while no timer exists yet.
bool JRVideoPlayerOffLineController::timerRunning() const { return m_timer && m_timer->isActive(); }

void JRVideoPlayerOffLineController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // Controls start shown with a five-second countdown; the timer is made before setupOverlayView
    // because the drag callbacks and addTimer use it.
    m_hiddenDelaySeconds = 5;
    m_hiddenAll = true;
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &JRVideoPlayerOffLineController::timerHandler);
    setupPlayer();
    setupOverlayView();
    addTimer();
    // These connections need m_player, so they follow setupPlayer.
    connect(m_player, &VideoCloudPlayerController::durationAvailable, this, &JRVideoPlayerOffLineController::moviePlayerDurationAvailable);
    connect(m_player, &VideoCloudPlayerController::playbackStateDidChange, this, &JRVideoPlayerOffLineController::moviePlayerPlaybackStateDidChange);
    connect(m_player, &VideoCloudPlayerController::playbackDidFinish, this, [this](int reason) {
        // The end holds the last frame: the controls stay with ▶ until the user acts.
        if (reason != VideoCloudPlayerController::PlaybackEnded)
            return;
        setControlsVisible(true);
        // A zero delay with m_hiddenAll true keeps the controls up, because timerHandler counts
        // down only while the delay is above zero.
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 0;
        // The slider stands at the end before the end is told with its words.
        timerHandler();
        m_endNotice->tell();
    });
    // Volume changes made elsewhere move the slider, except while the user holds it, so a drag is
    // not fought; a volume of 0.37 becomes 37.
    connect(&AppVolume::shared(), &AppVolume::volumeChanged, this, [this](float v) {
        if (m_volumeSlider && !m_volumeSlider->isSliderDown())
            m_volumeSlider->setValue(qRound(v * 100));
    });
    // Runs last, once every widget exists.
    layoutControls();
}

void JRVideoPlayerOffLineController::setupPlayer()
{
    m_player = new VideoCloudPlayerController(jr::video::VideoCloudAccount::lessons(), nullptr, this);
    m_player->setContentURL(QUrl::fromLocalFile(m_filePath));
    m_videoWidget = VideoPicture::create(this);
    m_player->setVideoOutput(m_videoWidget->videoSink());
    // Lowered so the overlay made next draws above the video.
    m_videoWidget->lower();
}

void JRVideoPlayerOffLineController::setupOverlayView()
{
    m_overlayView = new QWidget(this);
    m_overlayView->setAttribute(Qt::WA_NoSystemBackground);
    m_overlayView->setAccessibleName(QStringLiteral("播放控制"));
    m_overlayView->setToolTip(QStringLiteral("单击显示或隐藏控制条，左右拖动快进快退，上下拖动调节音量"));

    m_headerView = jr::video::makePlayerBar(m_overlayView, QStringLiteral("offHeader"), 51);
    m_backButton = jr::video::makePlayerBackButton(m_headerView);
    connect(m_backButton, &QPushButton::clicked, this, &JRVideoPlayerOffLineController::backButtonAction);
    // The lesson's name beside the back button, so the screen says what plays.
    m_titleLabel = new QLabel(m_headerView);
    jr::video::setLabelLook(m_titleLabel, Qt::white, 15);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // The accessible name and tooltip take the title once, here; the visible text is set and
    // elided in layoutControls.
    m_titleLabel->setAccessibleName(title());
    m_titleLabel->setToolTip(title());

    m_footerView = jr::video::makePlayerBar(m_overlayView, QStringLiteral("offFooter"), 204);
    m_playbackButton = jr::video::makeImageButton(m_footerView, QStringLiteral("Play_a"), QStringLiteral("播放"), 38);
    m_playbackButton->setIconSize(QSize(30, 30));
    // The button starts as play; moviePlayerPlaybackStateDidChange swaps the picture later.
    setPlayImage(QStringLiteral("Play_a"));
    connect(m_playbackButton, &QPushButton::clicked, this, &JRVideoPlayerOffLineController::playbackButtonAction);

    m_durationSlider = jr::video::makePlayerSlider(m_footerView, Qt::Horizontal, QStringLiteral("播放进度"), QStringLiteral("拖动调整播放进度"));
    // The duration arrives later and is handed to PictureDrag::setDuration.
    m_durationSlider->setRange(0, kSliderScale);
    m_currentPlaybackTimeLabel = jr::video::makeElapsedLabel(m_footerView);
    m_durationLabel = jr::video::makeTotalLabel(m_footerView, QStringLiteral(" / 00:00:00"));

    m_volumeView = new jr::video::PlayerPanel(m_overlayView, 128, 6);
    m_volumeView->setObjectName(QStringLiteral("volumeBox"));
    jr::video::PlayerSlider *volume = jr::video::makePlayerSlider(m_overlayView, Qt::Vertical, QStringLiteral("音量"), QStringLiteral("音量"));
    m_volumeSlider = volume;
    // Slider 0..100 maps to AppVolume's 0..1; 5 and 20 are the arrow and page key steps.
    m_volumeSlider->setRange(0, 100);
    // Its keys set the volume as a slider's do.
    m_volumeSlider->setSingleStep(5);
    m_volumeSlider->setPageStep(20);
    volume->setKeyMoves(nullptr, [](int v) { AppVolume::shared().setVolume(v / 100.0f); });
    // Keeps the spoken percentage in step with every value change, including those made from code.
    connect(m_volumeSlider, &QSlider::valueChanged, m_volumeSlider,
            [s = m_volumeSlider](int v) { s->setAccessibleDescription(QStringLiteral("%1%").arg(v)); });
    m_volumeSlider->setValue(qRound(AppVolume::shared().volume() * 100));
    // Set by hand as well, because setValue emits no valueChanged when the volume is 0 and the
    // slider already stands at 0.
    m_volumeSlider->setAccessibleDescription(QStringLiteral("%1%").arg(m_volumeSlider->value()));
    // Dragging sets the volume live and clears m_hiddenAll so the countdown stops; release
    // restarts a five-second countdown.
    connect(m_volumeSlider, &QSlider::sliderMoved, this, [this](int v) {
        AppVolume::shared().setVolume(v / 100.0f);
        m_hiddenAll = false;
    });
    connect(m_volumeSlider, &QSlider::sliderReleased, this, [this] {
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    });

    // The seek view is a child of the controller, not of the overlay, so hiding the bars leaves it
    // alone; it is raised above both.
    m_forwardView = new ZSVideoForwardAndRetreatView(this);
    m_forwardView->hide();
    m_forwardView->raise();
    // While the progress slider is dragged the controls stay.
    connect(m_durationSlider, &QSlider::sliderPressed, this, [this] { m_hiddenAll = false; });
    // PictureDrag drives the progress drag and the elapsed label; the callback it is given
    // restores the countdown that sliderPressed stopped.
    PictureDrag::bindProgressSlider(m_durationSlider, m_player, m_currentPlaybackTimeLabel, [this] {
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    });
    // The end notice sits over the footer; its action toggles playback just as the play button
    // does.
    m_endNotice = new jr::video::EndNotice(m_overlayView, m_durationSlider, kSliderScale, [this] { playbackButtonAction(); });

    // One second per move event, however far the mouse went.
    m_drag = new PictureDrag(this, m_player, m_durationSlider, m_forwardView);
    // Drags and taps are read on the overlay and on both bars.
    m_drag->watch(m_overlayView);
    m_drag->watch(m_headerView);
    m_drag->watch(m_footerView);
    // Both arguments are ignored, so neither speed nor distance scales the step.
    m_drag->seekStep = [](int, int) { return 1.0; };
    // The countdown timer is stopped for the whole drag, so the controls cannot hide mid-seek.
    m_drag->began = [this] { removeTimer(); };
    m_drag->tapped = [this] { handleSignelTap(); };
    m_drag->ended = [this] {
        if (!m_left)
            addTimer();
    };
}

void JRVideoPlayerOffLineController::layoutControls()
{
    // A resize can arrive before viewDidLoad has built the widgets.
    if (!m_overlayView)
        return;
    const int w = width(), h = height();
    m_videoWidget->setGeometry(rect());
    m_overlayView->setGeometry(rect());
    m_headerView->setGeometry(0, 0, w, kBarHeight);
    m_backButton->setGeometry(10, 0, 60, kBarHeight);
    // The title spans the width minus 80 px on each side, never below zero.
    m_titleLabel->setGeometry(80, 0, qMax(0, w - 160), kBarHeight);
    // Eliding runs on every layout because the label width follows the window.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(title(), Qt::ElideRight, m_titleLabel->width()));
    m_footerView->setGeometry(0, h - kBarHeight, w, kBarHeight);
    m_endNotice->setGeometry(m_footerView->geometry());
    m_playbackButton->setGeometry(0, 0, kBarHeight, kBarHeight);
    // At 800 px wide the slider starts at 44 and is max(20, 616) = 616 wide, ending at 659; rest
    // is 140, split 70 and 70 between elapsed and total labels, and an odd rest gives the extra
    // pixel to the total label.
    m_durationSlider->setGeometry(kBarHeight, 0, qMax(20, w - kBarHeight - 140), kBarHeight);
    const int rest = w - (m_durationSlider->geometry().right() + 1);
    m_currentPlaybackTimeLabel->setGeometry(m_durationSlider->geometry().right() + 1, 0, rest / 2, kBarHeight);
    m_durationLabel->setGeometry(m_currentPlaybackTimeLabel->geometry().right() + 1, 0, rest - rest / 2, kBarHeight);
    // The volume slider sits 10 px inside the 170 px panel, on the left under the header.
    m_volumeView->setGeometry(16, kBarHeight + 22, 30, 170);
    m_volumeSlider->setGeometry(16, m_volumeView->y() + 10, 30, 140);
    m_forwardView->setGeometry((w - 160) / 2, (h - 100) / 2, 160, 100);
    // Stacking from bottom to top: picture, overlay, seek view.
    m_overlayView->raise();
    m_forwardView->raise();
}

void JRVideoPlayerOffLineController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    layoutControls();
}

void JRVideoPlayerOffLineController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    // Swipe-back stays off while the player shows; viewWillDisappear turns it back on only when
    // the screen leaves for good.
    setDragBackEnabled(false);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void JRVideoPlayerOffLineController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    // Focus goes to the screen itself so Space, arrows and Escape reach keyPressEvent.
    setFocus(Qt::OtherFocusReason);
    // After leaving, the content has been cleared, so a reappearing screen does not start again.
    if (m_left)
        return;
    m_player->prepareToPlay();
    m_player->play();
}

void JRVideoPlayerOffLineController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    auto *nav = navigationController();
    // Still in the stack means another screen covers this one: the player only pauses, and
    // viewDidAppear resumes it.
    if (nav && nav->viewControllers().contains(this)) {
        // Only covered: hold the picture.
        m_player->pause();
        return;
    }
    // m_left is set before teardown so the drag end and Tab handling stop reviving the timer and
    // controls.
    m_left = true;
    setDragBackEnabled(true);
    // The player is moved to its end, emptied and stopped; then both signal sources are cut from
    // this screen so no late callback reaches it.
    m_player->setCurrentPlaybackTime(m_player->duration());
    m_player->setContentURL(QUrl());
    m_player->stop();
    m_player->disconnect(this);
    AppVolume::shared().disconnect(this);
    removeTimer();
}

// Expects viewDidLoad to have made the timer; removeTimer checks for it.
void JRVideoPlayerOffLineController::addTimer() { m_timer->start(); }
void JRVideoPlayerOffLineController::removeTimer()
{
    if (m_timer)
        m_timer->stop();
}

double JRVideoPlayerOffLineController::sliderSeconds() const
{
    // Reverse of setSliderSeconds.
    return double(m_durationSlider->value()) / kSliderScale;
}

void JRVideoPlayerOffLineController::setSliderSeconds(double s)
{
    // Truncates toward zero, so less than 1/kSliderScale of a second is dropped.
    m_durationSlider->setValue(int(s * kSliderScale));
}

void JRVideoPlayerOffLineController::timerHandler()
{
    // Runs on every tick, even with the controls hidden, so they show the right place when they
    // return.
    const double now = m_player->currentPlaybackTime();
    m_currentPlaybackTimeLabel->setText(fmt(now));
    // A held slider is left alone so the tick does not pull it out of the user's drag.
    if (!m_durationSlider->isSliderDown())
        setSliderSeconds(now);
    if (m_hiddenAll && m_hiddenDelaySeconds > 0) {
        // Controls the keyboard is on stay while it is there.
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_overlayView->isAncestorOf(focus)) {
            // Refilling to 5 rather than pausing means the full five seconds run again once focus
            // leaves.
            m_hiddenDelaySeconds = 5;
            return;
        }
        // From 5 the ticks leave 4, 3, 2, 1; the fifth tick sees 1, hides the controls, clears
        // m_hiddenAll and leaves 0, so counting stops until something resets the fields.
        if (m_hiddenDelaySeconds == 1) {
            setControlsVisible(false);
            m_hiddenAll = false;
        }
        m_hiddenDelaySeconds -= 1;
    }
}

// The overlay itself stays visible so it keeps taking taps and drags; the end notice and seek view
// are not switched here.
void JRVideoPlayerOffLineController::setControlsVisible(bool visible)
{
    m_headerView->setVisible(visible);
    m_footerView->setVisible(visible);
    m_volumeView->setVisible(visible);
    m_volumeSlider->setVisible(visible);
}

bool JRVideoPlayerOffLineController::focusNextPrevChild(bool next)
{
    // Tab brings hidden controls back, so that it reaches them.
    if (m_footerView && !m_left && m_footerView->isHidden()) {
        // A fresh countdown, which timerHandler keeps refilling while focus stays on the controls.
        setControlsVisible(true);
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    }
    return JRBaseController::focusNextPrevChild(next);
}

void JRVideoPlayerOffLineController::handleSignelTap()
{
    // m_hiddenAll true means the controls are up, so a tap hides them at once; this includes the
    // end state, whose delay is 0.
    if (m_hiddenAll) {
        setControlsVisible(false);
        m_hiddenDelaySeconds = 0;
        m_hiddenAll = false;
    } else {
        setControlsVisible(true);
        // Showing the controls also resyncs the volume slider with AppVolume.
        m_volumeSlider->setValue(qRound(AppVolume::shared().volume() * 100));
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    }
}

void JRVideoPlayerOffLineController::setPlayImage(const QString &name)
{
    m_playImage = name;
    m_playbackButton->setIcon(jr::video::videoPixmap(name, QSize(30, 30)));
    // A picture name starting with Pause means playing, so tooltip and accessible name offer
    // pause.
    const bool playing = name.startsWith(QLatin1String("Pause"));
    m_playbackButton->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_playbackButton->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void JRVideoPlayerOffLineController::playbackButtonAction()
{
    // The button's picture follows the player's state when it changes, never the wish.
    if (m_player->playbackState() == VideoCloudPlayerController::Playing)
        m_player->pause();
    else
        m_player->play();
    // Only the delay is reset, not m_hiddenAll, so with the controls hidden the new delay sits
    // unused until a tap shows them.
    m_hiddenDelaySeconds = 5;
}

void JRVideoPlayerOffLineController::backButtonAction()
{
    // The delegate wins over didDismiss, which wins over popping the screen; only one of them
    // runs.
    if (m_delegate) {
        m_delegate->videoPlayerOffLineControllerDidDismiss(this);
        return;
    }
    if (m_didDismiss) {
        m_didDismiss();
        return;
    }
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void JRVideoPlayerOffLineController::moviePlayerDurationAvailable()
{
    const double d = m_player->duration();
    m_durationLabel->setText(QStringLiteral(" / %1").arg(fmt(d)));
    m_currentPlaybackTimeLabel->setText(fmt(0));
    // Elapsed goes back to zero, and the length is handed to PictureDrag for the slider and drags.
    PictureDrag::setDuration(m_durationSlider, d);
}

void JRVideoPlayerOffLineController::moviePlayerPlaybackStateDidChange()
{
    // Raw state values: 1 shows the pause picture and withdraws the end notice; 0, 2 and 3 show
    // play; any other value leaves the button as it is.
    switch (m_player->playbackState()) {
    case 1:
        setPlayImage(QStringLiteral("Pause_a"));
        m_endNotice->withdraw();
        break;
    case 0:
    case 2:
    case 3:
        setPlayImage(QStringLiteral("Play_a"));
        break;
    default:
        break;
    }
}

void JRVideoPlayerOffLineController::keyPressEvent(QKeyEvent *event)
{
    // PictureDrag gets the keys first; the cases below see only what it declines, Alt+Left
    // included.
    if (PictureDrag::handleArrowKey(event, m_player, m_durationSlider))
        return;
    switch (event->key()) {
    case Qt::Key_Space:
        playbackButtonAction();
        return;
    case Qt::Key_Escape:
    case Qt::Key_Back:
        backButtonAction();
        return;
    case Qt::Key_Left:
        if (event->modifiers() == Qt::AltModifier) {
            backButtonAction();
            return;
        }
        break;
    default:
        break;
    }
    // Every other key goes to the base controller.
    JRBaseController::keyPressEvent(event);
}
