#pragma once

#include "course/core/JRCourseManger.h"
#include "course/core/JROpenClassModels.h"

#include <QString>
#include <QWidget>

#include <functional>

class JRVideoPlayerController;

// What the video screens need from other parts of the app; app/ sets these.
namespace jr::video {

// Opens the download chooser of a lesson's class over the video screen (making it
// the first time) and returns it; the chooser slides itself in and out and answers
// "所有视频已全被缓存" itself when nothing is left to download. Unset: the download
// button says that downloads are not available.
using DownloadChooserHook = std::function<QWidget *(QWidget *videoScreen, const JRCourseMangerPtr &courseManager)>;
void setDownloadChooserHook(DownloadChooserHook hook);
const DownloadChooserHook &downloadChooserHook();

// Shares an open class. Unset: the shell's placeholder screen.
using ShareOpenClassHook = std::function<void(JRVideoPlayerController *screen, const JROpenClassCoursewareItemPtr &item)>;
void setShareOpenClassHook(ShareOpenClassHook hook);
const ShareOpenClassHook &shareOpenClassHook();

} // namespace jr::video
