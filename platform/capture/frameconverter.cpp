#include "frameconverter.h"

#include <linux/videodev2.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <turbojpeg.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

AVPixelFormat sourcePixelFormat(uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return AV_PIX_FMT_YUYV422;
    case V4L2_PIX_FMT_UYVY: return AV_PIX_FMT_UYVY422;
    case V4L2_PIX_FMT_NV12: return AV_PIX_FMT_NV12;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420: return AV_PIX_FMT_YUV420P;
    case V4L2_PIX_FMT_BGR24: return AV_PIX_FMT_BGR24;
    case V4L2_PIX_FMT_BGR32: return AV_PIX_FMT_BGR0;
    case V4L2_PIX_FMT_GREY: return AV_PIX_FMT_GRAY8;
    case V4L2_PIX_FMT_RGB565: return AV_PIX_FMT_RGB565LE;
    default: return AV_PIX_FMT_NONE;
    }
}

AVPixelFormat targetPixelFormat(FrameConverter::Target t)
{
    switch (t) {
    case FrameConverter::Target::Rgb32: return AV_PIX_FMT_BGRA;
    case FrameConverter::Target::Rgb24: return AV_PIX_FMT_BGR24;
    case FrameConverter::Target::Grey8: return AV_PIX_FMT_GRAY8;
    case FrameConverter::Target::Yuy2: return AV_PIX_FMT_YUYV422;
    }
    return AV_PIX_FMT_NONE;
}

// Where the first luma byte of a row sits, for the YUV formats; -1 for the others.
int lumaOffset(uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: case V4L2_PIX_FMT_NV12: case V4L2_PIX_FMT_YUV420: case V4L2_PIX_FMT_YVU420: return 0;
    case V4L2_PIX_FMT_UYVY: return 1;
    default: return -1;
    }
}

// Row copies for whole frames. A frame is megabytes written once and read later by another pass:
// streaming stores keep the processor from first reading every destination line into the cache,
// which costs as much again as the copy. Full 64-byte stores, where the processor has them, fill a
// line at once; with 16-byte stores a line leaves the write-combining buffer in parts more often,
// and the copy ran a third slower here. `mask` is OR-ed into every 32-bit word (0 for a plain copy,
// the alpha byte to make pixels opaque); with a mask the row length is a multiple of 4.
void copyWords(const uint8_t *s, uint8_t *t, size_t bytes, uint32_t mask)
{
    if (!mask) {
        std::memcpy(t, s, bytes);
        return;
    }
    for (; bytes >= 4; bytes -= 4, s += 4, t += 4) {
        uint32_t p;
        std::memcpy(&p, s, 4);
        p |= mask;
        std::memcpy(t, &p, 4);
    }
}

using RowCopy = void (*)(const uint8_t *s, uint8_t *t, size_t bytes, uint32_t mask);

#if defined(__SSE2__)
void streamRowSse2(const uint8_t *s, uint8_t *t, size_t bytes, uint32_t mask)
{
    size_t head = (16 - (reinterpret_cast<uintptr_t>(t) & 15)) & 15;
    if (mask && head % 4) {   // pixels off their 4-byte boundaries: rare, kept simple
        copyWords(s, t, bytes, mask);
        return;
    }
    head = std::min(head, bytes);
    copyWords(s, t, head, mask);
    s += head, t += head, bytes -= head;
    const __m128i m = _mm_set1_epi32(int(mask));
    for (; bytes >= 16; bytes -= 16, s += 16, t += 16)
        _mm_stream_si128(reinterpret_cast<__m128i *>(t), _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)), m));
    copyWords(s, t, bytes, mask);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OPTRIX_HAVE_AVX512_ROWS 1
__attribute__((target("avx512f"))) void streamRowAvx512(const uint8_t *s, uint8_t *t, size_t bytes, uint32_t mask)
{
    size_t head = (64 - (reinterpret_cast<uintptr_t>(t) & 63)) & 63;
    if (mask && head % 4) {
        copyWords(s, t, bytes, mask);
        return;
    }
    head = std::min(head, bytes);
    copyWords(s, t, head, mask);
    s += head, t += head, bytes -= head;
    const __m512i m = _mm512_set1_epi32(int(mask));
    for (; bytes >= 128; bytes -= 128, s += 128, t += 128) {
        const __m512i a = _mm512_loadu_si512(s), b = _mm512_loadu_si512(s + 64);
        _mm512_stream_si512(reinterpret_cast<__m512i *>(t), _mm512_or_si512(a, m));
        _mm512_stream_si512(reinterpret_cast<__m512i *>(t + 64), _mm512_or_si512(b, m));
    }
    for (; bytes >= 64; bytes -= 64, s += 64, t += 64)
        _mm512_stream_si512(reinterpret_cast<__m512i *>(t), _mm512_or_si512(_mm512_loadu_si512(s), m));
    copyWords(s, t, bytes, mask);
}
#endif

// The widest streaming copy this processor has; a plain copy without streaming stores when it has
// only 16-byte ones, which were slower than the library's copy for a frame read soon after.
RowCopy rowCopy(bool masked)
{
#if defined(OPTRIX_HAVE_AVX512_ROWS)
    static const bool avx512 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    if (avx512)
        return streamRowAvx512;
#endif
#if defined(__SSE2__)
    if (masked)
        return streamRowSse2;
#endif
    (void)masked;
    return copyWords;
}

// Orders the streaming stores before whatever hands the frame on.
void finishStreaming()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Rows copied with the first source row going last, the source read in memory order: reading
// rows backwards defeats the hardware prefetcher at every row and made a 4K copy 40% slower.
void copyReversed(const uint8_t *src, size_t srcStride, uint8_t *dst, size_t dstStride, size_t rowBytes, int rows,
                  uint32_t mask)
{
    const RowCopy copy = rowCopy(mask != 0);
    for (int y = 0; y < rows; ++y)
        copy(src + size_t(y) * srcStride, dst + size_t(rows - 1 - y) * dstStride, rowBytes, mask);
    finishStreaming();
}

} // namespace

struct FrameConverter::Impl
{
    uint32_t fourcc = 0;
    int width = 0, height = 0;
    uint32_t bytesPerLine = 0;
    Target target = Target::Rgb32;
    SwsContext *sws = nullptr;
    AVPixelFormat swsSource = AV_PIX_FMT_NONE;
    tjhandle jpeg = nullptr;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> tail;   // the last rows of a frame, with room after them for the scaler

    ~Impl()
    {
        reset();
        if (jpeg)
            tjDestroy(jpeg);
    }
    void reset()
    {
        sws_freeContext(sws);
        sws = nullptr;
        swsSource = AV_PIX_FMT_NONE;
    }

    // Camera YUV is taken sample by sample, as OpenCV does.
    bool ensureScaler(AVPixelFormat source)
    {
        if (sws && swsSource == source)
            return true;
        sws_freeContext(sws);
        sws = sws_getContext(width, height, source, width, height, targetPixelFormat(target),
                             SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        swsSource = sws ? source : AV_PIX_FMT_NONE;
        return sws != nullptr;
    }

    // The scaler reads its source a vector at a time, so it may read past the end of a row: into
    // the next rows inside a frame, out of the caller's buffer after the frame's last row. The
    // last rows (at least kOverread bytes of every plane) are therefore scaled from a copy with
    // room after it.
    bool scaleRows(const uint8_t *const planes[4], const int strides[4], uint8_t *const dstPlanes[4],
                   const int dstStrides[4])
    {
        const bool halfHeightChroma = fourcc == V4L2_PIX_FMT_YUV420 || fourcc == V4L2_PIX_FMT_YVU420
                                      || fourcc == V4L2_PIX_FMT_NV12;
        constexpr int kOverread = 512;
        int tailRows = 1;
        for (int p = 0; p < 4 && planes[p]; ++p) {
            const int shift = p > 0 && halfHeightChroma ? 1 : 0;
            tailRows = std::max(tailRows, ((kOverread + strides[p] - 1) / std::max(strides[p], 1) + 1) << shift);
        }
        // Slices of a picture with half-height chroma start on an even row.
        const int split = std::max(0, halfHeightChroma ? (height - tailRows) & ~1 : height - tailRows);
        int done = split > 0 ? sws_scale(sws, planes, strides, 0, split, dstPlanes, dstStrides) : 0;
        constexpr size_t kRoom = 1024, kAlign = 64;
        size_t offsets[4] = {}, size = 0;
        size_t tailBytes[4] = {};
        const uint8_t *from[4] = {};
        for (int p = 0; p < 4 && planes[p]; ++p) {
            const int shift = p > 0 && halfHeightChroma ? 1 : 0;
            const size_t first = size_t(split >> shift), end = size_t((height + shift) >> shift);
            from[p] = planes[p] + first * size_t(strides[p]);
            tailBytes[p] = (end - first) * size_t(strides[p]);
            offsets[p] = size;
            size += (tailBytes[p] + kRoom + kAlign - 1) / kAlign * kAlign;
        }
        tail.assign(size + kAlign, 0);
        uint8_t *base = tail.data() + (kAlign - reinterpret_cast<uintptr_t>(tail.data()) % kAlign) % kAlign;
        const uint8_t *tailPlanes[4] = {};
        for (int p = 0; p < 4 && planes[p]; ++p) {
            std::memcpy(base + offsets[p], from[p], tailBytes[p]);
            tailPlanes[p] = base + offsets[p];
        }
        done += sws_scale(sws, tailPlanes, strides, split, height - split, dstPlanes, dstStrides);
        return done == height;
    }

    bool scale(const uint8_t *const planes[4], const int strides[4], uint8_t *dst)
    {
        const int stride = int(outputStride(target, width));
        uint8_t *dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
        int dstStrides[4] = {stride, 0, 0, 0};
        if (target != Target::Yuy2) {
            // Bottom-up bitmap: the first picture row goes last.
            dstPlanes[0] = dst + size_t(height - 1) * stride;
            dstStrides[0] = -stride;
        }
        return scaleRows(planes, strides, dstPlanes, dstStrides);
    }

    // A format whose every source row makes one picture row, by OpenCV's vectorised conversion
    // straight into the bitmap's rows from the bottom up, the rows shared among OpenCV's threads.
    bool convertRowsFlipped(const uint8_t *src, int sourceType, int code, uint8_t *dst) const
    {
        const size_t out = outputStride(target, width);
        const int dstType = target == Target::Rgb32 ? CV_8UC4 : CV_8UC3;
        try {
            cv::parallel_for_(cv::Range(0, height), [&](const cv::Range &rows) {
                for (int y = rows.start; y < rows.end; ++y) {
                    const cv::Mat s(1, width, sourceType, const_cast<uint8_t *>(src) + size_t(y) * bytesPerLine);
                    cv::Mat t(1, width, dstType, dst + size_t(height - 1 - y) * out);
                    cv::cvtColor(s, t, code);
                }
            }, std::max(1.0, height / 16.0));
        } catch (const cv::Exception &) {
            return false;
        }
        return true;
    }

    bool convertRaw(const uint8_t *src, size_t bytes, uint8_t *dst)
    {
        const uint8_t *planes[4] = {src, nullptr, nullptr, nullptr};
        int strides[4] = {int(bytesPerLine), 0, 0, 0};
        const size_t rows = size_t(height);
        size_t needed = rows * bytesPerLine;
        if (fourcc == V4L2_PIX_FMT_YUV420 || fourcc == V4L2_PIX_FMT_YVU420) {
            const size_t chromaStride = bytesPerLine / 2, chromaRows = (rows + 1) / 2;
            const uint8_t *first = src + rows * bytesPerLine;
            const uint8_t *second = first + chromaRows * chromaStride;
            const bool swap = fourcc == V4L2_PIX_FMT_YVU420;
            planes[1] = swap ? second : first;
            planes[2] = swap ? first : second;
            strides[1] = strides[2] = int(chromaStride);
            needed += 2 * chromaRows * chromaStride;
        } else if (fourcc == V4L2_PIX_FMT_NV12) {
            planes[1] = src + rows * bytesPerLine;
            strides[1] = int(bytesPerLine);
            needed += (rows + 1) / 2 * bytesPerLine;
        }
        if (bytes < needed)
            return false;
        AVPixelFormat source = sourcePixelFormat(fourcc);
        if (fourcc == V4L2_PIX_FMT_RGB565) {
            // Widened by shifting, low bits zero, as the other conversions of the program do.
            scratch.resize(size_t(width) * height * 4);
            for (int y = 0; y < height; ++y) {
                const uint8_t *s = src + size_t(y) * bytesPerLine;
                uint8_t *t = scratch.data() + size_t(y) * width * 4;
                for (int x = 0; x < width; ++x, s += 2, t += 4) {
                    const unsigned p = unsigned(s[0]) | unsigned(s[1]) << 8;
                    t[0] = uint8_t((p & 0x1F) << 3);
                    t[1] = uint8_t(((p >> 5) & 0x3F) << 2);
                    t[2] = uint8_t((p >> 11) << 3);
                    t[3] = 255;
                }
            }
            planes[0] = scratch.data();
            strides[0] = width * 4;
            source = AV_PIX_FMT_BGR0;
        }
        if (source == AV_PIX_FMT_BGR0 && target == Target::Rgb32) {
            // The fourth byte of this format is undefined: copy with alpha forced, flipping rows.
            // Most of a live RGB32 stream's work: each row once, alpha forced, rows reversed.
            copyReversed(planes[0], size_t(strides[0]), dst, outputStride(target, width), size_t(width) * 4, height,
                         0xFF000000u);
            return true;
        }
        const bool packedYuv = fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_UYVY;
        if (packedYuv && (target == Target::Rgb32 || target == Target::Rgb24)) {
            const bool yuyv = fourcc == V4L2_PIX_FMT_YUYV;
            const int code = target == Target::Rgb32 ? (yuyv ? cv::COLOR_YUV2BGRA_YUY2 : cv::COLOR_YUV2BGRA_UYVY)
                                                     : (yuyv ? cv::COLOR_YUV2BGR_YUY2 : cv::COLOR_YUV2BGR_UYVY);
            return convertRowsFlipped(src, CV_8UC2, code, dst);
        }
        if (target == Target::Grey8 && lumaOffset(fourcc) >= 0) {
            // Grey from YUV is the luma brought to full range, read in place.
            const int step = fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_UYVY ? 2 : 1;
            const size_t out = outputStride(target, width);
            static const auto lut = [] {
                std::array<uint8_t, 256> t{};
                for (int v = 0; v < 256; ++v)
                    t[size_t(v)] = uint8_t(std::clamp(((v - 16) * 255 * 2 + 219) / (2 * 219), 0, 255));
                return t;
            }();
            for (int y = 0; y < height; ++y) {
                const uint8_t *s = src + size_t(y) * bytesPerLine + lumaOffset(fourcc);
                uint8_t *t = dst + size_t(height - 1 - y) * out;
                for (int x = 0; x < width; ++x, s += step)
                    t[x] = lut[*s];
            }
            return true;
        }
        if (target == Target::Grey8) {
            // Grey from colour through a top-down BGR picture: a rare target, kept simple.
            Target wanted = target;
            target = Target::Rgb24;
            sws_freeContext(sws);
            sws = nullptr;
            const bool ok = ensureScaler(source);
            std::vector<uint8_t> bgr(size_t(width) * height * 3 + kOutputPadding);
            uint8_t *bgrPlanes[4] = {bgr.data(), nullptr, nullptr, nullptr};
            int bgrStrides[4] = {width * 3, 0, 0, 0};
            const bool scaled = ok && scaleRows(planes, strides, bgrPlanes, bgrStrides);
            target = wanted;
            if (!scaled)
                return false;
            const size_t out = outputStride(target, width);
            for (int y = 0; y < height; ++y) {
                const uint8_t *s = bgr.data() + size_t(y) * width * 3;
                uint8_t *t = dst + size_t(height - 1 - y) * out;
                for (int x = 0; x < width; ++x, s += 3)
                    t[x] = uint8_t((s[0] * 1868 + s[1] * 9617 + s[2] * 4899 + 8192) >> 14);   // BT.601 weights
            }
            return true;
        }
        if (!ensureScaler(source))
            return false;
        return scale(planes, strides, dst);
    }

    // libjpeg-turbo decodes into the bitmap itself, bottom-up where the target is a bitmap, with
    // its own colour conversion and smooth chroma upsampling: the picture image programs show.
    // A frame with any fault (cut short, damaged data, another size) is refused whole rather
    // than shown torn; the decoder stops at the first warning.
    bool convertJpeg(const uint8_t *src, size_t bytes, uint8_t *dst)
    {
        if (!jpeg)
            jpeg = tjInitDecompress();
        if (!jpeg || bytes == 0 || bytes > size_t(INT32_MAX))
            return false;
        int w = 0, h = 0, subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(jpeg, src, static_cast<unsigned long>(bytes), &w, &h, &subsampling, &colourspace) < 0
            || w != width || h != height)
            return false;
        constexpr int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
        if (target == Target::Yuy2) {
            // A rare target, through a top-down BGR picture and the scaler.
            scratch.resize(size_t(width) * height * 3);
            if (tjDecompress2(jpeg, src, static_cast<unsigned long>(bytes), scratch.data(), width, width * 3, height,
                              TJPF_BGR, flags) < 0)
                return false;
            const uint8_t *planes[4] = {scratch.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {width * 3, 0, 0, 0};
            return ensureScaler(AV_PIX_FMT_BGR24) && scale(planes, strides, dst);
        }
        // BGRA is BGRX with the fourth byte promised to be 255: an opaque RGB32 pixel.
        const int format = target == Target::Rgb32 ? TJPF_BGRA : target == Target::Rgb24 ? TJPF_BGR : TJPF_GRAY;
        return tjDecompress2(jpeg, src, static_cast<unsigned long>(bytes), dst, width,
                             int(outputStride(target, width)), height, format, flags | TJFLAG_BOTTOMUP)
               == 0;
    }
};

FrameConverter::FrameConverter() : d(std::make_unique<Impl>()) {}
FrameConverter::~FrameConverter() = default;

bool FrameConverter::isSupported(uint32_t fourcc)
{
    return fourcc == V4L2_PIX_FMT_MJPEG || sourcePixelFormat(fourcc) != AV_PIX_FMT_NONE;
}

bool FrameConverter::configure(uint32_t fourcc, int width, int height, uint32_t bytesPerLine, Target target)
{
    d->reset();
    d->fourcc = 0;
    if (!isSupported(fourcc) || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    uint32_t tight = 0;
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: case V4L2_PIX_FMT_UYVY: case V4L2_PIX_FMT_RGB565: tight = uint32_t(width) * 2; break;
    case V4L2_PIX_FMT_BGR24: tight = uint32_t(width) * 3; break;
    case V4L2_PIX_FMT_BGR32: tight = uint32_t(width) * 4; break;
    case V4L2_PIX_FMT_MJPEG: tight = 0; break;
    default: tight = uint32_t(width); break;   // planar and grey: the luma row
    }
    if (bytesPerLine == 0)
        bytesPerLine = tight;
    if (bytesPerLine < tight || bytesPerLine > tight + 4096)
        return false;
    // Two pixels share their chroma across the row: an odd width leaves the last one half a pair
    // (and the chroma rows of the 4:2:0 formats shorter than their samples).
    const bool pairedChroma = fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_UYVY || fourcc == V4L2_PIX_FMT_NV12
                              || fourcc == V4L2_PIX_FMT_YUV420 || fourcc == V4L2_PIX_FMT_YVU420;
    if (pairedChroma && width % 2)
        return false;
    d->fourcc = fourcc;
    d->width = width;
    d->height = height;
    d->bytesPerLine = bytesPerLine;
    d->target = target;
    return true;
}

uint32_t FrameConverter::outputStride(Target target, int width)
{
    return ((uint32_t(width) * uint32_t(bitCount(target)) + 31) & ~31u) / 8;
}

int FrameConverter::bitCount(Target target)
{
    switch (target) {
    case Target::Rgb32: return 32;
    case Target::Rgb24: return 24;
    case Target::Grey8: return 8;
    case Target::Yuy2: return 16;
    }
    return 0;
}

size_t FrameConverter::outputSize() const
{
    return d->fourcc ? size_t(d->height) * outputStride(d->target, d->width) : 0;
}

void FrameConverter::copyFlipped(const uint8_t *src, size_t srcStride, uint8_t *dst, size_t dstStride,
                                 size_t rowBytes, int rows)
{
    if (src && dst && rows > 0)
        copyReversed(src, srcStride, dst, dstStride, rowBytes, rows, 0);
}

bool FrameConverter::convert(const uint8_t *src, size_t bytes, uint8_t *dst)
{
    if (!d->fourcc || !src || !dst)
        return false;
    if (d->fourcc == V4L2_PIX_FMT_MJPEG)
        return d->convertJpeg(src, bytes, dst);
    return d->convertRaw(src, bytes, dst);
}
