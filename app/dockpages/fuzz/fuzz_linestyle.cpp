// Reads arbitrary bytes as a line-style file: the value is always one the pickers offer.
#include "dockpages/linestylefiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!LineStyleFiles::offeredWidths().contains(LineStyleFiles::parseValue(bytes, LineStyleFiles::offeredWidths())))
        __builtin_trap();
    if (!LineStyleFiles::offeredDashStyles().contains(
            LineStyleFiles::parseValue(bytes, LineStyleFiles::offeredDashStyles())))
        __builtin_trap();
    return 0;
}
