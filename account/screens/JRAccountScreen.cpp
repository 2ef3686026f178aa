#include "account/screens/JRAccountScreen.h"

#include "platform/widgets/NavigationController.h"

JRAccountScreen::JRAccountScreen(QWidget *parent) : JRBaseController(parent) {}

JRAccountScreen::~JRAccountScreen() = default;

QRect JRAccountScreen::formRect() const
{
    const int w = qMin(width(), kFormWidth);
    return QRect((width() - w) / 2, 0, w, height());
}

void JRAccountScreen::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRAccountScreen::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    if (m_appearFocus)
        m_appearFocus->setFocus();
}

void JRAccountScreen::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRAccountScreen::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    layoutSubviews();
}
