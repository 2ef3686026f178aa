#include "platform/core/LaunchHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <iterator>
#include <type_traits>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace jr {

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;

struct Range {
    std::uintptr_t from;
    std::uintptr_t to;
};

// A few of each, kept without a destructor: a start that hands over to the running app
// leaves main() while the fonts' thread may still come here, after the statics of this
// file would have been destroyed.
template <typename T>
struct Kept {
    T items[64];
    int count = 0;
    bool full() const { return count == int(std::size(items)); }
    void add(T item) { items[count++] = item; }
    const T *begin() const { return items; }
    const T *end() const { return items + count; }
};

static_assert(std::is_trivially_destructible_v<Kept<void *>>);

// The ranges advised, to take the advice back.
std::mutex g_mutex;
Kept<Range> g_advised;
bool g_started = false;
bool g_ended = false;
// Read without the lock: after the launch a picture decode must not pay for it.
std::atomic<bool> g_open{false};
// Blocks that hold the space before a heap's first huge page, never written.
Kept<void *> g_fillers;

// Holds [at, the next huge page's boundary) of the heap `at` was the top of: the
// requests that follow start on the boundary. Otherwise up to 2 MiB of them would be
// small pages, the huge page there having small ones already (written before the
// advice). Called after the advice: the allocator writes past the block it hands out.
void fillToBoundary(std::uintptr_t at)
{
    const std::uintptr_t boundary = (at + kHuge - 1) & ~(kHuge - 1);
    if (boundary - at <= 64 || g_fillers.full())
        return;
    // A request of n takes n + 8 bytes of the heap (the next chunk's size field).
    if (void *filler = std::malloc(boundary - at - 8))
        g_fillers.add(filler);
}

void advise(std::uintptr_t from, std::uintptr_t to)
{
    from = (from + kHuge - 1) & ~(kHuge - 1);
    to &= ~(kHuge - 1);
    if (to <= from || g_advised.full())
        return;
    // Where part of the range is not mapped the rest is still advised: kept to undo.
    ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    g_advised.add({from, to});
}
#endif

} // namespace

void startLaunchHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const std::lock_guard lock(g_mutex);
    if (g_started)
        return;
    g_started = true;
    g_open.store(true, std::memory_order_release);
    // Enough for the launch's peak; untouched, it costs address space only.
    constexpr std::size_t kPad = std::size_t(16) << 20;
    // A window's backing store at twice the density is under 4 MiB.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TOP_PAD, int(kPad));
    // Grows the heap by the pad now, to advise it before anything is written there;
    // freed at once, the block goes back to the top the next requests are cut from.
    void *block = std::malloc(256 << 10);
    if (!block)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // Not grown by brk (the allocator fell back to a mapping): nothing to advise.
    if (top < at || top - at > kPad + (std::size_t(1) << 20))
        return;
    advise(at, top);
    fillToBoundary(at);
#endif
}

void launchHeapForThisThread()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // A thread's heap is a reservation of 64 MiB on a boundary of its size, grown
    // into from its start (glibc). The main thread's heap is not one: left alone.
    constexpr std::uintptr_t kThreadHeap = std::uintptr_t(64) << 20;
    // A thread keeps its heap: once seen, it is not looked at again.
    thread_local bool seen = false;
    if (seen || !g_open.load(std::memory_order_acquire))
        return;
    seen = true;
    void *block = std::malloc(64);
    if (!block)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto mainHeapTop = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::lock_guard lock(g_mutex);
    if (!g_started || g_ended || at < mainHeapTop)
        return;
    const std::uintptr_t heap = at & ~(kThreadHeap - 1);
    for (const Range &r : g_advised) {
        if (r.from <= at && at < r.to)
            return;
    }
    advise(heap, heap + kThreadHeap);
    // Its first huge page has small ones already (the heap's own header).
    fillToBoundary(at);
#endif
}

void endLaunchHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const std::lock_guard lock(g_mutex);
    if (!g_started || g_ended)
        return;
    g_ended = true;
    g_open.store(false, std::memory_order_release);
    ::mallopt(M_TOP_PAD, 128 << 10); // the allocator's default
    // The huge pages already there stay; the kernel makes no more in these ranges, nor
    // fills a half-freed one back up.
    for (const Range &r : g_advised)
        ::madvise(reinterpret_cast<void *>(r.from), r.to - r.from, MADV_NOHUGEPAGE);
    g_advised.count = 0;
    for (void *filler : g_fillers)
        std::free(filler);
    g_fillers.count = 0;
#endif
}

} // namespace jr
