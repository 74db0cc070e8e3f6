#pragma once

#include <QtGlobal>

// Fixed-point BT.709 studio-range weights in 1/256 shared by the plain and the SSSE3 forms.
namespace yuv {

inline uchar luma(int b, int g, int r) { return uchar((16 * b + 157 * g + 47 * r + 4224) >> 8); }
inline uchar cb(int b, int g, int r) { return uchar((112 * b - 86 * g - 26 * r + 32896) >> 8); }
inline uchar cr(int b, int g, int r) { return uchar((112 * r - 102 * g - 10 * b + 32896) >> 8); }

// From the sums of two or four pixels' components.
inline uchar cb2(int b, int g, int r) { return uchar((112 * b - 86 * g - 26 * r + 65792) >> 9); }
inline uchar cr2(int b, int g, int r) { return uchar((112 * r - 102 * g - 10 * b + 65792) >> 9); }
inline uchar cb4(int b, int g, int r) { return uchar((112 * b - 86 * g - 26 * r + 131584) >> 10); }
inline uchar cr4(int b, int g, int r) { return uchar((112 * r - 102 * g - 10 * b + 131584) >> 10); }

// Row r of a picture whose rows lie stride bytes apart.
inline const uchar* row(const uchar* base, qint32 stride, int r) { return base + qint64(stride) * r; }
inline uchar* row(uchar* base, qint32 stride, int r) { return base + qint64(stride) * r; }

// Source row r and the rows of the three planes it converts into, one chroma row per luma row.
struct Rows
{
    const uchar* s;
    uchar* y;
    uchar* u;
    uchar* v;
};
inline Rows rowsAt(const uchar* src, qint32 srcStride, uchar* const dst[3], const qint32 dstStride[3], int r)
{
    return {row(src, srcStride, r), row(dst[0], dstStride[0], r), row(dst[1], dstStride[1], r),
            row(dst[2], dstStride[2], r)};
}

// Plain tails of a row, used by both forms: pixels [from, to) or pairs [from, to).
void row444(const uchar* s, uchar* y, uchar* u, uchar* v, int from, int to);
void row422(const uchar* s, uchar* y, uchar* u, uchar* v, int fromPair, int toPair);
// Two source rows to two luma rows and one chroma row; `nv12` interleaves Cb, Cr into u.
void rows420(const uchar* s0, const uchar* s1, uchar* y0, uchar* y1, uchar* u, uchar* v,
             int fromPair, int toPair, bool nv12);
void rowBGR(const uchar* s, uchar* d, int from, int to);

} // namespace yuv

// Vector forms; the caller has checked the processor and the alignment of the streamed outputs.
namespace yuv_ssse3 {

void yuv444(int width, int height, const uchar* src, qint32 srcStride, uchar* const dst[3],
            const qint32 dstStride[3]);
void yuv422(int width, int height, const uchar* src, qint32 srcStride, uchar* const dst[3],
            const qint32 dstStride[3]);
void yuv420(int width, int height, const uchar* src, qint32 srcStride, uchar* const dst[3],
            const qint32 dstStride[3], bool nv12);
void bgr(int width, int height, const uchar* src, qint32 srcStride, uchar* dst, qint32 dstStride);

} // namespace yuv_ssse3
