#pragma once

#include <QImage>

class QWidget;

// A snapshot of a widget's current drawing at its size and the screen's scale.
QImage captureWithView(QWidget *view);
