/*
 * Checks and runs simple operations on 8-bit pixel regions that stay in the caller's memory. Each
 * function over a region first tests its pointers and steps, then wraps the memory in matrix
 * headers and lets OpenCV write through them, so results land in the caller's buffer without a
 * copy back. No state is kept between calls.
 */
#include "imaging.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace imaging {

namespace {

// A step may exceed the row because of padding: 5 pixels of 3 bytes need a step of at least 15, so
// 16 passes and 14 fails.
bool regionFits(int width, int height, int step, int bytesPerPixel)
{
    return width > 0 && height > 0 && step >= width * bytesPerPixel;
}

// Views over caller memory; OpenCV never reallocates them because sizes and types match.
cv::Mat view(const uint8_t* data, int step, int width, int height, int channels)
{
    // The matrix type has no read-only form, hence the const_cast; views made from a source are
    // only read.
    return cv::Mat(height, width, CV_8UC(channels), const_cast<uint8_t*>(data), size_t(step));
}

} // namespace

bool copyBytes(const uint8_t* src, uint8_t* dst, int length)
{
    if (length <= 0 || !src || !dst)
        return false;
    // memmove keeps the result right when the two ranges overlap.
    std::memmove(dst, src, size_t(length));
    return true;
}

bool invert(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height)
{
    if (!src || !dst || !regionFits(width, height, srcStep, 1) || !regionFits(width, height, dstStep, 1))
        return false;
    // Size and type must match what OpenCV would create for the result; otherwise it would
    // allocate new memory and leave dst unchanged.
    cv::Mat out = view(dst, dstStep, width, height, 1);
    cv::bitwise_not(view(src, srcStep, width, height, 1), out);
    return true;
}

bool mirror4InPlace(uint8_t* pixels, int step, int width, int height, int axis)
{
    if (!pixels || axis < 0 || axis > 2 || !regionFits(width, height, step, 4))
        return false;
    // For rows AB and CD, axis 0 gives CD, AB; axis 1 gives BA, DC; axis 2 gives DC, BA.
    cv::Mat m = view(pixels, step, width, height, 4);
    // OpenCV's flip codes: 0 about the horizontal axis, 1 about the vertical, -1 both.
    cv::flip(m, m, axis == 2 ? -1 : axis);
    return true;
}

bool copyMasked(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height,
                const uint8_t* mask, int maskStep, int channels)
{
    if (channels != 1 && channels != 3 && channels != 4)
        return false;
    if (!src || !dst || !mask || !regionFits(width, height, srcStep, channels)
        || !regionFits(width, height, dstStep, channels) || !regionFits(width, height, maskStep, 1))
        return false;
    cv::Mat out = view(dst, dstStep, width, height, channels);
    // One mask byte decides for all channels of its pixel. Where it is 0, the destination keeps
    // its old bytes, because out already has the right size and is not recreated.
    view(src, srcStep, width, height, channels).copyTo(out, view(mask, maskStep, width, height, 1));
    return true;
}

bool split4(const uint8_t* src, int srcStep, uint8_t* const planes[4], int planeStep, int width,
            int height)
{
    if (!src || !planes || !regionFits(width, height, srcStep, 4) || !regionFits(width, height, planeStep, 1))
        return false;
    cv::Mat outs[4];
    // All four plane pointers are checked before the split, so a null one returns false with
    // nothing written.
    for (int k = 0; k < 4; ++k) {
        if (!planes[k])
            return false;
        outs[k] = view(planes[k], planeStep, width, height, 1);
    }
    cv::split(view(src, srcStep, width, height, 4), outs);
    return true;
}

bool merge(const uint8_t* const planes[], int count, int planeStep, uint8_t* dst, int dstStep,
           int width, int height)
{
    if ((count != 3 && count != 4) || !planes || !dst || !regionFits(width, height, planeStep, 1)
        || !regionFits(width, height, dstStep, count))
        return false;
    cv::Mat ins[4];
    // Only the first count entries of planes are read, so a three-plane array is enough when count
    // is 3.
    for (int k = 0; k < count; ++k) {
        if (!planes[k])
            return false;
        ins[k] = view(planes[k], planeStep, width, height, 1);
    }
    cv::Mat out = view(dst, dstStep, width, height, count);
    cv::merge(ins, size_t(count), out);
    return true;
}

bool sharpen4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height)
{
    if (!src || !dst || !regionFits(width, height, srcStep, 4) || !regionFits(width, height, dstStep, 4))
        return false;
    // The weights sum to 2 - 8 x 0.125 = 1, so flat areas keep their value. A pixel of 100 among
    // neighbours of 80 becomes 200 - 80 = 120; one of 200 among 100s would be 300 and saturates to
    // 255.
    static const float k[9] = {-0.125f, -0.125f, -0.125f, -0.125f, 2.0f, -0.125f, -0.125f, -0.125f, -0.125f};
    const cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(k));
    cv::Mat in = view(src, srcStep, width, height, 4);
    // The filter reads rows it has already written when both views share memory.
    if (src == dst)
        in = in.clone();
    cv::Mat out = view(dst, dstStep, width, height, 4);
    try {
        cv::filter2D(in, out, CV_8U, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

} // namespace imaging
