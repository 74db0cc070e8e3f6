// Camera replies as they can come off the wire: any bytes, with or without a NUL. The value
// functions must stay inside the bytes they are given.
#include "replyparse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // exactly the input, so a read past it is caught
    auto exact = std::make_unique<char[]>(size ? size : 1);
    if (size)
        std::memcpy(exact.get(), data, size);
    const std::size_t pos = ReplyParse::valuePos(exact.get(), size);
    if (pos > size)
        __builtin_trap();
    ReplyParse::number(exact.get(), size, pos);
    ReplyParse::beginsWith(exact.get(), size, pos, "ALIVE");
    ReplyParse::beginsWith(exact.get(), size, pos, "OK");
    for (std::size_t p = 0; p <= size && p < 64; ++p)
        ReplyParse::number(exact.get(), size, p);
    return 0;
}
