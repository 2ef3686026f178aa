#pragma once

#include "course/core/JRCourseItem.h"
#include "course/core/JRCourseManger.h"

#include <QString>

#include <functional>
#include <memory>

namespace jr {
class NavigationController;
class ViewController;
}

// What a tap on a class or a lesson hands to the video screen.
struct JRVideoOpenRequest {
    enum Type { OpenClass = 0, Lesson = 1 };

    int type = OpenClass;

    // Open class: the class id and, as the package of its comments, its category id.
    QString courseId;
    QString openClassPacketId;

    // Lesson of a bought class: the lesson to play, the lessons of its class (absent when
    // opened from the courseware or history lists) and the downloaded file, when finished.
    JRCourseItemPtr learnningOnlineCourseItem;
    JRCourseMangerPtr courseManager;
    QString videoLocalPath;
};

namespace jr::course {

// Opens the video screen: makes it for the request and pushes it on `navigation`
// (the app's outer stack). Set by the app; unset, a tap opens nothing.
using OpenVideoHook = std::function<void(jr::NavigationController *navigation, const JRVideoOpenRequest &request)>;
void setOpenVideoHook(OpenVideoHook hook);
const OpenVideoHook &openVideoHook();
// Runs the hook with the outer stack; false when no hook is set.
bool openVideo(const JRVideoOpenRequest &request);

// The local file of a lesson whose download has finished and whose file exists, or
// an empty text. Set by the app from the downloads; unset, every lesson streams.
using LocalLessonFileHook = std::function<QString(const QString &courseId)>;
void setLocalLessonFileHook(LocalLessonFileHook hook);
QString localLessonFile(const QString &courseId);

// The second page of the online-study tab (the download management screen). Set by
// the app from the downloads; unset, the page shows a plain note.
using DownloadsPageFactory = std::function<jr::ViewController *()>;
void setDownloadsPageFactory(DownloadsPageFactory factory);
jr::ViewController *makeDownloadsPage();

} // namespace jr::course
