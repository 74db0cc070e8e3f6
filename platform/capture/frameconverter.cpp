#include "frameconverter.h"

#include <linux/videodev2.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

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

// The JPEG decoder's full-range formats, named as their plain twins with the range set apart.
AVPixelFormat plainFormat(AVPixelFormat f, bool &fullRange)
{
    fullRange = true;
    switch (f) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = f == AV_PIX_FMT_GRAY8; return f;
    }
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

uint8_t clampToByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// JFIF full-range YCbCr to RGB in 16-bit fixed point with the customary rounding, so that decoded
// frames agree with what image programs show. Filled once.
struct JfifTables
{
    int crToR[256], cbToB[256], crToG[256], cbToG[256];
};

const JfifTables &jfifTables()
{
    static const JfifTables tables = [] {
        constexpr int bits = 16;
        constexpr int64_t half = int64_t(1) << (bits - 1);
        auto fix = [](double v) { return int64_t(v * (1 << bits) + 0.5); };
        JfifTables t{};
        for (int i = 0; i < 256; ++i) {
            const int64_t x = i - 128;
            t.crToR[i] = int((fix(1.40200) * x + half) >> bits);
            t.cbToB[i] = int((fix(1.77200) * x + half) >> bits);
            t.crToG[i] = int(-fix(0.71414) * x);
            t.cbToG[i] = int(-fix(0.34414) * x + half);
        }
        return t;
    }();
    return tables;
}

// One row of full-resolution YCbCr into BGR or BGRA (alpha 255).
template<int PixelBytes>
void yccRowToBgr(const uint8_t *luma, const uint8_t *cb, const uint8_t *cr, int width, uint8_t *t, const JfifTables &k)
{
    for (int x = 0; x < width; ++x, t += PixelBytes) {
        const int l = luma[x], b = cb[x], r = cr[x];
        t[0] = clampToByte(l + k.cbToB[b]);
        t[1] = clampToByte(l + ((k.cbToG[b] + k.crToG[r]) >> 16));
        t[2] = clampToByte(l + k.crToR[r]);
        if constexpr (PixelBytes == 4)
            t[3] = 255;
    }
}

// One row of chroma brought to full resolution. JPEG chroma sits centred between the luma
// samples; the usual "fancy" upsampling weighs the nearer chroma sample 3/4 and the farther 1/4
// in each direction, with the rows and columns at the picture's borders repeated and the
// rounding bias alternating between neighbouring outputs. Narrow planes (two samples or less)
// are upsampled by repetition, as decoders do. Chroma at full size, at half width, or at half
// width and height; `out` holds 2 * plane width + 1 bytes.
void upsampleChromaRow(const uint8_t *plane, int stride, int chromaWidth, int chromaHeight, int hShift,
                       int vShift, int row, uint8_t *out, int *sums)
{
    const int cy = row >> vShift;
    const uint8_t *near = plane + size_t(cy) * stride;
    const int cw = chromaWidth;
    const bool fancyH = hShift == 1 && cw > 2;
    if (vShift == 0 || (hShift == 1 && !fancyH)) {
        if (hShift == 0) {
            std::memcpy(out, near, size_t(cw));
        } else if (!fancyH) {
            for (int i = 0; i < cw; ++i)
                out[2 * i] = out[2 * i + 1] = near[i];
        } else {
            out[0] = near[0];
            out[1] = uint8_t((near[0] * 3 + near[1] + 2) >> 2);
            for (int i = 1; i < cw - 1; ++i) {
                const int v = near[i] * 3;
                out[2 * i] = uint8_t((v + near[i - 1] + 1) >> 2);
                out[2 * i + 1] = uint8_t((v + near[i + 1] + 2) >> 2);
            }
            out[2 * cw - 2] = uint8_t((near[cw - 1] * 3 + near[cw - 2] + 1) >> 2);
            out[2 * cw - 1] = near[cw - 1];
        }
        return;
    }
    // Half height and width. Vertical neighbour: the row above for the upper output row, the
    // row below for the lower.
    const int farRow = (row & 1) == 0 ? std::max(cy - 1, 0) : std::min(cy + 1, chromaHeight - 1);
    const uint8_t *far = plane + size_t(farRow) * stride;
    for (int i = 0; i < cw; ++i)
        sums[i] = near[i] * 3 + far[i];
    out[0] = uint8_t((sums[0] * 4 + 8) >> 4);
    out[1] = uint8_t((sums[0] * 3 + sums[1] + 7) >> 4);
    for (int i = 1; i < cw - 1; ++i) {
        const int v = sums[i] * 3;
        out[2 * i] = uint8_t((v + sums[i - 1] + 8) >> 4);
        out[2 * i + 1] = uint8_t((v + sums[i + 1] + 7) >> 4);
    }
    out[2 * cw - 2] = uint8_t((sums[cw - 1] * 3 + sums[cw - 2] + 8) >> 4);
    out[2 * cw - 1] = uint8_t((sums[cw - 1] * 4 + 7) >> 4);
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
    AVCodecContext *decoder = nullptr;
    AVFrame *decoded = nullptr;
    AVPacket *packet = nullptr;
    std::vector<uint8_t> padded;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> tail;   // the last rows of a frame, with room after them for the scaler
    std::vector<uint8_t> upsampledChroma;
    std::vector<int> chromaSums;

    ~Impl() { reset(); }
    void reset()
    {
        sws_freeContext(sws);
        sws = nullptr;
        swsSource = AV_PIX_FMT_NONE;
        avcodec_free_context(&decoder);
        av_frame_free(&decoded);
        av_packet_free(&packet);
    }

    // JPEG chroma sits between the luma samples and is upsampled by interpolation, as JPEG
    // decoders do; camera YUV is taken sample by sample, as OpenCV does.
    bool ensureScaler(AVPixelFormat source, bool fullRange, bool jpeg = false)
    {
        if (sws && swsSource == source)
            return true;
        sws_freeContext(sws);
        sws = sws_alloc_context();
        if (sws) {
            const int flags = jpeg ? SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP
                                   : SWS_POINT | SWS_ACCURATE_RND;
            av_opt_set_int(sws, "srcw", width, 0);
            av_opt_set_int(sws, "srch", height, 0);
            av_opt_set_int(sws, "src_format", source, 0);
            av_opt_set_int(sws, "dstw", width, 0);
            av_opt_set_int(sws, "dsth", height, 0);
            av_opt_set_int(sws, "dst_format", targetPixelFormat(target), 0);
            av_opt_set_int(sws, "sws_flags", flags, 0);
            if (jpeg) {
                av_opt_set_int(sws, "src_h_chr_pos", 128, 0);   // JPEG chroma sits centred
                av_opt_set_int(sws, "src_v_chr_pos", 128, 0);
            }
            if (sws_init_context(sws, nullptr, nullptr) < 0) {
                sws_freeContext(sws);
                sws = nullptr;
            }
        }
        swsSource = sws ? source : AV_PIX_FMT_NONE;
        if (!sws)
            return false;
        if (fullRange) {
            int *inv, *tbl, srcRange, dstRange, brightness, contrast, saturation;
            if (sws_getColorspaceDetails(sws, &inv, &srcRange, &tbl, &dstRange, &brightness, &contrast,
                                         &saturation) >= 0)
                sws_setColorspaceDetails(sws, inv, 1, tbl, dstRange, brightness, contrast, saturation);
        }
        return true;
    }

    // The scaler reads its source a vector at a time, so it may read past the end of a row: into
    // the next rows inside a frame, out of the caller's buffer after the frame's last row. For a
    // frame in the caller's memory (`tailCopy`), the last rows (at least kOverread bytes of every
    // plane) are therefore scaled from a copy with room after it.
    bool scaleRows(const uint8_t *const planes[4], const int strides[4], uint8_t *const dstPlanes[4],
                   const int dstStrides[4], bool tailCopy)
    {
        if (!tailCopy)
            return sws_scale(sws, planes, strides, 0, height, dstPlanes, dstStrides) == height;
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

    bool scale(const uint8_t *const planes[4], const int strides[4], uint8_t *dst, bool tailCopy)
    {
        const int stride = int(outputStride(target, width));
        uint8_t *dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
        int dstStrides[4] = {stride, 0, 0, 0};
        if (target != Target::Yuy2) {
            // Bottom-up bitmap: the first picture row goes last.
            dstPlanes[0] = dst + size_t(height - 1) * stride;
            dstStrides[0] = -stride;
        }
        return scaleRows(planes, strides, dstPlanes, dstStrides, tailCopy);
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
            const bool ok = ensureScaler(source, false);
            std::vector<uint8_t> bgr(size_t(width) * height * 3 + kOutputPadding);
            uint8_t *bgrPlanes[4] = {bgr.data(), nullptr, nullptr, nullptr};
            int bgrStrides[4] = {width * 3, 0, 0, 0};
            const bool scaled = ok && scaleRows(planes, strides, bgrPlanes, bgrStrides, true);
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
        if (!ensureScaler(source, false))
            return false;
        return scale(planes, strides, dst, true);
    }

    // The decoded picture of an ordinary JPEG (grey, or YCbCr 4:4:4, 4:2:2 or 4:2:0) straight into a bottom-up RGB or grey bitmap. False when the picture or the
    // target is of another kind; the scaler takes those.
    bool convertJfif(uint8_t *dst)
    {
        if (target == Target::Yuy2)
            return false;
        const AVPixelFormat format = AVPixelFormat(decoded->format);
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
        if (!desc || desc->comp[0].depth != 8 || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BE)))
            return false;
        const bool grey = desc->nb_components == 1;
        if (!grey && (desc->nb_components != 3 || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR)
                      || desc->log2_chroma_w > 1 || desc->log2_chroma_h > desc->log2_chroma_w))
            return false;
        if (!grey && decoded->color_range != AVCOL_RANGE_JPEG && format != AV_PIX_FMT_YUVJ420P
            && format != AV_PIX_FMT_YUVJ422P && format != AV_PIX_FMT_YUVJ444P)
            return false;   // a limited-range picture: not JFIF
        const size_t stride = outputStride(target, width);
        if (grey || target == Target::Grey8) {
            for (int y = 0; y < height; ++y) {
                const uint8_t *s = decoded->data[0] + size_t(y) * decoded->linesize[0];
                uint8_t *t = dst + size_t(height - 1 - y) * stride;
                if (target == Target::Grey8) {
                    std::memcpy(t, s, size_t(width));
                    continue;
                }
                const int step = target == Target::Rgb32 ? 4 : 3;
                for (int x = 0; x < width; ++x, t += step) {
                    t[0] = t[1] = t[2] = s[x];
                    if (step == 4)
                        t[3] = 255;
                }
            }
            return true;
        }
        const int hShift = desc->log2_chroma_w, vShift = desc->log2_chroma_h;
        const int chromaWidth = AV_CEIL_RSHIFT(width, hShift), chromaHeight = AV_CEIL_RSHIFT(height, vShift);
        upsampledChroma.resize(2 * (size_t(chromaWidth) * 2 + 1));
        chromaSums.resize(size_t(chromaWidth));
        uint8_t *cbRow = upsampledChroma.data(), *crRow = cbRow + chromaWidth * 2 + 1;
        const JfifTables &k = jfifTables();
        const bool four = target == Target::Rgb32;
        for (int y = 0; y < height; ++y) {
            upsampleChromaRow(decoded->data[1], decoded->linesize[1], chromaWidth, chromaHeight, hShift, vShift, y,
                              cbRow, chromaSums.data());
            upsampleChromaRow(decoded->data[2], decoded->linesize[2], chromaWidth, chromaHeight, hShift, vShift, y,
                              crRow, chromaSums.data());
            const uint8_t *luma = decoded->data[0] + size_t(y) * decoded->linesize[0];
            uint8_t *t = dst + size_t(height - 1 - y) * stride;
            if (four)
                yccRowToBgr<4>(luma, cbRow, crRow, width, t, k);
            else
                yccRowToBgr<3>(luma, cbRow, crRow, width, t, k);
        }
        return true;
    }

    bool convertJpeg(const uint8_t *src, size_t bytes, uint8_t *dst)
    {
        if (!decoder) {
            const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
            decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (!decoder || avcodec_open2(decoder, codec, nullptr) < 0) {
                avcodec_free_context(&decoder);
                return false;
            }
            decoded = av_frame_alloc();
            packet = av_packet_alloc();
            if (!decoded || !packet)
                return false;
        }
        if (bytes == 0 || bytes > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
            return false;
        padded.resize(bytes + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(padded.data(), src, bytes);
        std::memset(padded.data() + bytes, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        packet->data = padded.data();
        packet->size = int(bytes);
        const int sent = avcodec_send_packet(decoder, packet);
        packet->data = nullptr;
        packet->size = 0;
        if (sent < 0)
            return false;
        if (avcodec_receive_frame(decoder, decoded) < 0)
            return false;
        bool ok = decoded->width == width && decoded->height == height
                  && !(decoded->flags & AV_FRAME_FLAG_CORRUPT) && !decoded->decode_error_flags;
        if (ok && !convertJfif(dst)) {
            bool fullRange = false;
            const AVPixelFormat f = plainFormat(AVPixelFormat(decoded->format), fullRange);
            ok = ensureScaler(f, fullRange || decoded->color_range == AVCOL_RANGE_JPEG, true)
                 && scale(decoded->data, decoded->linesize, dst, false);
        }
        av_frame_unref(decoded);
        return ok;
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
