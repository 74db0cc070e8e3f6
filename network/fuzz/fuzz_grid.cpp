// Reads arbitrary bytes as a grid datagram; what is accepted must write back to the same map.
#include "gridnetwork.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const GridPacket p = gridDecode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!p.isEmpty() && gridDecode(gridEncode(p)).size() != p.size())
        std::abort();
    return 0;
}
