#pragma once

#include <QString>

namespace jr {
class ViewController;
}

// Styles the navigation bars of the sharing screens: the bar background image
// for the device and orientation, white bar-button titles and a white title view.
class JRShareViewDelegate {
public:
    JRShareViewDelegate() = default;

    enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

    // Before a sharing screen shows (its current orientation from its window's shape).
    void viewOnWillDisplay(jr::ViewController *screen, int shareType);
    // When a sharing screen turns.
    void viewAutorotateToInterfaceOrientation(jr::ViewController *screen, Orientation orientation, int shareType);

    // The bar background image for a device and orientation.
    static QString navigationBarImageName(bool pad, qreal screenHeight, Orientation orientation);

    // Device answers, fixed by tests: idiom 0 phone / 1 pad, screen height in points (-1 = ask).
    void setDeviceForTesting(int idiom, qreal screenHeight) { m_idiom = idiom; m_screenHeight = screenHeight; }

private:
    bool isPad() const;
    qreal screenHeight(jr::ViewController *screen) const;
    static Orientation currentOrientation(jr::ViewController *screen);
    void applyBackground(jr::ViewController *screen, Orientation orientation);

    int m_idiom = -1;
    qreal m_screenHeight = -1;
};
