/*
 * Picks the visual-state block that animates each side of a drawer. The stored left or right type
 * selects one of four DrawerController blocks, and any other type falls back to the stretch block
 * built here. That block applies stretchTransform to the side's drawer, but only for the left or
 * right side and only when that side has a controller.
 */
#include "ui/widgets/JRDrawerVisualStateManager.h"

JRDrawerVisualStateManager &JRDrawerVisualStateManager::sharedManager()
{
    static JRDrawerVisualStateManager manager; // one-time, thread-safe construction
    return manager;
}

JRDrawerVisualStateManager::Block JRDrawerVisualStateManager::drawerVisualStateBlockForDrawerSide(int side) const
{
    // Any side other than SideLeft reads m_right, so a side that is neither left nor right gets
    // the right side's type.
    const int type = side == jr::DrawerController::SideLeft ? m_left : m_right;
    switch (type) {
    case 1:
        return jr::DrawerController::slideVisualStateBlock();
    case 2:
        return jr::DrawerController::slideAndScaleVisualStateBlock();
    case 3:
        return jr::DrawerController::swingingDoorVisualStateBlock();
    case 4:
        return jr::DrawerController::parallaxVisualStateBlock(kParallaxFactor);
    default:
        return stretchVisualStateBlock();
    }
}

QTransform JRDrawerVisualStateManager::stretchTransform(int side, qreal fraction, qreal maximumWidth)
{
    if (fraction <= 1.0 || (side != jr::DrawerController::SideLeft && side != jr::DrawerController::SideRight))
        return QTransform();
    QTransform t;
    t.scale(fraction, 1.0);
    // For fraction 1.2 and maximum width 300, the shift is 30 on the left side and -30 on the
    // right side, applied before the scaling.
    const qreal shift = side == jr::DrawerController::SideLeft ? maximumWidth * (fraction - 1.0) / 2.0
                                                               : maximumWidth * (fraction - 1.0) / -2.0;
    // Translating the scaled transform moves in the drawer's own (unscaled) coordinates.
    t.translate(shift, 0.0);
    return t;
}

JRDrawerVisualStateManager::Block JRDrawerVisualStateManager::stretchVisualStateBlock()
{
    return [](jr::DrawerController *drawer, int side, qreal fraction) {
        if (!drawer || (side != jr::DrawerController::SideLeft && side != jr::DrawerController::SideRight))
            return;
        if (!drawer->drawerViewController(side))
            return;
        drawer->setDrawerTransform(side, stretchTransform(side, fraction, drawer->maximumDrawerWidth(side)));
    };
}
