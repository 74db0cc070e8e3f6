/*
 * Sets both thresholds through mallopt(); the second is tried even if the first is refused.
 */
#include "heapsettings.h"

#include <malloc.h>

namespace SystemHeap {

bool settle()
{
    const bool mapping = mallopt(M_MMAP_THRESHOLD, ownMappingAbove) == 1;
    const bool trim = mallopt(M_TRIM_THRESHOLD, keptFreeAtTop) == 1;
    return mapping && trim;
}

} // namespace SystemHeap
