#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Converts a camera frame (a V4L2 pixel format, MJPEG included) in one pass into the layout the
// frame callback takes: RGB32 (alpha 255), RGB24 and 8-bit grey bottom-up with rows padded to 4
// bytes, as bitmaps with a positive height are; YUY2 top-down.
//
// Frames are outside input: a frame shorter than its format needs, an undecodable JPEG or a JPEG
// of another size is refused, never read beyond its length.
class FrameConverter
{
public:
    enum class Target { Rgb32, Rgb24, Grey8, Yuy2 };
    // The widest and highest frame taken, from a camera or a file.
    static constexpr int kMaxSide = 16384;

    FrameConverter();
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // bytesPerLine 0 takes the format's tight row length. False for an unknown pixel format or
    // a size outside 1..kMaxSide.
    bool configure(uint32_t fourcc, int width, int height, uint32_t bytesPerLine, Target target);
    static bool isSupported(uint32_t fourcc);

    size_t outputSize() const;                 // height x output row length
    static uint32_t outputStride(Target target, int width);
    static int bitCount(Target target);

    // The scaler may write a little past the end of the last row it writes.
    static constexpr size_t kOutputPadding = 64;
    // dst holds outputSize() + kOutputPadding bytes.
    bool convert(const uint8_t *src, size_t bytes, uint8_t *dst);

    // Copies rows of rowBytes bytes upside down (the first source row becomes the last), as a
    // receiver brings a bottom-up frame upright. The rows must not overlap. Where the processor
    // has 64-byte streaming stores the copy bypasses the caches; either way it is complete for
    // other threads once this returns.
    static void copyFlipped(const uint8_t *src, size_t srcStride, uint8_t *dst, size_t dstStride, size_t rowBytes,
                            int rows);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
