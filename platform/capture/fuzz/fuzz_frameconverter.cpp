// Frame conversion with the format, size and bytes taken from the input: any frame a driver or a
// camera may send, MJPEG included.
#include "capture/frameconverter.h"

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    static const uint32_t codes[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_YUV420,
                                     V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_GREY,
                                     V4L2_PIX_FMT_RGB565, V4L2_PIX_FMT_MJPEG};
    const uint32_t fourcc = codes[data[0] % 10];
    const auto target = FrameConverter::Target(data[1] % 4);
    const int width = 1 + data[2] % 96;
    const int height = 1 + data[3] % 96;
    const uint32_t padding = data[4] % 8;
    FrameConverter conv;
    const uint32_t bytesPerLine = data[5] & 1 ? 0 : uint32_t(width) * 4 + padding;
    if (!conv.configure(fourcc, width, height, bytesPerLine, target))
        return 0;
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    // The frame is exactly the rest of the input, so any read beyond it is caught.
    std::vector<uint8_t> frame(data + 6, data + size);
    conv.convert(frame.data(), frame.size(), out.data());
    return 0;
}
