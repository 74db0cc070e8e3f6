#pragma once

#include <opencv2/core.hpp>

// Template matching, which OpenCV works out on one core, run in horizontal bands of the picture
// on every core at once, with the same bytes as one call on the whole picture. The correlation is
// summed in tiles whose size the template sets, and the bands are cut at the tiles' edges, so
// that each band makes the same tiles as the whole call; the window sums it divides by are exact
// integers wherever they are taken.
//
// `bands` 0 takes as many as OpenCV's threads; a picture of fewer than two whole tiles, or one
// band asked for, is matched in one call. 8-bit pictures, as cv::matchTemplate takes them.
void matchTemplateInBands(const cv::Mat& image, const cv::Mat& templ, cv::Mat& scores, int method,
                          int bands = 0);
