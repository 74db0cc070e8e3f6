#include "filterprocessings.h"

#include "conversion/imagebridge.h"
#include "toequalize.h"

#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool isGreyTarget(const QImage& image8, const QImage& image)
{
    return image8.depth() == 8 && image8.size() == image.size();
}

// One inner row of the colour edge filter: each colour byte becomes 255 less the length of its
// Sobel gradient over the original rows above, at and below (truncated, at most 255); the first and
// last pixel take 255 in their colours, and alpha stays. squares holds one row of floats.
void edgeRow(const uchar* up, const uchar* at, const uchar* down, uchar* dst, int w, float* squares)
{
    const int n = 4 * w;
    // Every byte from the second pixel to the one before the last, alpha too (not written back).
    for (int i = 4; i < n - 4; ++i) {
        const int gx = (up[i + 4] + 2 * at[i + 4] + down[i + 4]) - (up[i - 4] + 2 * at[i - 4] + down[i - 4]);
        const int gy = (down[i - 4] + 2 * down[i] + down[i + 4]) - (up[i - 4] + 2 * up[i] + up[i + 4]);
        squares[i] = float(gx * gx + gy * gy);  // exact: below 2^24
    }
    // Correctly rounded, as std::sqrt, several at a time.
    cv::hal::sqrt32f(squares + 4, squares + 4, n - 8);
    for (int i = 4; i < n - 4; ++i) {
        const uchar edge = uchar(255 - std::min(int(squares[i]), 255));
        dst[i] = (i & 3) == 3 ? dst[i] : edge;
    }
    std::memset(dst, 255, 3);
    std::memset(dst + n - 4, 255, 3);
}

} // namespace

int ThresholdOSTU::Operate(QImage& image, QImage& image8, QList<QColor>&, QList<QPointF>&,
                           QList<QPointF>&, QList<_mesuresObjet>&, QMap<QString, double>&, void*)
{
    if (!isGreyTarget(image8, image))
        return 1;
    try {
        // Worked in place in image8: no frame-sized buffer to allocate (and fault in) per run.
        cv::Mat result(image8.height(), image8.width(), CV_8UC1, image8.bits(), size_t(image8.bytesPerLine()));
        cv::Mat grey = result;
        // A refused image must not leave a previous picture's result behind.
        if (!rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                          image.height(), image.depth() / 8))
            return 1;
        // An 8-bit source comes back as a copy of its own.
        if (grey.data != result.data)
            grey.copyTo(result);
        darkMaskFilled(result, result);
        return 0;
    } catch (const cv::Exception&) {
        return 1;
    }
}

int Equalize::Operate(QImage& image, QImage& image8, QList<QColor>&, QList<QPointF>&,
                      QList<QPointF>&, QList<_mesuresObjet>&, QMap<QString, double>&, void*)
{
    if (image.depth() != 32 || !isGreyTarget(image8, image))
        return 1;
    return toEqualize(image8.bits(), int(image8.bytesPerLine()), image.bits(),
                      int(image.bytesPerLine()), image.width(), image.height(), image.depth() / 8,
                      0, 0, 0)
               ? 0
               : 1;
}

void autoAdjustTable(int lo, int hi, int table[256])
{
    if (hi == lo) {
        // The stretch is a step: the general formula would multiply an infinity by zero.
        for (int v = 0; v < 256; ++v)
            table[v] = v <= lo ? 0 : 255;
        return;
    }
    const float gain = 256.0f / float(hi - lo);
    for (int v = 0; v < 256; ++v) {
        const float mapped = gain * float(v - lo);
        table[v] = mapped <= 0.0f ? 0 : mapped >= 255.0f ? 255 : int(mapped);
    }
}

int AutoAdjust::Operate(QImage& image, QImage& image8, QList<QColor>&, QList<QPointF>&,
                        QList<QPointF>&, QList<_mesuresObjet>&, QMap<QString, double>&, void*)
{
    if (image.depth() != 32 || image8.depth() != 8)
        return 1;
    const int w = std::min(image.width(), image8.width());
    const int h = std::min(image.height(), image8.height());

    // The blue bytes go to image8 as they are counted, in bands of rows side by side, each with
    // four partial counts so that runs of equal pixels do not wait on one counter; the table then
    // maps image8 in place, so the frame is read once.
    constexpr int bandCount = 16;
    // Detached here, once: the bands only write through these.
    uchar* const grey = image8.bits();
    const qsizetype greyStep = image8.bytesPerLine();
    const uchar* const colour = image.constBits();
    const qsizetype colourStep = image.bytesPerLine();
    std::vector<std::array<qint64, 256>> bands(bandCount, std::array<qint64, 256>{});
    cv::parallel_for_(cv::Range(0, bandCount), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) {
            qint64 partial[4][256] = {};
            for (int y = h * b / bandCount; y < h * (b + 1) / bandCount; ++y) {
                const uchar* src = colour + qsizetype(y) * colourStep;
                uchar* dst = grey + qsizetype(y) * greyStep;
                int x = 0;
                for (; x + 4 <= w; x += 4) {
                    const uchar v0 = src[4 * x], v1 = src[4 * x + 4], v2 = src[4 * x + 8], v3 = src[4 * x + 12];
                    dst[x] = v0;
                    dst[x + 1] = v1;
                    dst[x + 2] = v2;
                    dst[x + 3] = v3;
                    ++partial[0][v0];
                    ++partial[1][v1];
                    ++partial[2][v2];
                    ++partial[3][v3];
                }
                for (; x < w; ++x)
                    ++partial[0][dst[x] = src[4 * x]];
            }
            for (int v = 0; v < 256; ++v)
                bands[size_t(b)][size_t(v)] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
        }
    });
    qint64 histogram[256] = {};
    for (const auto& band : bands)
        for (int v = 0; v < 256; ++v)
            histogram[v] += band[size_t(v)];
    int lo = 255;
    for (int v = 0; v < 256; ++v) {
        if (histogram[v]) {
            lo = v;
            break;
        }
    }
    // The level under the 16 brightest pixels, so a few hot pixels do not set the white point.
    int hi = 0;
    qint64 above = 0;
    for (int v = 255; v >= 0; --v) {
        above += histogram[v];
        if (above > 16) {
            hi = v;
            break;
        }
    }

    int table[256];
    autoAdjustTable(lo, hi, table);
    uchar bytes[256];
    for (int v = 0; v < 256; ++v)
        bytes[v] = uchar(table[v]);
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uchar* dst = grey + qsizetype(y) * greyStep;
            for (int x = 0; x < w; ++x)
                dst[x] = bytes[dst[x]];
        }
    });
    return 0;
}

int ColorEdges::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>&, QList<QPointF>&,
                        QList<_mesuresObjet>&, QMap<QString, double>&, void*)
{
    if (image.depth() != 32)
        return 1;
    const int w = image.width();
    const int h = image.height();
    if (w == 0 || h == 0)
        return 0;
    // Detached here, once: the bands only write through these.
    uchar* const bits = image.bits();
    const qsizetype step = image.bytesPerLine();
    const size_t rowBytes = size_t(w) * 4;
    const auto row = [&](int y) { return bits + qsizetype(y) * step; };

    // The frame is rewritten in place, in bands of rows side by side. A band reads the original row
    // above its first and the one below its last, which its neighbours rewrite: both are copied
    // before any band starts.
    const int bandCount = std::clamp(h / 32, 1, 64);
    const auto bandStart = [&](int b) { return int(qint64(h) * b / bandCount); };
    std::vector<uchar> edgeRows(size_t(2 * bandCount) * rowBytes);
    const auto above = [&](int b) { return edgeRows.data() + size_t(2 * b) * rowBytes; };
    const auto below = [&](int b) { return edgeRows.data() + size_t(2 * b + 1) * rowBytes; };
    for (int b = 0; b < bandCount; ++b) {
        if (bandStart(b) > 0)
            std::memcpy(above(b), row(bandStart(b) - 1), rowBytes);
        if (bandStart(b + 1) < h)
            std::memcpy(below(b), row(bandStart(b + 1)), rowBytes);
    }

    cv::parallel_for_(cv::Range(0, bandCount), [&](const cv::Range& range) {
        // The original of the row being rewritten and of the one before it, and the squared
        // gradient lengths of one row.
        std::vector<uchar> copies(2 * rowBytes);
        std::vector<float> squares(rowBytes);
        for (int b = range.start; b < range.end; ++b) {
            const int first = bandStart(b), last = bandStart(b + 1);
            uchar* cur = copies.data();
            uchar* prev = copies.data() + rowBytes;
            const uchar* up = above(b);
            std::memcpy(cur, row(first), rowBytes);
            for (int y = first; y < last; ++y) {
                // Rows below this one are not rewritten yet, but for the band's last.
                const uchar* down = y + 1 < last ? row(y + 1) : below(b);
                uchar* dst = row(y);
                if (y == 0 || y == h - 1 || w < 3) {
                    for (int x = 0; x < w; ++x)
                        std::memset(dst + 4 * x, 255, 3);
                } else {
                    edgeRow(up, cur, down, dst, w, squares.data());
                }
                if (y + 1 < last) {
                    std::swap(prev, cur);
                    std::memcpy(cur, row(y + 1), rowBytes);
                    up = prev;
                }
            }
        }
    });
    return 0;
}
