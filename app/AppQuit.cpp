#include "app/AppQuit.h"

#include "platform/widgets/ModalCover.h"
#include "platform/widgets/ProgressHUD.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void installQuitShortcut(QWidget *window)
{
    if (!window)
        return;
    auto *quit = new QShortcut(window);
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (const QKeySequence &platform : QKeySequence::keyBindings(QKeySequence::Quit)) {
        if (!keys.contains(platform))
            keys << platform;
    }
    quit->setKeys(keys);
    quit->setContext(Qt::WindowShortcut);
    // A request's HUD holds the screen, not the app: under it the app quits as it does on
    // a signal, the request left to its fate.
    jr::ProgressHUD::leadsAway(quit);
    // An alert asks about one thing (logging out, leaving a paper): quitting leaves it
    // unanswered, and what is pending is saved as on any quit.
    jr::ModalCover::passesOver(quit);
    QObject::connect(quit, &QShortcut::activated, qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}
