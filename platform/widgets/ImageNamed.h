#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace jr {

// An image of the app's resources by name: ":/images/<name>", then
// ":/images/<name>.png", then ":/images/<name>@2x.png" (the @2x file preferred on
// high-density screens, with its device pixel ratio set so its size is in points).
// A null image when none exists. Results are cached.
QImage imageNamed(const QString &name);
QPixmap pixmapNamed(const QString &name);

// Reads the named pictures into that cache now, at a moment the main thread would
// otherwise spend waiting; a name without a picture is remembered as such.
void preloadImagesNamed(const QStringList &names);

// How many names have been looked up in the resources so far (a cached name is not
// looked up again): what a launch read on its own after its preload.
int imageLookups();

} // namespace jr
