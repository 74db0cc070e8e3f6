#pragma once

#include "histogram/lookuptables.h"

#include <QImage>

#include <array>

// The live steps of the levels and threshold adjustments on a 32-bit picture, in place; alpha
// stays. Other depths and null pictures are left as they are.
namespace LevelSteps {

// Blue, green and red through tables 0, 2 and 4 (the low byte of each entry).
inline void applyLevels(QImage& image, const IPPLUTS& luts)
{
    LUTapply32(image, luts);
}

// White where the integer mean of blue, green and red lies in [low, high], black elsewhere.
inline void applyThreshold(QImage& image, int low, int high)
{
    if (image.isNull() || image.depth() != 32)
        return;
    // By the sum of the three bytes: one look-up instead of a division per pixel.
    std::array<uchar, 766> bySum{};
    for (int sum = 0; sum < 766; ++sum) {
        const int mean = sum / 3;
        bySum[size_t(sum)] = (mean < low || mean > high) ? 0 : 255;
    }
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const uchar v = bySum[size_t(p[0] + p[1] + p[2])];
            p[0] = v;
            p[1] = v;
            p[2] = v;
        }
    }
}

} // namespace LevelSteps
