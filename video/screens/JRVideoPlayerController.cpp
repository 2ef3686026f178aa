#include "video/screens/JRVideoPlayerController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRPlaceholder.h"

JRVideoPlayerController::JRVideoPlayerController(int type, QWidget *parent) : JRBaseController(parent), m_type(type)
{
    setTitle(QString::fromUtf8("视频播放"));
}

void JRVideoPlayerController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRVideoPlayerController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void JRVideoPlayerController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}
