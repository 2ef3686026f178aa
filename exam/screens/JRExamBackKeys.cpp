/*
 * Gives a question-bank screen three ways back, each calling the screen's leftButtonClicked.
 * Escape and Alt+Left are shortcuts, and an event filter catches the mouse back button.
 */
#include "exam/screens/JRExamBackKeys.h"

#include "ui/widgets/JRBaseController.h"

#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>

namespace {
class BackButtonFilter : public QObject {
public:
    explicit BackButtonFilter(JRBaseController *screen) : QObject(screen), m_screen(screen) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the release acts, so one press and release goes back once. The event is then
        // consumed.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton && m_screen) {
            m_screen->leftButtonClicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<JRBaseController> m_screen;
};
} // namespace

void installExamBackKeys(JRBaseController *screen)
{
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, screen);
        // The keys act only while focus is inside this screen or its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, screen, [screen] { screen->leftButtonClicked(); });
    }
    // The filter is a child of the screen and goes when the screen goes.
    screen->installEventFilter(new BackButtonFilter(screen));
}
