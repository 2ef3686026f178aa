#include "settings/screens/JRPushedScreen.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRBarButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

bool isBackKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && (event->modifiers() & Qt::AltModifier));
}

void JRPushedScreen::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setFocusPolicy(Qt::StrongFocus);
    if (backButton()) {
        backButton()->setToolTip(QString::fromUtf8("返回"));
        backButton()->setAccessibleName(QString::fromUtf8("返回"));
    }
}

void JRPushedScreen::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRPushedScreen::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRPushedScreen::keyPressEvent(QKeyEvent *event)
{
    if (isBackKey(event)) {
        leftButtonClicked();
        return;
    }
    JRBaseController::keyPressEvent(event);
}

void JRPushedScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        leftButtonClicked();
        return;
    }
    JRBaseController::mouseReleaseEvent(event);
}
