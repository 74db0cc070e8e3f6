#pragma once

#include "detections/detectionbuffers.h"

#include <QImage>
#include <opencv2/core.hpp>

// Conversions between Qt images and OpenCV matrices used throughout the library.
// Rows keep their own strides on both sides, so padded rows pass unchanged.

// Grey 8-bit copy of a raw buffer of 1, 3 (blue, green, red) or 4 (blue, green, red, x) bytes
// per pixel. False, with out untouched, for any other pixel size or an unusable buffer.
bool rawToGrayMat(cv::Mat& out, const uchar* data, int bytesPerLine, int width, int height,
                  int bytesPerPixel);

// A CV_8UC1 picture of the size over the buffer, which grows when it is too small; empty for an
// empty size.
cv::Mat pictureIn(GreyBuffer& buffer, int rows, int cols);

// Indexed8 -> CV_8UC1 and RGB32 -> CV_8UC4 laid over the image's pixels unless copy is set;
// RGB888 -> CV_8UC3 in blue-green-red order, always a copy. Empty for any other format.
cv::Mat QImage2Mat(QImage& image, bool copy);

// CV_8UC1 -> Indexed8 with a grey table and CV_8UC4 -> RGB32, both over the matrix's buffer,
// which must outlive the image; CV_8UC3 -> an RGB888 copy. Null for any other type.
QImage Mat2QImage(const cv::Mat& mat);

// Closes pin holes of a two-level CV_8UC1 mask in place: a zero centre inside a 5 x 5 window
// whose outer ring is all set gets its 3 x 3 block set to 255.
void fillSmallHoles(cv::Mat& mask);

// The two-level mask of the dark pixels of a CV_8UC1 grey picture: exactly what
// cv::threshold(grey, mask, 0, 255, THRESH_BINARY_INV | THRESH_OTSU) makes, the histogram counted
// in stripes side by side. Returns the Otsu threshold.
int darkMask(const cv::Mat& grey, cv::Mat& mask);

// The two-level mask of the dark pixels of a CV_8UC1 grey picture with its pin holes closed:
// exactly what cv::threshold(grey, mask, 0, 255, THRESH_BINARY_INV | THRESH_OTSU) followed by
// fillSmallHoles(mask) make, in fewer passes over the picture. mask may be grey itself; a matrix
// of grey's size and type is written in place. Returns the Otsu threshold.
int darkMaskFilled(const cv::Mat& grey, cv::Mat& mask);

// The two-level mask of the pixels of a CV_8UC1 grey picture at most level, with its pin holes
// closed: exactly what cv::threshold(grey, mask, level, 255, THRESH_BINARY_INV) followed by
// fillSmallHoles(mask) make, in fewer passes over the picture. mask may be grey itself.
void levelMaskFilled(const cv::Mat& grey, cv::Mat& mask, int level);
