#include "filterprocessings.h"

#include "conversion/imagebridge.h"
#include "toequalize.h"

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
    // Original rows y - 1, y and y + 1 in a ring of three copies, since rows above are rewritten.
    const size_t rowBytes = size_t(w) * 4;
    std::vector<uchar> ring(3 * rowBytes);
    const auto slot = [&](int row) { return ring.data() + size_t(row % 3) * rowBytes; };
    std::memcpy(slot(0), image.constScanLine(0), rowBytes);
    if (h > 1)
        std::memcpy(slot(1), image.constScanLine(1), rowBytes);
    for (int y = 0; y < h; ++y) {
        if (y >= 1 && y + 1 < h)
            std::memcpy(slot(y + 1), image.constScanLine(y + 1), rowBytes);
        const uchar* prev = slot(y + 2);
        const uchar* cur = slot(y);
        const uchar* next = slot(y + 1);
        uchar* dst = image.scanLine(y);
        if (y == 0 || y == h - 1 || w < 3) {
            for (int x = 0; x < w; ++x)
                std::memset(dst + 4 * x, 255, 3);
            continue;
        }
        std::memset(dst, 255, 3);
        std::memset(dst + 4 * (w - 1), 255, 3);
        for (int x = 1; x < w - 1; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int l = 4 * (x - 1) + c, m = 4 * x + c, r = 4 * (x + 1) + c;
                const int gx = (prev[r] + 2 * cur[r] + next[r]) - (prev[l] + 2 * cur[l] + next[l]);
                const int gy = (next[l] + 2 * next[m] + next[r]) - (prev[l] + 2 * prev[m] + prev[r]);
                const int mag = int(std::sqrt(float(gx * gx + gy * gy)));
                dst[m] = uchar(255 - std::min(mag, 255));
            }
        }
    }
    return 0;
}
