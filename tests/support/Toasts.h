#pragma once

// The toasts on screen, as the tests of screens read them (needs the app's kit).
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRHUDManager.h"

#include <QStringList>

namespace jr::test {

// The texts of the toasts now on the key window.
inline QStringList toasts()
{
    QStringList texts;
    if (QWidget *window = jr::Window::keyWindow())
        for (QObject *child : window->children())
            if (auto *hud = qobject_cast<jr::ProgressHUD *>(child); hud && jr::viewTag(hud) == JRHUDManager::kToastTag)
                texts << hud->detailsLabelText();
    return texts;
}

} // namespace jr::test
