// Reads arbitrary text as /proc/meminfo: a figure comes out as a whole number of kibibytes, or 0.
#include "netsysteminfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* key : {"MemTotal:", "MemAvailable:", ""}) {
        if (meminfoBytes(text, key) % 1024 != 0)
            std::abort();
    }
    return 0;
}
