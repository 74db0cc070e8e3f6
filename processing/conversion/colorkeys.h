#pragma once

#include "pixelorglobal.h"

#include <QColor>
#include <QImage>

// Raw-buffer pixel functions. 32-bit pixels are four bytes in QImage RGB32 memory order (byte 0
// blue, 1 green, 2 red, 3 alpha); colour keys compare the low 24 bits of the little-endian word
// only. Strides are signed byte counts; the destination comes before the source.

// Rectangle walks: width x height pixels from (sx, sy) in the source and (dx, dy) in the
// destination.
PIXELOR_EXPORT void replaceCOLORKEY32(uchar* dst, const uchar* src, int dstStride, int srcStride,
                                      int width, int height, int sx, int sy, int dx, int dy,
                                      quint32 key, quint32 colour);
// Low 24 bits compared as one number (byte 2 most significant), both bounds included.
PIXELOR_EXPORT void replaceCOLORKEY32_Ex(uchar* dst, const uchar* src, int dstStride, int srcStride,
                                         int width, int height, int sx, int sy, int dx, int dy,
                                         quint32 lowKey, quint32 highKey, quint32 colour);
// Every pixel that is not the key becomes the colour with byte 3 cleared.
PIXELOR_EXPORT void forceColorCOLORKEY32(uchar* dst, const uchar* src, int dstStride, int srcStride,
                                         int width, int height, int sx, int sy, int dx, int dy,
                                         quint32 key, quint32 colour);

// Packed pixel runs; source and destination may be the same buffer.
PIXELOR_EXPORT void green_limited_by_blue_32(int count, const uchar* src, uchar* dst);
PIXELOR_EXPORT void blue_limited_by_green_32(int count, const uchar* src, uchar* dst);
PIXELOR_EXPORT void reduce32Toprimaries(int count, int level, const uchar* src, uchar* dst);
// Grey from the distance to the colour, 255 at most; byte 3 copied.
PIXELOR_EXPORT void adjust32FromDistance(int count, QColor colour, const uchar* src, uchar* dst);

// Scales bytes 0..2 of every pixel so that they sum to about 255. False (and nothing changed) for
// images that are not 32 bits per pixel.
PIXELOR_EXPORT bool toXEqualize(QImage& image);

// Packs width x height pixels of three byte planes into four-byte pixels (plane 1 into byte 0,
// plane 2 into byte 1, plane 3 into byte 2, byte 3 = 0). No alignment is needed.
PIXELOR_EXPORT void planarToRGBA_SSE2(uchar* dst, const uchar* plane1, const uchar* plane2,
                                      const uchar* plane3, int width, int height);

PIXELOR_EXPORT void ippCopy_8u(const uchar* src, uchar* dst, int length);
PIXELOR_EXPORT void NegateY(uchar* buffer, int stride, int width, int height);
PIXELOR_EXPORT void CopyNegateY(uchar* dst, int dstStride, const uchar* src, int srcStride, int width,
                                int height);
// Channels 1, 3 or 4; a pixel is copied where its mask byte is not 0. Other counts do nothing.
PIXELOR_EXPORT void copyWithMask(uchar* dst, int dstStride, const uchar* src, int srcStride,
                                 const uchar* mask, int maskStride, int width, int height, int channels);
PIXELOR_EXPORT void Splitt_32(const uchar* src, uchar* plane0, uchar* plane1, uchar* plane2,
                              uchar* plane3, int width, int height, int planeStride, int srcStride);
PIXELOR_EXPORT void Compose_24(uchar* dst, const uchar* plane0, const uchar* plane1,
                               const uchar* plane2, int width, int height, int dstStride,
                               int planeStride);
PIXELOR_EXPORT void Compose_32(uchar* dst, const uchar* plane0, const uchar* plane1,
                               const uchar* plane2, const uchar* plane3, int width, int height,
                               int dstStride, int planeStride);
