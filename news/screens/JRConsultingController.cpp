#include "news/screens/JRConsultingController.h"

#include "news/screens/JRConsultingDetailController.h"
#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QTimer>

JRConsultingController::JRConsultingController(QWidget *parent)
    : JRBaseController(parent), m_timer(new QTimer(this))
{
    setTitle(QString::fromUtf8("资讯"));
    m_timer->setInterval(kCarouselIntervalMs);
}

void JRConsultingController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    addUnderConstructionNote(this, title());
}

void JRConsultingController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupLeftItem();
    setupRightItem();
}

void JRConsultingController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}

void JRConsultingController::addTimer()
{
    m_timer->start();
}

void JRConsultingController::removeTimer()
{
    m_timer->stop();
}

bool JRConsultingController::isTimerRunning() const { return m_timer->isActive(); }

void JRConsultingController::skipToConsultingDetailWithRelationId(const QString &relationId)
{
    auto *detail = new JRConsultingDetailController(relationId, 1);
    if (!JRAppContext::pushOnOuterStack(detail, true))
        delete detail;
}
