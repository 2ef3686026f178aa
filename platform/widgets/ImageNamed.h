#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace jr {

// An image of the app's resources by name: ":/images/<name>", then
// ":/images/<name>.png", then ":/images/<name>@2x.png" (the @2x file preferred on
// high-density screens, with its device pixel ratio set so its size is in points).
// A null image when none exists. Results are cached.
QImage imageNamed(const QString &name);
QPixmap pixmapNamed(const QString &name);

} // namespace jr
