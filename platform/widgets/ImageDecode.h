#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace jr {

// How large a decoded picture comes out, in pixels. A few kilobytes of PNG may declare
// 7000x7000 pixels, 196 MB decoded: a picture larger than it is shown is shrunk by a
// whole factor as it is read, a band of rows at a time, never held at its full size.
struct DecodeBounds {
    // Shrunk no further than still covering this (empty: no need but the limit).
    QSize cover;
    // Never larger than this.
    QSize limit{4096, 4096};
};
// The whole factor a picture of `source` pixels is shrunk by within `bounds` (1: whole).
int shrinkFactor(const QSize &source, const DecodeBounds &bounds);

// Decodes an image with the handler its first bytes name (PNG, JPEG, GIF, WebP, BMP,
// ICO), so that at most that one format's plugin is loaded. Left to guess, Qt's
// reader loads every image-format plugin installed, with the libraries they link,
// to ask each whether it wants the bytes before its own PNG reader gets them. 8-bit
// PNG and plain JPEG do not go through Qt's reader at all (see the implementation).
// Other bytes still go to the guessing reader. A null image when nothing reads it, and
// for a picture of more than 64 M pixels (or of more than 16 M that could not be read
// shrinking). `source`, when given, gets the size the picture declared.
QImage decodeImage(const QByteArray &data, const DecodeBounds &bounds = {}, QSize *source = nullptr);
// The same for a file (a resource path included).
QImage readImageFile(const QString &path);

// The format the first bytes name ("png", "jpeg", ...), empty when none of those.
QByteArray imageFormatOf(const QByteArray &head);

} // namespace jr
