#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Contour tracing with the border rule the detections were tuned on: the outermost one-pixel
// ring of the traced matrix is set to 0 in place first, so regions touching the edge of a
// (sub-)matrix are closed one pixel inside it. Every tracing in the library goes through here.
void traceContours(cv::Mat& image, std::vector<std::vector<cv::Point>>& contours,
                   cv::OutputArray hierarchy, int mode, int method,
                   cv::Point offset = cv::Point());

// The ring clearing alone, for callers that rely on the matrix after tracing.
void clearOuterRing(cv::Mat& image);
