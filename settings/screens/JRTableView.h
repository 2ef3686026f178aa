#pragma once

class QScrollArea;
class QWidget;

// A scrolling table of a settings screen: no frame, no sideways scrolling, the
// wheel scrolls it, and its content is painted in the screen's background colour
// (so nothing of an earlier frame shows through while a drawer slides). It is no
// Tab stop of its own: its rows are.
// resizable: the content follows the viewport's width and height.
QScrollArea *makeTableView(QWidget *screen, QWidget *content, bool resizable = true);
