#include "smoothgrey.h"

#include "conversion/imagebridge.h"

#include <opencv2/core/utility.hpp>

#include <QSize>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The 15-bit weights of OpenCV's grey conversion of 8-bit pixels (blue, green, red), rounded.
constexpr std::uint32_t greyBlue = 3735, greyGreen = 19235, greyRed = 9798;
constexpr int greyShift = 15;

inline uchar greyOf(std::uint32_t blue, std::uint32_t green, std::uint32_t red)
{
    return uchar((blue * greyBlue + green * greyGreen + red * greyRed + (1u << (greyShift - 1))) >> greyShift);
}

// Where each new pixel of one direction takes its source and its weights from, in Qt's fixed
// point: 16 fractional bits for positions, 8-bit weights when enlarging, 14-bit ones when
// reducing (the whole of a new pixel being 1 << 14).
struct Enlarging
{
    std::vector<int> source;  // the nearer source pixel before the new one's centre
    std::vector<int> weight;  // of the next source pixel, out of 256; 0 at and past the last

    Enlarging(int from, int to) : source(size_t(to)), weight(size_t(to))
    {
        std::int64_t at = std::int64_t(0x8000 * from / to) - 0x8000;
        const std::int64_t step = (std::int64_t(from) << 16) / to;
        for (int i = 0; i < to; ++i, at += step) {
            const std::int64_t whole = at >> 16;
            source[size_t(i)] = int(std::max<std::int64_t>(0, whole));
            weight[size_t(i)] = (whole < 0 || whole >= from - 1) ? 0 : int((at >> 8) & 0xff);
        }
    }
};

struct Reducing
{
    std::vector<int> first;   // the first source pixel a new pixel covers
    std::vector<int> partial; // the share of it, out of 1 << 14
    int full = 0;             // the share of each source pixel wholly covered

    Reducing(int from, int to) : first(size_t(to)), partial(size_t(to))
    {
        const std::int64_t step = (std::int64_t(from) << 16) / to;
        full = ((to << 14) + from - 1) / from;
        std::int64_t at = 0;
        for (int i = 0; i < to; ++i, at += step) {
            first[size_t(i)] = int(at >> 16);
            partial[size_t(i)] = int(((0x10000 - (at & 0xffff)) * full) >> 16);
        }
    }

    // The source pixels of new pixel i, from the first, and their shares, which add up to 1 << 14.
    template <typename Each>
    void taps(int i, Each each) const
    {
        const int part = partial[size_t(i)];
        int k = 0;
        each(k++, part);
        int rest = (1 << 14) - part;
        for (; rest > full; rest -= full)
            each(k++, full);
        each(k, rest);
    }
};

// The picture's pixels, lines of `stride` pixels one after the other. A new pixel's last share can
// fall on the pixel after a line's end (the next line's first, or one past the picture), always
// with a share of 0; past the picture nothing is read.
struct Source
{
    const std::uint32_t* pixels;
    std::int64_t count;

    std::uint32_t at(std::int64_t index) const { return index < count ? pixels[index] : 0u; }
};

#if defined(__SSE2__)

// Four pixels' blue, green, red and x as 32-bit lanes of two registers (pixels 0 and 1, then 2
// and 3) to their four grey levels.
inline void storeGrey4(__m128i first, __m128i second, __m128i third, __m128i fourth, uchar* out)
{
    const __m128i weights = _mm_setr_epi16(short(greyBlue), short(greyGreen), short(greyRed), 0,
                                           short(greyBlue), short(greyGreen), short(greyRed), 0);
    // Blue and green, then red, of each pixel: two sums a pixel.
    const __m128i a = _mm_madd_epi16(_mm_packs_epi32(first, second), weights);
    const __m128i b = _mm_madd_epi16(_mm_packs_epi32(third, fourth), weights);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    __m128i grey = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(1 << (greyShift - 1))), greyShift);
    grey = _mm_packs_epi32(grey, grey);
    grey = _mm_packus_epi16(grey, grey);
    const int four = _mm_cvtsi128_si32(grey);
    std::memcpy(out, &four, 4);
}

#endif

// One line of the blend of two source lines, every byte (x included), out of 256; the line
// ends with one pixel of zeros, so that the last pixel has a right neighbour to read.
void blendLines(const uchar* top, const uchar* below, int bytes, int yap, uchar* out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_set1_epi16(short(256 - yap)), lower = _mm_set1_epi16(short(yap));
    for (; i + 16 <= bytes; i += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), upper),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lower)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), upper),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lower)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < bytes; ++i)
        out[i] = uchar((unsigned(top[i]) * unsigned(256 - yap) + unsigned(below[i]) * unsigned(yap)) >> 8);
    std::memset(out + bytes, 0, 4);
}

void enlarge(const uchar* bits, std::int64_t bytesPerLine, int width, int height, const QSize& to, uchar* out)
{
    const Enlarging across(width, to.width());
    const Enlarging down(height, to.height());
    // Each new pixel's source offset and its pair of weights (left, right) as two 16-bit halves.
    std::vector<int> offsets(size_t(to.width()));
    std::vector<std::int32_t> pairs(size_t(to.width()));
    for (int x = 0; x < to.width(); ++x) {
        offsets[size_t(x)] = across.source[size_t(x)] * 4;
        const int xap = across.weight[size_t(x)];
        pairs[size_t(x)] = std::int32_t(std::uint32_t(256 - xap) | (std::uint32_t(xap) << 16));
    }
    cv::parallel_for_(cv::Range(0, to.height()), [&](const cv::Range& lines) {
        // Each channel of the two source lines blended down first, as Qt's four-pixel
        // interpolation does, then across.
        std::vector<uchar> blended(size_t(width) * 4 + 16);
        for (int y = lines.start; y < lines.end; ++y) {
            const int yap = down.weight[size_t(y)];
            const uchar* top = bits + std::int64_t(down.source[size_t(y)]) * bytesPerLine;
            // A weight of 0 below the last line: the line below is not read.
            blendLines(top, yap > 0 ? top + bytesPerLine : top, width * 4, yap, blended.data());
            uchar* line = out + std::int64_t(y) * to.width();
            int x = 0;
#if defined(__SSE2__)
            const auto across4 = [&](int i) {
                // Left and right pixel, channel by channel side by side, times their weights.
                const __m128i two = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended.data() + offsets[size_t(i)])),
                    _mm_setzero_si128());
                const __m128i sideBySide = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
                return _mm_srli_epi32(_mm_madd_epi16(sideBySide, _mm_set1_epi32(pairs[size_t(i)])), 8);
            };
            for (; x + 4 <= to.width(); x += 4)
                storeGrey4(across4(x), across4(x + 1), across4(x + 2), across4(x + 3), line + x);
#endif
            for (; x < to.width(); ++x) {
                const uchar* l = blended.data() + offsets[size_t(x)];
                const std::uint32_t right = std::uint32_t(pairs[size_t(x)]) >> 16, left = 256 - right;
                std::uint32_t v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = (l[c] * left + l[c + 4] * right) >> 8;
                line[x] = greyOf(v[0], v[1], v[2]);
            }
        }
    });
}

// The source pixels of every new pixel of a line reduced, flattened: each new pixel takes `taps`
// pixels from its first one on, with their shares (0 past its own), so that the sums run alike.
struct ReducedTaps
{
    int taps = 0;
    std::vector<int> first;
    std::vector<std::int16_t> shares; // taps per new pixel
    std::vector<std::int16_t> pairs;  // the same, laid out for the sums four channels at a time

    explicit ReducedTaps(const Reducing& reducing)
    {
        const int count = int(reducing.first.size());
        for (int i = 0; i < count; ++i)
            reducing.taps(i, [&](int k, int) { taps = std::max(taps, k + 1); });
        taps = (taps + 3) / 4 * 4;
        first = reducing.first;
        shares.assign(size_t(count) * size_t(taps), 0);
        for (int i = 0; i < count; ++i)
            reducing.taps(i, [&](int k, int share) { shares[size_t(i) * size_t(taps) + size_t(k)] = std::int16_t(share); });
        // For each four taps: (share 0, share 1) four times, then (share 2, share 3), one pair
        // for each channel.
        const size_t groups = size_t(taps) / 4;
        pairs.resize(size_t(count) * groups * 16);
        for (size_t i = 0; i < size_t(count); ++i)
            for (size_t g = 0; g < groups; ++g)
                for (size_t half = 0; half < 2; ++half)
                    for (size_t c = 0; c < 4; ++c)
                        for (size_t k = 0; k < 2; ++k)
                            pairs[(i * groups + g) * 16 + half * 8 + c * 2 + k] =
                                shares[i * size_t(taps) + g * 4 + half * 2 + k];
    }
};

void reduceScalar(const Source& source, int stride, const Reducing& across, const Reducing& down, const QSize& to,
                  uchar* out)
{
    cv::parallel_for_(cv::Range(0, to.height()), [&](const cv::Range& lines) {
        // Per new pixel and channel: each covered source line's sum across (14-bit weights),
        // lowered by 4 bits, weighed down the lines; the new level is what is above bit 24.
        std::vector<std::uint32_t> sums(size_t(to.width()) * 3);
        for (int y = lines.start; y < lines.end; ++y) {
            std::fill(sums.begin(), sums.end(), 0u);
            const std::int64_t firstLine = std::int64_t(down.first[size_t(y)]) * stride;
            down.taps(y, [&](int row, int rowShare) {
                const std::int64_t lineStart = firstLine + std::int64_t(row) * stride;
                for (int x = 0; x < to.width(); ++x) {
                    const std::int64_t start = lineStart + across.first[size_t(x)];
                    std::uint32_t acc[3] = {0, 0, 0};
                    across.taps(x, [&](int column, int share) {
                        const std::uint32_t p = source.at(start + column);
                        acc[0] += (p & 0xff) * std::uint32_t(share);
                        acc[1] += ((p >> 8) & 0xff) * std::uint32_t(share);
                        acc[2] += ((p >> 16) & 0xff) * std::uint32_t(share);
                    });
                    std::uint32_t* s = &sums[size_t(x) * 3];
                    for (int c = 0; c < 3; ++c)
                        s[c] += (acc[c] >> 4) * std::uint32_t(rowShare);
                }
            });
            uchar* line = out + std::int64_t(y) * to.width();
            for (int x = 0; x < to.width(); ++x) {
                const std::uint32_t* s = &sums[size_t(x) * 3];
                line[x] = greyOf(s[0] >> 24, s[1] >> 24, s[2] >> 24);
            }
        }
    });
}

#if defined(__SSE2__)

// sums (+)= across * share, channel by channel; 32-bit products, without overflow: the sums
// across are under 1 << 18 and the shares of a new line add up to 1 << 14.
__attribute__((target("sse4.1"))) void weighDown(const std::uint32_t* across, int share, int width, bool first,
                                                 std::uint32_t* sums)
{
    const __m128i weight = _mm_set1_epi32(share);
    for (int x = 0; x < width; ++x) {
        const __m128i product = _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(across + 4 * x)), weight);
        __m128i* sum = reinterpret_cast<__m128i*>(sums + 4 * x);
        _mm_storeu_si128(sum, first ? product : _mm_add_epi32(_mm_loadu_si128(sum), product));
    }
}

// One source line's sums across for every new pixel (blue, green, red, x), lowered by 4 bits
// as Qt lowers them before it weighs them down the lines.
__attribute__((target("sse4.1"))) void sumAcross(const Source& source, std::int64_t lineStart,
                                                 const ReducedTaps& across, int width, std::uint32_t* out)
{
    const int groups = across.taps / 4;
    alignas(16) std::uint32_t tail[4];
    for (int x = 0; x < width; ++x) {
        const std::int64_t start = lineStart + across.first[size_t(x)];
        const std::int16_t* pairs = &across.pairs[size_t(x) * size_t(groups) * 16];
        __m128i acc = _mm_setzero_si128();
        for (int g = 0; g < groups; ++g) {
            const std::int64_t at = start + 4 * g;
            const std::uint32_t* four = source.pixels + at;
            if (at + 4 > source.count) {
                // Past the picture's end the shares are 0: read zeros there.
                for (int k = 0; k < 4; ++k)
                    tail[k] = source.at(at + k);
                four = tail;
            }
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
            const __m128i lo = _mm_unpacklo_epi8(pixels, _mm_setzero_si128());
            const __m128i hi = _mm_unpackhi_epi8(pixels, _mm_setzero_si128());
            // Pixels 0 and 1, then 2 and 3, channel by channel side by side, times their shares.
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(lo, _mm_srli_si128(lo, 8)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * g))));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(hi, _mm_srli_si128(hi, 8)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 16 * g + 8))));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_srli_epi32(acc, 4));
    }
}

// The same sums four channels at a time, for new lines first to end; the 32-bit products down
// the lines need SSE4.1. Each source line's sums across are made once and kept while the new
// lines that cover it are made.
__attribute__((target("sse4.1"))) void reduceLines(const Source& source, int stride, const Reducing& down,
                                                   const ReducedTaps& across, const QSize& to, uchar* out,
                                                   int first, int end)
{
    int lineTaps = 0;
    for (int y = first; y < end; ++y)
        down.taps(y, [&](int k, int) { lineTaps = std::max(lineTaps, k + 1); });
    const size_t lineSize = size_t(to.width()) * 4;
    std::vector<std::uint32_t> kept(lineSize * size_t(lineTaps));
    std::vector<std::int64_t> keptLine(size_t(lineTaps), -1);
    std::vector<std::uint32_t> sums(lineSize + 16);
    for (int y = first; y < end; ++y) {
        bool firstLine = true;
        down.taps(y, [&](int k, int share) {
            const std::int64_t line = std::int64_t(down.first[size_t(y)]) + k;
            const size_t slot = size_t(line % lineTaps);
            std::uint32_t* across4 = &kept[slot * lineSize];
            if (keptLine[slot] != line) {
                sumAcross(source, line * stride, across, to.width(), across4);
                keptLine[slot] = line;
            }
            weighDown(across4, share, to.width(), firstLine, sums.data());
            firstLine = false;
        });
        uchar* line = out + std::int64_t(y) * to.width();
        const auto level = [&](int x) {
            return _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&sums[size_t(x) * 4])), 24);
        };
        int x = 0;
        for (; x + 4 <= to.width(); x += 4)
            storeGrey4(level(x), level(x + 1), level(x + 2), level(x + 3), line + x);
        for (; x < to.width(); ++x) {
            const std::uint32_t* v = &sums[size_t(x) * 4];
            line[x] = greyOf(v[0] >> 24, v[1] >> 24, v[2] >> 24);
        }
    }
}

#endif

void reduce(const Source& source, int stride, int width, int height, const QSize& to, uchar* out)
{
    const Reducing across(width, to.width());
    const Reducing down(height, to.height());
#if defined(__SSE2__)
    static const bool sse41 = __builtin_cpu_supports("sse4.1") != 0;
    if (sse41) {
        const ReducedTaps taps(across);
        cv::parallel_for_(cv::Range(0, to.height()), [&](const cv::Range& lines) {
            reduceLines(source, stride, down, taps, to, out, lines.start, lines.end);
        });
        return;
    }
#endif
    reduceScalar(source, stride, across, down, to, out);
}

} // namespace

cv::Mat smoothScaledGrey(const QImage& image, int width, int height, GreyBuffer& buffer)
{
    if (image.isNull() || image.format() != QImage::Format_RGB32 || width < 1 || height < 1)
        return cv::Mat();
    QSize size = image.size().scaled(width, height, Qt::KeepAspectRatio);
    size = size.expandedTo(QSize(1, 1));
    if (size == image.size())
        return cv::Mat();
    // The smooth transformation's own rounding of the scale back to a size.
    const int ws = image.width(), hs = image.height();
    const QSize to(int(double(size.width()) / ws * ws + 0.9999), int(double(size.height()) / hs * hs + 0.9999));
    const bool wider = to.width() >= ws, taller = to.height() >= hs;
    if (to.isEmpty() || wider != taller)
        return cv::Mat();

    cv::Mat grey = pictureIn(buffer, to.height(), to.width());
    const int stride = int(image.bytesPerLine() / 4);
    const Source source{reinterpret_cast<const std::uint32_t*>(image.constBits()), std::int64_t(stride) * hs};
    if (wider)
        enlarge(image.constBits(), image.bytesPerLine(), ws, hs, to, grey.data);
    else
        reduce(source, stride, ws, hs, to, grey.data);
    return grey;
}
