// Reads arbitrary text as a dotted IPv4 address.
#include "netsysteminfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    sockaddr_in out;
    IPAddress2sockaddr_in(text.c_str(), 80, out);
    return 0;
}
