#pragma once

class JRBaseController;

// Escape, Alt+Left and the mouse's back button go back on a pushed screen of the
// question bank (as its back button does).
void installExamBackKeys(JRBaseController *screen);
