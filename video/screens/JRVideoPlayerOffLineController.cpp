#include "video/screens/JRVideoPlayerOffLineController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"
#include "video/core/JRVideoTools.h"
#include "video/screens/SeekOverlayView.h"
#include "video/screens/VideoIcons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVideoWidget>
#include <QWheelEvent>

using jr::video::AppVolume;
using jr::video::VideoCloudPlayerController;

namespace {

constexpr int kSliderScale = 10;

JRVideoPlayerOffLineController::BackendFactory &backendFactory()
{
    static JRVideoPlayerOffLineController::BackendFactory f;
    return f;
}

QString fmt(double s) { return JRVideoTools::formatSecondsToString(int(s)); }

const char *kSliderStyle =
    "QSlider::groove:horizontal { height: 4px; background: #5a5a5a; border-radius: 2px; }"
    "QSlider::sub-page:horizontal { background: white; border-radius: 2px; }"
    "QSlider::handle:horizontal { background: white; width: 12px; margin: -5px 0; border-radius: 6px; }"
    "QSlider::groove:vertical { width: 4px; background: #5a5a5a; border-radius: 2px; }"
    "QSlider::add-page:vertical { background: white; border-radius: 2px; }"
    "QSlider::handle:vertical { background: white; height: 12px; margin: 0 -5px; border-radius: 6px; }";

} // namespace

JRVideoPlayerOffLineController::JRVideoPlayerOffLineController(QWidget *parent) : JRBaseController(parent)
{
    setHidesBottomBarWhenPushed(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("离线播放"));
}

JRVideoPlayerOffLineController::~JRVideoPlayerOffLineController() = default;

void JRVideoPlayerOffLineController::setMediaBackendFactoryForTesting(BackendFactory factory)
{
    backendFactory() = std::move(factory);
}

JRVideoPlayerOffLineController *JRVideoPlayerOffLineController::open(const QString &localFile, const QString &title,
                                                                     JRVideoPlayerOffLineControllerDelegate *delegate)
{
    auto *player = new JRVideoPlayerOffLineController;
    player->setFilePath(localFile);
    player->setDelegate(delegate);
    if (!title.isEmpty())
        player->setAccessibleDescription(title);
    if (!JRAppContext::pushOnOuterStack(player, true)) {
        delete player;
        return nullptr;
    }
    return player;
}

JRVideoPlayerOffLineController *JRVideoPlayerOffLineController::create(const QString &localFile,
                                                                       std::function<void()> didDismiss)
{
    auto *player = new JRVideoPlayerOffLineController;
    player->setFilePath(localFile);
    player->m_didDismiss = std::move(didDismiss);
    return player;
}

bool JRVideoPlayerOffLineController::timerRunning() const { return m_timer && m_timer->isActive(); }

void JRVideoPlayerOffLineController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_hiddenDelaySeconds = 5;
    m_hiddenAll = true;
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &JRVideoPlayerOffLineController::timerHandler);
    setupPlayer();
    setupOverlayView();
    addTimer();
    connect(m_player, &VideoCloudPlayerController::durationAvailable, this, &JRVideoPlayerOffLineController::moviePlayerDurationAvailable);
    connect(m_player, &VideoCloudPlayerController::playbackStateDidChange, this, &JRVideoPlayerOffLineController::moviePlayerPlaybackStateDidChange);
    connect(&AppVolume::shared(), &AppVolume::volumeChanged, this, [this](float v) {
        if (m_volumeSlider && !m_volumeSlider->isSliderDown())
            m_volumeSlider->setValue(qRound(v * 100));
    });
    layoutControls();
}

void JRVideoPlayerOffLineController::setupPlayer()
{
    jr::video::MediaBackend *backend = backendFactory() ? backendFactory()() : nullptr;
    m_player = new VideoCloudPlayerController(jr::video::VideoCloudAccount::lessons(), backend, this);
    m_player->setContentURL(QUrl::fromLocalFile(m_filePath));
    m_videoWidget = new QVideoWidget(this);
    m_videoWidget->setAspectRatioMode(Qt::KeepAspectRatio);
    m_videoWidget->setAccessibleName(QStringLiteral("视频画面"));
    m_player->setVideoOutput(m_videoWidget);
    m_videoWidget->lower();
}

void JRVideoPlayerOffLineController::setupOverlayView()
{
    m_overlayView = new QWidget(this);
    m_overlayView->setAttribute(Qt::WA_NoSystemBackground);
    m_overlayView->setAccessibleName(QStringLiteral("播放控制"));
    m_overlayView->setToolTip(QStringLiteral("单击显示或隐藏控制条，左右拖动快进快退，上下拖动调节音量"));
    m_overlayView->installEventFilter(this);

    m_headerView = new QWidget(m_overlayView);
    m_headerView->setObjectName(QStringLiteral("offHeader"));
    m_headerView->setAttribute(Qt::WA_StyledBackground);
    m_headerView->setStyleSheet(QStringLiteral("#offHeader { background: rgba(0,0,0,51); }"));
    m_headerView->installEventFilter(this);
    m_backButton = new QPushButton(QStringLiteral("  返回"), m_headerView);
    m_backButton->setFlat(true);
    m_backButton->setIcon(jr::video::videoPixmap(QStringLiteral("back_a"), QSize(12, 20)));
    m_backButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; text-align: left; }"));
    m_backButton->setAccessibleName(QStringLiteral("返回"));
    m_backButton->setToolTip(QStringLiteral("返回"));
    m_backButton->setFocusPolicy(Qt::NoFocus);
    connect(m_backButton, &QPushButton::clicked, this, &JRVideoPlayerOffLineController::backButtonAction);

    m_footerView = new QWidget(m_overlayView);
    m_footerView->setObjectName(QStringLiteral("offFooter"));
    m_footerView->setAttribute(Qt::WA_StyledBackground);
    m_footerView->setStyleSheet(QStringLiteral("#offFooter { background: rgba(0,0,0,204); }"));
    m_footerView->installEventFilter(this);
    m_playbackButton = new QPushButton(m_footerView);
    m_playbackButton->setFlat(true);
    m_playbackButton->setFocusPolicy(Qt::NoFocus);
    m_playbackButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_playbackButton->setIconSize(QSize(30, 30));
    setPlayImage(QStringLiteral("Play_a"));
    connect(m_playbackButton, &QPushButton::clicked, this, &JRVideoPlayerOffLineController::playbackButtonAction);

    m_durationSlider = new QSlider(Qt::Horizontal, m_footerView);
    m_durationSlider->setRange(0, kSliderScale);
    m_durationSlider->setFocusPolicy(Qt::NoFocus);
    m_durationSlider->setStyleSheet(QLatin1String(kSliderStyle));
    m_durationSlider->setAccessibleName(QStringLiteral("播放进度"));
    m_durationSlider->setToolTip(QStringLiteral("拖动调整播放进度"));
    connect(m_durationSlider, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player->playbackState() == VideoCloudPlayerController::Playing) {
            m_sliderPaused = true;
            m_player->pause();
        }
        m_player->setCurrentPlaybackTime(double(value) / kSliderScale);
        m_currentPlaybackTimeLabel->setText(fmt(double(value) / kSliderScale));
        m_hiddenAll = false;
    });
    connect(m_durationSlider, &QSlider::sliderReleased, this, [this] {
        m_player->setCurrentPlaybackTime(sliderSeconds());
        if (m_sliderPaused) {
            m_sliderPaused = false;
            m_player->play();
        }
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    });
    m_currentPlaybackTimeLabel = new QLabel(QStringLiteral("00:00:00"), m_footerView);
    m_currentPlaybackTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_currentPlaybackTimeLabel->setStyleSheet(QStringLiteral("color: #2b4b72; background: transparent; font-size: 12px;"));
    m_currentPlaybackTimeLabel->setAccessibleName(QStringLiteral("已播放时间"));
    m_durationLabel = new QLabel(QStringLiteral(" / 00:00:00"), m_footerView);
    m_durationLabel->setStyleSheet(QStringLiteral("color: #9f9f9f; background: transparent; font-size: 12px;"));
    m_durationLabel->setAccessibleName(QStringLiteral("总时长"));

    m_volumeView = new QWidget(m_overlayView);
    m_volumeView->setObjectName(QStringLiteral("volumeBox"));
    m_volumeView->setAttribute(Qt::WA_StyledBackground);
    m_volumeView->setStyleSheet(QStringLiteral("#volumeBox { background: rgba(0,0,0,128); border-radius: 6px; }"));
    m_volumeSlider = new QSlider(Qt::Vertical, m_overlayView);
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setValue(qRound(AppVolume::shared().volume() * 100));
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setStyleSheet(QLatin1String(kSliderStyle));
    m_volumeSlider->setAccessibleName(QStringLiteral("音量"));
    m_volumeSlider->setToolTip(QStringLiteral("音量"));
    connect(m_volumeSlider, &QSlider::sliderMoved, this, [this](int v) {
        AppVolume::shared().setVolume(v / 100.0f);
        m_hiddenAll = false;
    });
    connect(m_volumeSlider, &QSlider::sliderReleased, this, [this] {
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    });

    m_forwardView = new ZSVideoForwardAndRetreatView(this);
    m_forwardView->hide();
    m_forwardView->raise();
}

void JRVideoPlayerOffLineController::layoutControls()
{
    if (!m_overlayView)
        return;
    const int w = width(), h = height();
    m_videoWidget->setGeometry(rect());
    m_overlayView->setGeometry(rect());
    m_headerView->setGeometry(0, 0, w, kBarHeight);
    m_backButton->setGeometry(10, 0, 60, kBarHeight);
    m_footerView->setGeometry(0, h - kBarHeight, w, kBarHeight);
    m_playbackButton->setGeometry(0, 0, kBarHeight, kBarHeight);
    m_durationSlider->setGeometry(kBarHeight, 0, qMax(20, w - kBarHeight - 140), kBarHeight);
    const int rest = w - (m_durationSlider->geometry().right() + 1);
    m_currentPlaybackTimeLabel->setGeometry(m_durationSlider->geometry().right() + 1, 0, rest / 2, kBarHeight);
    m_durationLabel->setGeometry(m_currentPlaybackTimeLabel->geometry().right() + 1, 0, rest - rest / 2, kBarHeight);
    m_volumeView->setGeometry(16, kBarHeight + 22, 30, 170);
    m_volumeSlider->setGeometry(16, m_volumeView->y() + 10, 30, 150);
    m_forwardView->setGeometry((w - 160) / 2, (h - 100) / 2, 160, 100);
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
    setDragBackEnabled(false);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void JRVideoPlayerOffLineController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    setFocus(Qt::OtherFocusReason);
    if (m_left)
        return;
    m_player->prepareToPlay();
    m_player->play();
}

void JRVideoPlayerOffLineController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    auto *nav = navigationController();
    if (nav && nav->viewControllers().contains(this)) {
        // Only covered: hold the picture.
        m_player->pause();
        return;
    }
    m_left = true;
    setDragBackEnabled(true);
    m_player->setCurrentPlaybackTime(m_player->duration());
    m_player->setContentURL(QUrl());
    m_player->stop();
    m_player->disconnect(this);
    AppVolume::shared().disconnect(this);
    removeTimer();
}

void JRVideoPlayerOffLineController::addTimer() { m_timer->start(); }
void JRVideoPlayerOffLineController::removeTimer()
{
    if (m_timer)
        m_timer->stop();
}

double JRVideoPlayerOffLineController::sliderSeconds() const
{
    return double(m_durationSlider->value()) / kSliderScale;
}

void JRVideoPlayerOffLineController::setSliderSeconds(double s)
{
    m_durationSlider->setValue(int(s * kSliderScale));
}

void JRVideoPlayerOffLineController::timerHandler()
{
    const double now = m_player->currentPlaybackTime();
    m_currentPlaybackTimeLabel->setText(fmt(now));
    if (!m_durationSlider->isSliderDown())
        setSliderSeconds(now);
    if (m_hiddenAll && m_hiddenDelaySeconds > 0) {
        if (m_hiddenDelaySeconds == 1) {
            setControlsVisible(false);
            m_hiddenAll = false;
        }
        m_hiddenDelaySeconds -= 1;
    }
}

void JRVideoPlayerOffLineController::setControlsVisible(bool visible)
{
    m_headerView->setVisible(visible);
    m_footerView->setVisible(visible);
    m_volumeView->setVisible(visible);
    m_volumeSlider->setVisible(visible);
}

void JRVideoPlayerOffLineController::handleSignelTap()
{
    if (m_hiddenAll) {
        setControlsVisible(false);
        m_hiddenDelaySeconds = 0;
        m_hiddenAll = false;
    } else {
        setControlsVisible(true);
        m_volumeSlider->setValue(qRound(AppVolume::shared().volume() * 100));
        m_hiddenAll = true;
        m_hiddenDelaySeconds = 5;
    }
}

void JRVideoPlayerOffLineController::setPlayImage(const QString &name)
{
    m_playImage = name;
    m_playbackButton->setIcon(jr::video::videoPixmap(name, QSize(30, 30)));
    const bool playing = name.startsWith(QLatin1String("Pause"));
    m_playbackButton->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_playbackButton->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void JRVideoPlayerOffLineController::playbackButtonAction()
{
    if (m_player->playbackState() == VideoCloudPlayerController::Playing) {
        setPlayImage(QStringLiteral("Play_a"));
        m_player->pause();
    } else {
        setPlayImage(QStringLiteral("Pause_a"));
        m_player->play();
    }
    m_hiddenDelaySeconds = 5;
}

void JRVideoPlayerOffLineController::backButtonAction()
{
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
    m_durationSlider->setRange(0, int(d * kSliderScale));
}

void JRVideoPlayerOffLineController::moviePlayerPlaybackStateDidChange()
{
    switch (m_player->playbackState()) {
    case 1:
        setPlayImage(QStringLiteral("Pause_a"));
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

bool JRVideoPlayerOffLineController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlayView || watched == m_headerView || watched == m_footerView) {
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                touchBegan(w->mapTo(this, e->position().toPoint()));
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_touching) {
                const QPoint now = w->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint());
                touchMoved(now, m_lastPoint);
                m_lastPoint = now;
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_touching && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                touchEnded();
                return true;
            }
            break;
        case QEvent::Wheel: {
            const int steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
            if (steps != 0)
                AppVolume::shared().setVolume(AppVolume::shared().volume() + 0.05f * steps);
            return true;
        }
        default:
            break;
        }
    }
    return JRBaseController::eventFilter(watched, event);
}

void JRVideoPlayerOffLineController::touchBegan(const QPoint &pos)
{
    m_touching = true;
    m_firstPoint = m_lastPoint = pos;
    m_maxMoveX = m_maxMoveY = 0;
    m_dragSeeking = false;
    removeTimer();
}

void JRVideoPlayerOffLineController::touchMoved(const QPoint &pos, const QPoint &previous)
{
    const int dx = pos.x() - previous.x();
    const int dy = pos.y() - previous.y();
    m_maxMoveX = qMax(m_maxMoveX, qAbs(pos.x() - m_firstPoint.x()));
    m_maxMoveY = qMax(m_maxMoveY, qAbs(pos.y() - m_firstPoint.y()));
    if (m_maxMoveX <= m_maxMoveY) {
        const float step = dy < 0 ? 0.01f : dy > 0 ? -0.01f : 0.0f;
        if (step != 0.0f)
            AppVolume::shared().setVolume(AppVolume::shared().volume() + step);
        return;
    }
    m_dragSeeking = true;
    m_forwardView->show();
    m_forwardView->raise();
    if (m_player->playbackState() == VideoCloudPlayerController::Playing) {
        m_dragPaused = true;
        m_player->pause();
    }
    if (dx > 0) {
        setSliderSeconds(sliderSeconds() + 1.0);
        m_forwardView->setForward(true);
    } else if (dx < 0) {
        setSliderSeconds(sliderSeconds() - 1.0);
        m_forwardView->setForward(false);
    }
    m_forwardView->setCurrentStr(fmt(sliderSeconds()));
    m_forwardView->setDurationStr(fmt(m_player->duration()));
}

void JRVideoPlayerOffLineController::touchEnded()
{
    m_touching = false;
    if (m_maxMoveX <= 3 && m_maxMoveY <= 3)
        handleSignelTap();
    QPointer<ZSVideoForwardAndRetreatView> overlay(m_forwardView);
    QTimer::singleShot(1000, this, [overlay] {
        if (overlay)
            overlay->hide();
    });
    if (m_dragSeeking)
        m_player->setCurrentPlaybackTime(sliderSeconds());
    // Resume only what the drag paused: a user's pause holds.
    if (m_dragPaused) {
        m_dragPaused = false;
        m_player->play();
    }
    m_dragSeeking = false;
    if (!m_left)
        addTimer();
}

void JRVideoPlayerOffLineController::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        playbackButtonAction();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!(event->modifiers() & Qt::AltModifier)) {
            const double step = event->key() == Qt::Key_Left ? -10 : 10;
            const double target = qBound(0.0, m_player->currentPlaybackTime() + step, m_player->duration());
            m_player->setCurrentPlaybackTime(target);
            setSliderSeconds(target);
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        AppVolume::shared().setVolume(AppVolume::shared().volume() + (event->key() == Qt::Key_Up ? 0.05f : -0.05f));
        return;
    case Qt::Key_Escape:
        backButtonAction();
        return;
    default:
        break;
    }
    JRBaseController::keyPressEvent(event);
}
