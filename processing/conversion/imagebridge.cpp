#include "imagebridge.h"

#include "detections/maskbits.h"

#include <opencv2/imgproc.hpp>

#include <QList>

#include <algorithm>
#include <array>
#include <cfloat>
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

cv::Mat pictureIn(GreyBuffer& buffer, int rows, int cols)
{
    const size_t needed = size_t(std::max(rows, 0)) * size_t(std::max(cols, 0));
    if (!needed)
        return cv::Mat();
    if (buffer.size < needed) {
        buffer.data.reset();
        buffer.data.reset(new uchar[needed]);
        buffer.size = needed;
    }
    return cv::Mat(rows, cols, CV_8UC1, buffer.data.get());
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

quint64 fiveSet(const RowBits& bits, size_t w)
{
    const auto by = [&](int d) { return shifted(bits.data(), bits.size(), w, d); };
    return by(-2) & by(-1) & bits[w] & by(1) & by(2);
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

// A row of the mask as bits, with what it offers the windows around it: its words of five set
// columns (bit j: columns j - 2 .. j + 2 all set), as the upper or lower row of a window, and its
// words moved by two columns (bit j: column j + 2 set), as a row of a window's right column.
// Each is worked out once per row, not once for each of the rows whose windows read it.
struct ScanRow
{
    RowBits bits, five, right;

    void resize(size_t words)
    {
        bits.assign(words, 0);
        five.assign(words, 0);
        right.assign(words, 0);
    }
    // Words from..to (inclusive) of five and right, from the bits as they are.
    void derive(size_t from, size_t to)
    {
        for (size_t w = from; w <= to; ++w) {
            five[w] = fiveSet(bits, w);
            right[w] = shifted(bits.data(), bits.size(), w, 2);
        }
    }
};

// Rows from..to of the scan on the mask as it is (from planes, its rows as bits, when they were
// made beside it), each fill recorded (row, column) and kept in the band's own bits; the mask
// itself is not written.
void scanBand(const cv::Mat& mask, const MaskBits& planes, int from, int to, std::vector<cv::Point>& fills)
{
    const int cols = mask.cols;
    const int lastCol = mask.cols - 7;
    const size_t words = size_t((cols + 63) / 64);

    // Rows r - 2 .. r + 2 in a ring of five, kept equal to the pixels as fills set them.
    ScanRow ring[5];
    for (ScanRow& row : ring)
        row.resize(words);
    auto rowOf = [&ring](int row) -> ScanRow& { return ring[row % 5]; };
    const auto load = [&](int row) {
        ScanRow& scanned = rowOf(row);
        if (planes.words.empty())
            toBits(mask.ptr<uchar>(row), cols, scanned.bits.data(), scanned.bits.size());
        else
            std::copy(planes.row(row), planes.row(row) + words, scanned.bits.begin());
        scanned.derive(0, words - 1);
    };
    for (int row = from - 2; row <= from + 1; ++row)
        load(row);

    RowBits possible(words);
    std::vector<int> chosen;
    for (int r = from; r <= to; ++r) {
        load(r + 2);
        const ScanRow& s0 = rowOf(r - 2);
        ScanRow& s1 = rowOf(r - 1);
        ScanRow& s2 = rowOf(r);
        ScanRow& s3 = rowOf(r + 1);
        const ScanRow& s4 = rowOf(r + 2);

        // Windows that could fill whatever the scan visits: a zero centre, upper and lower rows
        // and right column set. None of these change during the row (fills set pixels behind
        // the scan only), and in most rows there are none at all.
        size_t wordsUsed = 0;
        for (size_t w = 0; w < words; ++w) {
            possible[w] = ~s2.bits[w] & s0.five[w] & s4.five[w] & s1.right[w] & s2.right[w] & s3.right[w];
            if (possible[w])
                wordsUsed = w + 1;
        }
        if (!wordsUsed)
            continue;

        // Which of them the scan visits, decided by the row before any fill of its own: walked
        // from column 2, or from the last three set columns before a window.
        const RowBits& b2 = s2.bits;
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
            if (!bitAt(s1.bits, c - 2) || !bitAt(s2.bits, c - 2) || !bitAt(s3.bits, c - 2))
                continue;
            fills.emplace_back(c, r);
            // The words that read columns c - 1 .. c + 1 follow them.
            const size_t first = size_t(std::max(c - 3, 0) >> 6);
            const size_t last = std::min(size_t((c + 3) >> 6), words - 1);
            for (ScanRow* row : {&s1, &s2, &s3}) {
                setBits(row->bits, c - 1, c + 1);
                row->derive(first, last);
            }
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
namespace {

// The scan over the mask (read as it is, or from its bits when given, which follow the fills).
void fillHoles(cv::Mat& mask, MaskBits& planes)
{
    const int firstRow = 4;
    const int lastRow = mask.rows - 5;
    const int bands = (lastRow - firstRow) / bandRows + 1;
    const auto bandFrom = [&](int b) { return firstRow + b * bandRows; };
    const auto bandTo = [&](int b) { return std::min(lastRow, firstRow + (b + 1) * bandRows - 1); };
    std::vector<std::vector<cv::Point>> fills(size_t(bands), std::vector<cv::Point>{});
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b)
            scanBand(mask, planes, bandFrom(b), bandTo(b), fills[size_t(b)]);
    });

    for (int b = 0; b < bands; ++b) {
        if (b > 0) {
            const std::vector<cv::Point>& before = fills[size_t(b - 1)];
            const int reach = bandTo(b - 1) - 2;
            if (std::any_of(before.begin(), before.end(), [&](const cv::Point& p) { return p.y >= reach; })) {
                fills[size_t(b)].clear();
                scanBand(mask, planes, bandFrom(b), bandTo(b), fills[size_t(b)]);
            }
        }
        for (const cv::Point& p : fills[size_t(b)])
            for (int row = p.y - 1; row <= p.y + 1; ++row) {
                uchar* pixels = mask.ptr<uchar>(row);
                pixels[p.x - 1] = 255;
                pixels[p.x] = 255;
                pixels[p.x + 1] = 255;
                if (!planes.words.empty())
                    for (int c = p.x - 1; c <= p.x + 1; ++c)
                        planes.row(row)[c >> 6] |= quint64(1) << (c & 63);
            }
    }
}

bool fillable(const cv::Mat& mask)
{
    return mask.type() == CV_8UC1 && mask.dims == 2 && mask.rows >= 9 && mask.cols >= 9;
}

// Otsu's threshold of a grey picture, worked out as cv::threshold() does for THRESH_OTSU (the
// same sums in the same order, so the same value), from a histogram counted in stripes side by side.
int otsuThreshold(const cv::Mat& grey)
{
    constexpr int levels = 256;
    // Neighbouring pixels of a flat ground share a level: counted into one table, each count would
    // wait for the one before. Four tables, one per pixel of four in turn, let them run together.
    constexpr int ways = 4;
    using Counts = std::array<std::array<int, levels>, ways>;
    const int stripes = std::max(1, std::min(grey.rows, 16));
    std::vector<Counts> counts(size_t(stripes), Counts{});
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            Counts& h = counts[size_t(k)];
            const int from = int(qint64(grey.rows) * k / stripes);
            const int to = int(qint64(grey.rows) * (k + 1) / stripes);
            for (int y = from; y < to; ++y) {
                const uchar* g = grey.ptr<uchar>(y);
                int x = 0;
                for (; x + ways <= grey.cols; x += ways) {
                    ++h[0][g[x]];
                    ++h[1][g[x + 1]];
                    ++h[2][g[x + 2]];
                    ++h[3][g[x + 3]];
                }
                for (; x < grey.cols; ++x)
                    ++h[0][g[x]];
            }
        }
    });
    int h[levels] = {};
    for (const Counts& part : counts)
        for (const auto& way : part)
            for (int i = 0; i < levels; ++i)
                h[i] += way[size_t(i)];

    double mu = 0;
    const double scale = 1. / (double(grey.cols) * grey.rows);
    for (int i = 0; i < levels; ++i)
        mu += i * double(h[i]);
    mu *= scale;
    double mu1 = 0, q1 = 0;
    double maxSigma = 0;
    int best = 0;
    for (int i = 0; i < levels; ++i) {
        const double p = h[i] * scale;
        mu1 *= q1;
        q1 += p;
        const double q2 = 1. - q1;
        if (std::min(q1, q2) < FLT_EPSILON || std::max(q1, q2) > 1. - FLT_EPSILON)
            continue;
        mu1 = (mu1 + i * p) / q1;
        const double mu2 = (mu - q1 * mu1) / q2;
        const double sigma = q1 * q2 * (mu1 - mu2) * (mu1 - mu2);
        if (sigma > maxSigma) {
            maxSigma = sigma;
            best = i;
        }
    }
    return best;
}

// Row y of the mask: 255 where grey is at most t, else 0; its bits beside it.
void darkRow(const uchar* g, uchar* m, int cols, uchar t, quint64* bits)
{
    const size_t words = size_t((cols + 63) / 64);
    std::fill(bits, bits + words, 0);
    int c = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(char(t));
    for (; c + 16 <= cols; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + c));
        // v <= t exactly where max(v, t) is t.
        const __m128i dark = _mm_cmpeq_epi8(_mm_max_epu8(v, limit), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + c), dark);
        bits[size_t(c >> 6)] |= quint64(unsigned(_mm_movemask_epi8(dark)) & 0xffffu) << (c & 63);
    }
#endif
    for (; c < cols; ++c) {
        const bool dark = g[c] <= t;
        m[c] = dark ? 255 : 0;
        if (dark)
            bits[size_t(c >> 6)] |= quint64(1) << (c & 63);
    }
}

} // namespace

void fillSmallHoles(cv::Mat& mask)
{
    if (!fillable(mask))
        return;
    MaskBits none;
    fillHoles(mask, none);
}

int darkMask(const cv::Mat& grey, cv::Mat& mask)
{
    CV_Assert(grey.type() == CV_8UC1 && grey.dims == 2);
    const int t = otsuThreshold(grey);
    cv::threshold(grey, mask, t, 255, cv::THRESH_BINARY_INV);
    return t;
}

int darkMaskFilled(const cv::Mat& grey, cv::Mat& mask)
{
    CV_Assert(grey.type() == CV_8UC1 && grey.dims == 2);
    const int t = otsuThreshold(grey);
    levelMaskFilled(grey, mask, t);
    return t;
}

void levelMaskFilled(const cv::Mat& grey, cv::Mat& mask, int level)
{
    CV_Assert(grey.type() == CV_8UC1 && grey.dims == 2);
    mask.create(grey.size(), CV_8UC1);
    if (level < 0) {
        mask.setTo(0); // nothing is at most the level: no pixel set, no hole to close
        return;
    }
    if (grey.empty())
        return;
    const uchar t = uchar(std::min(level, 255));
    MaskBits planes;
    const bool withBits = fillable(mask);
    if (withBits) {
        planes.perRow = size_t((grey.cols + 63) / 64);
        planes.words.resize(planes.perRow * size_t(grey.rows));
    }
    std::vector<quint64> scratch(withBits ? 0 : size_t((grey.cols + 63) / 64));
    cv::parallel_for_(cv::Range(0, grey.rows), [&](const cv::Range& range) {
        std::vector<quint64> local(withBits ? 0 : scratch.size());
        for (int y = range.start; y < range.end; ++y)
            darkRow(grey.ptr<uchar>(y), mask.ptr<uchar>(y), grey.cols, t,
                    withBits ? planes.row(y) : local.data());
    });
    if (withBits)
        fillHoles(mask, planes);
}
