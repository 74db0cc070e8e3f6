#pragma once

#include "pixelorglobal.h"
#include "toequalize.h" // toEqualize, the buffer filter of the Equalize processing

#include <QImage>
#include <QVector>

// Filters over raw buffers (1, 3 or 4 bytes a pixel in, 8-bit grey out) and over 32-bit QImages.
// Buffer filters answer false, with the destination untouched, for arguments OpenCV would refuse.
// The QImage loop filters treat bytes 0, 1, 2 of a pixel as the colour channels, never write
// byte 3 nor the last pixel of a row, and take other formats as their RGB32 (ARGB32 when there
// is alpha) conversion; a destination of another size or format first becomes that copy.

// Median blur, Laplacian, then an inverted binary threshold: edges black on white.
PIXELOR_EXPORT bool toEdges(void* dst, int dstBytesPerLine, void* src, int srcBytesPerLine,
                            int width, int height, int channels, int medianAperture,
                            int laplaceAperture, int threshold);
// cv::morphologyEx with a (2 radius + 1) square element; operation 0..6 as OpenCV numbers them.
PIXELOR_EXPORT bool toMorphology(void* dst, int dstBytesPerLine, void* src, int srcBytesPerLine,
                                 int width, int height, int channels, int operation, int radius,
                                 int iterations);

// Luma of a 4-neighbour Laplacian; values below 70 become 127.
PIXELOR_EXPORT void Qlaplace(QImage& src, QImage& dst);
// Gaussian weight of each pixel's distance to mid-grey, times 255; returns the sum of the values,
// saturated at INT_MAX.
PIXELOR_EXPORT int Qgauss(QImage& src, QImage& dst, double sigma);
// Product of the images' bytes scaled by 255 + n. Fewer than two images, or any of another size:
// nothing is written.
PIXELOR_EXPORT void Qmul(QVector<QImage*>& images, QImage& dst, int);
// Integer mean of the images' bytes; same conditions as Qmul.
PIXELOR_EXPORT void Qadd(QVector<QImage*>& images, QImage& dst, bool);

// 3 x 3 sharpening over the smaller width and height of the two images. A null destination
// becomes a copy of the source first.
PIXELOR_EXPORT void Sharpen(QImage src, QImage& dst);
// dst = first x weight + second x (1 - weight), weight clamped to 0..1, on 4 x width bytes a row.
PIXELOR_EXPORT void BlendRgba(double weight, int width, int height, const uchar* first,
                              int firstBytesPerLine, const uchar* second, int secondBytesPerLine,
                              uchar* dst, int dstBytesPerLine);
// A warm colour look: one tone curve per byte, then the two smaller bytes pulled a tenth of the
// way toward the largest. Byte 3 of dst is not written.
PIXELOR_EXPORT void instaBrannan_RGBA(const uchar* src, uchar* dst, qint32 count);

// Rotation by angle degrees about the centre with scales and shifts, bilinear, black outside;
// a 24-bit image of the source's size. Null for a null source or unusable numbers.
PIXELOR_EXPORT QImage ImageTransform(QImage& src, float angle, float centerX, float centerY,
                                     float scaleX, float scaleY, float shiftX, float shiftY);
// Lens undistortion with radial k1, k2 and tangential p1, p2; a 24-bit image.
PIXELOR_EXPORT QImage ImageUndistort(QImage& src, float k1, float k2, float p1, float p2, float fx,
                                     float fy, float cx, float cy);
