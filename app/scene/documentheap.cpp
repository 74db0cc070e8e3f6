#include "documentheap.h"

#include <sys/mman.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uintptr_t heapHugePage = std::uintptr_t(2) << 20;
// The allocator's default padding (mallopt(3)).
constexpr int defaultTopPad = 128 * 1024;
// Setting any of its thresholds ends the allocator's own adjustment of its mmap and trim
// thresholds for good. It raises them as large mapped blocks are freed, up to these (the largest
// it goes to on a 64-bit system): where a large document's read, which frees such blocks, would
// have left them.
constexpr int adjustedMmapThreshold = 32 << 20;
constexpr int adjustedTrimThreshold = 2 * adjustedMmapThreshold;
// Below the allocator's smallest mmap threshold, so that each block comes from the heap.
constexpr std::size_t heapProbeBlock = 64 * 1024;
constexpr int maxHeapProbes = 64;
// More than this is not reserved ahead, whatever the file.
constexpr std::size_t maxHeapGrowth = std::size_t(1) << 30;

// Only whole, aligned 2 MB ranges can be huge pages.
void adviseHugePages(std::uintptr_t begin, std::uintptr_t end)
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t start = (begin + heapHugePage - 1) & ~(heapHugePage - 1);
    end &= ~(heapHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    static_cast<void>(begin);
    static_cast<void>(end);
#endif
}

} // namespace

DocumentHeap::DocumentHeap(std::size_t expectedBytes)
{
#ifdef __GLIBC__
    if (expectedBytes < minimumBytes)
        return;
    const std::size_t growth = std::min(expectedBytes, maxHeapGrowth);
    m_active = true;
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, int(growth));
    // The parser's buffers of tens of megabytes come from the growth too, not from mappings of
    // their own in 4 KB pages.
    mallopt(M_MMAP_THRESHOLD, adjustedMmapThreshold);

    // The next block the heap's free top cannot hold makes it grow by the padding; the probes are
    // freed at once and become part of that top. A top left large by an earlier read (not yet
    // trimmed) is used as it is.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t freeTop = mallinfo2().keepcost;
    if (freeTop >= growth) {
        adviseHugePages(before - freeTop, before);
        return;
    }
    void* probes[maxHeapProbes] = {};
    int count = 0;
    while (count < maxHeapProbes) {
        probes[count] = std::malloc(heapProbeBlock);
        if (!probes[count])
            break;
        ++count;
        if (reinterpret_cast<std::uintptr_t>(sbrk(0)) != before)
            break;
    }
    for (int i = count - 1; i >= 0; --i)
        std::free(probes[i]);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (after <= before)
        return;
    m_grown = after - before;
    adviseHugePages(before - std::min(freeTop, before), after);
#else
    static_cast<void>(expectedBytes);
#endif
}

DocumentHeap::~DocumentHeap()
{
#ifdef __GLIBC__
    if (!m_active)
        return;
    mallopt(M_TOP_PAD, defaultTopPad);
    mallopt(M_TRIM_THRESHOLD, adjustedTrimThreshold);
#endif
}
