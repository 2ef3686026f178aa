#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>

class QImage;

namespace jr {

// The app's text face ("MicrosoftYaHei", falling back to the CJK fonts a desktop has).
QFont appFont(int pixelSize, bool bold = false);

// `families` without the ones no installed font is called, in their order; all of
// them when none is installed, so the system's substitution still has a name to go by.
// Qt passes over a missing family for the next one listed anyway, but only after
// asking the font configuration for that family's fallbacks: on every new font
// engine, a cost each screen paid on its first paint.
QStringList installedFamilies(const QStringList &families);

// A round picture `side` points across at the given density: the image's centre square
// (an empty image gives emptyFill), clipped to a circle, with an optional ring of
// ringWidth points drawn just inside the edge.
QPixmap roundImage(const QImage &image, qreal side, qreal dpr = 2.0, qreal ringWidth = 0,
                   const QColor &ringColor = Qt::white, const QColor &emptyFill = Qt::transparent);

} // namespace jr
