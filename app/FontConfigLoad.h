#pragma once

// Reading the font configuration (dozens of XML files and the font caches) is the
// largest single cost before the first screen can lay out any text, and it needs
// nothing of Qt: it starts on a thread of its own at the top of main() and runs
// beside the application's own start. Qt's first font lookup then finds it loaded.
void startFontConfigLoad();

// Waits for the load started above (at once when none was started); call before
// anything asks Qt for a font.
void finishFontConfigLoad();
