#pragma once
// Conversions between packed RGB and YCbCr 4:2:0 planes (BT.601, limited range), as the
// encoders do them. These need FFmpeg's headers.
#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

class QImage;

// A 32-bit image (B, G, R, A in memory) into the frame's three planes at its line sizes.
void QImage2AVFrame(QImage *image, AVFrame *frame, long width, long height);
// 4 bytes per pixel as QImage2AVFrame; 3 bytes as R, G, B; any other size changes nothing.
void Image2AVFrame(unsigned char *pixels, AVFrame *frame, long width, long height,
                   int bytesPerPixel, long step);
// 1 when the encoder lists the format; 0 otherwise, also when it lists none.
int check_sample_fmt(const AVCodec *codec, AVSampleFormat format);

void yuv420_rgb24_ipp(unsigned int width, unsigned int height, const unsigned char *y,
                      const unsigned char *u, const unsigned char *v, unsigned int yStep,
                      unsigned int uvStep, unsigned char *out, unsigned int outStep);
void yuv420_bgr24_ipp(unsigned int width, unsigned int height, const unsigned char *y,
                      const unsigned char *u, const unsigned char *v, unsigned int yStep,
                      unsigned int uvStep, unsigned char *out, unsigned int outStep);
void rgb24_yuv420_ipp(unsigned int width, unsigned int height, const unsigned char *in,
                      unsigned int inStep, unsigned char *y, unsigned char *u, unsigned char *v,
                      unsigned int yStep, unsigned int uvStep);
void bgr24_yuv420_ipp(unsigned int width, unsigned int height, const unsigned char *in,
                      unsigned int inStep, unsigned char *y, unsigned char *u, unsigned char *v,
                      unsigned int yStep, unsigned int uvStep);
