#pragma once

#include "histogram/lookuptables.h"

#include <QImage>
#include <QtGlobal>

#include <algorithm>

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
    // The integer mean lies in [low, high] exactly when the sum of the three bytes lies in
    // [3 low, 3 high + 2]: one unsigned comparison a pixel, made on whole 32-bit pixels so that
    // the compiler does several at once. An empty range starts above the largest sum.
    const qint64 first = std::max<qint64>(0, 3 * qint64(low));
    const qint64 last = std::min<qint64>(765, 3 * qint64(high) + 2);
    const quint32 from = last >= first ? quint32(first) : 766u;
    const quint32 span = last >= first ? quint32(last - first) : 0u;
    // Blue, green and red are the first three bytes of a pixel in memory, alpha the fourth.
    constexpr bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    constexpr quint32 colour = little ? 0x00ffffffu : 0xffffff00u;
    constexpr int shift = little ? 0 : 8;
    const auto step = [from, span](quint32 pixel) {
        const quint32 bytes = pixel >> shift;
        const quint32 sum = (bytes & 255u) + ((bytes >> 8) & 255u) + ((bytes >> 16) & 255u);
        return (pixel & ~colour) | (sum - from <= span ? colour : 0u);
    };
    constexpr int block = 16;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        int x = 0;
        for (; x + block <= width; x += block)
            for (int i = 0; i < block; ++i)
                line[x + i] = step(line[x + i]);
        for (; x < width; ++x)
            line[x] = step(line[x]);
    }
}

} // namespace LevelSteps
