#include "vuvo/simdescription.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<SimNode> nodes;
    readSimDescription(std::string(reinterpret_cast<const char *>(data), size), nodes);
    return 0;
}
