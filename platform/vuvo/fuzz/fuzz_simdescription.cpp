#include "vuvo/simdescription.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<SimNode> nodes;
    // Any answer will do: only that it reads within the text is checked.
    static_cast<void>(readSimDescription(std::string(reinterpret_cast<const char *>(data), size), nodes));
    return 0;
}
