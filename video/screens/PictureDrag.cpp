#include "video/screens/PictureDrag.h"

#include "video/core/JRVideoTools.h"
#include "video/screens/PlayerChrome.h"
#include "video/screens/SeekOverlayView.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

using jr::video::AppVolume;
using jr::video::VideoCloudPlayerController;

namespace {
QString fmt(double s) { return JRVideoTools::formatSecondsToString(int(s)); }

const char *const kDurationProperty = "jrDurationSeconds";
// What an arrow seeks, on the picture or on the slider.
constexpr int kKeyStepSeconds = 10;

// The position as times, not as the slider's steps, and the total the screen shows.
void describeProgress(QSlider *slider)
{
    slider->setAccessibleDescription(QString::fromUtf8("已播放 %1，共 %2")
                                         .arg(fmt(double(slider->value()) / PictureDrag::kSliderScale),
                                              fmt(slider->property(kDurationProperty).toDouble())));
}
} // namespace

PictureDrag::PictureDrag(QWidget *screen, VideoCloudPlayerController *player, QSlider *slider, SeekOverlayView *overlay)
    : QObject(screen), m_screen(screen), m_player(player), m_slider(slider), m_overlay(overlay)
{
}

void PictureDrag::watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

double PictureDrag::sliderSeconds() const
{
    return m_slider ? double(m_slider->value()) / kSliderScale : 0.0;
}

void PictureDrag::setSliderSeconds(double seconds)
{
    if (m_slider)
        m_slider->setValue(int(seconds * kSliderScale));
}

bool PictureDrag::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !enabled() || heldByControl(w, e->position().toPoint()))
            return false;
        begin(w->mapTo(m_screen, e->position().toPoint()));
        return true;
    }
    case QEvent::MouseMove:
        if (!m_active)
            return false;
        // The slider's drag is the slider's alone.
        if (m_slider && m_slider->isSliderDown())
            return true;
        move(w->mapTo(m_screen, static_cast<QMouseEvent *>(event)->position().toPoint()));
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_active || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        end();
        return true;
    case QEvent::Wheel: {
        if (!enabled())
            return false;
        const int steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
        if (steps != 0)
            AppVolume::shared().setVolume(AppVolume::shared().volume() + 0.05f * steps);
        return true;
    }
    default:
        return false;
    }
}

bool PictureDrag::heldByControl(QWidget *watched, const QPoint &pos) const
{
    // A press a control let through (a slider without a range, a button that is off)
    // is still not the picture's, nor is any press while the slider is held.
    if (m_slider && m_slider->isSliderDown())
        return true;
    for (QWidget *at = watched->childAt(pos); at && at != watched; at = at->parentWidget()) {
        if (qobject_cast<QAbstractSlider *>(at) || qobject_cast<QAbstractButton *>(at))
            return true;
    }
    return false;
}

void PictureDrag::begin(const QPoint &pos)
{
    m_active = true;
    m_first = m_last = pos;
    m_maxMoveX = m_maxMoveY = 0;
    m_seeking = false;
    if (began)
        began();
}

void PictureDrag::move(const QPoint &pos)
{
    const int dx = pos.x() - m_last.x();
    const int dy = pos.y() - m_last.y();
    m_last = pos;
    m_maxMoveX = qMax(m_maxMoveX, qAbs(pos.x() - m_first.x()));
    m_maxMoveY = qMax(m_maxMoveY, qAbs(pos.y() - m_first.y()));
    if (m_maxMoveX <= m_maxMoveY) {
        // A tie counts as a volume drag.
        if (dy != 0)
            AppVolume::shared().setVolume(AppVolume::shared().volume() + (dy < 0 ? 0.01f : -0.01f));
    } else {
        m_seeking = true;
        if (m_overlay) {
            m_overlay->show();
            m_overlay->raise();
        }
        if (m_player->playbackState() == VideoCloudPlayerController::Playing)
            m_player->pause();
        if (dx != 0 && seekStep) {
            setSliderSeconds(sliderSeconds() + (dx > 0 ? 1 : -1) * seekStep(dx > 0 ? 1 : -1, m_maxMoveX));
            if (m_overlay)
                m_overlay->setForward(dx > 0);
        }
        if (m_overlay) {
            m_overlay->setCurrentStr(fmt(sliderSeconds()));
            m_overlay->setDurationStr(fmt(m_player->duration()));
        }
    }
    if (moved)
        moved();
}

void PictureDrag::end()
{
    m_active = false;
    if (m_maxMoveX <= 3 && m_maxMoveY <= 3 && tapped)
        tapped();
    QPointer<SeekOverlayView> overlay(m_overlay);
    QTimer::singleShot(1000, this, [overlay] {
        if (overlay)
            overlay->hide();
    });
    // Whatever held the picture (the user, the drag, the end), lifting the mouse
    // plays on from the slider's place: a swipe's, even at the end, where the lesson
    // plays out; a tap on a lesson at its end plays it again from the start.
    if (m_player->playbackState() != VideoCloudPlayerController::Playing) {
        double at = sliderSeconds();
        const double total = m_player->duration();
        if (!m_seeking && total > 0 && at >= total - 0.5)
            at = 0;
        // A tap asks for no seek of its own: on a stream each one fetches again.
        if (m_seeking || qAbs(at - m_player->currentPlaybackTime()) > 1.0 / kSliderScale)
            m_player->setCurrentPlaybackTime(at);
        m_player->play();
    } else if (m_seeking) {
        m_player->setCurrentPlaybackTime(sliderSeconds());
    }
    m_seeking = false;
    if (ended)
        ended();
}

void PictureDrag::bindProgressSlider(QSlider *slider, VideoCloudPlayerController *player, QLabel *elapsed,
                                     std::function<void()> released)
{
    const auto describe = [slider] { describeProgress(slider); };
    describe();
    QObject::connect(slider, &QSlider::valueChanged, slider, describe);
    QObject::connect(slider, &QSlider::rangeChanged, slider, describe);
    const auto seekTo = [slider, player, elapsed](int value) {
        // Its right end is the clip's end, not the last whole tenth before it.
        const double at = value >= slider->maximum() && player->duration() > 0 ? player->duration()
                                                                                : double(value) / kSliderScale;
        player->setCurrentPlaybackTime(at);
        if (elapsed)
            elapsed->setText(fmt(at));
    };
    QObject::connect(slider, &QSlider::sliderMoved, slider, [=](int value) {
        if (player->playbackState() == VideoCloudPlayerController::Playing)
            player->pause();
        seekTo(value);
    });
    // Its keys seek from where the media stands, playing or not, as the picture's arrows do.
    if (auto *keyed = dynamic_cast<jr::video::PlayerSlider *>(slider)) {
        const auto from = [slider, player] {
            if (player->duration() <= 0)
                return false;
            slider->setValue(int(player->currentPlaybackTime() * kSliderScale));
            return true;
        };
        // A key to the end of a clip that is not playing shows its end; a playing one
        // plays its last moments out to the same end.
        const auto keySeek = [slider, player, elapsed, seekTo](int value) {
            if (value < slider->maximum() || player->playbackState() == VideoCloudPlayerController::Playing) {
                seekTo(value);
                return;
            }
            player->showEnd();
            if (!player->isHeldAtEnd()) {
                seekTo(value);
                return;
            }
            if (elapsed)
                elapsed->setText(fmt(player->duration()));
        };
        keyed->setKeyMoves(from, keySeek);
    }
    // Letting go of the slider plays from there, whatever had paused the player: the
    // user chose a place to watch.
    QObject::connect(slider, &QSlider::sliderReleased, slider, [=] {
        player->setCurrentPlaybackTime(double(slider->value()) / kSliderScale);
        if (player->playbackState() != VideoCloudPlayerController::Playing)
            player->play();
        if (released)
            released();
    });
}

void PictureDrag::setDuration(QSlider *slider, double seconds)
{
    const double known = qMax(0.0, seconds);
    slider->setProperty(kDurationProperty, known);
    slider->setRange(0, known > 0 ? int(known * kSliderScale) : kSliderScale);
    // Its arrows step as the picture's do; a page is a tenth of the clip, never less.
    slider->setSingleStep(kKeyStepSeconds * kSliderScale);
    slider->setPageStep(qMax(slider->singleStep(), slider->maximum() / 10));
    describeProgress(slider);
}

bool PictureDrag::handleArrowKey(QKeyEvent *event, VideoCloudPlayerController *player, QSlider *slider)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (event->modifiers() & Qt::AltModifier)
            return false;  // Alt+Left goes back
        const double step = event->key() == Qt::Key_Left ? -kKeyStepSeconds : kKeyStepSeconds;
        const double target = qBound(0.0, player->currentPlaybackTime() + step, player->duration());
        player->setCurrentPlaybackTime(target);
        if (slider)
            slider->setValue(int(target * kSliderScale));
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        AppVolume::shared().setVolume(AppVolume::shared().volume() + (event->key() == Qt::Key_Up ? 0.05f : -0.05f));
        return true;
    default:
        return false;
    }
}
