#include "lookuptables.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <bit>
#include <cstring>

void LUTreset(IPPLUTS* luts)
{
    if (!luts)
        return;
    luts->size = qint32(sizeof(IPPLUTS));
    for (auto& table : luts->tables)
        for (int i = 0; i < 257; ++i)
            table[i] = i;
}

void LUTapply32(QImage& image, IPPLUTS* luts)
{
    if (luts)
        LUTapply32(image, *luts);
}

void LUTapply32(QImage& image, const IPPLUTS& luts)
{
    if (image.isNull() || image.depth() != 32)
        return;
    static_assert(std::endian::native == std::endian::little, "blue is the pixel word's low byte");
    // Each colour's entry already at its byte of the pixel: one word read and written per pixel.
    // Entries outside 0..255 wrap: only the low byte is stored.
    quint32 blue[256], green[256], red[256];
    for (int i = 0; i < 256; ++i) {
        blue[i] = quint32(uchar(luts.tables[0][i]));
        green[i] = quint32(uchar(luts.tables[2][i])) << 8;
        red[i] = quint32(uchar(luts.tables[4][i])) << 16;
    }
    const int width = image.width();
    const qsizetype step = image.bytesPerLine();
    uchar* const first = image.bits();
    // Bands of rows side by side: a 20-megapixel frame is a live step of the levels dialog.
    cv::parallel_for_(cv::Range(0, image.height()), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uchar* p = first + qsizetype(y) * step;
            for (int x = 0; x < width; ++x, p += 4) {
                quint32 v;
                std::memcpy(&v, p, 4);
                v = (v & 0xff000000u) | blue[v & 0xff] | green[(v >> 8) & 0xff] | red[(v >> 16) & 0xff];
                std::memcpy(p, &v, 4);
            }
        }
    });
}

void sGrayHisto(uchar* plane, int width, int height, int step, GRAYHISTO& histo)
{
    std::fill(std::begin(histo.counts), std::end(histo.counts), 0);
    histo.maximum = 0;
    if (!plane || width <= 0 || height <= 0)
        return;
    // Four interleaved tables, so that runs of one level do not wait on their own increments.
    qint32 part[4][256] = {};
    for (int y = 0; y < height; ++y) {
        const uchar* row = plane + qsizetype(y) * step;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            ++part[0][row[x]];
            ++part[1][row[x + 1]];
            ++part[2][row[x + 2]];
            ++part[3][row[x + 3]];
        }
        for (; x < width; ++x)
            ++part[0][row[x]];
    }
    for (int i = 0; i < 256; ++i)
        histo.counts[i] = part[0][i] + part[1][i] + part[2][i] + part[3][i];
    histo.maximum = *std::max_element(std::begin(histo.counts), std::end(histo.counts));
}

void sGrayTresh(uchar* plane, int width, int height, int step, int low, int high)
{
    if (!plane || low > high)
        return;
    for (int y = 0; y < height; ++y) {
        uchar* row = plane + qsizetype(y) * step;
        for (int x = 0; x < width; ++x)
            if (row[x] >= low && row[x] <= high)
                row[x] = 255;
    }
}
