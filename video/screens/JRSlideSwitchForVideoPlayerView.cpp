#include "video/screens/JRSlideSwitchForVideoPlayerView.h"

JRSlideSwitchForVideoPlayerView::JRSlideSwitchForVideoPlayerView(const QRect &frame, int type, QWidget *parent)
    : JRSlideSwitchView(frame, parent)
{
    setMenuHeight(kMenuHeight);
    if (type == 1)
        scrollMenu()->setSelectedIndex(1);
    else if (type == 0)
        scrollMenu()->setSelectedIndex(0);
    setAccessibleName(QStringLiteral("视频信息"));
}
