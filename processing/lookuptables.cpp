/*
 * Remaps the colour bytes of 32-bit images through look-up tables, counts grey levels and whitens
 * a range of them. The functions share no state: tables, histogram and pixels belong to the
 * caller, and image or plane is changed in place.
 */
#include "lookuptables.h"

#include <algorithm>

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
    if (!luts || image.isNull() || image.depth() != 32)
        return;
    // Entries outside 0..255 wrap: only the low byte is stored.
    uchar blue[256], green[256], red[256];
    // Copying to byte tables first means the pixel loop indexes with a byte and can't leave the
    // table; entry 256 isn't used.
    for (int i = 0; i < 256; ++i) {
        blue[i] = uchar(luts->tables[0][i]);
        green[i] = uchar(luts->tables[2][i]);
        red[i] = uchar(luts->tables[4][i]);
    }
    const int width = image.width();
    const qsizetype step = image.bytesPerLine();
    // bits() detaches shared pixel data, so other QImage copies keep their old colours.
    uchar* row = image.bits();
    for (int y = 0; y < image.height(); ++y, row += step) {
        uchar* p = row;
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
    }
}

void sGrayHisto(uchar* plane, int width, int height, int step, GRAYHISTO& histo)
{
    // Cleared before the checks, so a null or empty plane yields an all-zero histogram.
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
        // Leftover pixels of the row: with width 10, two rounds take eight and these two go to
        // table 0.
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
