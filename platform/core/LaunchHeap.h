#pragma once

// The first screen's work faults in several megabytes of fresh heap, a page at a
// time: a window's backing store, pictures, a CJK face's tables, the font
// configuration's reading. Each first touch of a small page is a fault (some 10-20 µs
// on a virtual machine, under 1 µs for a page a five-hundredth of a huge one). From the
// top of main() until the first frame the heap grows in huge pages where the system
// allows them, and buffers of up to a few megabytes come from the heap instead of a
// mapping each.
namespace jr {

void startLaunchHeap();

// The same for the heap of the calling thread (a thread's first allocation gives it
// one of its own): for the threads that do the launch's work beside the main thread.
void launchHeapForThisThread();

// Back to small pages for what the heaps grow into from here, and to the
// allocator's own padding: once the first frame is out, memory that an idle app
// gives back stays given back.
void endLaunchHeap();

} // namespace jr
