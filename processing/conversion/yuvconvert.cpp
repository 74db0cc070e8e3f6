/*
 * Turns 4-byte BGRA pixels into planar YUV or packed BGR, and packed YUY2 into luma or colour. The
 * row functions in namespace yuv do the arithmetic over a half-open range, so the plain converters
 * run them over whole rows and the vector forms use them for what is left after the last 16-pixel
 * block. Each _SSSE3 entry point asks vectorFits once per call, then hands the whole picture to
 * one form. unpack_yuy2 stands apart, with its own coefficients and a single scalar loop.
 */
#include "yuvconvert.h"

#include "yuvconvert_p.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace yuv {

// Byte 3 of each source pixel is ignored. The weights keep luma in 16..235 and chroma in 16..240,
// so the uchar casts lose nothing: white gives (220 * 255 + 4224) >> 8 = 235, black 4224 >> 8 =
// 16.
void row444(const uchar* s, uchar* y, uchar* u, uchar* v, int from, int to)
{
    for (int x = from; x < to; ++x) {
        const uchar* p = s + 4 * x;
        y[x] = luma(p[0], p[1], p[2]);
        u[x] = cb(p[0], p[1], p[2]);
        v[x] = cr(p[0], p[1], p[2]);
    }
}

void row422(const uchar* s, uchar* y, uchar* u, uchar* v, int fromPair, int toPair)
{
    for (int j = fromPair; j < toPair; ++j) {
        const uchar* p = s + 8 * j;
        y[2 * j] = luma(p[0], p[1], p[2]);
        y[2 * j + 1] = luma(p[4], p[5], p[6]);
        // The sums go to cb2 and cr2 undivided, so halving and weighting round only once. Blue 1
        // and 2 with green and red 0 give Cb (112 * 3 + 65792) >> 9 = 129; halving first would
        // give 128.
        const int b = p[0] + p[4], g = p[1] + p[5], r = p[2] + p[6];
        u[j] = cb2(b, g, r);
        v[j] = cr2(b, g, r);
    }
}

void rows420(const uchar* s0, const uchar* s1, uchar* y0, uchar* y1, uchar* u, uchar* v,
             int fromPair, int toPair, bool nv12)
{
    for (int j = fromPair; j < toPair; ++j) {
        const uchar* p = s0 + 8 * j;
        const uchar* q = s1 + 8 * j;
        y0[2 * j] = luma(p[0], p[1], p[2]);
        y0[2 * j + 1] = luma(p[4], p[5], p[6]);
        y1[2 * j] = luma(q[0], q[1], q[2]);
        y1[2 * j + 1] = luma(q[4], q[5], q[6]);
        const int b = p[0] + p[4] + q[0] + q[4];
        const int g = p[1] + p[5] + q[1] + q[5];
        const int r = p[2] + p[6] + q[2] + q[6];
        // With nv12 set, v is not touched and may be null, while u needs two bytes per pair
        // instead of one.
        if (nv12) {
            u[2 * j] = cb4(b, g, r);
            u[2 * j + 1] = cr4(b, g, r);
        } else {
            u[j] = cb4(b, g, r);
            v[j] = cr4(b, g, r);
        }
    }
}

void rowBGR(const uchar* s, uchar* d, int from, int to)
{
    for (int x = from; x < to; ++x) {
        d[3 * x] = s[4 * x];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x + 2];
    }
}

} // namespace yuv

namespace {

// The width limit keeps int byte offsets such as 4 * x from overflowing; the height limit makes
// the casts to int exact.
bool sizeOk(quint32 width, quint32 height)
{
    return width > 0 && height > 0 && width <= INT_MAX / 4 && height <= INT_MAX;
}

bool hasSsse3()
{
    // Asked once, on the first call; later calls read the stored answer.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Streaming stores need every row of the output on a 16-byte boundary.
bool streamable(const uchar* plane, qint32 stride)
{
    // Row r starts at plane + r * stride, so testing the low four bits of both covers all rows. A
    // stride of 40 leaves 8 and fails even when the plane itself is aligned.
    return ((reinterpret_cast<std::uintptr_t>(plane) | std::uintptr_t(stride)) & 15) == 0;
}

// Whether the vector form may run: a size the conversions take, a processor with SSSE3, and each of
// the first `streamed` planes starting every row on a 16-byte boundary. Otherwise the plain form
// runs, which checks the size itself.
bool vectorFits(quint32 width, quint32 height, uchar* const dst[], const qint32 dstStride[], int streamed)
{
    if (!sizeOk(width, height) || !hasSsse3())
        return false;
    // streamed must match the planes the vector form writes with stream(): three for 4:4:4, two
    // for NV12, one for the others. Too low a count would let an unaligned streaming store fault.
    for (int k = 0; k < streamed; ++k)
        if (!streamable(dst[k], dstStride[k]))
            return false;
    return true;
}

using yuv::row;

} // namespace

void BGRA_YUV444(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                 uchar* const dst[3], const qint32 dstStride[3])
{
    if (!sizeOk(width, height))
        return;
    for (int r = 0; r < int(height); ++r) {
        const yuv::Rows w = yuv::rowsAt(src, srcStride, dst, dstStride, r);
        yuv::row444(w.s, w.y, w.u, w.v, 0, int(width));
    }
}

void BGRA_YUV422(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                 uchar* const dst[3], const qint32 dstStride[3])
{
    if (!sizeOk(width, height))
        return;
    for (int r = 0; r < int(height); ++r) {
        const yuv::Rows w = yuv::rowsAt(src, srcStride, dst, dstStride, r);
        // The division drops an odd last column: width 5 gives two pairs, and the fifth luma byte
        // is left unwritten.
        yuv::row422(w.s, w.y, w.u, w.v, 0, int(width / 2));
    }
}

static void plain420(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                     uchar* const dst[3], const qint32 dstStride[3], bool nv12)
{
    if (!sizeOk(width, height))
        return;
    // Each step takes two source rows to two luma rows and one chroma row, so height 5 runs twice
    // and skips row 4. For NV12 neither dst[2] nor its stride is read.
    for (int i = 0; i < int(height / 2); ++i)
        yuv::rows420(row(src, srcStride, 2 * i), row(src, srcStride, 2 * i + 1),
                     row(dst[0], dstStride[0], 2 * i), row(dst[0], dstStride[0], 2 * i + 1),
                     row(dst[1], dstStride[1], i), nv12 ? nullptr : row(dst[2], dstStride[2], i),
                     0, int(width / 2), nv12);
}

void BGRA_YUV420(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                 uchar* const dst[3], const qint32 dstStride[3])
{
    plain420(width, height, src, srcStride, dst, dstStride, false);
}

void BGRA_NV12(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
               uchar* const dst[3], const qint32 dstStride[3])
{
    plain420(width, height, src, srcStride, dst, dstStride, true);
}

void BGRA_BGR(quint32 width, quint32 height, const uchar* src, qint32 srcStride, uchar* dst,
              qint32 dstStride)
{
    if (!sizeOk(width, height))
        return;
    for (int r = 0; r < int(height); ++r)
        yuv::rowBGR(row(src, srcStride, r), row(dst, dstStride, r), 0, int(width));
}

void BGRA_YUV444_SSSE3(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                       uchar* const dst[3], const qint32 dstStride[3])
{
    if (vectorFits(width, height, dst, dstStride, 3))
        yuv_ssse3::yuv444(int(width), int(height), src, srcStride, dst, dstStride);
    else
        BGRA_YUV444(width, height, src, srcStride, dst, dstStride);
}

void BGRA_YUV422_SSSE3(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                       uchar* const dst[3], const qint32 dstStride[3])
{
    // Only luma is streamed here; chroma goes out through 8-byte stores that need no alignment.
    if (vectorFits(width, height, dst, dstStride, 1))
        yuv_ssse3::yuv422(int(width), int(height), src, srcStride, dst, dstStride);
    else
        BGRA_YUV422(width, height, src, srcStride, dst, dstStride);
}

void BGRA_YUV420_SSSE3(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                       uchar* const dst[3], const qint32 dstStride[3])
{
    if (vectorFits(width, height, dst, dstStride, 1))
        yuv_ssse3::yuv420(int(width), int(height), src, srcStride, dst, dstStride, false);
    else
        BGRA_YUV420(width, height, src, srcStride, dst, dstStride);
}

void BGRA_NV12_SSSE3(quint32 width, quint32 height, const uchar* src, qint32 srcStride,
                     uchar* const dst[3], const qint32 dstStride[3])
{
    if (vectorFits(width, height, dst, dstStride, 2))
        yuv_ssse3::yuv420(int(width), int(height), src, srcStride, dst, dstStride, true);
    else
        BGRA_NV12(width, height, src, srcStride, dst, dstStride);
}

void BGRA_BGR_SSSE3(quint32 width, quint32 height, const uchar* src, qint32 srcStride, uchar* dst,
                    qint32 dstStride)
{
    // The single output is passed as a one-element array of planes and strides.
    if (vectorFits(width, height, &dst, &dstStride, 1))
        yuv_ssse3::bgr(int(width), int(height), src, srcStride, dst, dstStride);
    else
        BGRA_BGR(width, height, src, srcStride, dst, dstStride);
}

void unpack_yuy2(uchar* const dst[], const uchar* src, qint32 count, qint32 mode)
{
    // dst is tested before dst[0] is read, so a null array is harmless too.
    if (count <= 0 || mode < 0 || mode > 5 || !dst || !dst[0] || !src)
        return;
    uchar* out = dst[0];
    // BT.601 studio range in 1/4096 steps; each product is floored as a 16-bit high multiply does.
    auto clamp = [](int v) { return uchar(std::clamp(v, 0, 255)); };
    for (qint32 pair = 0; pair < count / 2; ++pair, src += 4) {
        const int ys[2] = {src[0], src[2]};
        const int u = src[1] - 128, v = src[3] - 128;
        // Multiplying by 16 and shifting by 16 divides by 4096, rounding down even for negative
        // products.
        const int red = (v * 16 * 6544) >> 16;
        // Each product is floored before its sign is turned, so the two terms can't be merged: u =
        // -1 floors to -1 and adds 1 to green.
        const int green = -((u * 16 * 1600) >> 16) - ((v * 16 * 3328) >> 16);
        const int blue = (u * 16 * 8256) >> 16;
        for (int y : ys) {
            if (mode == 0) {
                *out++ = uchar(y);
                continue;
            }
            if (mode == 1) {
                *out++ = 0;
                *out++ = uchar(y);
                continue;
            }
            // Luma below 16 goes negative here and sums can pass 255, hence the clamps. Y = 235
            // with neutral chroma gives 16707072 >> 16 = 254.
            const int y1 = ((y - 16) * 16 * 4768) >> 16;
            const uchar r = clamp(y1 + red), g = clamp(y1 + green), b = clamp(y1 + blue);
            if (mode == 2 || mode == 3) {
                out[0] = r;
                out[1] = g;
                out[2] = b;
            } else {
                out[0] = b;
                out[1] = g;
                out[2] = r;
            }
            out += 3;
            // The fourth byte also moves out on by one, so modes 3 and 5 need four output bytes
            // per pixel and modes 2 and 4 three.
            if (mode == 3 || mode == 5)
                *out++ = 255;
        }
    }
}
