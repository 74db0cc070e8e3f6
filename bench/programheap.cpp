// Linked into every benchmark: the code under test runs with the allocator settings that the
// program's main() makes first, and so does its reference in the same process.
#include "system/heapsettings.h"

namespace {

const bool heapSettled = SystemHeap::settle();

} // namespace
