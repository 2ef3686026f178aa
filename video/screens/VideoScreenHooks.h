#pragma once

#include "course/core/JRCourseManger.h"
#include "course/core/JROpenClassModels.h"

#include <QString>
#include <QWidget>

#include <functional>

class JRVideoPlayerController;

// What the video screens need from other parts of the app; app/ sets these.
namespace jr::video {

// Makes the download chooser of a lesson's class as a child of the screen's view.
// The screen places it just below the view and slides it up; the chooser closes
// itself. Its bool property "isEmpty" (true when every lesson is downloaded already)
// makes the screen answer "所有视频已全被缓存" instead. Unset: no download button action.
using DownloadChooserFactory = std::function<QWidget *(QWidget *screenView, const JRCourseMangerPtr &courseManager)>;
void setDownloadChooserFactory(DownloadChooserFactory factory);
const DownloadChooserFactory &downloadChooserFactory();

// Shares an open class. Unset: the shell's placeholder screen.
using ShareOpenClassHook = std::function<void(JRVideoPlayerController *screen, const JROpenClassCoursewareItemPtr &item)>;
void setShareOpenClassHook(ShareOpenClassHook hook);
const ShareOpenClassHook &shareOpenClassHook();

} // namespace jr::video
