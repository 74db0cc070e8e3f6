/*
 * Turns a 32-bit colour buffer into an equalised 8-bit grey one, wrapping both buffers in matrices
 * without copying so that OpenCV writes straight into the caller's memory.
 */
#include "toequalize.h"

#include <opencv2/imgproc.hpp>

bool toEqualize(void* dst, int dstBytesPerLine, void* src, int srcBytesPerLine, int width,
                int height, int, int, int, int)
{
    if (!dst || !src || width <= 0 || height <= 0)
        return false;
    try {
        const cv::Mat in(height, width, CV_8UC4, src, size_t(srcBytesPerLine));
        cv::Mat out(height, width, CV_8UC1, dst, size_t(dstBytesPerLine));
        cv::Mat grey;
        cv::cvtColor(in, grey, cv::COLOR_BGRA2GRAY);
        cv::equalizeHist(grey, out);
        return out.data == dst;  // written in place, not reallocated
    } catch (const cv::Exception&) {
        // Refusals by OpenCV arrive as exceptions and end here.
        return false;
    }
}
