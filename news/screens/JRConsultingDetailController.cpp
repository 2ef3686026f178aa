#include "news/screens/JRConsultingDetailController.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRPlaceholder.h"

JRConsultingDetailController::JRConsultingDetailController(const QString &infoId, int comeFromType, QWidget *parent)
    : JRBaseController(parent), m_infoId(infoId), m_comeFromType(comeFromType)
{
    setTitle(QString::fromUtf8("资讯详情"));
}

void JRConsultingDetailController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    addUnderConstructionNote(this, title());
}

void JRConsultingDetailController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void JRConsultingDetailController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}
