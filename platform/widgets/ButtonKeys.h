#pragma once

namespace jr {

// Return and keypad Enter press the focused button, as Space does (down on the
// press, clicked on the release), in every window of the app: a desktop user
// expects it of every button, not only of a dialog's default one. Fields, text
// views and lists keep their own Return. Installed when the application starts
// in any program that has the app's windows; later calls do nothing.
void installButtonKeys();

} // namespace jr
