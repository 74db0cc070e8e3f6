// Vector forms of the BGRA converters. Only the functions marked SSSE3 use the instruction set, so
// nothing here runs on a processor without it unless the dispatch in yuvconvert.cpp lets it.
#include "yuvconvert_p.h"

#include <tmmintrin.h>

// Helpers need the mark as well as the entry points: the compiler refuses to inline an SSSE3
// intrinsic into a function built without that target.
#define SSSE3 __attribute__((target("ssse3")))

namespace {

struct Planes16
{
    __m128i bLo, bHi, gLo, gHi, rLo, rHi; // 16-bit lanes of pixels 0..7 and 8..15
};

// Reads 64 bytes from p, at any alignment, and splits 16 pixels into components widened to 16 bits
// for the arithmetic. The fourth byte of each pixel is dropped.
SSSE3 inline Planes16 load16(const uchar* p)
{
    // Sorts four pixels into four blues, four greens, four reds and four fourth bytes, so the
    // 32-bit and then 64-bit unpacks below can join equal components of all 16 pixels in order.
    const __m128i gather = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i s0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), gather);
    const __m128i s1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), gather);
    const __m128i s2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), gather);
    const __m128i s3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), gather);
    const __m128i bg01 = _mm_unpacklo_epi32(s0, s1), ra01 = _mm_unpackhi_epi32(s0, s1);
    const __m128i bg23 = _mm_unpacklo_epi32(s2, s3), ra23 = _mm_unpackhi_epi32(s2, s3);
    const __m128i b = _mm_unpacklo_epi64(bg01, bg23);
    const __m128i g = _mm_unpackhi_epi64(bg01, bg23);
    const __m128i r = _mm_unpacklo_epi64(ra01, ra23);
    const __m128i z = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(b, z), _mm_unpackhi_epi8(b, z), _mm_unpacklo_epi8(g, z),
            _mm_unpackhi_epi8(g, z), _mm_unpacklo_epi8(r, z), _mm_unpackhi_epi8(r, z)};
}

// Every sum stays within 0..65535, so wrapping 16-bit arithmetic gives the exact 32-bit result.
SSSE3 inline __m128i luma8(__m128i b, __m128i g, __m128i r)
{
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(16)), _mm_mullo_epi16(g, _mm_set1_epi16(157)));
    s = _mm_add_epi16(s, _mm_mullo_epi16(r, _mm_set1_epi16(47)));
    s = _mm_add_epi16(s, _mm_set1_epi16(4224));
    // The shift must be the logical one: white sums to 60324, which is negative as a signed lane,
    // and an arithmetic shift would smear the sign into the result.
    return _mm_srli_epi16(s, 8);
}

// Cb and Cr differ only in which component is added and in the two subtracted weights. The offset
// goes in before the subtractions, so the running sum stays between 4336 and 61456 and doesn't
// wrap below zero.
SSSE3 inline __m128i chroma8(__m128i plus, __m128i g, __m128i other, short wg, short wo)
{
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(plus, _mm_set1_epi16(112)), _mm_set1_epi16(short(32896)));
    s = _mm_sub_epi16(s, _mm_mullo_epi16(g, _mm_set1_epi16(wg)));
    s = _mm_sub_epi16(s, _mm_mullo_epi16(other, _mm_set1_epi16(wo)));
    return _mm_srli_epi16(s, 8);
}

SSSE3 inline __m128i cb8(__m128i b, __m128i g, __m128i r) { return chroma8(b, g, r, 86, 26); }
SSSE3 inline __m128i cr8(__m128i b, __m128i g, __m128i r) { return chroma8(r, g, b, 102, 10); }

// p must lie on a 16-byte boundary or the store faults. These stores are weakly ordered, which is
// why each converter ends with a fence.
SSSE3 inline void stream(uchar* p, __m128i v)
{
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
}

// Looks 256 bytes ahead, four blocks of 16 pixels. Near the end of a row this may point past the
// picture, which is harmless because a prefetch doesn't fault.
SSSE3 inline void prefetch(const uchar* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(p + 256), _MM_HINT_NTA);
}

// Adds neighbouring lanes: the four sums from lo land in lanes 0..3 and those from hi in lanes
// 4..7, so the pairs stay in picture order.
SSSE3 inline __m128i pairSum(__m128i lo, __m128i hi)
{
    return _mm_hadd_epi16(lo, hi);
}

// Block k (16 pixels) of a source row, fetched ahead; its 16 luma bytes go to block k of the luma
// row, its components are returned for the chroma.
SSSE3 inline Planes16 lumaBlock(const uchar* s, uchar* y, int k)
{
    prefetch(s + 64 * k);
    const Planes16 p = load16(s + 64 * k);
    stream(y + 16 * k, _mm_packus_epi16(luma8(p.bLo, p.gLo, p.rLo), luma8(p.bHi, p.gHi, p.rHi)));
    return p;
}

// Mean of a 2 x 2 block with rounding, from two rows of 16-bit lanes.
SSSE3 inline __m128i average(__m128i a0, __m128i a1, __m128i b0, __m128i b1)
{
    // Four components sum to at most 1020, well inside a lane. Values 0, 0, 1, 1 give (2 + 2) >> 2
    // = 1.
    const __m128i sum = _mm_add_epi16(pairSum(a0, a1), pairSum(b0, b1));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

} // namespace

namespace yuv_ssse3 {

SSSE3 void yuv444(int width, int height, const uchar* src, qint32 srcStride, uchar* const dst[3],
                  const qint32 dstStride[3])
{
    const int blocks = width / 16;
    for (int r = 0; r < height; ++r) {
        const yuv::Rows w = yuv::rowsAt(src, srcStride, dst, dstStride, r);
        for (int k = 0; k < blocks; ++k) {
            const Planes16 p = lumaBlock(w.s, w.y, k);
            stream(w.u + 16 * k, _mm_packus_epi16(cb8(p.bLo, p.gLo, p.rLo), cb8(p.bHi, p.gHi, p.rHi)));
            stream(w.v + 16 * k, _mm_packus_epi16(cr8(p.bLo, p.gLo, p.rLo), cr8(p.bHi, p.gHi, p.rHi)));
        }
        // Finishes the pixels beyond the last full block: width 40 makes two blocks and leaves
        // pixels 32..39. Below width 16 this call does the whole row.
        yuv::row444(w.s, w.y, w.u, w.v, 16 * blocks, width);
    }
    // Makes the streamed data visible before any later store, so another thread told that the
    // picture is ready doesn't see old bytes.
    _mm_sfence();
}

SSSE3 void yuv422(int width, int height, const uchar* src, qint32 srcStride, uchar* const dst[3],
                  const qint32 dstStride[3])
{
    const int pairs = width / 2;
    // Eight pairs are 16 pixels, one lumaBlock.
    const int blocks = pairs / 8;
    for (int r = 0; r < height; ++r) {
        const yuv::Rows w = yuv::rowsAt(src, srcStride, dst, dstStride, r);
        for (int k = 0; k < blocks; ++k) {
            const Planes16 p = lumaBlock(w.s, w.y, k);
            // Averaged with truncation before weighting.
            const __m128i b = _mm_srli_epi16(pairSum(p.bLo, p.bHi), 1);
            const __m128i g = _mm_srli_epi16(pairSum(p.gLo, p.gHi), 1);
            const __m128i rr = _mm_srli_epi16(pairSum(p.rLo, p.rHi), 1);
            // Packing the same eight values twice fills both halves; only the low 8 bytes are
            // stored, at any alignment.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(w.u + 8 * k), _mm_packus_epi16(cb8(b, g, rr), cb8(b, g, rr)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(w.v + 8 * k), _mm_packus_epi16(cr8(b, g, rr), cr8(b, g, rr)));
        }
        yuv::row422(w.s, w.y, w.u, w.v, 8 * blocks, pairs);
    }
    _mm_sfence();
}

SSSE3 void yuv420(int width, int height, const uchar* src, qint32 srcStride, uchar* const dst[3],
                  const qint32 dstStride[3], bool nv12)
{
    const int pairs = width / 2;
    const int blocks = pairs / 8;
    for (int i = 0; i < height / 2; ++i) {
        const uchar* s0 = yuv::row(src, srcStride, 2 * i);
        const uchar* s1 = yuv::row(src, srcStride, 2 * i + 1);
        uchar* y0 = yuv::row(dst[0], dstStride[0], 2 * i);
        uchar* y1 = yuv::row(dst[0], dstStride[0], 2 * i + 1);
        uchar* u = yuv::row(dst[1], dstStride[1], i);
        // NV12 has no third plane, so dst[2] is left unread; rows420 accepts the null when nv12 is
        // set.
        uchar* v = nv12 ? nullptr : yuv::row(dst[2], dstStride[2], i);
        for (int k = 0; k < blocks; ++k) {
            const Planes16 p = lumaBlock(s0, y0, k);
            const Planes16 q = lumaBlock(s1, y1, k);
            // Averaged over the 2 x 2 block with rounding before weighting.
            const __m128i b = average(p.bLo, p.bHi, q.bLo, q.bHi);
            const __m128i g = average(p.gLo, p.gHi, q.gLo, q.gHi);
            const __m128i rr = average(p.rLo, p.rHi, q.rLo, q.rHi);
            const __m128i cb = cb8(b, g, rr), cr = cr8(b, g, rr);
            if (nv12) {
                // Each lane holds a value of at most 240, so Cr moved up 8 bits doesn't overlap
                // Cb. In little-endian memory Cb comes first, giving 16 interleaved bytes for
                // eight pairs.
                stream(u + 16 * k, _mm_or_si128(cb, _mm_slli_epi16(cr, 8)));
            } else {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(u + 8 * k), _mm_packus_epi16(cb, cb));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 8 * k), _mm_packus_epi16(cr, cr));
            }
        }
        // The remaining pairs, at most seven, get the plain form's chroma, which weights the sums
        // directly instead of a rounded mean.
        yuv::rows420(s0, s1, y0, y1, u, v, 8 * blocks, pairs, nv12);
    }
    _mm_sfence();
}

SSSE3 void bgr(int width, int height, const uchar* src, qint32 srcStride, uchar* dst, qint32 dstStride)
{
    // Keeps the three colour bytes of four pixels in the low 12 bytes; an index of -1 writes zero,
    // so the neighbouring pieces can be OR-ed in below.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int blocks = width / 16;
    for (int r = 0; r < height; ++r) {
        const uchar* s = yuv::row(src, srcStride, r);
        uchar* d = yuv::row(dst, dstStride, r);
        for (int k = 0; k < blocks; ++k) {
            const uchar* p = s + 64 * k;
            prefetch(p);
            const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pack);
            const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), pack);
            const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), pack);
            const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), pack);
            uchar* o = d + 48 * k;
            // Four 12-byte pieces fill three 16-byte stores: all of a and 4 bytes of b, then 8 of
            // b and 8 of c, then 4 of c and all of e. As 48 is a multiple of 16, each block stays
            // aligned when the row is.
            stream(o, _mm_or_si128(a, _mm_slli_si128(b, 12)));
            stream(o + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
            stream(o + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
        }
        yuv::rowBGR(s, d, 16 * blocks, width);
    }
    _mm_sfence();
}

} // namespace yuv_ssse3
