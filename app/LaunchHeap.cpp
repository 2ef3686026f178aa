#include "app/LaunchHeap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
// The range advised, to take the advice back.
std::uintptr_t g_from = 0;
std::uintptr_t g_to = 0;
} // namespace

void startLaunchHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (g_to)
        return;
    constexpr std::size_t kHuge = std::size_t(2) << 20;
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
    const std::uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = top & ~(kHuge - 1);
    if (to > from && ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0) {
        g_from = from;
        g_to = to;
    }
#endif
}

void endLaunchHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (!g_to)
        return;
    ::mallopt(M_TOP_PAD, 128 << 10); // the allocator's default
    // The huge pages already there stay; the kernel makes no more of this range, nor
    // fills a half-freed one back up.
    ::madvise(reinterpret_cast<void *>(g_from), g_to - g_from, MADV_NOHUGEPAGE);
    g_from = g_to = 0;
#endif
}
