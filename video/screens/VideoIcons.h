#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace jr::video {

// The pictures of the players by name: the resource of that name when the app has
// one, else a simple drawing of the same meaning, so every control shows something.
QPixmap videoPixmap(const QString &name, const QSize &size = QSize(24, 24));

} // namespace jr::video
