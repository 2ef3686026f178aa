#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

namespace jr {

// FreeType maps each font file whole and reads a few glyphs here and there; the
// kernel maps the file's pages in blocks around every read, so a screen of Chinese
// text leaves megabytes of a CJK font resident that nothing reads again. This lets
// those pages go: they are the file's own, clean and read-only, and come back from
// the page cache on the next glyph that needs them. Returns the bytes let go.
qint64 releaseFontFilePages();

// Gives back what a burst of work no longer holds: the font pages above, and the
// heap the allocator keeps after the burst's buffers were freed (decoded pictures'
// raw data, parsed replies, the font configuration's reading).
void releaseIdleMemory();

// Runs releaseIdleMemory() off the main thread each time the window has drawn
// nothing for a while after drawing: first once the first screen settles (its late
// pictures and refreshed rows in), then at most once a minute.
void releaseIdleMemoryWhenQuiet(QObject *window);

// The font files' mappings in a /proc/<pid>/smaps text: [start, end) of each private
// read-only mapping of a .ttf, .ttc, .otf or .otc file with no page of its own
// (nothing written to it). Exposed for its test.
struct MappedRange {
    quintptr start = 0;
    quintptr end = 0;
};
QList<MappedRange> fontFileMappings(const QByteArray &smaps);

} // namespace jr
