#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// The pieces both players build their controls from.
namespace jr::video {

// A bar over the picture: black at the given opacity (0-255).
QWidget *makePlayerBar(QWidget *parent, const QString &objectName, int alpha);
// "  返回" in white with the back arrow.
QPushButton *makePlayerBackButton(QWidget *parent);
// The white-on-grey slider of the players (progress or, vertical, volume).
QSlider *makePlayerSlider(QWidget *parent, Qt::Orientation orientation, const QString &name, const QString &tip);
// The elapsed time (right-aligned, "2b4b72") and the total time ("9f9f9f").
QLabel *makeElapsedLabel(QWidget *parent);
QLabel *makeTotalLabel(QWidget *parent, const QString &text);

} // namespace jr::video
