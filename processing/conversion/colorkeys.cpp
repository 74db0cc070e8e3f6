/*
 * Recolours, converts and rearranges pixels held in raw byte buffers. The three colour-key
 * functions pass a small test to walkRect, which walks a rectangle of four-byte pixels and stores
 * only where the test accepts. The packed-run functions take a pixel count instead of strides and
 * step straight through memory. From ippCopy_8u down, the functions only adapt their arguments and
 * leave the work to the imaging namespace. Nothing is kept between calls, so they may come in any
 * order.
 */
#include "colorkeys.h"

#include "imaging/imaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

quint32 load32(const uchar* p)
{
    // Copied through memcpy because a row may start at any address; a cast to quint32* would need
    // alignment.
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uchar* p, quint32 v)
{
    std::memcpy(p, &v, 4);
}

// Hands change the low 24 bits of a source pixel and stores the full word it puts in out, but only
// when it returns true. A refused pixel leaves the destination's own bytes there; the source pixel
// is not copied. Nothing is clipped: the caller must keep both rectangles inside their buffers.
template<typename Change>
void walkRect(uchar* dst, const uchar* src, int dstStride, int srcStride, int width, int height,
              int sx, int sy, int dx, int dy, Change change)
{
    if (width < 1 || height < 1)
        return;
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying, so that large offsets do not overflow int; a negative stride
        // walks upwards in memory.
        const uchar* s = src + qsizetype(srcStride) * (sy + y) + 4 * qsizetype(sx);
        uchar* d = dst + qsizetype(dstStride) * (dy + y) + 4 * qsizetype(dx);
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            quint32 out;
            if (change(load32(s) & 0xffffffu, out))
                store32(d, out);
        }
    }
}

} // namespace

void replaceCOLORKEY32(uchar* dst, const uchar* src, int dstStride, int srcStride, int width,
                       int height, int sx, int sy, int dx, int dy, quint32 key, quint32 colour)
{
    // The pixel arrives without its top byte, so a key that kept one could never match.
    key &= 0xffffffu;
    // The colour goes in whole, its byte 3 included.
    walkRect(dst, src, dstStride, srcStride, width, height, sx, sy, dx, dy,
             [&](quint32 v, quint32& out) { out = colour; return v == key; });
}

void replaceCOLORKEY32_Ex(uchar* dst, const uchar* src, int dstStride, int srcStride, int width,
                          int height, int sx, int sy, int dx, int dy, quint32 lowKey,
                          quint32 highKey, quint32 colour)
{
    lowKey &= 0xffffffu;
    highKey &= 0xffffffu;
    // One number is compared, not three channels: the range 0x000010 to 0x010000 also takes
    // 0x00ff00. With the low key above the high one nothing matches.
    walkRect(dst, src, dstStride, srcStride, width, height, sx, sy, dx, dy,
             [&](quint32 v, quint32& out) { out = colour; return v >= lowKey && v <= highKey; });
}

void forceColorCOLORKEY32(uchar* dst, const uchar* src, int dstStride, int srcStride, int width,
                          int height, int sx, int sy, int dx, int dy, quint32 key, quint32 colour)
{
    key &= 0xffffffu;
    const quint32 forced = colour & 0xffffffu;
    walkRect(dst, src, dstStride, srcStride, width, height, sx, sy, dx, dy,
             [&](quint32 v, quint32& out) { out = forced; return v != key; });
}

void green_limited_by_blue_32(int count, const uchar* src, uchar* dst)
{
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        // All four bytes are read before the first write, which lets source and destination be the
        // same buffer.
        const uchar s0 = src[0], s1 = src[1], s2 = src[2], s3 = src[3];
        dst[0] = s0;
        dst[1] = std::min(s1, s2);
        dst[2] = s2;
        dst[3] = s3;
    }
}

void blue_limited_by_green_32(int count, const uchar* src, uchar* dst)
{
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const uchar s0 = src[0], s1 = src[1], s2 = src[2], s3 = src[3];
        dst[0] = s0;
        dst[1] = s1;
        dst[2] = std::min(s1, s2);
        dst[3] = s3;
    }
}

void reduce32Toprimaries(int count, int level, const uchar* src, uchar* dst)
{
    // Larger levels pull the per-pixel threshold from the mean of the three bytes towards 127.
    const qint64 a = qint64(level) + 1;
    qint64 b = a * a;
    qint64 c = (b - 3) * 127;
    // Reached when a * a is below 3, as at level 0: the threshold is then the plain mean. It also
    // keeps b from being 0 at level -1.
    if (c < 0) {
        c = 0;
        b = 3;
    }
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const int s0 = src[0], s1 = src[1], s2 = src[2];
        // For a byte sum of 300, level 0 gives 300 / 3 = 100, level 1 gives (300 + 127) / 4 = 106
        // and level 2 gives (300 + 762) / 9 = 118. From level 32 on it is fixed at 127.
        const int t = a > 32 ? 127 : int((s0 + s1 + s2 + c) / b);
        // Strictly above the threshold: at level 0 a pixel of three equal bytes turns to 0
        // throughout. Byte 3 of the destination is not written.
        dst[0] = t < s0 ? 255 : 0;
        dst[1] = t < s1 ? 255 : 0;
        dst[2] = t < s2 ? 255 : 0;
    }
}

void adjust32FromDistance(int count, QColor colour, const uchar* src, uchar* dst)
{
    const float red = float(colour.red()), green = float(colour.green()), blue = float(colour.blue());
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const float d0 = src[0] - red, d1 = src[1] - green, d2 = src[2] - blue;
        // Cut to a whole number below: a distance of 100 gives 70.
        const float distance = std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
        // The largest distance (441.7) would give 311: clamp rather than wrap.
        const uchar grey = uchar(std::min(int(distance * 0.705724361914764), 255));
        const uchar alpha = src[3];
        dst[0] = dst[1] = dst[2] = grey;
        dst[3] = alpha;
    }
}

bool toXEqualize(QImage& image)
{
    if (image.isNull() || image.depth() != 32)
        return false;
    const qsizetype step = image.bytesPerLine();
    // bits() detaches, so other QImage copies sharing these pixels keep theirs.
    uchar* row = image.bits();
    for (int y = 0; y < image.height(); ++y, row += step) {
        uchar* p = row;
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const int sum = p[0] + p[1] + p[2];
            // A black pixel has nothing to scale and would divide by zero.
            if (sum == 0)
                continue;
            const double scale = 255.0 / sum;
            // No byte exceeds the sum, so the results stay within 255. Fractions are dropped: 10,
            // 20, 30 scale by 4.25 to 42, 85, 127, which sum to 254.
            p[0] = uchar(p[0] * scale);
            p[1] = uchar(p[1] * scale);
            p[2] = uchar(p[2] * scale);
        }
    }
    return true;
}

void planarToRGBA_SSE2(uchar* dst, const uchar* plane1, const uchar* plane2, const uchar* plane3,
                       int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // The planes are read as one run, so their rows must follow each other without padding.
    const qint64 n = qint64(width) * height;
    qint64 i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane1 + i));
        const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane2 + i));
        const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane3 + i));
        // Two rounds of interleaving: bytes first, into pairs of planes 1 and 2 and pairs of plane
        // 3 and zero, then those pairs as 16-bit units, which gives plane 1, 2, 3, 0 for each
        // pixel.
        const __m128i lo12 = _mm_unpacklo_epi8(p1, p2), hi12 = _mm_unpackhi_epi8(p1, p2);
        const __m128i lo30 = _mm_unpacklo_epi8(p3, zero), hi30 = _mm_unpackhi_epi8(p3, zero);
        auto* out = reinterpret_cast<__m128i*>(dst + 4 * i);
        _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(lo12, lo30));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo12, lo30));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi12, hi30));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi12, hi30));
    }
#endif
    // Takes what is left below 16 pixels, or the whole run without SSE2: of 20 pixels, the last 4.
    for (; i < n; ++i) {
        dst[4 * i + 0] = plane1[i];
        dst[4 * i + 1] = plane2[i];
        dst[4 * i + 2] = plane3[i];
        dst[4 * i + 3] = 0;
    }
}

void ippCopy_8u(const uchar* src, uchar* dst, int length)
{
    imaging::copyBytes(src, dst, length);
}

void NegateY(uchar* buffer, int stride, int width, int height)
{
    // The buffer is passed as both source and destination, so the inversion happens in place.
    imaging::invert(buffer, stride, buffer, stride, width, height);
}

void CopyNegateY(uchar* dst, int dstStride, const uchar* src, int srcStride, int width, int height)
{
    // The imaging functions take the source first, the reverse of the order here; the pointers and
    // their strides must be swapped together.
    imaging::invert(src, srcStride, dst, dstStride, width, height);
}

void copyWithMask(uchar* dst, int dstStride, const uchar* src, int srcStride, const uchar* mask,
                  int maskStride, int width, int height, int channels)
{
    imaging::copyMasked(src, srcStride, dst, dstStride, width, height, mask, maskStride, channels);
}

void Splitt_32(const uchar* src, uchar* plane0, uchar* plane1, uchar* plane2, uchar* plane3,
               int width, int height, int planeStride, int srcStride)
{
    uchar* const planes[4] = {plane0, plane1, plane2, plane3};
    // The source stride comes last in this signature but second in split4.
    imaging::split4(src, srcStride, planes, planeStride, width, height);
}

void Compose_24(uchar* dst, const uchar* plane0, const uchar* plane1, const uchar* plane2,
                int width, int height, int dstStride, int planeStride)
{
    const uchar* const planes[3] = {plane0, plane1, plane2};
    // The plane count must match the array above: three planes make three-byte pixels, four in
    // Compose_32.
    imaging::merge(planes, 3, planeStride, dst, dstStride, width, height);
}

void Compose_32(uchar* dst, const uchar* plane0, const uchar* plane1, const uchar* plane2,
                const uchar* plane3, int width, int height, int dstStride, int planeStride)
{
    const uchar* const planes[4] = {plane0, plane1, plane2, plane3};
    imaging::merge(planes, 4, planeStride, dst, dstStride, width, height);
}
