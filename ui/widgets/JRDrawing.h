#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>

class QImage;

namespace jr {

// The app's text face ("MicrosoftYaHei", falling back to the CJK fonts a desktop has).
QFont appFont(int pixelSize, bool bold = false);

// A round picture `side` points across at the given density: the image's centre square
// (an empty image gives emptyFill), clipped to a circle, with an optional ring of
// ringWidth points drawn just inside the edge.
QPixmap roundImage(const QImage &image, qreal side, qreal dpr = 2.0, qreal ringWidth = 0,
                   const QColor &ringColor = Qt::white, const QColor &emptyFill = Qt::transparent);

} // namespace jr
