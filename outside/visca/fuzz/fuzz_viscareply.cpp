// Feeds arbitrary bytes, as they may come off the serial line, to the reply framing in pieces
// (each piece's length is its first byte; the very first byte picks the camera address). Every
// reply taken is the camera's header, at most 16 bytes, with its only 0xFF last; what is left
// waiting is shorter than a reply.
#include "visca/viscareply.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned char header = static_cast<unsigned char>(((data[0] & 0x07) + 8) << 4);
    QByteArray pending;
    std::size_t at = 1;
    while (at < size) {
        const std::size_t piece = std::min<std::size_t>(data[at] % 32u, size - at - 1);
        ++at;
        pending.append(reinterpret_cast<const char *>(data + at), qsizetype(piece));
        at += piece;
        for (;;) {
            unsigned char reply[viscaMaxReply];
            const int length = viscaTakeReply(pending, header, reply);
            if (length == 0)
                break;
            if (length < 2 || length > viscaMaxReply || reply[0] != header || reply[length - 1] != 0xFF)
                std::abort();
            for (int i = 1; i < length - 1; ++i)
                if (reply[i] == 0xFF)
                    std::abort();
        }
        if (pending.size() >= viscaMaxReply || (!pending.isEmpty() && static_cast<unsigned char>(pending.at(0)) != header))
            std::abort();
    }
    return 0;
}
