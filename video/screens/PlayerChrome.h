#pragma once

#include <QColor>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// What both players build their controls from. These lie over the picture and
// are drawn again with every frame, so they paint themselves plainly (no style
// sheets, whose drawing costs more than the frame).
namespace jr::video {

// A translucent black panel: a bar over the picture, or the volume's box.
class PlayerPanel : public QWidget {
public:
    PlayerPanel(QWidget *parent, int alpha, int radius = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_radius;
};

// The white-on-grey slider of the players. A click on its track goes straight to
// that place (and can be dragged on from there), as a desktop's media sliders do.
// Reached by Tab. Given what its keys move, it takes a desktop slider's: arrows a
// step, Page Up and Page Down a page, Home and End to its ends; other keys (Space,
// and all of them without it) are the picture's and go on to the player's screen.
class PlayerSlider : public QSlider {
public:
    PlayerSlider(Qt::Orientation orientation, QWidget *parent);

    // `from` brings the slider to where its media stands before a key moves it on, and
    // says whether there is anything to move (false: the keys go on to the picture);
    // `moved` hears where a key put it.
    void setKeyMoves(std::function<bool()> from, std::function<void(int value)> moved);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<bool()> m_keyFrom;
    std::function<void(int)> m_keyMoved;
};

// Tells a screen reader that the clip has ended: the end shows as ▶ and the times,
// which a reader does not watch. It paints nothing; standing over the controls it is
// read as a notice, "播放完毕" with the slider's words (where it stands, of how long),
// and pressed it plays the clip again as ▶ does. It goes when the clip plays again or
// the slider leaves the end by more than `nearEnd` of its steps.
class EndNotice : public QWidget {
public:
    EndNotice(QWidget *parent, QSlider *progress, int nearEnd, std::function<void()> playAgain);
    void tell();
    void withdraw();

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    QSlider *m_progress;
};

// A button over the picture, reached by Tab (a click leaves the keys where they
// were). Arrows are the picture's keys, not a move to the next button.
class PlayerButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A bar over the picture: black at the given opacity (0-255).
QWidget *makePlayerBar(QWidget *parent, const QString &objectName, int alpha);
// "  返回" in white with the back arrow.
QPushButton *makePlayerBackButton(QWidget *parent);
// A button showing only its picture.
QPushButton *makeImageButton(QWidget *parent, const QString &image, const QString &name, int size);
// The slider of the players (progress or, vertical, volume).
PlayerSlider *makePlayerSlider(QWidget *parent, Qt::Orientation orientation, const QString &name, const QString &tip);
// The elapsed time (right-aligned, white) and the total time ("9f9f9f"), both
// legible on the bars and on black.
QLabel *makeElapsedLabel(QWidget *parent);
QLabel *makeTotalLabel(QWidget *parent, const QString &text);
// Plain text over the picture in a colour and pixel size.
void setLabelLook(QLabel *label, const QColor &color, int pixelSize);

} // namespace jr::video
