#ifndef OPTRIX_VUVOSIMFRAME_H
#define OPTRIX_VUVOSIMFRAME_H

/* Frames from a simulated camera, plain C so that a host without C++ can take them: a uniform
   grey of min(255, floor(c * Gain * ExposureTime)) from the camera's present node values. */

#include "vuvo.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* bitsPerPixel 8 (grey), 24 (BGR) or 32 (BGR and a fourth byte); stride in bytes. 0 on success. */
VUVO_API int32_t vuvoSimFrame(VuvoCamera cam, int bitsPerPixel, uint32_t width, uint32_t height,
                              uint32_t stride, unsigned char *buffer);
/* The brightness factor c of this camera (0.008 when never set). */
VUVO_API int32_t vuvoSimSetBrightness(VuvoCamera cam, double c);

#ifdef __cplusplus
}
#endif

#endif
