#include "pagesahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

constexpr std::uintptr_t pageBytes = 4096;
// One request a 2 MB page: the writer's next page is ready sooner than with one request for all.
constexpr std::uintptr_t stepBytes = std::uintptr_t(2) << 20;

} // namespace

PagesAhead::PagesAhead(const void* start, std::size_t length)
{
#ifdef MADV_POPULATE_WRITE
    if (!start || length < stepBytes)
        return;
    m_thread = std::thread([this, start, length] {
        // Whole pages: the mapping under the range starts and ends on page boundaries.
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start) & ~(pageBytes - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + length + pageBytes - 1) & ~(pageBytes - 1);
        for (std::uintptr_t at = first; at < end && !m_stop.load(std::memory_order_relaxed); at += stepBytes) {
            // Populating never writes: pages the writer reached already stay as they are. A
            // kernel without the request, or a range no longer mapped, ends the helper.
            if (madvise(reinterpret_cast<void*>(at), std::min(stepBytes, end - at), MADV_POPULATE_WRITE) != 0
                && errno != EINTR)
                break;
        }
    });
#else
    static_cast<void>(start);
    static_cast<void>(length);
#endif
}

PagesAhead::PagesAhead(const QImage& image)
    : PagesAhead(image.isNull() ? nullptr : image.constBits(), image.isNull() ? 0 : std::size_t(image.sizeInBytes()))
{ }

PagesAhead::~PagesAhead()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}
