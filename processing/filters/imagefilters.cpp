/*
 * Filters and blends pictures given either as raw buffers or as QImages. The raw-buffer edge and
 * morphology filters share filterGrey, which checks the buffers, makes a grey matrix, runs the
 * filter and copies the result out only once it is complete. The QImage filters bring their inputs
 * to 32 bits and fit the destination to them before writing, and leave the destination alone when
 * an input is null. The two geometric functions go through a blue-green-red matrix and answer a
 * null image on failure. Nothing here keeps state between calls, so they can run in any order.
 */
#include "imagefilters.h"

#include "conversion/imagebridge.h"
#include "imaging/imaging.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The product is taken in 64 bits so that a huge width cannot wrap and pass. 640 pixels of 3 bytes
// need a stride of at least 1920; a negative stride fails. Only the row length can be checked: the
// caller must really own height rows.
bool bufferFits(const void* data, int bytesPerLine, int width, int height, int bytesPerPixel)
{
    return data && width > 0 && height > 0
           && qint64(bytesPerLine) >= qint64(width) * bytesPerPixel;
}

// Copies an 8-bit grey result row by row into a caller's buffer.
void writeGrey(const cv::Mat& grey, void* dst, int dstBytesPerLine)
{
    auto* out = static_cast<uchar*>(dst);
    for (int y = 0; y < grey.rows; ++y)
        std::memcpy(out + qint64(y) * dstBytesPerLine, grey.ptr(y), size_t(grey.cols));
}

// The grey picture of a caller's buffer (1, 3 or 4 bytes a pixel) through filter, written into
// the caller's 8-bit buffer; false, with nothing written, when the buffers do not fit or OpenCV
// fails.
template <typename Filter>
bool filterGrey(void* dst, int dstBytesPerLine, const void* src, int srcBytesPerLine, int width,
                int height, int channels, Filter filter)
{
    if (channels != 1 && channels != 3 && channels != 4)
        return false;
    // The destination takes one grey byte a pixel whatever the source holds, hence the two
    // different pixel sizes.
    if (!bufferFits(dst, dstBytesPerLine, width, height, 1)
        || !bufferFits(src, srcBytesPerLine, width, height, channels))
        return false;
    try {
        cv::Mat grey;
        if (!rawToGrayMat(grey, static_cast<const uchar*>(src), srcBytesPerLine, width, height,
                          channels))
            return false;
        // The filter finishes before the first byte is copied, so an exception thrown inside it
        // leaves the caller's buffer as it was. The filter must return 8-bit grey of the same
        // size, because writeGrey takes its row count and length from the result.
        writeGrey(filter(grey), dst, dstBytesPerLine);
        return true;
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Premultiplied 32-bit images do not count: to32 turns them into plain ARGB32, so the filters meet
// colour bytes that are not scaled by alpha.
bool is32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

// Grey files load as Grayscale8 and would otherwise be read four bytes a pixel past their rows.
QImage to32(const QImage& image)
{
    // An image already in 32 bits comes back sharing its pixels with the argument. Callers keep
    // the result const and read from it, so no copy is made.
    if (image.isNull() || is32(image))
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

// dst must share the source's size and format, since it is walked alongside it.
void matchDestination(const QImage& src, QImage& dst)
{
    // The deep copy also supplies the bytes the filters skip, namely alpha and, in most of them,
    // the last pixel of each row. A destination that already matches keeps its own bytes there
    // instead.
    if (dst.size() != src.size() || dst.format() != src.format())
        dst = src.copy();
}

} // namespace

bool toEdges(void* dst, int dstBytesPerLine, void* src, int srcBytesPerLine, int width, int height,
             int channels, int medianAperture, int laplaceAperture, int threshold)
{
    // A median window needs a centre pixel, so its size is odd; the Laplacian aperture must be odd
    // too and no larger than 31. Refusing here avoids an OpenCV exception for a plain argument
    // error.
    if (medianAperture < 1 || medianAperture % 2 == 0 || laplaceAperture < 1
        || laplaceAperture % 2 == 0 || laplaceAperture > 31)
        return false;
    const auto filter = [&](cv::Mat& grey) {
        cv::medianBlur(grey, grey, medianAperture);
        cv::Mat edges;
        // The 8-bit output saturates negative responses to 0, so only the darker side of an edge,
        // where the Laplacian is positive, remains.
        cv::Laplacian(grey, edges, CV_8U, laplaceAperture, 1.0, 0.0);
        // Inverted: with threshold 40 a response of 41 becomes 0 and one of 40 becomes 255, which
        // gives dark edges on white.
        cv::threshold(edges, edges, threshold, 255, cv::THRESH_BINARY_INV);
        return edges;
    };
    return filterGrey(dst, dstBytesPerLine, src, srcBytesPerLine, width, height, channels, filter);
}

// The radius limit keeps 2 * radius + 1 within an int: the largest one allowed, 1073741823, gives
// exactly INT_MAX. Radius 0 is a single-pixel element, radius 2 a 5 x 5 square.
bool toMorphology(void* dst, int dstBytesPerLine, void* src, int srcBytesPerLine, int width,
                  int height, int channels, int operation, int radius, int iterations)
{
    // OpenCV 4 reads 7 as hit-or-miss, which is not one of ours.
    if (operation < cv::MORPH_ERODE || operation > cv::MORPH_BLACKHAT || iterations < 1
        || radius < 0 || radius > (INT_MAX - 1) / 2)
        return false;
    const auto filter = [&](cv::Mat& grey) {
        const cv::Mat element = cv::getStructuringElement(
            cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(radius, radius));
        cv::Mat result;
        // With this border value, pixels outside the picture never decide a minimum or maximum, so
        // the frame's edge is neither eaten away nor grown. For the compound operations,
        // iterations repeats each erosion or dilation stage, not the whole sequence.
        cv::morphologyEx(grey, result, operation, element, cv::Point(-1, -1), iterations,
                         cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        return result;
    };
    return filterGrey(dst, dstBytesPerLine, src, srcBytesPerLine, width, height, channels, filter);
}

void Qlaplace(QImage& src, QImage& dst)
{
    static const double kernel[3][3] = {{0, 1, 0}, {1, -4, 1}, {0, 1, 0}};
    // Holding a second reference matters when src and dst are the same image: dst.scanLine then
    // detaches, and the neighbours are still read from the original pixels.
    const QImage in = to32(src);
    if (in.isNull())
        return;
    matchDestination(in, dst);
    const int w = in.width(), h = in.height();
    // Outside rows and columns mirror about the edge (-1 reads 1, h reads h - 2).
    auto mirror = [](int i, int n) {
        if (i < 0)
            i = -i;
        if (i >= n)
            i = 2 * n - 2 - i;
        // The clamp serves sides of one pixel: with n = 1, -1 becomes 1, then 2 * 1 - 2 - 1 = -1,
        // and only the clamp brings it back to 0.
        return std::clamp(i, 0, n - 1);
    };
    for (int y = 0; y < h; ++y) {
        const uchar* rows[3];
        for (int i = 0; i < 3; ++i)
            rows[i] = in.constScanLine(mirror(y - 1 + i, h));
        uchar* out = dst.scanLine(y);
        // The last pixel of each row is left out and keeps what dst held, as in Qgauss and
        // combine.
        for (int x = 0; x + 1 < w; ++x) {
            int s[3];
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        sum += float(kernel[i][j] * rows[i][4 * mirror(x - 1 + j, w) + c]);
                s[c] = int(sum);
            }
            int l = int(0.299 * s[0] + 0.587 * s[1] + 0.1140000000000001 * s[2]);
            l = std::clamp(l, 0, 255);
            // Flat areas and weak or negative responses all become mid grey, so the output holds
            // only 127 or values from 70 to 255. A centre of 100 among neighbours of 110 sums to
            // 40 and is written as 127.
            if (l < 70)
                l = 127;
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = uchar(l);
        }
    }
}

// Scores how close each pixel's three bytes lie to mid level, writes the score as grey and returns
// the sum of the scores, which leaves out each row's last pixel. A null source returns 0, the same
// answer as a picture whose scores are all 0.
int Qgauss(QImage& src, QImage& dst, double sigma)
{
    const QImage in = to32(src);
    if (in.isNull())
        return 0;
    matchDestination(in, dst);
    // sigma is a fraction of the 255 range. With 0.5, v is 32512.5 and byte 0 weighs exp(-0.5),
    // about 0.61, so a black pixel scores int(255 * 0.223) = 56.
    const float v = float(2 * (255 * sigma) * (255 * sigma));
    double weight[256];
    for (int b = 0; b < 256; ++b)
        weight[b] = std::exp(-(b - 127.5) * (b - 127.5) / v);
    qint64 total = 0;
    const int w = in.width(), h = in.height();
    for (int y = 0; y < h; ++y) {
        const uchar* p = in.constScanLine(y);
        uchar* out = dst.scanLine(y);
        for (int x = 0; x + 1 < w; ++x, p += 4) {
            const double g = weight[p[0]] * weight[p[1]] * weight[p[2]] * 255;
            // A sigma that is not a number gives no weight.
            const int value = g >= 0 ? int(g) : 0;
            total += value;
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = uchar(std::min(value, 255));
        }
    }
    // At up to 255 a pixel, an int sum could overflow from about 8.4 million pixels on; the 64-bit
    // total is capped instead.
    return int(std::min<qint64>(total, INT_MAX));
}

namespace {

// The inputs as 32-bit images of one size, or an empty list when they cannot be combined.
QVector<QImage> combinable(const QVector<QImage*>& images)
{
    QVector<QImage> list;
    if (images.size() < 2)
        return list;
    // One null or differently sized image rejects the whole set, so the callers never blend only
    // part of it. Sizes are compared with the first image, which sets the size for all.
    for (const QImage* image : images) {
        if (!image || image->isNull())
            return {};
        list.append(to32(*image));
        if (list.last().size() != list.first().size())
            return {};
    }
    return list;
}

// Bytes 0, 1, 2 of each pixel but a row's last from the bytes at the same place in the inputs.
template <typename Combine>
void combine(const QVector<QImage*>& images, QImage& dst, Combine byteOf)
{
    const QVector<QImage> in = combinable(images);
    if (in.isEmpty())
        return;
    matchDestination(in.first(), dst);
    const int w = dst.width(), h = dst.height();
    for (int y = 0; y < h; ++y) {
        uchar* out = dst.scanLine(y);
        for (int x = 0; x + 1 < w; ++x)
            for (int c = 0; c < 3; ++c)
                out[4 * x + c] = byteOf(in, y, 4 * x + c);
    }
}

} // namespace

void Qmul(QVector<QImage*>& images, QImage& dst, int)
{
    combine(images, dst, [](const QVector<QImage>& in, int y, int i) {
        // Multiplying by 255 plus the number of images, not by 255, offsets some of the
        // truncation. Two bytes of 128 give 0.252 * 257 = 64; two of 255 give about 257, which the
        // limit brings back to 255.
        const float factor = float(255 + int(in.size()));
        float p = 1;
        for (const QImage& image : in)
            p *= image.constScanLine(y)[i] / 255.0f;
        return uchar(std::min(255, int(p * factor)));
    });
}

void Qadd(QVector<QImage*>& images, QImage& dst, bool)
{
    combine(images, dst, [](const QVector<QImage>& in, int y, int i) {
        int sum = 0;
        for (const QImage& image : in)
            sum += image.constScanLine(y)[i];
        // The result is the mean rather than the sum, rounded down: 10 and 13 give 11.
        return uchar(std::clamp(sum / int(in.size()), 0, 255));
    });
}

void Sharpen(QImage src, QImage& dst)
{
    const QImage in = to32(src);
    if (in.isNull())
        return;
    // An existing destination keeps its size, and only the area common to both pictures is passed
    // on to be sharpened. Pixels of a larger destination beyond that area stay as they were.
    if (dst.isNull())
        dst = in.copy();
    else if (!is32(dst))
        dst = to32(dst);
    const int w = std::min(in.width(), dst.width());
    const int h = std::min(in.height(), dst.height());
    // dst.bits() detaches, so a destination that shared its pixels with the source is written in a
    // buffer of its own.
    imaging::sharpen4(in.constBits(), int(in.bytesPerLine()), dst.bits(), int(dst.bytesPerLine()),
                      w, h);
}

// Mixes all four bytes, alpha included, with weight as the share of the first picture. If any
// buffer does not fit, nothing is written.
void BlendRgba(double weight, int width, int height, const uchar* first, int firstBytesPerLine,
               const uchar* second, int secondBytesPerLine, uchar* dst, int dstBytesPerLine)
{
    if (!bufferFits(first, firstBytesPerLine, width, height, 4)
        || !bufferFits(second, secondBytesPerLine, width, height, 4)
        || !bufferFits(dst, dstBytesPerLine, width, height, 4))
        return;
    // Outside 0..1 the 16-bit products would overflow; not a number takes the second alone.
    weight = weight >= 0 ? std::min(weight, 1.0) : 0.0;
    // k runs from 0 to 256, not 255, so that both ends are exact: weight 1 returns the first
    // picture unchanged, weight 0 the second. At 0.5, bytes 200 and 100 give (200 * 128 + 100 *
    // 128) >> 8 = 150.
    const int k = int(weight * 256);
    // This cannot overflow: bufferFits has already shown that 4 * width is no larger than a
    // stride, which is an int.
    const int bytes = 4 * width;
    for (int y = 0; y < height; ++y) {
        const uchar* a = first + qint64(y) * firstBytesPerLine;
        const uchar* b = second + qint64(y) * secondBytesPerLine;
        uchar* out = dst + qint64(y) * dstBytesPerLine;
        int i = 0;
#if defined(__SSE2__)
        const __m128i ka = _mm_set1_epi16(short(k));
        const __m128i kb = _mm_set1_epi16(short(256 - k));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= bytes; i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            // At most 255 x 256 a byte: fits 16 unsigned bits, so the logical shift is exact.
            const __m128i lo = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), ka),
                              _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), kb)), 8);
            const __m128i hi = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), ka),
                              _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), kb)), 8);
            // Both halves hold values up to 255, so the saturating pack changes nothing and
            // restores the byte order that the unpacking split.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
#endif
        // Finishes what the 16-byte steps leave, or the whole row without SSE2, by the same
        // formula. A width of 5 is 20 bytes: one vector, then 4 bytes here.
        for (; i < bytes; ++i)
            out[i] = uchar((a[i] * k + b[i] * (256 - k)) >> 8);
    }
}

// Sends each of the first three bytes through its own curve, then draws the two smaller results
// towards the largest. Byte 3 of dst is not written. The three source bytes are read before any is
// stored, so src and dst may be the same buffer.
void instaBrannan_RGBA(const uchar* src, uchar* dst, qint32 count)
{
    static const uchar curve[3][256] = {
    {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 51, 51, 51,
     51, 51, 52, 53, 54, 55, 56, 57, 59, 60, 62, 63, 64, 66, 67, 68,
     69, 70, 71, 71, 72, 73, 73, 74, 75, 75, 76, 76, 77, 77, 78, 78,
     79, 79, 80, 80, 81, 81, 82, 83, 83, 84, 85, 86, 87, 88, 88, 89,
     90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
     106, 107, 108, 109, 111, 112, 113, 114, 115, 116, 118, 119, 120, 121, 122, 124,
     125, 126, 128, 129, 130, 132, 133, 134, 136, 137, 139, 140, 141, 143, 144, 146,
     147, 149, 150, 152, 153, 154, 156, 157, 159, 160, 162, 163, 164, 166, 167, 169,
     170, 171, 173, 174, 175, 177, 178, 179, 181, 182, 183, 185, 186, 187, 189, 190,
     192, 193, 195, 196, 198, 199, 201, 203, 204, 206, 207, 209, 210, 212, 213, 215,
     216, 217, 219, 220, 221, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233,
     234, 235, 236, 236, 237, 238, 239, 239, 240, 241, 241, 242, 243, 243, 244, 244,
     245, 246, 246, 247, 247, 248, 248, 249, 249, 249, 250, 250, 251, 251, 251, 252,
     252, 252, 253, 253, 253, 254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255,
     255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
     255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 254, 254, 254, 254, 254, 254},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2,
     2, 2, 3, 4, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17,
     18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35,
     36, 38, 39, 40, 41, 43, 44, 45, 47, 48, 50, 51, 53, 54, 56, 57,
     59, 61, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 87, 89,
     91, 93, 95, 97, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122,
     124, 126, 128, 130, 132, 134, 136, 138, 140, 142, 144, 146, 148, 150, 152, 154,
     156, 158, 160, 161, 163, 165, 167, 168, 170, 172, 173, 175, 176, 178, 179, 181,
     182, 183, 184, 186, 187, 188, 189, 190, 191, 192, 193, 193, 194, 195, 196, 196,
     197, 198, 198, 199, 200, 200, 201, 202, 202, 203, 203, 204, 204, 205, 205, 206,
     207, 207, 208, 208, 209, 210, 210, 211, 212, 212, 213, 214, 214, 215, 216, 217,
     217, 218, 219, 219, 220, 221, 221, 222, 222, 223, 224, 224, 225, 225, 226, 226,
     227, 228, 228, 229, 229, 229, 230, 230, 231, 231, 232, 232, 233, 233, 233, 234,
     234, 234, 235, 235, 236, 236, 236, 237, 237, 237, 238, 238, 239, 239, 239, 240,
     240, 240, 241, 241, 241, 242, 242, 242, 243, 243, 243, 244, 244, 244, 245, 245,
     245, 246, 246, 247, 247, 247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252},
    {48, 48, 48, 48, 48, 48, 48, 48, 49, 49, 49, 49, 49, 49, 49, 50,
     50, 50, 51, 51, 51, 52, 52, 53, 53, 54, 54, 54, 55, 55, 56, 56,
     57, 57, 58, 58, 59, 60, 60, 61, 61, 62, 62, 63, 64, 64, 65, 66,
     66, 67, 68, 68, 69, 70, 71, 71, 72, 73, 74, 75, 75, 76, 77, 78,
     79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 92, 93, 94, 95,
     96, 98, 99, 100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 113,
     114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
     130, 131, 132, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 141, 142, 143,
     144, 145, 146, 146, 147, 148, 148, 149, 150, 151, 151, 152, 153, 154, 155, 156,
     157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173,
     174, 175, 176, 177, 178, 178, 179, 180, 181, 181, 182, 183, 183, 184, 184, 185,
     185, 185, 186, 186, 187, 187, 187, 188, 188, 188, 189, 189, 190, 190, 191, 191,
     192, 193, 193, 194, 195, 195, 196, 197, 198, 199, 200, 200, 201, 202, 203, 204,
     205, 206, 206, 207, 208, 209, 210, 211, 211, 212, 213, 214, 214, 215, 216, 216,
     217, 218, 218, 219, 219, 220, 220, 221, 222, 222, 222, 223, 223, 224, 224, 224,
     225, 225, 225, 225, 225, 225, 225, 225, 225, 225, 225, 225, 225, 225, 225, 225},
    };
    if (!src || !dst)
        return;
    for (qint32 i = 0; i < count; ++i, src += 4, dst += 4) {
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = curve[c][src[c]];
        int largest = 0;
        for (int c = 1; c < 3; ++c)
            if (v[c] >= v[largest])
                largest = c;
        // The others move a tenth of the way up, rounded: 100, 150, 200 become 110, 155, 200. None
        // can pass the largest, so the results still fit a byte. On a tie the choice of largest
        // does not matter, as a difference of 0 adds 0.
        for (int c = 0; c < 3; ++c)
            if (c != largest)
                v[c] += int(float(v[largest] - v[c]) * 0.1f + 0.5f);
        for (int c = 0; c < 3; ++c)
            dst[c] = uchar(v[c]);
    }
}

namespace {

// The source as a blue-green-red matrix; empty when it cannot be had.
cv::Mat toBgr(const QImage& src)
{
    QImage rgb = src.convertToFormat(QImage::Format_RGB32);
    const cv::Mat bgra = QImage2Mat(rgb, true);
    cv::Mat bgr;
    // cvtColor raises an exception on an empty matrix, hence the test. It also gives bgr memory of
    // its own, so the result does not depend on the local rgb image.
    if (!bgra.empty())
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

bool allFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

// Scales along the source axes, rotates about the centre, then shifts. The result has the source's
// size, with black where no source pixel lands; alpha is dropped.
QImage ImageTransform(QImage& src, float angle, float centerX, float centerY, float scaleX,
                      float scaleY, float shiftX, float shiftY)
{
    if (src.isNull() || !allFinite({angle, centerX, centerY, scaleX, scaleY, shiftX, shiftY}))
        return QImage();
    const float alpha = float(angle * M_PI / 180);
    const float s = std::sin(alpha), c = std::cos(alpha);
    // Forward map from source to result, which warpAffine inverts itself; the centre lands on
    // centre + shift. With angle 90, scales 1, no shift and centre (50, 50), the point (60, 50)
    // goes to (50, 40), so a positive angle turns counter-clockwise on screen.
    const float m[6] = {c * scaleX, s * scaleY,
                        shiftX - (centerY * scaleY * s + centerX * scaleX * c) + centerX,
                        -scaleX * s, c * scaleY,
                        centerX * scaleX * s - centerY * scaleY * c + shiftY + centerY};
    try {
        const cv::Mat bgr = toBgr(src);
        if (bgr.empty())
            return QImage();
        cv::Mat out;
        cv::warpAffine(bgr, out, cv::Mat(2, 3, CV_32F, const_cast<float*>(m)), bgr.size(),
                       cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        return Mat2QImage(out);
    } catch (const cv::Exception&) {
        return QImage();
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

// Removes radial (k1, k2) and tangential (p1, p2) lens distortion. The focal lengths and the
// centre are in pixels of this very picture, so values measured at another resolution must be
// scaled first.
QImage ImageUndistort(QImage& src, float k1, float k2, float p1, float p2, float fx, float fy,
                      float cx, float cy)
{
    if (src.isNull() || !allFinite({k1, k2, p1, p2, fx, fy, cx, cy}))
        return QImage();
    const float camera[9] = {fx, 0, cx, 0, fy, cy, 0, 0, 1};
    // OpenCV reads the coefficients by position, so this order has to stay.
    const float distortion[4] = {k1, k2, p1, p2};
    try {
        const cv::Mat bgr = toBgr(src);
        if (bgr.empty())
            return QImage();
        cv::Mat out;
        // No separate output camera is given, so the corrected picture keeps the same focal
        // lengths, centre and size. The matrices only wrap the local arrays, which must outlive
        // the call.
        cv::undistort(bgr, out, cv::Mat(3, 3, CV_32F, const_cast<float*>(camera)),
                      cv::Mat(1, 4, CV_32F, const_cast<float*>(distortion)));
        return Mat2QImage(out);
    } catch (const cv::Exception&) {
        return QImage();
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}
