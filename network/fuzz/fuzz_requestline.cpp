// Reads arbitrary bytes as the request line a client sends the HTTP image server: only a line
// whose first word is GET asks for the image.
#include "streamserver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool get = StreamServer::isGetRequest(line);
    const bool expected = line.startsWith("GET") && (line.size() == 3 || line.at(3) == ' ' || line.at(3) == '\r'
                                                     || line.at(3) == '\n');
    if (get != expected)
        std::abort();
    return 0;
}
