#include "smoothgrey.h"

#include "conversion/imagebridge.h"

#include <opencv2/core/utility.hpp>

#include <QSize>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OPTRIX_SMOOTHGREY_AVX2 1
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
        std::int64_t at = std::int64_t(0x8000) * from / to - 0x8000;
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

// Both directions enlarged: each channel of the two source lines blended down first, as Qt's
// four-pixel interpolation does, then across. Bytes from..bytes of the blend, which ends with one
// pixel of zeros so that the last pixel has a right neighbour to read.
void blendDownPlain(const uchar* top, const uchar* below, int yap, int from, int bytes, uchar* blended)
{
    for (int i = from; i < bytes; ++i)
        blended[i] = uchar((unsigned(top[i]) * unsigned(256 - yap) + unsigned(below[i]) * unsigned(yap)) >> 8);
    std::memset(blended + bytes, 0, 4);
}

// New pixels from..to of a line, across the blended source line.
void acrossPlain(const uchar* blended, const Enlarging& across, int from, int to, uchar* line)
{
    for (int x = from; x < to; ++x) {
        const uchar* l = blended + size_t(across.source[size_t(x)]) * 4;
        // Past the last column the weight is 0, and so is the right pixel's part.
        const unsigned right = unsigned(across.weight[size_t(x)]), left = 256 - right;
        unsigned v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = (l[c] * left + l[c + 4] * right) >> 8;
        line[x] = greyOf(v[0], v[1], v[2]);
    }
}

// One source line's sums across for one new pixel, per channel, lowered by 4 bits as Qt lowers
// them before it weighs them down the lines.
void sumAcrossPlain(const Source& source, std::int64_t lineStart, const ReducedTaps& across, int x,
                    std::uint32_t* out)
{
    const std::int64_t start = lineStart + across.first[size_t(x)];
    const std::int16_t* shares = &across.shares[size_t(x) * size_t(across.taps)];
    std::uint32_t acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < across.taps; ++k) {
        const std::uint32_t p = source.at(start + k);
        for (int c = 0; c < 4; ++c)
            acc[c] += ((p >> (8 * c)) & 0xff) * std::uint32_t(shares[k]);
    }
    for (int c = 0; c < 4; ++c)
        out[c] = acc[c] >> 4;
}

// A new line reduced from the kept sums across of the source lines it covers, with their shares
// down; the level is what is above bit 24.
void combinePlain(const std::uint32_t* const* sums, const int* shares, int lines, int from, int to, uchar* line)
{
    for (int x = from; x < to; ++x) {
        std::uint32_t v[3] = {0, 0, 0};
        for (int r = 0; r < lines; ++r)
            for (int c = 0; c < 3; ++c)
                v[c] += sums[r][size_t(x) * 4 + size_t(c)] * std::uint32_t(shares[r]);
        line[x] = greyOf(v[0] >> 24, v[1] >> 24, v[2] >> 24);
    }
}

#if defined(OPTRIX_SMOOTHGREY_AVX2)

#define OPTRIX_AVX2 __attribute__((target("avx2")))

// Eight new pixels, as blue, green, red and x in 32-bit lanes, two pixels a register (pixels 0
// and 1, 2 and 3, ...), to their eight grey levels.
OPTRIX_AVX2 inline void storeGrey8(__m256i p01, __m256i p23, __m256i p45, __m256i p67, uchar* out)
{
    const __m256i weights = _mm256_setr_epi16(short(greyBlue), short(greyGreen), short(greyRed), 0, short(greyBlue),
                                              short(greyGreen), short(greyRed), 0, short(greyBlue), short(greyGreen),
                                              short(greyRed), 0, short(greyBlue), short(greyGreen), short(greyRed), 0);
    // Per half: pixels 0 and 2 (4 and 6) in the low half, 1 and 3 (5 and 7) in the high one;
    // blue with green, then red, summed in pairs.
    const __m256i a = _mm256_madd_epi16(_mm256_packs_epi32(p01, p23), weights);
    const __m256i b = _mm256_madd_epi16(_mm256_packs_epi32(p45, p67), weights);
    __m256i grey = _mm256_hadd_epi32(a, b);
    grey = _mm256_srli_epi32(_mm256_add_epi32(grey, _mm256_set1_epi32(1 << (greyShift - 1))), greyShift);
    const __m128i even = _mm256_castsi256_si128(grey), odd = _mm256_extracti128_si256(grey, 1);
    const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

OPTRIX_AVX2 inline __m256i halves(__m128i low, __m128i high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Two new pixels enlarged across: left and right source pixel of each, channel by channel side
// by side, times their weights (left, right as two 16-bit halves).
OPTRIX_AVX2 inline __m256i acrossTwo(const uchar* blended, int left0, int left1, std::int32_t weights0,
                                     std::int32_t weights1)
{
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + left0));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + left1));
    const __m256i two = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
    const __m256i sideBySide = _mm256_unpacklo_epi16(two, _mm256_srli_si256(two, 8));
    return _mm256_srli_epi32(_mm256_madd_epi16(sideBySide, halves(_mm_set1_epi32(weights0), _mm_set1_epi32(weights1))), 8);
}

OPTRIX_AVX2 void enlargeLineAvx2(const uchar* top, const uchar* below, int yap, int width, const Enlarging& across,
                                 const int* offsets, const std::int32_t* pairs, int toWidth, uchar* blended,
                                 uchar* line)
{
    const int bytes = width * 4;
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upper = _mm256_set1_epi16(short(256 - yap)), lower = _mm256_set1_epi16(short(yap));
    for (; i + 32 <= bytes; i += 32) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), upper),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), lower)), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), upper),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), lower)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + i), _mm256_packus_epi16(lo, hi));
    }
    blendDownPlain(top, below, yap, i, bytes, blended);
    int x = 0;
    for (; x + 8 <= toWidth; x += 8)
        storeGrey8(acrossTwo(blended, offsets[x], offsets[x + 1], pairs[x], pairs[x + 1]),
                   acrossTwo(blended, offsets[x + 2], offsets[x + 3], pairs[x + 2], pairs[x + 3]),
                   acrossTwo(blended, offsets[x + 4], offsets[x + 5], pairs[x + 4], pairs[x + 5]),
                   acrossTwo(blended, offsets[x + 6], offsets[x + 7], pairs[x + 6], pairs[x + 7]), line + x);
    acrossPlain(blended, across, x, toWidth, line);
}

// One source line's sums across for every new pixel, two new pixels at a time.
OPTRIX_AVX2 void sumAcrossAvx2(const Source& source, std::int64_t lineStart, const ReducedTaps& across, int toWidth,
                               std::uint32_t* out)
{
    const int groups = across.taps / 4;
    int x = 0;
    for (; x + 2 <= toWidth; x += 2) {
        const std::int64_t start0 = lineStart + across.first[size_t(x)];
        const std::int64_t start1 = lineStart + across.first[size_t(x) + 1];
        if (start1 + 4 * groups > source.count) {
            // Near the picture's end, where a group of four would read past it.
            sumAcrossPlain(source, lineStart, across, x, out + 4 * x);
            sumAcrossPlain(source, lineStart, across, x + 1, out + 4 * x + 4);
            continue;
        }
        const std::int16_t* pairs0 = &across.pairs[size_t(x) * size_t(groups) * 16];
        const std::int16_t* pairs1 = pairs0 + size_t(groups) * 16;
        __m256i acc = _mm256_setzero_si256();
        for (int g = 0; g < groups; ++g) {
            const __m256i pixels = halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source.pixels + start0 + 4 * g)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(source.pixels + start1 + 4 * g)));
            const __m256i lo = _mm256_unpacklo_epi8(pixels, _mm256_setzero_si256());
            const __m256i hi = _mm256_unpackhi_epi8(pixels, _mm256_setzero_si256());
            const __m256i shares01 = halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs0 + 16 * g)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs1 + 16 * g)));
            const __m256i shares23 = halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs0 + 16 * g + 8)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs1 + 16 * g + 8)));
            // Pixels 0 and 1, then 2 and 3, channel by channel side by side, times their shares.
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_unpacklo_epi16(lo, _mm256_srli_si256(lo, 8)), shares01));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_unpacklo_epi16(hi, _mm256_srli_si256(hi, 8)), shares23));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_srli_epi32(acc, 4));
    }
    for (; x < toWidth; ++x)
        sumAcrossPlain(source, lineStart, across, x, out + 4 * x);
}

// The products down the lines are 32-bit, without overflow: the sums across are under 1 << 18
// and the shares of a new line add up to 1 << 14.
OPTRIX_AVX2 inline __m256i downTwo(const std::uint32_t* const* sums, const int* shares, int lines, int x)
{
    __m256i acc = _mm256_setzero_si256();
    for (int r = 0; r < lines; ++r)
        acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums[r] + 4 * x)),
                                                       _mm256_set1_epi32(shares[r])));
    return _mm256_srli_epi32(acc, 24);
}

OPTRIX_AVX2 void combineAvx2(const std::uint32_t* const* sums, const int* shares, int lines, int toWidth, uchar* line)
{
    int x = 0;
    for (; x + 8 <= toWidth; x += 8)
        storeGrey8(downTwo(sums, shares, lines, x), downTwo(sums, shares, lines, x + 2),
                   downTwo(sums, shares, lines, x + 4), downTwo(sums, shares, lines, x + 6), line + x);
    combinePlain(sums, shares, lines, x, toWidth, line);
}

#endif

bool wideVectors(SmoothGreyCode code)
{
#if defined(OPTRIX_SMOOTHGREY_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return code == SmoothGreyCode::Fastest && avx2;
#else
    static_cast<void>(code);
    return false;
#endif
}

void enlarge(const uchar* bits, std::int64_t bytesPerLine, int width, int height, const QSize& to, uchar* out,
             bool wide)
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
        std::vector<uchar> blended(size_t(width) * 4 + 16);
        for (int y = lines.start; y < lines.end; ++y) {
            const int yap = down.weight[size_t(y)];
            const uchar* top = bits + std::int64_t(down.source[size_t(y)]) * bytesPerLine;
            // A weight of 0 below the last line: the line below is not read.
            const uchar* below = yap > 0 ? top + bytesPerLine : top;
            uchar* line = out + std::int64_t(y) * to.width();
#if defined(OPTRIX_SMOOTHGREY_AVX2)
            if (wide) {
                enlargeLineAvx2(top, below, yap, width, across, offsets.data(), pairs.data(), to.width(),
                                blended.data(), line);
                continue;
            }
#endif
            blendDownPlain(top, below, yap, 0, width * 4, blended.data());
            acrossPlain(blended.data(), across, 0, to.width(), line);
        }
    });
}

// Both directions reduced: the source pixels each new pixel covers are summed across each
// source line with their 14-bit shares, and those sums, lowered by 4 bits, down the lines. Each
// source line's sums across are made once and kept while the new lines that cover it are made.
void reduce(const Source& source, int stride, int width, int height, const QSize& to, uchar* out, bool wide)
{
    const ReducedTaps across(Reducing(width, to.width()));
    const Reducing down(height, to.height());
    cv::parallel_for_(cv::Range(0, to.height()), [&](const cv::Range& lines) {
        int lineTaps = 0;
        for (int y = lines.start; y < lines.end; ++y)
            down.taps(y, [&](int k, int) { lineTaps = std::max(lineTaps, k + 1); });
        const size_t lineSize = size_t(to.width()) * 4;
        std::vector<std::uint32_t> kept(lineSize * size_t(lineTaps) + 8);
        std::vector<std::int64_t> keptLine(size_t(lineTaps), -1);
        std::vector<const std::uint32_t*> sums;
        std::vector<int> shares;
        for (int y = lines.start; y < lines.end; ++y) {
            sums.clear();
            shares.clear();
            down.taps(y, [&](int k, int share) {
                const std::int64_t line = std::int64_t(down.first[size_t(y)]) + k;
                const size_t slot = size_t(line % lineTaps);
                std::uint32_t* across4 = &kept[slot * lineSize];
                if (keptLine[slot] != line) {
#if defined(OPTRIX_SMOOTHGREY_AVX2)
                    if (wide)
                        sumAcrossAvx2(source, line * stride, across, to.width(), across4);
                    else
#endif
                        for (int x = 0; x < to.width(); ++x)
                            sumAcrossPlain(source, line * stride, across, x, across4 + 4 * x);
                    keptLine[slot] = line;
                }
                sums.push_back(across4);
                shares.push_back(share);
            });
            uchar* line = out + std::int64_t(y) * to.width();
#if defined(OPTRIX_SMOOTHGREY_AVX2)
            if (wide) {
                combineAvx2(sums.data(), shares.data(), int(sums.size()), to.width(), line);
                continue;
            }
#endif
            combinePlain(sums.data(), shares.data(), int(sums.size()), 0, to.width(), line);
        }
    });
}

} // namespace

cv::Mat smoothScaledGrey(const QImage& image, int width, int height, GreyBuffer& buffer, SmoothGreyCode code)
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
    const bool wide = wideVectors(code);
    if (wider) {
        enlarge(image.constBits(), image.bytesPerLine(), ws, hs, to, grey.data, wide);
    } else {
        const int stride = int(image.bytesPerLine() / 4);
        const Source source{reinterpret_cast<const std::uint32_t*>(image.constBits()), std::int64_t(stride) * hs};
        reduce(source, stride, ws, hs, to, grey.data, wide);
    }
    return grey;
}
