#pragma once

class QWidget;

// Ctrl+Q quits, as on every Linux desktop app: the application's own quit, so what is
// pending is saved. Neither a modal alert nor a waiting HUD holds it: the alert is left
// unanswered.
void installQuitShortcut(QWidget *window);
