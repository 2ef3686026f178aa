#pragma once

#include "platform/widgets/ProgressHUD.h"

#include <QApplication>
#include <QWidget>

namespace jr::test {

// A HUD that takes clicks, laid anywhere in the window.
inline jr::ProgressHUD *blockingHUD(QWidget *window)
{
    for (auto *hud : window->findChildren<jr::ProgressHUD *>()) {
        if (hud->isVisible() && hud->isUserInteractionEnabled())
            return hud;
    }
    return nullptr;
}

// Where a key goes: whatever has the focus in the window, else the window.
inline QWidget *keyTarget(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

} // namespace jr::test
