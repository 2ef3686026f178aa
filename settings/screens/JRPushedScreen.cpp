#include "settings/screens/JRPushedScreen.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRBarButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

class BackKeys : public QObject {
public:
    explicit BackKeys(JRBaseController *screen) : QObject(screen), m_screen(screen) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool back = (event->type() == QEvent::KeyPress && isBackKey(static_cast<QKeyEvent *>(event)))
                          || (event->type() == QEvent::MouseButtonRelease
                              && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton);
        if (watched == m_screen && back) {
            m_screen->leftButtonClicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    JRBaseController *m_screen;
};

} // namespace

bool isBackKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && (event->modifiers() & Qt::AltModifier));
}

void installBackKeys(JRBaseController *screen)
{
    screen->setFocusPolicy(Qt::StrongFocus);
    screen->installEventFilter(new BackKeys(screen));
    if (JRBarButton *back = screen->backButton()) {
        back->setToolTip(QString::fromUtf8("返回"));
        back->setAccessibleName(QString::fromUtf8("返回"));
    }
}

void JRPushedScreen::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    installBackKeys(this);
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
