#include "filterops.h"
#include "filterpixels.h"
#include "pixelfilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace filterops;

namespace {

constexpr float SqrtTwoPi = 2.5066282746310002f;

// Past twice the longer side a Gaussian's outer weights reach no pixel: the blur renormalises
// over the pixels that exist, so a wider kernel gives the same picture.
int widthCap(const QImage& img)
{
    return 2 * std::max(img.width(), img.height()) + 1;
}

bool firstWeightCounts(const std::vector<float>& k)
{
    // truncated(K[0]·255) > 0, and false for a NaN weight.
    return !k.empty() && k[0] * 255.0f >= 1.0f;
}

std::vector<float> blurKernel(float radius, float sigma, int cap)
{
    if (radius > 0) {
        int width = int(std::min<double>(2.0 * std::ceil(double(radius)) + 1.0, cap));
        return gaussianKernel1D(width, sigma);
    }
    int width = 3;
    std::vector<float> kernel = gaussianKernel1D(width, sigma);
    if (!firstWeightCounts(kernel))
        return kernel;
    while (width + 2 <= cap) {
        int next = width + 2;
        std::vector<float> wider = gaussianKernel1D(next, sigma);
        if (!firstWeightCounts(wider))
            break;
        width = next;
        kernel = std::move(wider);
    }
    return kernel;
}

// The window of a line position: pixels j0..j1 under kernel weights from k0 on. Only the
// positions whose whole kernel lies on the line keep the unscaled sum.
struct Span
{
    int j0, j1, k0;
    bool renormalise;
};

Span spanAt(int x, int w, int n)
{
    const int h = w / 2;
    Span s;
    s.j0 = std::max(0, x - h);
    s.j1 = std::min(n - 1, x + h);
    s.k0 = s.j0 - x + h;
    s.renormalise = !(w <= n && x >= h && x <= n - h - 1);
    return s;
}

inline uint channelOf(float sum, float weight, bool renormalise)
{
    const float v = renormalise ? (sum + 0.5f) * (1.0f / weight) : sum + 0.5f;
    // Within a byte: a window whose weights add to under one half would carry into the next channel.
    return v >= 255.0f ? 255u : uint(v);
}

inline QRgb packFloats(const float* acc, float weight, bool renormalise)
{
    // acc in memory order: blue, green, red, alpha.
    return channelOf(acc[3], weight, renormalise) << 24 | channelOf(acc[2], weight, renormalise) << 16
        | channelOf(acc[1], weight, renormalise) << 8 | channelOf(acc[0], weight, renormalise);
}

// Four or eight floats as one value: the plain build's 128-bit registers, or 256-bit ones where
// the processor has them.
typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));

// Vectors go in and out by reference: a vector passed by value would change the calling
// convention between the two builds.
template <typename V>
inline __attribute__((always_inline)) void addWeighed(V& sums, float k, const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    sums += k * v;
}

// truncated(sum + 0.5) within 0..255: channelOf for a full-kernel sum, in a form the compiler
// turns into vector instructions.
inline __attribute__((always_inline)) int roundedLevel(float sum)
{
    const int v = int(sum + 0.5f);
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The sums go through in blocks of this many floats, then one by one.
constexpr int SumBlock = 32;

// Line sums to the bytes they round to (uchar), or to those bytes' floats (float): what the row
// pass hands the column pass.
template <typename Level>
struct Rounded
{
    Level* out;
    void block(int i, const float* sums) const
    {
        // A local pointer: stores through the member would make it reloaded after every byte.
        Level* __restrict o = out + i;
        for (int t = 0; t < SumBlock; ++t)
            o[t] = Level(roundedLevel(sums[t]));
    }
    void one(int i, float sum) const { out[i] = Level(channelOf(sum, 1.0f, false)); }
};

// The sums themselves, for a window to renormalise.
struct PlainSums
{
    float* out;
    void block(int i, const float* sums) const { std::memcpy(out + i, sums, SumBlock * sizeof(float)); }
    void one(int i, float sum) const { out[i] = sum; }
};

// out[i] = Σ k[j]·lines[j][i], added in kernel order from zero as blurLine adds: the same float
// sums, a block of elements side by side.
template <typename V, typename Finish>
inline __attribute__((always_inline)) void tapSums(const float* const* lines, const float* k, int taps, int len,
                                                   const Finish& finish)
{
    constexpr int Lanes = int(sizeof(V) / sizeof(float)), Count = SumBlock / Lanes;
    int i = 0;
    for (; i + SumBlock <= len; i += SumBlock) {
        V acc[Count] = {};
        for (int j = 0; j < taps; ++j)
            for (int c = 0; c < Count; ++c)
                addWeighed(acc[c], k[j], lines[j] + i + c * Lanes);
        float sums[SumBlock];
        std::memcpy(sums, acc, sizeof sums);
        finish.block(i, sums);
    }
    for (; i < len; ++i) {
        float a = 0;
        for (int j = 0; j < taps; ++j)
            a += k[j] * lines[j][i];
        finish.one(i, a);
    }
}

template <typename Finish>
void tapSumsPlain(const float* const* lines, const float* k, int taps, int len, const Finish& finish)
{
    tapSums<Floats4>(lines, k, taps, len, finish);
}

// The same loops with 256-bit vectors. Multiplies and adds stay separate instructions (no fused
// multiply-add), so every sum rounds as in the plain build.
template <typename Finish>
__attribute__((target("avx2"))) void tapSumsAvx2(const float* const* lines, const float* k, int taps, int len,
                                                  const Finish& finish)
{
    tapSums<Floats8>(lines, k, taps, len, finish);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2;
}

template <typename Finish>
void weighLines(const float* const* lines, const float* k, int taps, int len, const Finish& finish)
{
    if (hasAvx2())
        tapSumsAvx2(lines, k, taps, len, finish);
    else
        tapSumsPlain(lines, k, taps, len, finish);
}

// A row premultiplied as Qt converts it. Eight opaque pixels in a row, the common case, are
// found with one test.
void premultiplyRow(QRgb* d, int w)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        QRgb all = d[x];
        for (int i = 1; i < 8; ++i)
            all &= d[x + i];
        if (qAlpha(all) != 255)
            for (int i = 0; i < 8; ++i)
                d[x + i] = premultipliedWord(d[x + i]);
    }
    for (; x < w; ++x)
        d[x] = premultipliedWord(d[x]);
}

// One image row through the kernel, as blurLine does with stride 1, into the floats of the bytes
// blurLine would write.
void blurRow(const float* k, int w, const QRgb* src, float* out, int n, std::vector<float>& line,
             std::vector<const float*>& lines)
{
    const uchar* bytes = reinterpret_cast<const uchar*>(src);
    const int count = 4 * n;
    line.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        line[size_t(i)] = float(bytes[i]);
    const int h = w / 2;
    int innerBegin = n, innerEnd = n;
    if (w <= n) {
        innerBegin = h;
        innerEnd = n - h;
        lines.resize(size_t(w));
        for (int j = 0; j < w; ++j)
            lines[size_t(j)] = line.data() + 4 * (innerBegin - h + j);
        weighLines(lines.data(), k, w, 4 * (innerEnd - innerBegin), Rounded<float>{out + 4 * innerBegin});
    }
    for (int x = 0; x < n; ++x) {
        if (x == innerBegin)
            x = innerEnd;
        if (x >= n)
            break;
        const Span s = spanAt(x, w, n);
        float sum[4] = {0, 0, 0, 0};
        float weight = 0;
        for (int j = s.j0; j <= s.j1; ++j) {
            const float kj = k[s.k0 + j - s.j0];
            const float* p = line.data() + 4 * j;
            for (int c = 0; c < 4; ++c)
                sum[c] += kj * p[c];
            weight += kj;
        }
        const QRgb word = packFloats(sum, weight, true);
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = float((word >> (8 * c)) & 0xff);
    }
}

// Clamped column indexes for offsets -r..r of every x, so inner loops need no bounds test.
std::vector<int> clampedColumns(int width, int r)
{
    std::vector<int> idx(size_t(width + 2 * r));
    for (int i = 0; i < width + 2 * r; ++i)
        idx[size_t(i)] = std::clamp(i - r, 0, width - 1);
    return idx;
}

std::vector<float> gaussian2D(int size, float sigma, bool emboss)
{
    std::vector<float> kernel(size_t(size) * size_t(size));
    const int half = size / 2;
    const float twoSigma2 = 2.0f * sigma * sigma;
    const float norm = 2.0f * float(M_PI) * sigma * sigma;
    size_t i = 0;
    for (int v = -half; v <= half; ++v)
        for (int u = -half; u <= half; ++u, ++i) {
            const float e = std::exp(-float(u * u + v * v) / twoSigma2);
            if (!emboss)
                kernel[i] = e / norm;
            else
                kernel[i] = u == -v ? 0.0f : e * ((u < 0 || v < 0) ? -8.0f : 8.0f) / norm;
        }
    return kernel;
}

} // namespace

namespace filterops {

int gaussianKernelWidth(float radius, float sigma, int maxWidth)
{
    if (radius > 0) {
        const double w = 2.0 * std::ceil(double(radius)) + 1.0;
        return w > maxWidth ? maxWidth : int(w);
    }
    const float twoSigma2 = 2.0f * sigma * sigma;
    const float norm = sigma * SqrtTwoPi;
    for (int w = 5;; w += 2) {
        if (w - 2 >= maxWidth)
            return maxWidth;
        const int half = w / 2;
        float total = 0;
        for (int i = -half; i <= half; ++i)
            total += std::exp(-float(i) * float(i) / twoSigma2) / norm;
        const float edge = std::exp(-float(half) * float(half) / twoSigma2) / norm;
        if (!(edge / total * 65535.0f >= 1.0f))
            return w - 2;
    }
}

std::vector<float> gaussianKernel1D(int& width, float sigma)
{
    if (sigma == 0)
        return {};
    if (width == 0)
        width = 3;
    if (width < 0)
        return {};
    std::vector<float> kernel(size_t(width), 0.0f);
    const int b = int((3 * qint64(width)) / 2);
    const float norm = sigma * SqrtTwoPi;
    const float eighteenSigma2 = 18.0f * sigma * sigma;
    for (int i = -b; i <= b; ++i) {
        const int e = (i + b) / 3;
        if (e < width)
            kernel[size_t(e)] += std::exp(-float(i) * float(i) / eighteenSigma2) / norm;
    }
    float sum = 0;
    for (float k : kernel)
        sum += k;
    for (float& k : kernel)
        k /= sum;
    return kernel;
}

void blurLine(const float* kernel, int width, const QRgb* src, QRgb* dst, int n, int stride)
{
    for (int x = 0; x < n; ++x) {
        const Span s = spanAt(x, width, n);
        float sum[4] = {0, 0, 0, 0};
        float weight = 0;
        for (int j = s.j0; j <= s.j1; ++j) {
            const float kj = kernel[s.k0 + j - s.j0];
            const QRgb p = src[qsizetype(j) * stride];
            sum[0] += kj * float(qBlue(p));
            sum[1] += kj * float(qGreen(p));
            sum[2] += kj * float(qRed(p));
            sum[3] += kj * float(qAlpha(p));
            weight += kj;
        }
        dst[qsizetype(x) * stride] = packFloats(sum, weight, s.renormalise);
    }
}

namespace {

// One pass of a size × size kernel over the picture, edges repeated; `Acc` is the sum's type
// and `level` turns a channel's sum into 0..255. Alpha is the centre pixel's.
template <typename Acc, typename Weight, typename Level>
QImage convolveWindow(const QImage& src, int size, const Weight* kernel, Level level)
{
    const int w = src.width(), h = src.height();
    const int r = size / 2;
    const std::vector<int> cols = clampedColumns(w, r);
    std::vector<const QRgb*> rows(static_cast<size_t>(size));
    QImage out(w, h, src.format());
    for (int y = 0; y < h; ++y) {
        for (int v = -r; v <= r; ++v)
            rows[size_t(v + r)] = row(src, std::clamp(y + v, 0, h - 1));
        QRgb* d = row(out, y);
        for (int x = 0; x < w; ++x) {
            Acc sr = 0, sg = 0, sb = 0;
            const Weight* kk = kernel;
            for (int v = 0; v < size; ++v) {
                const QRgb* line = rows[size_t(v)];
                const int* c = cols.data() + x;
                for (int u = 0; u < size; ++u, ++kk) {
                    const QRgb p = line[c[u]];
                    sr += Acc(*kk) * Acc(qRed(p));
                    sg += Acc(*kk) * Acc(qGreen(p));
                    sb += Acc(*kk) * Acc(qBlue(p));
                }
            }
            d[x] = (rows[size_t(r)][x] & 0xff000000u) | level(sr) << 16 | level(sg) << 8 | level(sb);
        }
    }
    return out;
}

} // namespace

QImage convolveImage(const QImage& src, int size, const float* kernel)
{
    const int w = src.width(), h = src.height();
    if (size % 2 == 0 || w < 3 || h < 3)
        return src.copy();
    const size_t count = size_t(size) * size_t(size);
    float sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += kernel[i];
    if (std::fabs(sum) <= 1e-6f)
        sum = 1;
    std::vector<float> k(kernel, kernel + count);
    for (float& v : k)
        v /= sum;
    return convolveWindow<float>(src, size, k.data(), [](float s) {
        return s < 0 ? 0u : (s > 255 ? 255u : uint(s + 0.5f));
    });
}

QImage convolveImageInt(const QImage& src, int size, const int* kernel, int divisor)
{
    const int w = src.width(), h = src.height();
    if (w < 3 || h < 3 || size < 1 || size % 2 == 0)
        return src.copy();
    if (divisor == 0)
        divisor = 1;
    return convolveWindow<qint64>(src, size, kernel, [divisor](qint64 s) {
        const qint64 q = s / divisor;
        return uint(q < 0 ? 0 : (q > 255 ? 255 : q));
    });
}

PixelInterpolator::PixelInterpolator(const QImage& image)
    : m_image(image), m_width(image.width()), m_height(image.height()), m_colorTable(image.colorTable()),
      m_wide(image.depth() > 8)
{
}

QRgb PixelInterpolator::pixel(int x, int y) const
{
    if (m_wide)
        return row(m_image, y)[x];
    const int index = m_image.constScanLine(y)[x];
    return index < m_colorTable.size() ? m_colorTable[index] : 0;
}

QRgb PixelInterpolator::sample(float x, float y) const
{
    if (m_width < 1 || m_height < 1)
        return 0;
    // The pixel to the right and below stay inside even for an image one pixel wide or high.
    auto limit = [](float v, int top) {
        if (!(v >= 0))
            return 0;
        return v >= float(top) ? top : int(v);
    };
    const int ix = limit(x, std::max(0, m_width - 2)), iy = limit(y, std::max(0, m_height - 2));
    const int ix1 = std::min(ix + 1, m_width - 1), iy1 = std::min(iy + 1, m_height - 1);
    const uint fx = uint((x - std::floor(x)) * 255.0f), fy = uint((y - std::floor(y)) * 255.0f);
    auto mix = [](QRgb a, QRgb b, uint t) {
        QRgb out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint s = ((a >> shift) & 0xff) * (255 - t) + ((b >> shift) & 0xff) * t;
            out |= ((s + (s >> 8) + 0x80) >> 8) << shift;
        }
        return out;
    };
    return mix(mix(pixel(ix, iy), pixel(ix1, iy), fx), mix(pixel(ix, iy1), pixel(ix1, iy1), fx), fy);
}

} // namespace filterops

void filterBlur(QImage& img, int radius)
{
    if (radius <= 0 || img.isNull() || img.width() < 2 * qint64(radius))
        return;
    ensure32(img);
    const bool alpha = img.hasAlphaChannel();
    const int w = img.width(), h = img.height();
    uchar* base = img.bits();
    const qsizetype stride = img.bytesPerLine();
    // Unpremultiplied rows of the window and the one leaving it, so each result row can go
    // straight into the picture's own row.
    const int ringRows = std::min(2 * radius + 2, h);
    std::vector<QRgb> ring(size_t(ringRows) * size_t(w));
    auto slot = [&](int y) { return ring.data() + size_t(y % ringRows) * size_t(w); };
    // Column sums of the window rows, kept running from row to row: the same sums as adding the
    // window rows afresh for every output row.
    std::vector<quint32> cols(size_t(4) * size_t(w), 0);
    int loaded = 0;
    quint64 tableArea = 0;
    std::vector<uchar> quotients;
    auto add = [&](int y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(base + y * stride);
        QRgb* r = slot(y);
        for (int x = 0; x < w; ++x)
            r[x] = unpremultiply(s[x]);
        const uchar* b = reinterpret_cast<const uchar*>(r);
        quint32* c = cols.data();
        for (int i = 0; i < 4 * w; ++i)
            c[i] += b[i];
    };
    auto remove = [&](int y) {
        const uchar* b = reinterpret_cast<const uchar*>(slot(y));
        quint32* c = cols.data();
        for (int i = 0; i < 4 * w; ++i)
            c[i] -= b[i];
    };
    for (int y = 0; y < h; ++y) {
        for (; loaded <= std::min(h - 1, y + radius); ++loaded)
            add(loaded);
        if (y - radius - 1 >= 0)
            remove(y - radius - 1);
        const quint64 rows = quint64(std::min(h - 1, y + radius) - std::max(0, y - radius) + 1);
        QRgb* d = reinterpret_cast<QRgb*>(base + y * stride);
        quint64 total[4] = {0, 0, 0, 0};
        for (int x = 0; x <= std::min(w - 1, radius); ++x)
            for (int c = 0; c < 4; ++c)
                total[c] += cols[size_t(4 * x + c)];
        // Inside the picture every window has the same area: its quotients come from a table.
        const quint64 innerArea = rows * quint64(2 * radius + 1);
        if (innerArea != tableArea) {
            tableArea = innerArea;
            quotients.clear();
            if (innerArea * 255 < (quint64(1) << 22)) {
                quotients.resize(size_t(innerArea * 255 + 1));
                for (size_t t = 0; t < quotients.size(); ++t)
                    quotients[t] = uchar(t / innerArea);
            }
        }
        quint64 lastArea = 0;
        double inv = 0;
        for (int x = 0; x < w; ++x) {
            if (x > 0) {
                if (x + radius < w)
                    for (int c = 0; c < 4; ++c)
                        total[c] += cols[size_t(4 * (x + radius) + c)];
                if (x - radius - 1 >= 0)
                    for (int c = 0; c < 4; ++c)
                        total[c] -= cols[size_t(4 * (x - radius - 1) + c)];
            }
            const quint64 area = rows * quint64(std::min(w - 1, x + radius) - std::max(0, x - radius) + 1);
            if (area != lastArea) {
                lastArea = area;
                inv = 1.0 / double(area);
            }
            uint ch[4];
            if (area == tableArea && !quotients.empty()) {
                for (int c = 0; c < 4; ++c)
                    ch[c] = quotients[size_t(total[c])];
                const QRgb p = ch[3] << 24 | ch[2] << 16 | ch[1] << 8 | ch[0];
                d[x] = alpha ? premultipliedWord(p) : (p | 0xff000000u);
                continue;
            }
            // Integer quotient by way of a reciprocal, corrected to the exact one.
            for (int c = 0; c < 4; ++c) {
                quint64 q = quint64(double(total[c]) * inv);
                if (q * area > total[c])
                    --q;
                else if ((q + 1) * area <= total[c])
                    ++q;
                ch[c] = uint(q);
            }
            const QRgb p = ch[3] << 24 | ch[2] << 16 | ch[1] << 8 | ch[0];
            // Without an alpha channel the result is RGB32: opaque.
            d[x] = alpha ? premultipliedWord(p) : (p | 0xff000000u);
        }
    }
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

void filterGaussianBlur(QImage& img, float radius, float sigma)
{
    if (sigma == 0 || img.isNull())
        return;
    QImage work = takeArgb32(img);
    const std::vector<float> kernel = blurKernel(radius, sigma, widthCap(work));
    const int kw = int(kernel.size());
    const int w = work.width(), h = work.height();
    uchar* base = work.bits();
    const qsizetype stride = work.bytesPerLine();
    // The row pass keeps the rows the column window needs, as the floats of its 8-bit words;
    // the column pass reads only those, never a value it has written, and its result row
    // replaces a source row already used.
    const int ringRows = std::min(kw, h);
    const int count = 4 * w;
    std::vector<float> ring(size_t(ringRows) * size_t(count));
    auto slot = [&](int y) { return ring.data() + size_t(y % ringRows) * size_t(count); };
    std::vector<float> line, acc;
    std::vector<const float*> lines, window;
    int done = 0;
    for (int y = 0; y < h; ++y) {
        const Span s = spanAt(y, kw, h);
        for (; done <= s.j1; ++done)
            blurRow(kernel.data(), kw, reinterpret_cast<const QRgb*>(base + done * stride), slot(done), w, line,
                    lines);
        window.clear();
        float weight = 0;
        for (int j = s.j0; j <= s.j1; ++j) {
            window.push_back(slot(j));
            weight += kernel[size_t(s.k0 + j - s.j0)];
        }
        const float* k = kernel.data() + s.k0;
        const int taps = int(window.size());
        QRgb* d = reinterpret_cast<QRgb*>(base + y * stride);
        if (s.renormalise) {
            acc.resize(size_t(count));
            weighLines(window.data(), k, taps, count, PlainSums{acc.data()});
            for (int x = 0; x < w; ++x)
                d[x] = packFloats(acc.data() + 4 * x, weight, true);
        } else {
            weighLines(window.data(), k, taps, count, Rounded<uchar>{reinterpret_cast<uchar*>(d)});
        }
        premultiplyRow(d, w);
    }
    work.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    img = std::move(work);
}

void filterSharpen(QImage& img, int radius)
{
    if (img.isNull() || radius <= 0)
        return;
    const QImage src = argb32Of(img);
    const int w = src.width(), h = src.height();
    QImage out = src.copy();
    if (w >= 3)
        for (int y = 1; y + 1 < h; ++y) {
            const uchar* up = src.constScanLine(y - 1);
            const uchar* mid = src.constScanLine(y);
            const uchar* down = src.constScanLine(y + 1);
            uchar* d = out.scanLine(y);
            for (int i = 4; i < 4 * (w - 1); ++i)
                d[i] = uchar(clampByte(5 * mid[i] - up[i] - down[i] - mid[i - 4] - mid[i + 4]));
        }
    finishPremultiplied(img, out);
}

void filterGaussianSharpen(QImage& img, float radius, float sigma)
{
    if (sigma == 0 || img.isNull())
        return;
    const int size = gaussianKernelWidth(radius, sigma, widthCap(img));
    std::vector<float> kernel = gaussian2D(size, sigma, false);
    float total = 0;
    for (float k : kernel)
        total += k;
    kernel[kernel.size() / 2] = -2.0f * total;
    finishPremultiplied(img, convolveImage(argb32Of(img), size, kernel.data()));
}

void filterEmboss(QImage& img, float radius, float sigma)
{
    if (sigma == 0 || img.isNull())
        return;
    const int size = gaussianKernelWidth(radius, sigma, widthCap(img));
    const std::vector<float> kernel = gaussian2D(size, sigma, true);
    QImage out = convolveImage(argb32Of(img), size, kernel.data());
    filterEqualize(out);
    finishPremultiplied(img, out);
}

void filterEdge(QImage& img)
{
    const int w = img.width(), h = img.height();
    if (w < 3 || h < 3)
        return;
    QImage work = takeArgb32(img);
    uchar* base = work.bits();
    const qsizetype stride = work.bytesPerLine();
    const int bytes = 4 * w;
    // The source rows above and at y, kept before the result replaces them.
    std::vector<uchar> above(static_cast<size_t>(bytes)), here(static_cast<size_t>(bytes));
    std::copy(base, base + bytes, here.begin());
    std::copy(base, base + bytes, above.begin());
    for (int y = 0; y < h; ++y) {
        const uchar* t = above.data();
        const uchar* m = here.data();
        const uchar* b = y + 1 < h ? base + (y + 1) * stride : here.data();
        uchar* d = base + y * stride;
        auto magnitude = [&](int l, int c, int r) {
            const int gx = (t[r] + 2 * m[r] + b[r]) - (t[l] + 2 * m[l] + b[l]);
            const int gy = (t[l] + 2 * t[c] + t[r]) - (b[l] + 2 * b[c] + b[r]);
            return uchar(std::min(std::abs(gx) + std::abs(gy), 255));
        };
        // Inner bytes in one flat loop, alpha included and overwritten below.
        for (int i = 4; i < bytes - 4; ++i)
            d[i] = magnitude(i - 4, i, i + 4);
        for (int ch = 0; ch < 3; ++ch) {
            d[ch] = magnitude(ch, ch, ch + 4);
            d[bytes - 4 + ch] = magnitude(bytes - 8 + ch, bytes - 4 + ch, bytes - 4 + ch);
        }
        for (int i = 3; i < bytes; i += 4)
            d[i] = 255;
        std::swap(above, here);
        if (y + 1 < h)
            std::copy(b, b + bytes, here.begin());
    }
    // Opaque throughout: premultiplied as it stands.
    work.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    img = std::move(work);
}

void filterAntialias(QImage& img)
{
    if (img.isNull())
        return;
    static const int kernel[9] = {1, 2, 1, 2, 8, 2, 1, 2, 1};
    finishPremultiplied(img, convolveImageInt(argb32Of(img), 3, kernel, 20));
}

void filterDespeckle(QImage& img)
{
    if (img.isNull())
        return;
    QImage work = argb32Of(img).copy();
    const int w = work.width(), h = work.height();
    const int stride = w + 2;
    const size_t cells = size_t(stride) * size_t(h + 2);
    std::vector<uchar> f(cells), g(cells);
    auto cell = [stride](int x, int y) { return size_t(y + 1) * size_t(stride) + size_t(x) + 1; };

    // One hull pass: first into g from f, then back into f from g, over every inner cell.
    auto hull = [&](qsizetype o, int polarity) {
        for (int y = 0; y < h; ++y) {
            const size_t base = cell(0, y);
            for (size_t i = base; i < base + size_t(w); ++i) {
                const int v = f[i], n = f[i + o];
                if (polarity > 0)
                    g[i] = uchar(n >= v + 2 ? v + 1 : v);
                else
                    g[i] = uchar(n <= v - 2 ? v - 1 : v);
            }
        }
        for (int y = 0; y < h; ++y) {
            const size_t base = cell(0, y);
            for (size_t i = base; i < base + size_t(w); ++i) {
                const int v = g[i], back = g[i - o], ahead = g[i + o];
                if (polarity > 0)
                    f[i] = uchar(back >= v + 2 && ahead > v ? v + 1 : v);
                else
                    f[i] = uchar(back <= v - 2 && ahead < v ? v - 1 : v);
            }
        }
    };

    static const int directions[4][2] = {{0, 1}, {1, 0}, {1, 1}, {-1, 1}};
    for (int shift : {16, 8, 0}) { // red, green, blue
        std::fill(f.begin(), f.end(), 0);
        std::fill(g.begin(), g.end(), 0);
        for (int y = 0; y < h; ++y) {
            const QRgb* p = row(std::as_const(work), y);
            uchar* c = f.data() + cell(0, y);
            for (int x = 0; x < w; ++x)
                c[x] = uchar((p[x] >> shift) & 0xff);
        }
        for (const auto& dir : directions) {
            const qsizetype o = qsizetype(dir[1]) * stride + dir[0];
            hull(o, 1);
            hull(-o, 1);
            hull(-o, -1);
            hull(o, -1);
        }
        for (int y = 0; y < h; ++y) {
            QRgb* p = row(work, y);
            const uchar* c = f.data() + cell(0, y);
            for (int x = 0; x < w; ++x)
                p[x] = (p[x] & ~(0xffu << shift)) | uint(c[x]) << shift;
        }
    }
    finishPremultiplied(img, work);
}

void filterCharcoal(QImage& img)
{
    if (img.isNull())
        return;
    filterEdge(img);
    filterBlur(img, 1);
    filterAutoContrast(img);
    img.invertPixels(QImage::InvertRgb);
    filterGrayscale(img);
}

namespace {

// The integer-quotient stretch of the shorter side, so that a circle stays round.
void axisScales(int w, int h, int& xs, int& ys)
{
    xs = ys = 1;
    if (w > h)
        ys = w / h;
    else if (h > w)
        xs = h / w;
}

// The frame the swirl and the implosion share: every pixel inside the circle of the larger
// half-side about the centre (in a square frame, each axis stretched by its scale) takes the
// sample at the offset map(dx, dy, dx² + dy², radius) gives for its own offset; the others stay.
template <typename Map>
void remapInsideCircle(QImage& img, Map map)
{
    if (img.isNull())
        return;
    const QImage src = argb32Of(img);
    const int w = src.width(), h = src.height();
    QImage out(w, h, QImage::Format_RGB32);
    const PixelInterpolator sampler(src);
    const float cx = float(w) / 2, cy = float(h) / 2, radius = std::max(cx, cy);
    int xs, ys;
    axisScales(w, h, xs, ys);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = row(src, y);
        QRgb* d = row(out, y);
        const float dy = (float(y) - cy) * float(ys);
        for (int x = 0; x < w; ++x) {
            const float dx = (float(x) - cx) * float(xs);
            const float d2 = dx * dx + dy * dy;
            if (d2 >= radius * radius) {
                d[x] = s[x] | 0xff000000u;
                continue;
            }
            const auto [sx, sy] = map(dx, dy, d2, radius);
            d[x] = sampler.sample(sx / float(xs) + cx, sy / float(ys) + cy) | 0xff000000u;
        }
    }
    finishPremultiplied(img, out, true);
}

} // namespace

void filterSwirl(QImage& img, float degrees)
{
    const float phi = degrees * float(M_PI) / 180.0f;
    remapInsideCircle(img, [phi](float dx, float dy, float d2, float radius) {
        const float f = 1.0f - std::sqrt(d2) / radius;
        const float a = phi * f * f;
        const float ca = std::cos(a), sa = std::sin(a);
        return std::pair(ca * dx - sa * dy, sa * dx + ca * dy);
    });
}

void filterImplode(QImage& img, float amount)
{
    constexpr float Pi = 3.1415927f;
    remapInsideCircle(img, [amount](float dx, float dy, float d2, float radius) {
        const float factor = d2 == 0 ? 1.0f : std::pow(std::sin(Pi * std::sqrt(d2) / radius * 0.5f), -amount);
        return std::pair(factor * dx, factor * dy);
    });
}
