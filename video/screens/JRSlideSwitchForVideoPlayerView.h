#pragma once

#include "ui/views/JRSlideSwitchView.h"

// The tab area under the video: the app's paged switch with a 28-point title row,
// opening on the lesson list for a lesson (type 1) and on the introduction otherwise.
class JRSlideSwitchForVideoPlayerView : public JRSlideSwitchView {
    Q_OBJECT
public:
    static constexpr qreal kMenuHeight = 28;

    JRSlideSwitchForVideoPlayerView(const QRect &frame, int videoPlayerEnterType, QWidget *parent = nullptr);
};
