#pragma once

#include <QObject>

#include <functional>

namespace jr {

// What no one sees on the first screen waits until that screen is out. A launch
// holds (holdUntilFirstFrame) before it builds its screens and lets go once its
// window has painted (firstFrameShown); work handed to afterFirstFrame meanwhile
// runs then, in the order given, unless its context is gone. Without a hold (tests,
// anything later) the work runs at once. Main thread.
void holdUntilFirstFrame();
void firstFrameShown();
bool isFirstFrameHeld();
void afterFirstFrame(QObject *context, std::function<void()> work);

} // namespace jr
