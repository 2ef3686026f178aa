#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// What the tab buttons painted at the last start, kept in one file of the user's cache.
// The titles are drawn in a bold face whose font file is, after the regular one, the
// slowest thing the first screen would read: with the buttons' pixels kept, the first
// frame shows them as they were and that file is read on first use instead.
//
// An entry is found only under the key it was kept with (what the button draws, its
// size and density, the Qt and the app it was drawn by); an entry a button paints from
// is checked against a fresh drawing once the first frame is out (JRTabButton), so a
// change the key does not see (a font or its settings replaced) shows for one frame.
// Main thread.
namespace jr::tabpaint {

// The image kept under `key`, or a null image.
QImage find(const QByteArray &key);
// Keeps an opaque image (one with any see-through pixel is not kept: what lies under
// it would be part of the picture: false) and writes the file soon after.
bool keep(const QByteArray &key, const QImage &image);
// Forgets an entry, in memory and in the file.
void forget(const QByteArray &key);

// What every key starts with: the Qt, the platform and the app's build.
QByteArray environment();

// The file, in the cache folder (owner-only); tests point it elsewhere, which also
// forgets what was read.
QString filePath();
void setFilePath(const QString &path);
// Writes what was kept now (otherwise it is written a moment after the last keep).
void flush();

} // namespace jr::tabpaint
