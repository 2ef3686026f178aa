#pragma once

#include <QObject>

namespace jr {

// Gives back the heap the allocator keeps after a burst of work freed its buffers
// (decoded pictures' raw data, parsed replies, the font configuration's reading).
// Mapped files are left alone: letting a font file's pages go from the process freed
// nothing (they stay in the page cache, clean, and came back with the next glyph
// drawn), and advice given on ranges read earlier from /proc could land on memory
// mapped there since and zero it.
void releaseIdleMemory();

// Runs releaseIdleMemory() off the main thread each time the window has drawn
// nothing for a while after drawing: first once the first screen settles (its late
// pictures and refreshed rows in), then at most once a minute.
void releaseIdleMemoryWhenQuiet(QObject *window);

} // namespace jr
