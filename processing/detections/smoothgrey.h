#pragma once

#include "detections/detectionbuffers.h"

#include <QImage>
#include <opencv2/core.hpp>

// The grey picture of an image smoothly scaled: the same bytes as the grey conversion
// (rawToGrayMat) of image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation),
// worked out line by line into the buffer, without the scaled colour picture between them.
// Qt's smooth scaling of a 32-bit picture interpolates each channel between the two nearest
// pixels when it enlarges, and averages the pixels each new pixel covers when it reduces, in
// fixed point; the same sums are made here, then each pixel's grey level as OpenCV's conversion
// makes it. A detection that only traces the scaled picture's outlines is spared a colour frame
// larger than the original (written, then read again for its grey) and the memory it takes.
//
// Only for an RGB32 picture enlarged or reduced in both directions; for anything else (another
// format, the same size, one side enlarged and the other reduced) the answer is an empty
// picture, and the caller scales with Qt.
//
// The sums run in 256-bit vectors where the processor has AVX2, or one value at a time; both give
// the same bytes, and `Plain` asks for the second (the tests check both against Qt).
enum class SmoothGreyCode { Fastest, Plain };

cv::Mat smoothScaledGrey(const QImage& image, int width, int height, GreyBuffer& buffer,
                         SmoothGreyCode code = SmoothGreyCode::Fastest);
