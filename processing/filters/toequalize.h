#pragma once

#include "pixelorglobal.h"

// Grey histogram equalisation of a 32-bit blue-green-red-alpha buffer into an 8-bit one of the
// same width and height (cv::equalizeHist on its CV_BGRA2GRAY grey). The last four integers are
// not used. False when OpenCV refuses the buffers.
PIXELOR_EXPORT bool toEqualize(void* dst, int dstBytesPerLine, void* src, int srcBytesPerLine,
                               int width, int height, int, int, int, int);
