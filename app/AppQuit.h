#pragma once

class QWidget;

// Ctrl+Q quits, as on every Linux desktop app: the application's own quit, so what is
// pending is saved. A modal alert holds it as it holds the other window keys; a waiting
// HUD does not.
void installQuitShortcut(QWidget *window);
