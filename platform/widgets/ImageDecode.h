#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace jr {

// Decodes an image with the handler its first bytes name (PNG, JPEG, GIF, WebP, BMP,
// ICO), so that at most that one format's plugin is loaded. Left to guess, Qt's
// reader loads every image-format plugin installed, with the libraries they link,
// to ask each whether it wants the bytes before its own PNG reader gets them. 8-bit
// PNG and plain JPEG do not go through Qt's reader at all (see the implementation).
// Other bytes still go to the guessing reader. A null image when nothing reads it.
QImage decodeImage(const QByteArray &data);
// The same for a file (a resource path included).
QImage readImageFile(const QString &path);

// The format the first bytes name ("png", "jpeg", ...), empty when none of those.
QByteArray imageFormatOf(const QByteArray &head);

} // namespace jr
