#pragma once

#include "video/core/VideoCloudPlayerController.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QLabel;
class QSlider;
class SeekOverlayView;

// The mouse over a player's picture, shared by both players. A click is a tap; a
// drag that has gone further across than up or down seeks (the seek overlay shows
// the target), otherwise it changes the volume by 0.01 per move; the wheel changes
// it by 0.05 per notch. A drag pauses what plays while it seeks; lifting the mouse
// over the picture plays from the slider's place, a pause of the user's own too.
class PictureDrag : public QObject {
    Q_OBJECT
public:
    // Slider values are tenths of a second.
    static constexpr int kSliderScale = 10;

    PictureDrag(QWidget *screen, jr::video::VideoCloudPlayerController *player, QSlider *slider,
                SeekOverlayView *overlay);

    // Mouse events of these widgets count as the picture's.
    void watch(QWidget *widget);

    // Seconds one move adds (signed by the move's direction) given the largest
    // horizontal distance so far.
    std::function<double(int direction, int maxMoveX)> seekStep;
    std::function<bool()> enabled = [] { return true; };
    std::function<void()> began;
    std::function<void()> tapped;
    std::function<void()> moved;
    std::function<void()> ended;

    bool isDragging() const { return m_active; }
    double sliderSeconds() const;
    void setSliderSeconds(double seconds);

    // The progress slider: dragging it pauses what plays; letting go plays from the slider's place.
    static void bindProgressSlider(QSlider *slider, jr::video::VideoCloudPlayerController *player, QLabel *elapsed,
                                   std::function<void()> released = {});
    // The slider's range for a duration (0: not known, the slider then spans the one
    // second it is made with); a screen reader hears that duration, as the screen shows it.
    static void setDuration(QSlider *slider, double seconds);
    // Arrows seek 10 s and change the volume; false when the key is none of them.
    static bool handleArrowKey(QKeyEvent *event, jr::video::VideoCloudPlayerController *player, QSlider *slider);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A press on one of the controls over the picture, or while the slider is held.
    bool heldByControl(QWidget *watched, const QPoint &pos) const;
    void begin(const QPoint &pos);
    void move(const QPoint &pos);
    void end();

    QWidget *m_screen;
    jr::video::VideoCloudPlayerController *m_player;
    QPointer<QSlider> m_slider;
    QPointer<SeekOverlayView> m_overlay;
    QPoint m_first;
    QPoint m_last;
    int m_maxMoveX = 0;
    int m_maxMoveY = 0;
    bool m_active = false;
    bool m_seeking = false;
};
