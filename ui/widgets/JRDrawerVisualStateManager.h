#pragma once

#include "platform/widgets/DrawerController.h"

#include <QTransform>

// Chooses the visual state of each side of the root drawer while it opens:
// 1 slide, 2 slide and scale, 3 swinging door, 4 parallax (factor 2.0),
// anything else the stretch state below. Both sides start at 4.
class JRDrawerVisualStateManager {
public:
    using Block = jr::DrawerController::VisualStateBlock;

    static JRDrawerVisualStateManager &sharedManager();

    int leftDrawerAnimationType() const { return m_left; }
    void setLeftDrawerAnimationType(int type) { m_left = type; }
    int rightDrawerAnimationType() const { return m_right; }
    void setRightDrawerAnimationType(int type) { m_right = type; }

    // Side 1 takes the left type, any other side the right type. Never empty.
    Block drawerVisualStateBlockForDrawerSide(int side) const;

    static constexpr qreal kParallaxFactor = 2.0;

    // The stretch state: past the full width (fraction above 1) the drawer is
    // scaled horizontally by the fraction and pushed towards the centre by
    // width * (fraction - 1) / 2 in its unscaled coordinates; identity otherwise.
    static QTransform stretchTransform(int side, qreal fraction, qreal maximumWidth);
    static Block stretchVisualStateBlock();

private:
    JRDrawerVisualStateManager() = default;
    int m_left = 4;
    int m_right = 4;
};
