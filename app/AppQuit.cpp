#include "app/AppQuit.h"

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
    QObject::connect(quit, &QShortcut::activated, qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}
