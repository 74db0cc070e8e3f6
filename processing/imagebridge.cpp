#include "imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <QList>

#include <algorithm>
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QList<QRgb>& greyTable()
{
    static const QList<QRgb> table = [] {
        QList<QRgb> t;
        t.reserve(256);
        for (int i = 0; i < 256; ++i)
            t.append(qRgb(i, i, i));
        return t;
    }();
    return table;
}

} // namespace

bool rawToGrayMat(cv::Mat& out, const uchar* data, int bytesPerLine, int width, int height,
                  int bytesPerPixel)
{
    int type = 0;
    switch (bytesPerPixel) {
    case 1: type = CV_8UC1; break;
    case 3: type = CV_8UC3; break;
    case 4: type = CV_8UC4; break;
    default: return false;
    }
    // A stride shorter than a row would read past the end of the buffer.
    if (!data || width <= 0 || height <= 0
        || qint64(bytesPerLine) < qint64(width) * bytesPerPixel)
        return false;

    // The header only reads; the buffer is never written.
    const cv::Mat src(height, width, type, const_cast<uchar*>(data), size_t(bytesPerLine));
    if (bytesPerPixel == 1)
        out = src.clone();
    else
        cv::cvtColor(src, out, bytesPerPixel == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
    return true;
}

cv::Mat QImage2Mat(QImage& image, bool copy)
{
    switch (image.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32: {
        const int type = image.format() == QImage::Format_Indexed8 ? CV_8UC1 : CV_8UC4;
        // Laid over the current buffer without detaching, like the callers drawing into frames expect.
        cv::Mat wrapped(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                        size_t(image.bytesPerLine()));
        return copy ? wrapped.clone() : wrapped;
    }
    case QImage::Format_RGB888: {
        QImage swapped = image.rgbSwapped();
        const cv::Mat wrapped(swapped.height(), swapped.width(), CV_8UC3,
                              const_cast<uchar*>(swapped.constBits()),
                              size_t(swapped.bytesPerLine()));
        return wrapped.clone();
    }
    default:
        return cv::Mat();
    }
}

QImage Mat2QImage(const cv::Mat& mat)
{
    if (mat.empty() || mat.dims != 2)
        return QImage();
    const qsizetype step = qsizetype(mat.step[0]);
    switch (mat.type()) {
    case CV_8UC1: {
        QImage image(mat.data, mat.cols, mat.rows, step, QImage::Format_Indexed8);
        image.setColorTable(greyTable());
        return image;
    }
    case CV_8UC4:
        return QImage(mat.data, mat.cols, mat.rows, step, QImage::Format_RGB32);
    case CV_8UC3:
        return QImage(mat.data, mat.cols, mat.rows, step, QImage::Format_RGB888).rgbSwapped();
    default:
        return QImage();
    }
}

namespace {

// One row of a mask as bits (bit c of the row: pixel c is set), 64 columns a word.
using RowBits = std::vector<quint64>;

void toBits(const uchar* row, int cols, RowBits& bits)
{
    std::fill(bits.begin(), bits.end(), 0);
    int c = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; c + 16 <= cols; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
        const quint64 set = quint64(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) & 0xffff);
        bits[size_t(c >> 6)] |= set << (c & 63);
    }
#endif
    for (; c < cols; ++c)
        if (row[c])
            bits[size_t(c >> 6)] |= quint64(1) << (c & 63);
}

// Word w of the row moved by d columns (|d| <= 2): its bit j is the row's bit 64 w + j + d.
quint64 shifted(const RowBits& bits, size_t w, int d)
{
    if (d == 0)
        return bits[w];
    if (d > 0) {
        const quint64 next = w + 1 < bits.size() ? bits[w + 1] : 0;
        return (bits[w] >> d) | (next << (64 - d));
    }
    const quint64 previous = w > 0 ? bits[w - 1] : 0;
    return (bits[w] << -d) | (previous >> (64 + d));
}

quint64 fiveSet(const RowBits& bits, size_t w)
{
    return shifted(bits, w, -2) & shifted(bits, w, -1) & bits[w] & shifted(bits, w, 1) & shifted(bits, w, 2);
}

bool bitAt(const RowBits& bits, int c)
{
    return (bits[size_t(c >> 6)] >> (c & 63)) & 1;
}

void setBits(RowBits& bits, int from, int to)
{
    for (int c = from; c <= to; ++c)
        bits[size_t(c >> 6)] |= quint64(1) << (c & 63);
}

// The row scan visits a column and moves on by 1 over a set pixel, by 3 after a zero one. It
// lands on one of any three columns in a row, so after three set columns (from column 2 on) it
// is at the last of them whatever came before: from there on its path is known.
int lastSyncBefore(const RowBits& bits, int c, int floor)
{
    for (int q = c - 1; q >= floor; --q)
        if (q >= 4 && bitAt(bits, q) && bitAt(bits, q - 1) && bitAt(bits, q - 2))
            return q;
    return -1;
}

// Rows from..to of the scan on the mask as it is, each fill recorded (row, column) and kept in
// the band's own bits; the mask itself is not written.
void scanBand(const cv::Mat& mask, int from, int to, std::vector<cv::Point>& fills)
{
    const int cols = mask.cols;
    const int lastCol = mask.cols - 7;
    const size_t words = size_t((cols + 63) / 64);

    // Bits of rows r - 2 .. r + 2 in a ring of five, kept equal to the pixels as fills set them.
    RowBits ring[5];
    for (RowBits& bits : ring)
        bits.assign(words, 0);
    auto bitsOf = [&ring](int row) -> RowBits& { return ring[row % 5]; };
    for (int row = from - 2; row <= from + 1; ++row)
        toBits(mask.ptr<uchar>(row), cols, bitsOf(row));

    RowBits possible(words);
    std::vector<int> chosen;
    for (int r = from; r <= to; ++r) {
        toBits(mask.ptr<uchar>(r + 2), cols, bitsOf(r + 2));
        const RowBits& b0 = bitsOf(r - 2);
        RowBits& b1 = bitsOf(r - 1);
        RowBits& b2 = bitsOf(r);
        RowBits& b3 = bitsOf(r + 1);
        const RowBits& b4 = bitsOf(r + 2);

        // Windows that could fill whatever the scan visits: a zero centre, upper and lower rows
        // and right column set. None of these change during the row (fills set pixels behind
        // the scan only), and in most rows there are none at all.
        size_t wordsUsed = 0;
        for (size_t w = 0; w < words; ++w) {
            possible[w] = ~b2[w] & fiveSet(b0, w) & fiveSet(b4, w) & shifted(b1, w, 2) & shifted(b2, w, 2)
                & shifted(b3, w, 2);
            if (possible[w])
                wordsUsed = w + 1;
        }
        if (!wordsUsed)
            continue;

        // Which of them the scan visits, decided by the row before any fill of its own: walked
        // from column 2, or from the last three set columns before a window.
        chosen.clear();
        int next = 2;
        for (size_t w = 0; w < wordsUsed; ++w) {
            quint64 bits = possible[w];
            while (bits) {
                const int c = int(w * 64) + std::countr_zero(bits);
                bits &= bits - 1;
                if (c < 2 || c > lastCol)
                    continue;
                const int q = lastSyncBefore(b2, c, next);
                if (q >= 0)
                    next = q + 1;
                while (next < c)
                    next += bitAt(b2, next) ? 1 : 3;
                if (next == c)
                    chosen.push_back(c);
            }
        }

        for (const int c : chosen) {
            // The left column may have been set by a fill just before.
            if (!bitAt(b1, c - 2) || !bitAt(b2, c - 2) || !bitAt(b3, c - 2))
                continue;
            fills.emplace_back(c, r);
            setBits(b1, c - 1, c + 1);
            setBits(b2, c - 1, c + 1);
            setBits(b3, c - 1, c + 1);
        }
    }
}

constexpr int bandRows = 32;

} // namespace

// The windows are tested in the scan order below, each test seeing the fills before it, so the
// result depends on that order; it is kept exactly. Only windows whose upper and lower rows
// and right column are set can fill, and they are rare: the scan finds the zero columns it
// visits eight at a time from a table and tests just those windows.
// Bands of rows are scanned side by side on the unfilled mask. A band's scan reads rows from two
// above its first, which fills in the last three rows of the band before can change: only then
// is it scanned again, in order, once the fills before it are in the mask.
void fillSmallHoles(cv::Mat& mask)
{
    if (mask.type() != CV_8UC1 || mask.dims != 2 || mask.rows < 9 || mask.cols < 9)
        return;

    const int firstRow = 4;
    const int lastRow = mask.rows - 5;
    const int bands = (lastRow - firstRow) / bandRows + 1;
    const auto bandFrom = [&](int b) { return firstRow + b * bandRows; };
    const auto bandTo = [&](int b) { return std::min(lastRow, firstRow + (b + 1) * bandRows - 1); };
    std::vector<std::vector<cv::Point>> fills(size_t(bands), std::vector<cv::Point>{});
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b)
            scanBand(mask, bandFrom(b), bandTo(b), fills[size_t(b)]);
    });

    for (int b = 0; b < bands; ++b) {
        if (b > 0) {
            const std::vector<cv::Point>& before = fills[size_t(b - 1)];
            const int reach = bandTo(b - 1) - 2;
            if (std::any_of(before.begin(), before.end(), [&](const cv::Point& p) { return p.y >= reach; })) {
                fills[size_t(b)].clear();
                scanBand(mask, bandFrom(b), bandTo(b), fills[size_t(b)]);
            }
        }
        for (const cv::Point& p : fills[size_t(b)])
            for (int row = p.y - 1; row <= p.y + 1; ++row) {
                uchar* pixels = mask.ptr<uchar>(row);
                pixels[p.x - 1] = 255;
                pixels[p.x] = 255;
                pixels[p.x + 1] = 255;
            }
    }
}
