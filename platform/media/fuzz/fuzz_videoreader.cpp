// Reads arbitrary bytes as a video file from memory: every frame that decodes is converted, and
// a seek back reads one more. Seed it with small files of each container (make-seeds.sh).
#include "media/videoreader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    av_log_set_level(AV_LOG_QUIET);
    media::VideoReader reader;
    if (!reader.openMemory(data, size)) {
        if (reader.lastError().empty())
            __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> pixels(size_t(reader.width()) * 4 * size_t(reader.height()));
    for (int i = 0; i < 50; ++i) {
        const auto r = reader.readFrame(pixels.data(), reader.width() * 4);
        if (r == media::VideoReader::Result::Error && reader.lastError().empty())
            __builtin_trap();
        if (r != media::VideoReader::Result::Frame)
            break;
    }
    if (reader.seekMs(0))
        reader.readFrame(pixels.data(), reader.width() * 4);
    return 0;
}
